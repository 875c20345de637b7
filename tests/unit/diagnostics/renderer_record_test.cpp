/*
 * Checks how a diagnostic sent by a page is decoded from JSON, measured against size limits and
 * turned into log context. Most cases start from one valid object and change a single key, so each
 * expected error has one cause. The error texts are compared in full, which also fixes which
 * problem is reported first when an input has several. Decoding and the size check are separate
 * steps: an oversized record still decodes and is refused only by exceeds_size_limit().
 */
#include "diagnostics/renderer_record.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::diagnostics {
namespace {

using nlohmann::json;

json valid_object() {
  return json{
      {"event", "console_error"},     {"message", "boom"}, {"pageId", "p-1"},
      {"navigationType", "navigate"}, {"online", true},    {"visibilityState", "visible"},
      {"persisted", false},
  };
}

// The array form has no keys, so the position decides: the elements must follow the field order of
// kFieldList.
json valid_array() {
  return json::array({"console_error", "boom", "p-1", "navigate", true, "visible", false});
}

TEST(RendererRecordDecode, ObjectAndArrayFormsGiveTheSameRecord) {
  for (const json& input : {valid_object(), valid_array()}) {
    auto record = decode_renderer_record(input);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->event, DiagnosticEvent::ConsoleError);
    EXPECT_EQ(record->message, "boom");
    EXPECT_EQ(record->page_id, "p-1");
    EXPECT_EQ(record->navigation_type, "navigate");
    EXPECT_TRUE(record->online);
    EXPECT_EQ(record->visibility_state, "visible");
    EXPECT_FALSE(record->persisted);
  }
}

// Shared by the record and the event tests; the name is only printed when a case fails.
struct DecodeFailure {
  const char* name;
  json input;
  std::string error;
};

// Replaces the value of a known key or adds a new one, so "extra" makes an object with eight keys.
json with(const char* key, json value) {
  json object = valid_object();
  object[key] = std::move(value);
  return object;
}

json without(const char* key) {
  json object = valid_object();
  object.erase(key);
  return object;
}

// This is the field order, used in messages and for finding the first missing field. Keys that are
// present are read in byte order instead.
const std::string kFieldList =
    "`event`, `message`, `pageId`, `navigationType`, `online`, `visibilityState`, `persisted`";

TEST(RendererRecordDecode, FailuresReadLikeDecoderMessages) {
  // Seven valid elements plus one more give the length 8 in the expected message.
  json eleven = valid_array();
  eleven.push_back(1);
  json short_array = json::array({"console_error", "boom", "p-1"});
  // Both too short and wrong at index 1. The elements are read before the length is judged, so the
  // error names `message` and not the length 2.
  json bad_early_in_short = json::array({"console_error", 5});
  json unknown_before_bad_type = with("event", 5);
  // The json object sorts its keys, so "aaa" is met before "event" although it was added later,
  // and the unknown key is reported first.
  unknown_before_bad_type["aaa"] = 1;
  json bad_type_before_unknown = with("event", 5);
  // The reverse case: "event" sorts before "zzz", so its bad value ends the decoding before the
  // unknown key is reached.
  bad_type_before_unknown["zzz"] = 1;
  const DecodeFailure cases[] = {
      {"eighth key", with("extra", 1), "unknown field `extra`, expected one of " + kFieldList},
      {"other letter case of a key", with("PageId", "x"),
       "unknown field `PageId`, expected one of " + kFieldList},
      {"keys are read in byte order", unknown_before_bad_type,
       "unknown field `aaa`, expected one of " + kFieldList},
      {"a bad value before a later unknown key", bad_type_before_unknown,
       "field `event`: invalid type: integer `5`, expected enum DiagnosticEvent"},
      {"empty object fails on event", json::object(), "missing field `event`"},
      {"first missing in field order", without("visibilityState"),
       "missing field `visibilityState`"},
      {"text for a boolean", with("online", "true"),
       "field `online`: invalid type: string \"true\", expected a boolean"},
      {"null for a text", with("message", nullptr),
       "field `message`: invalid type: null, expected a string"},
      {"null for a boolean", with("persisted", nullptr),
       "field `persisted`: invalid type: null, expected a boolean"},
      {"number for a text", with("pageId", 7),
       "field `pageId`: invalid type: integer `7`, expected a string"},
      {"short array", short_array,
       "invalid length 3, expected struct RendererRecord with 7 elements"},
      {"short array with a bad element", bad_early_in_short,
       "field `message`: invalid type: integer `5`, expected a string"},
      {"empty array", json::array(),
       "invalid length 0, expected struct RendererRecord with 7 elements"},
      {"long array", eleven, "invalid length 8, expected fewer elements in array"},
      {"a string", "record", "invalid type: string \"record\", expected struct RendererRecord"},
      {"null", nullptr, "invalid type: null, expected struct RendererRecord"},
      {"a float", 1.5, "invalid type: floating point `1.5`, expected struct RendererRecord"},
  };
  for (const auto& c : cases) {
    auto record = decode_renderer_record(c.input);
    // error() may only be read from a failed result, so an input that decodes has to stop the test
    // here.
    ASSERT_FALSE(record) << c.name;
    EXPECT_EQ(record.error(), c.error) << c.name;
  }
}

// Written out by hand and not built from DIAGNOSTIC_EVENT_NAMES, so a name that changes in the
// message makes the test fail.
const std::string kEventList =
    "`console_error`, `console_warn`, `uncaught_error`, `unhandled_rejection`, "
    "`resource_load_failed`, `http_failure`, `network_failure`, `page_started`, `page_hidden`, "
    "`page_shown`, `network_online`, `network_offline`, `visibility_changed`, "
    "`log_records_dropped`";

