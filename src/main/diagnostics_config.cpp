/*
 * Composes the script, JSON and pattern strings that depend on an origin, by plain concatenation.
 */
#include "src/main/diagnostics_config.h"

#include <nlohmann/json.hpp>

#include "src/main/desktop_config.h"

namespace corvane {

std::string diagnostics_config_json(std::string_view hosted_origin) {
  nlohmann::json config = nlohmann::json::object();
  config["origins"] = nlohmann::json::array({hosted_origin, START_PAGE_ORIGIN});
  return config.dump();
}

std::string diagnostics_init_script(std::string_view script_text, std::string_view hosted_origin) {
  std::string script(script_text);
  // The script text must end inside an open call: "(f)(" becomes "(f)({...});".
  script += diagnostics_config_json(hosted_origin);
  script += ");";
  return script;
}

std::string hosted_origin_pattern(std::string_view hosted_origin) {
  return std::string(hosted_origin) + "/*";
}

std::string start_page_pattern() {
  // START_PAGE_URL already ends in a slash.
  return std::string(START_PAGE_URL) + "*";
}

}  // namespace corvane
