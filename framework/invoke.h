#pragma once

// Page commands. A page calls `window.__sash.invoke(command, args)`; the
// framework checks the caller's access and hands the command to the app's
// invoke handler (plain command names) or to a plugin ("plugin:<name>|<cmd>").
// The handler answers through the resolver, once, from any thread; the page's
// promise resolves with the value or rejects with the error.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/error.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace sash {

namespace detail {
class ScriptReply;
}

class InvokeResolver {
 public:
  explicit InvokeResolver(std::shared_ptr<detail::ScriptReply> reply) : reply_(std::move(reply)) {}
  void resolve(const nlohmann::json& value) const;
  void reject(const nlohmann::json& error) const;

 private:
  std::shared_ptr<detail::ScriptReply> reply_;
};

struct Invoke {
  // The command key as the page sent it: "record_diagnostic", "plugin:opener|open_url".
  std::string key;
  // The command name within its target: "record_diagnostic", "open_url".
  std::string command;
  // The arguments' JSON text as the page sent it; none when the page's side
  // found it over the size limit. It is parsed on the first read.
  std::optional<std::string> args_text;
  mutable std::optional<Result<nlohmann::json>> parsed_args;
  // The calling window; its web view is the calling web view.
  Window window;
  std::string webview_label;
  // The calling frame's origin, as the engine reports it to the bridge.
  url::Url origin;
  InvokeResolver resolver;

  // The arguments, or why the text was refused: over the size or nesting
  // limit (checked before anything is parsed) or not JSON.
  Result<std::reference_wrapper<const nlohmann::json>> args() const;
  // The named argument, or the invalid-arguments error that names it.
  Result<std::reference_wrapper<const nlohmann::json>> arg(std::string_view name) const;
  // "invalid args `<name>` for command `<command>`: <detail>"
  std::string invalid_args(std::string_view name, std::string_view detail) const;
};

// Answers true when it took the command; false makes the framework reject it
// as an unknown command.
using InvokeHandler = std::function<bool(Invoke&)>;

}  // namespace sash
