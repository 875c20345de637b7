/*
 * Decodes a page's record from a JSON object or a positional array. Both forms feed the same
 * per-field reader, which fills optional slots, and a final step turns the slots into a record
 * once none is empty. Decoding stops at the first error. Size limits are not part of decoding: the
 * caller tests them separately before building the log context.
 */
#include "diagnostics/renderer_record.h"

#include <optional>

#include "diagnostics/json_decode_error.h"

namespace corvane::diagnostics {
namespace {

constexpr std::size_t kFieldCount = RENDERER_RECORD_FIELDS.size();

// These values index RENDERER_RECORD_FIELDS and are also the positions in the array form, so both
// orders have to match.
enum Field : std::size_t {
  kEvent,
  kMessage,
  kPageId,
  kNavigationType,
  kOnline,
  kVisibilityState,
  kPersisted,
};

// Values read so far, one slot per field.
struct PartialRecord {
  std::optional<DiagnosticEvent> event;
  // Sized for all fields so that the field index works directly; slots belonging to fields of
  // another type stay empty.
  std::array<std::optional<std::string>, kFieldCount> texts;
  std::array<std::optional<bool>, kFieldCount> flags;
};

std::optional<std::size_t> field_index(std::string_view name) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (RENDERER_RECORD_FIELDS[i] == name) {
      return i;
    }
  }
  return std::nullopt;
}

// Reads one value into its slot; the error names the field.
std::expected<void, std::string> read_field(std::size_t index, const nlohmann::json& value,
                                            PartialRecord& partial) {
  const std::string_view name = RENDERER_RECORD_FIELDS[index];
  switch (index) {
    case kEvent: {
      auto event = parse_diagnostic_event(value);
      if (!event) {
        return std::unexpected(in_field(name, event.error()));
      }
      partial.event = *event;
      return {};
    }
    case kOnline:
    case kPersisted:
      if (!value.is_boolean()) {
        return std::unexpected(in_field(name, invalid_type(value, "a boolean")));
      }
      partial.flags[index] = value.get<bool>();
      return {};
    // The remaining fields are text. A new field that is not text needs its own case here and in
    // has_field, or it is looked up in the wrong slots.
    default:
      if (!value.is_string()) {
        return std::unexpected(in_field(name, invalid_type(value, "a string")));
      }
      partial.texts[index] = value.get<std::string>();
      return {};
  }
}

bool has_field(const PartialRecord& partial, std::size_t index) {
  switch (index) {
    case kEvent:
      return partial.event.has_value();
    case kOnline:
    case kPersisted:
      return partial.flags[index].has_value();
    default:
      return partial.texts[index].has_value();
  }
}

// Reports the first gap in field order, whatever order the input had. The texts are moved out, so
// the partial record is spent after success.
std::expected<RendererRecord, std::string> complete(PartialRecord& partial) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (!has_field(partial, i)) {
      return std::unexpected(missing_field(RENDERER_RECORD_FIELDS[i]));
    }
  }
  return RendererRecord{
      .event = *partial.event,
      .message = std::move(*partial.texts[kMessage]),
      .page_id = std::move(*partial.texts[kPageId]),
      .navigation_type = std::move(*partial.texts[kNavigationType]),
      .online = *partial.flags[kOnline],
      .visibility_state = std::move(*partial.texts[kVisibilityState]),
      .persisted = *partial.flags[kPersisted],
  };
}

// The object's keys come in byte order, as the decoded object keeps them.
std::expected<RendererRecord, std::string> decode_object(const nlohmann::json& object) {
  PartialRecord partial;
  // A wrong value or unknown key ends the loop at once, so a missing field is reported only when
  // every key present was good.
  for (const auto& [key, value] : object.items()) {
    const auto index = field_index(key);
    if (!index) {
      return std::unexpected(unknown_field(key, RENDERER_RECORD_FIELDS));
    }
    if (auto read = read_field(*index, value, partial); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  return complete(partial);
}

std::expected<RendererRecord, std::string> decode_array(const nlohmann::json& array) {
  PartialRecord partial;
  const std::size_t length = array.size();
  // Elements are read before the length is judged. Three good elements give "invalid length 3",
  // but a wrong type among them is reported instead.
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (i >= length) {
      // The 7 in this text is a literal and has to follow kFieldCount.
      return std::unexpected(
          invalid_length(i, std::string(describe_renderer_record()) + " with 7 elements"));
    }
    if (auto read = read_field(i, array[i], partial); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // Nine elements, the first seven of them good, give "invalid length 9, expected fewer elements
  // in array".
  if (length > kFieldCount) {
    return std::unexpected(invalid_length(length, "fewer elements in array"));
  }
  // Every slot is filled by now, so the missing-field error cannot occur on this path.
  return complete(partial);
}

}  // namespace

std::string_view describe_renderer_record() noexcept {
  return "struct RendererRecord";
}

std::expected<RendererRecord, std::string> decode_renderer_record(const nlohmann::json& value) {
  if (value.is_object()) {
    return decode_object(value);
  }
  if (value.is_array()) {
    return decode_array(value);
  }
  return std::unexpected(invalid_type(value, describe_renderer_record()));
}

// Sizes count bytes, not characters, and a text exactly at its limit still passes.
bool exceeds_size_limit(const RendererRecord& record) noexcept {
  return record.message.size() > MAX_DIAGNOSTIC_MESSAGE_BYTES ||
         record.page_id.size() > MAX_PAGE_ID_BYTES ||
         record.navigation_type.size() > MAX_NAVIGATION_TYPE_BYTES ||
         record.visibility_state.size() > MAX_VISIBILITY_STATE_BYTES;
}

// The event and message are left out because accept_diagnostic passes them to the log record
// separately. Each inner pair starts with a string, which makes the library build an object and
// not an array.
nlohmann::json diagnostic_context(const RendererRecord& record, std::string_view window_label) {
  return nlohmann::json{
      {"window", window_label},
      {"page_id", record.page_id},
      {"navigation_type", record.navigation_type},
      {"online", record.online},
      {"visibility", record.visibility_state},
      {"persisted", record.persisted},
  };
}

}  // namespace corvane::diagnostics
