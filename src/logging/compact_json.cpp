#include "src/logging/compact_json.h"

namespace corvane::logging {

std::string compact_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace corvane::logging
