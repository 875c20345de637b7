#pragma once

#include <string>

namespace corvane::logging {

// 200 bytes of an everyday record's message, with nothing to redact.
inline std::string typical_message() {
  std::string text =
      "page_load_finished for window main after 412 ms: navigation type reload, online, "
      "visibility visible, persisted false; the start page handed over to the hosted "
      "origin and the first paint came in on time";
  text.resize(200, '.');
  return text;
}

}  // namespace corvane::logging
