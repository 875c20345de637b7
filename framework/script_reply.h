#pragma once

// The pending answer to one page command, shared by its resolvers. The first
// answer wins; a command nobody answers fails in the page once the last
// holder is gone. The answer is a JSON envelope, {"ok":true,"value":...} or
// {"ok":false,"error":...}, so that a refusal reaches the page as the parsed
// JSON value. WebKit objects are touched on the main thread only.

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "framework/glib_ptr.h"

namespace sash::detail {

struct ScriptMessageReplyDeleter {
  void operator()(WebKitScriptMessageReply* reply) const noexcept {
    webkit_script_message_reply_unref(reply);
  }
};
using ScriptMessageReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ScriptMessageReplyDeleter>;

class ScriptReply {
 public:
  // Main thread; takes references on both.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply();

  // Any thread. False when the command was already answered.
  bool resolve(const nlohmann::json& value);
  bool reject(const nlohmann::json& error);

 private:
  bool answer(bool ok, const nlohmann::json& payload);

  // Both empty once answered.
  ScriptMessageReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
  std::atomic<bool> answered_{false};
};

}  // namespace sash::detail
