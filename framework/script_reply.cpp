#include "framework/script_reply.h"

#include <string>
#include <utility>

#include "framework/main_thread.h"

namespace sash::detail {
namespace {

std::string envelope(bool ok, const nlohmann::json& payload) {
  nlohmann::json answer = {{"ok", ok}, {ok ? "value" : "error", payload}};
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Answers on the main thread and gives both references back there. They
// travel inside the task alone, so that no worker drops the last one; a task
// dropped because the loop has ended leaves the objects alone.
void answer_on_main_thread(ScriptMessageReplyPtr reply, GObjectPtr<JSCContext> context,
                           std::string text) {
  WebKitScriptMessageReply* raw_reply = reply.release();
  JSCContext* raw_context = context.release();
  (void)post([raw_reply, raw_context, text = std::move(text)] {
    ScriptMessageReplyPtr owned_reply(raw_reply);
    auto owned_context = GObjectPtr<JSCContext>::adopt(raw_context);
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(raw_context, text.c_str()));
    webkit_script_message_reply_return_value(owned_reply.get(), value.get());
  });
}

}  // namespace

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(GObjectPtr<JSCContext>::ref(context)) {}

ScriptReply::~ScriptReply() {
  if (!answered_.exchange(true)) {
    answer_on_main_thread(std::move(reply_), std::move(context_),
                          envelope(false, "the command was not answered"));
  }
}

bool ScriptReply::resolve(const nlohmann::json& value) {
  return answer(true, value);
}

bool ScriptReply::reject(const nlohmann::json& error) {
  return answer(false, error);
}

bool ScriptReply::answer(bool ok, const nlohmann::json& payload) {
  if (answered_.exchange(true)) {
    return false;
  }
  answer_on_main_thread(std::move(reply_), std::move(context_), envelope(ok, payload));
  return true;
}

}  // namespace sash::detail
