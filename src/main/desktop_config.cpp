/*
 * Turns configuration text into a DesktopConfig in one pass over its keys, and builds the hosted
 * and start-page URLs. The strict reader passes errors back as values; the functions that work on
 * built-in text turn such errors into panics. The hosted URL comes out of the configuration, and
 * the start-page URL carries whatever address it is given in its query.
 */
#include "src/main/desktop_config.h"

#include <array>
#include <optional>

#include "platform/panic/panic.h"
#include "src/main/strict_json_reader.h"

namespace corvane {
namespace {

// The fields that are read, in the order in which a missing one is reported.
enum class Field { Url, Name, Width, Height, MinWidth, MinHeight };
// Entry i is the key of the Field whose value is i. field_for casts the index directly to the
// enum, so both lists must keep the same order.
constexpr std::array<std::string_view, 6> kFieldKeys = {"url",    "name",     "width",
                                                        "height", "minWidth", "minHeight"};

std::optional<Field> field_for(std::string_view key) {
  for (std::size_t i = 0; i < kFieldKeys.size(); ++i) {
    if (kFieldKeys[i] == key) {
      return static_cast<Field>(i);
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<DesktopConfig, std::string> read_desktop_config(std::string_view json) {
  StrictJsonReader reader(json);
  DesktopConfig config;
  // Tells a field that is absent from one that is present with the value 0.
  std::array<bool, kFieldKeys.size()> seen{};
  if (auto ok = reader.begin_object(); !ok) {
    return std::unexpected(ok.error());
  }
  while (true) {
    auto key = reader.next_key();
    if (!key) {
      return std::unexpected(key.error());
    }
    // A successful result holding no key marks the end of the object; a failed result was handled
    // above.
    if (!*key) {
      break;
    }
    const std::optional<Field> field = field_for(**key);
    // Unknown keys are accepted, but their value must still be consumed before the next key can be
    // read.
    if (!field) {
      if (auto ok = reader.skip_value(); !ok) {
        return std::unexpected(ok.error());
      }
      continue;
    }
    const auto index = static_cast<std::size_t>(*field);
    // Tested before the value is read, so {"url":"a","url":"b"} fails at the second key and no
    // later value wins.
    if (seen[index]) {
      return std::unexpected(reader.error_here("duplicate field `" + **key + "`"));
    }
    seen[index] = true;
    if (*field == Field::Url || *field == Field::Name) {
      auto text = reader.read_string();
      if (!text) {
        return std::unexpected(text.error());
      }
      (*field == Field::Url ? config.url : config.name) = std::move(*text);
      continue;
    }
    auto number = reader.read_number();
    if (!number) {
      return std::unexpected(number.error());
    }
    switch (*field) {
      case Field::Width:
        config.width = *number;
        break;
      case Field::Height:
        config.height = *number;
        break;
      case Field::MinWidth:
        config.min_width = *number;
        break;
      // Only MinHeight gets here, as Url and Name have already continued the loop.
      default:
        config.min_height = *number;
        break;
    }
  }
  // Reports the first gap in Field order, whatever the order in the text: a document holding just
  // height and url is told that `name` is missing.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) {
      return std::unexpected(
          reader.error_here("missing field `" + std::string(kFieldKeys[i]) + "`"));
    }
  }
  // Runs after the field check, so a document that fails both reports the missing field.
  if (auto ok = reader.end(); !ok) {
    return std::unexpected(ok.error());
  }
  return config;
}

DesktopConfig desktop_config() {
  auto config = read_desktop_config(DESKTOP_CONFIG_JSON);
  if (!config) {
    platform::panic("validated desktop configuration: " + config.error());
  }
  return std::move(*config);
}

url::Url hosted_url() {
  const DesktopConfig config = desktop_config();
  auto parsed = url::parse(config.url);
  if (!parsed) {
    platform::panic("validated hosted URL: " + std::string(url::describe(parsed.error())));
  }
  return std::move(*parsed);
}

url::Url start_page_url(std::string_view hosted) {
  auto parsed = url::parse(START_PAGE_URL);
  if (!parsed) {
    platform::panic("valid start page URL: " + std::string(url::describe(parsed.error())));
  }
  // The value is encoded so that its own separators cannot split the query: a hosted text of "a/b
  // c" gives "?to=a%2Fb+c".
  std::string text(START_PAGE_URL);
  text += "?to=";
  url::form_urlencoded_byte_serialize(hosted, text);
  // Re-parsing keeps the value a real parsed URL; the encoded query only holds
  // characters that the query state leaves unchanged.
  auto with_query = url::parse(text);
  if (!with_query) {
    platform::panic("valid start page URL: " + std::string(url::describe(with_query.error())));
  }
  return std::move(*with_query);
}

}  // namespace corvane
