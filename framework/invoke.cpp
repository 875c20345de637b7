#include "framework/invoke.h"

#include "framework/scheme_request.h"

namespace sash {
void InvokeResolver::resolve(nlohmann::json value) const {
  detail::answer_json(*state_, 200, value);
}

void InvokeResolver::reject(nlohmann::json error) const {
  detail::answer_json(*state_, 400, error);
}

Result<nlohmann::json> Invoke::arg(std::string_view name) const {
  if (!args.is_object()) {
    return fail(invalid_args(name, "the arguments are not a JSON object"));
  }
  auto found = args.find(name);
  if (found == args.end()) {
    return fail(
        invalid_args(name, "command " + command + " missing required key " + std::string(name)));
  }
  return *found;
}

std::string Invoke::invalid_args(std::string_view name, std::string_view detail) const {
  return "invalid args `" + std::string(name) + "` for command `" + command +
         "`: " + std::string(detail);
}

}  // namespace sash
