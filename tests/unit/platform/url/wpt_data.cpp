/*
 * Loads a JSON data file for the URL tests. The raw text is read whole, rewritten escape by escape
 * so that no lone surrogate remains, and only then given to the JSON parser.
 */
#include "tests/unit/platform/url/wpt_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace url_test {
namespace {

bool is_escape_at(const std::string& text, std::size_t i) {
  return i + 6 <= text.size() && text[i] == '\\' && text[i + 1] == 'u';
}

unsigned escape_value(const std::string& text, std::size_t i) {
  return static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
}

std::string replace_unpaired_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (!is_escape_at(text, i)) {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    const unsigned value = escape_value(text, i);
    const bool high = value >= 0xD800 && value <= 0xDBFF;
    const bool low = value >= 0xDC00 && value <= 0xDFFF;
    if (high && is_escape_at(text, i + 6)) {
      const unsigned next = escape_value(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
    }
    out += (high || low) ? std::string("\\uFFFD") : text.substr(i, 6);
    i += 6;
  }
  return out;
}

}  // namespace

nlohmann::json load_wpt_json(const std::string& name) {
  const std::string path = std::string(CORVANE_WPT_URL_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_unpaired_surrogates(text.str()));
}

}  // namespace url_test
