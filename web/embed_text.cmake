# Writes a C++ source that holds the bytes of INPUT as the
# std::string_view constant corvane::web::NAME. Run with cmake -P.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes a line; CMake's regular expressions have no counted repetition.
string(REGEX REPLACE "(................................)" "\\1\n    " lines "${bytes}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chars "${lines}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; edit that file instead.
#include \"web/page_texts.h\"

namespace corvane::web {
namespace {
constexpr char kBytes[${size} + 1] = {
    ${chars}'\\0'};
}  // namespace

extern const std::string_view ${NAME} = std::string_view(kBytes, ${size});

}  // namespace corvane::web
")
