#pragma once

// The built-in desktop configuration, the hosted URL derived from it and the
// start-page URL. Nothing is cached: each call parses afresh and returns a
// value of the caller's own. The inputs are fixed at build time, so a parse
// failure is a defect of the build and panics.

#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"
#include "src/main/desktop_config_json.h"

namespace corvane {

inline constexpr std::string_view START_PAGE_URL = "corvane-start://localhost/";

struct DesktopConfig {
  std::string url;
  std::string name;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

// The strict reader behind desktop_config, for any document text.
std::expected<DesktopConfig, std::string> read_desktop_config(std::string_view json);

// Panics "validated desktop configuration: ..." when DESKTOP_CONFIG_JSON does not read.
DesktopConfig desktop_config();

// Panics "validated hosted URL: ..." when the configured url does not parse.
url::Url hosted_url();

// START_PAGE_URL with the one query parameter `to` = `hosted`, form-encoded.
// Panics "valid start page URL: ..." when START_PAGE_URL does not parse.
url::Url start_page_url(std::string_view hosted);

}  // namespace corvane