TEST(DiagnosticEventParse, AcceptsNamesAndOneKeyObjectsWithNull) {
  EXPECT_EQ(parse_diagnostic_event("page_started"), DiagnosticEvent::PageStarted);
  EXPECT_EQ(parse_diagnostic_event(json{{"page_started", nullptr}}), DiagnosticEvent::PageStarted);
  // Ties the enum to the name table: the name at index i must parse to the event with value i, and
  // that event must give the same name back. Adding or moving an event in only one of the two
  // breaks this.
  for (std::size_t i = 0; i < kDiagnosticEventCount; ++i) {
    auto event = parse_diagnostic_event(std::string(DIAGNOSTIC_EVENT_NAMES[i]));
    ASSERT_TRUE(event);
    EXPECT_EQ(static_cast<std::size_t>(*event), i);
    EXPECT_EQ(event_name(*event), DIAGNOSTIC_EVENT_NAMES[i]);
  }
}

TEST(DiagnosticEventParse, RejectsOtherForms) {
  // An object form needs exactly one key with null as its value. The key count is part of the
  // error, and names are matched with their letter case.
  const DecodeFailure cases[] = {
      {"other letter case", "Console_Error",
       "unknown variant `Console_Error`, expected one of " + kEventList},
      {"unknown key of a one-key object", json{{"nope", nullptr}},
       "unknown variant `nope`, expected one of " + kEventList},
      {"non-null value", json{{"page_started", 1}},
       "invalid type: integer `1`, expected unit variant"},
      {"two keys", json{{"page_started", nullptr}, {"page_shown", nullptr}},
       "invalid value: map with 2 entries, expected map with a single key"},
      {"empty object", json::object(),
       "invalid value: map with 0 entries, expected map with a single key"},
      {"number", 3, "invalid type: integer `3`, expected enum DiagnosticEvent"},
      {"array", json::array({"page_started"}),
       "invalid type: sequence, expected enum DiagnosticEvent"},
  };
  for (const auto& c : cases) {
    auto event = parse_diagnostic_event(c.input);
    ASSERT_FALSE(event) << c.name;
    EXPECT_EQ(event.error(), c.error) << c.name;
  }
}

TEST(DiagnosticEventTables, LevelsFollowTheKind) {
  EXPECT_EQ(event_level(DiagnosticEvent::ConsoleError), "ERROR");
  EXPECT_EQ(event_level(DiagnosticEvent::ConsoleWarn), "WARN");
  EXPECT_EQ(event_level(DiagnosticEvent::NetworkFailure), "ERROR");
  EXPECT_EQ(event_level(DiagnosticEvent::PageStarted), "INFO");
  EXPECT_EQ(event_level(DiagnosticEvent::NetworkOffline), "WARN");
  EXPECT_EQ(event_level(DiagnosticEvent::VisibilityChanged), "INFO");
  EXPECT_EQ(event_level(DiagnosticEvent::LogRecordsDropped), "WARN");
}

struct SizeCase {
  const char* name;
  const char* field;
  std::size_t bytes;
  bool exceeds;
};

// Each case fills one field with a given number of one-byte letters and leaves the others short,
// so the result depends on that field alone. A length equal to the limit still passes.
TEST(RendererRecordSize, LimitsAreInclusiveAndCountBytes) {
  const SizeCase cases[] = {
      {"message at limit", "message", 32768, false},
      {"message over", "message", 32769, true},
      {"message cut later by the record builder", "message", 20000, false},
      {"pageId at limit", "pageId", 64, false},
      {"pageId over", "pageId", 65, true},
      {"navigationType at limit", "navigationType", 32, false},
      {"navigationType over", "navigationType", 33, true},
      {"visibilityState at limit", "visibilityState", 16, false},
      {"visibilityState over", "visibilityState", 17, true},
  };
  for (const auto& c : cases) {
    auto record = decode_renderer_record(with(c.field, std::string(c.bytes, 'a')));
    // Decoding must succeed even for the cases over the limit, since the length is judged only by
    // the call below.
    ASSERT_TRUE(record) << c.name;
    EXPECT_EQ(exceeds_size_limit(*record), c.exceeds) << c.name;
  }
  std::string three_byte_chars;
  // 10923 characters of three bytes make 32769 bytes, one over the message limit of 32768. Counted
  // as characters the text would be far below it.
  for (int i = 0; i < 10923; ++i) {
    three_byte_chars += "\xe2\x80\xa6";
  }
  auto record = decode_renderer_record(with("message", three_byte_chars));
  ASSERT_TRUE(record);
  EXPECT_TRUE(exceeds_size_limit(*record));
}

TEST(DiagnosticContext, CarriesWindowAndPageDetailsInByteOrder) {
  auto record = decode_renderer_record(valid_object());
  ASSERT_TRUE(record);
  // The keys change on the way: pageId becomes page_id and visibilityState becomes visibility.
  // Event and message are left out, and the window name comes from the argument, not from the
  // record.
  EXPECT_EQ(diagnostic_context(*record, "window-3").dump(),
            R"({"navigation_type":"navigate","online":true,"page_id":"p-1","persisted":false,)"
            R"("visibility":"visible","window":"window-3"})");
}

}  // namespace
}  // namespace corvane::diagnostics
