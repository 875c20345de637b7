#include "framework/invoke.h"

#include "framework/script_reply.h"

namespace sash {
void InvokeResolver::resolve(const nlohmann::json& value) const {
  reply_->resolve(value);
}

void InvokeResolver::reject(const nlohmann::json& error) const {
  reply_->reject(error);
}

Result<std::reference_wrapper<const nlohmann::json>> Invoke::arg(std::string_view name) const {
  if (args_error) {
    return fail(invalid_args(name, *args_error));
  }
  if (!args.is_object()) {
    return fail(invalid_args(name, "the arguments are not a JSON object"));
  }
  auto found = args.find(name);
  if (found == args.end()) {
    return fail(
        invalid_args(name, "command " + command + " missing required key " + std::string(name)));
  }
  return std::cref(*found);
}

std::string Invoke::invalid_args(std::string_view name, std::string_view detail) const {
  return "invalid args `" + std::string(name) + "` for command `" + command +
         "`: " + std::string(detail);
}

}  // namespace sash
