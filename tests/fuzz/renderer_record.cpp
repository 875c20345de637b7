// The argument of record_diagnostic as a page sends it: JSON text, decoded
// into a record, checked against the size limits and turned into log context.

#include "diagnostics/renderer_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "diagnostics/accept_diagnostic.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::diagnostics::RendererRecord;
using corvane::fuzz::require;
using nlohmann::json;

constexpr std::string_view kWindow = "main";

// Sizes are compared in bytes, and a text exactly at its limit is not over it. The table points
// into `record`, so no text is copied.
bool any_text_over_limit(const RendererRecord& record) {
  struct Limit {
    const std::string* text;
    std::size_t bytes;
  };
  const std::array<Limit, 4> limits = {{
      {&record.message, corvane::diagnostics::MAX_DIAGNOSTIC_MESSAGE_BYTES},
      {&record.page_id, corvane::diagnostics::MAX_PAGE_ID_BYTES},
      {&record.navigation_type, corvane::diagnostics::MAX_NAVIGATION_TYPE_BYTES},
      {&record.visibility_state, corvane::diagnostics::MAX_VISIBILITY_STATE_BYTES},
  }};
  for (const Limit& limit : limits) {
    if (limit.text->size() > limit.bytes) {
      return true;
    }
  }
  return false;
}

// The array has no field names, so this order must match the one decode_renderer_record reads.
json as_array(const RendererRecord& record) {
  return json::array({corvane::diagnostics::event_name(record.event), record.message,
                      record.page_id, record.navigation_type, record.online,
                      record.visibility_state, record.persisted});
}

// Covers the same fields as as_array. A field added to the record needs adding to both, or the
// round trip will not test it.
bool same_record(const RendererRecord& a, const RendererRecord& b) {
  return a.event == b.event && a.message == b.message && a.page_id == b.page_id &&
         a.navigation_type == b.navigation_type && a.online == b.online &&
         a.visibility_state == b.visibility_state && a.persisted == b.persisted;
}

void check(const RendererRecord& record) {
  auto again = corvane::diagnostics::decode_renderer_record(as_array(record));
  require(again.has_value() && same_record(*again, record),
          "a decoded record reads the same in the array form");

  auto accepted = corvane::diagnostics::accept_diagnostic(record, kWindow, nullptr);
  // For two booleans, != means exactly one is true: accepted with no text over its limit, or
  // refused with at least one over. One oversized page_id makes this false != true, which holds.
  require(accepted.has_value() != any_text_over_limit(record),
          "a record is accepted exactly when every text is within its limit");
  if (!accepted) {
    require(accepted.error() == corvane::diagnostics::SIZE_LIMIT_ERROR,
            "an oversized record is refused with the size-limit error");
    return;
  }
  const json context = corvane::diagnostics::diagnostic_context(record, kWindow);
  // Each inner pair starts with a string, so the json library builds an object from the list.
  // Comparing whole objects makes a missing or an extra key fail, so the message and event must
  // stay out of the context.
  const json expected = {
      {"window", kWindow},
      {"page_id", record.page_id},
      {"navigation_type", record.navigation_type},
      {"online", record.online},
      {"visibility", record.visibility_state},
      {"persisted", record.persisted},
  };
  require(context == expected, "the context holds the window and the page details");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Text that is not JSON ends the run early, so the decoder only sees parsed values of whatever
  // shape.
  if (value.is_discarded()) {
    return 0;
  }
  auto record = corvane::diagnostics::decode_renderer_record(value);
  // A refusal is a normal outcome for arbitrary JSON; only an empty reason fails the run.
  if (!record) {
    require(!record.error().empty(), "a refused record says why");
    return 0;
  }
  check(*record);
  return 0;
}
