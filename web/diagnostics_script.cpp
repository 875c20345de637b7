/*
 * Completes the diagnostics script by appending its configuration as the call's argument.
 */
#include "web/diagnostics_script.h"

#include "web/page_texts.h"

namespace corvane::web {

std::string diagnostics_script(std::string_view config_json) {
  std::string script;
  // The 2 is for the closing ");".
  script.reserve(DIAGNOSTICS_SCRIPT.size() + config_json.size() + 2);
  script.append(DIAGNOSTICS_SCRIPT).append(config_json).append(");");
  return script;
}

}  // namespace corvane::web
