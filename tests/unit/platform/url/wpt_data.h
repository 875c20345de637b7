#pragma once

// Reads the URL test data files shipped beside the repository.

#include <nlohmann/json.hpp>
#include <string>

namespace url_test {

// Parses `name` from the test data folder. JSON escapes of unpaired
// surrogates become U+FFFD first, as a browser turns such strings into
// scalar values before parsing.
nlohmann::json load_wpt_json(const std::string& name);

}  // namespace url_test
