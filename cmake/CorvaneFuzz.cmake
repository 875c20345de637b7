# Flags of the fuzz tree. Every library is built with the coverage hooks of
# libFuzzer and with AddressSanitizer and UndefinedBehaviorSanitizer; only the
# targets in tests/fuzz link libFuzzer itself.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "CORVANE_FUZZ needs clang (configure with CXX=clang++-16), "
                      "found ${CMAKE_CXX_COMPILER_ID}")
endif()

add_compile_options(
  -fsanitize=fuzzer-no-link,address,undefined
  -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer
  # Assertions stay on while fuzzing.
  -UNDEBUG
  # libstdc++ 12 offers <expected> only when __cpp_concepts says 202002L;
  # clang 16 implements what it needs but still says 201907L.
  $<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts>
  $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)
add_link_options(-fsanitize=address,undefined)
