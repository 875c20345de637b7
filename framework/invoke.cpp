/*
 * Reads a command's arguments on demand and hands the handler's answer to the shared reply. args()
 * parses the text once and keeps the outcome; arg() builds on it and words each failure so that it
 * names the argument and the command.
 */
#include "framework/invoke.h"

#include "framework/command_args.h"
#include "framework/script_reply.h"

namespace sash {
void InvokeResolver::resolve(const nlohmann::json& value) const {
  reply_->resolve(value);
}

void InvokeResolver::reject(const nlohmann::json& error) const {
  reply_->reject(error);
}

Result<std::reference_wrapper<const nlohmann::json>> Invoke::args() const {
  if (!parsed_args) {
    parsed_args = detail::parse_command_args(args_text);
  }
  // A failed parse is kept like a good one, so a refused text is not parsed again.
  if (!*parsed_args) {
    return std::unexpected(parsed_args->error());
  }
  // The reference points into parsed_args and is valid only as long as this Invoke keeps it.
  return std::cref(**parsed_args);
}

Result<std::reference_wrapper<const nlohmann::json>> Invoke::arg(std::string_view name) const {
  Result<std::reference_wrapper<const nlohmann::json>> all = args();
  if (!all) {
    return fail(invalid_args(name, all.error().message));
  }
  const nlohmann::json& object = all->get();
  if (!object.is_object()) {
    return fail(invalid_args(name, "the arguments are not a JSON object"));
  }
  auto found = object.find(name);
  if (found == object.end()) {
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
