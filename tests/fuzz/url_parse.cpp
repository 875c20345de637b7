// URLs from pages, links and the log: the input on its own, and relative to a
// base when the data holds a line feed (base before it, input after it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/url/url.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::fuzz::require;

// Every accessor is a view into href; reading them all lets the sanitizers see
// a bad offset.
std::size_t touch_components(const url::Url& parsed) {
  std::size_t total = parsed.scheme().size() + parsed.username().size() + parsed.password().size() +
                      parsed.host().size() + parsed.path().size();
  if (auto query = parsed.query()) {
    total += query->size();
  }
  if (auto fragment = parsed.fragment()) {
    total += fragment->size();
  }
  return total;
}

void check(const url::Url& parsed) {
  const std::string href(parsed.href());
  auto again = url::parse(href);
  require(again.has_value(), "a parsed URL's href parses again", href);
  require(again->href() == href, "a parsed URL's href parses again to the same href",
          href + " -> " + std::string(again->href()));
  touch_components(parsed);

  // What the log keeps of a URL.
  url::Url stripped = parsed;
  stripped.clear_username();
  stripped.clear_password();
  stripped.clear_query();
  stripped.clear_fragment();
  const std::string kept(stripped.href());
  require(stripped.username().empty() && stripped.password().empty() && !stripped.query() &&
              !stripped.fragment(),
          "clearing removes userinfo, query and fragment", href + " -> " + kept);
  auto kept_again = url::parse(kept);
  require(kept_again.has_value() && kept_again->href() == kept,
          "a cleared URL's href parses again to the same href", href + " -> " + kept);
  touch_components(stripped);

  const url::Origin origin = parsed.origin();
  const std::string serialized = origin.ascii_serialization();
  require(origin.is_opaque() == (serialized == "null"), "only an opaque origin reads \"null\"",
          href);
  require(origin.is_opaque() || stripped.origin() == origin,
          "clearing userinfo, query and fragment keeps the origin", href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t line_feed = text.find('\n');
  const std::string_view input =
      line_feed == std::string_view::npos ? text : text.substr(line_feed + 1);

  if (auto parsed = url::parse(input)) {
    check(*parsed);
  }
  if (line_feed == std::string_view::npos) {
    return 0;
  }
  auto base = url::parse(text.substr(0, line_feed));
  if (!base) {
    return 0;
  }
  check(*base);
  if (auto parsed = url::parse(input, &*base)) {
    check(*parsed);
  }
  return 0;
}
