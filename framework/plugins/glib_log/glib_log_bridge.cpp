/*
 * Takes over both of GLib's logging paths, the structured writer and the default handler behind
 * g_log, and passes their messages to the platform logger. Each entry point supplies a lambda that
 * builds a Message, which forward_guarded runs inside the panic guard before forward filters and
 * logs it. A false result sends the message back to GLib's own output. A Message only borrows
 * GLib's text, so it must not outlive the writer call.
 */
#include "framework/plugins/glib_log/glib_log_bridge.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "framework/loop_state.h"
#include "framework/plugins/glib_log/glib_log_level.h"
#include "platform/log/log.h"

namespace sash {
namespace {

struct Message {
  std::string_view domain;
  std::string_view text;
  std::string_view file;
  std::uint32_t line = 0;
};

// GLib gives a negative length for null-terminated text and a byte count otherwise; counted text
// may lack a terminator.
std::string_view field_text(const GLogField& field) {
  if (field.value == nullptr) {
    return {};
  }
  const char* value = static_cast<const char*>(field.value);
  return field.length < 0 ? std::string_view(value)
                          : std::string_view(value, static_cast<std::size_t>(field.length));
}

Message read_fields(const GLogField* fields, gsize count) {
  Message message;
  for (gsize i = 0; i < count; ++i) {
    std::string_view key = fields[i].key;
    if (key == "GLIB_DOMAIN") {
      message.domain = field_text(fields[i]);
    } else if (key == "MESSAGE") {
      message.text = field_text(fields[i]);
    } else if (key == "CODE_FILE") {
      message.file = field_text(fields[i]);
    } else if (key == "CODE_LINE") {
      message.line = static_cast<std::uint32_t>(
          std::strtoul(std::string(field_text(fields[i])).c_str(), nullptr, 10));
    }
  }
  return message;
}

bool passes_max_level(platform::log::Level level) {
  return static_cast<int>(level) <= static_cast<int>(platform::log::max_level());
}

// A logger that logs through GLib would call back in here; drop that message
// rather than recurse.
thread_local bool inside_bridge = false;

// Returns false when no logger takes the message, so GLib prints it itself.
bool forward(GLogLevelFlags flags, const Message& message) {
  platform::log::Logger* logger = platform::log::logger();
  if (logger == nullptr) {
    return false;
  }
  if (inside_bridge) {
    return true;
  }
  inside_bridge = true;
  const platform::log::Level level = glib_log::level_for(flags);
  const std::string target = glib_log::target_for(message.domain);
  // A message filtered out here still counts as handled, so GLib does not print it either.
  if (passes_max_level(level) && logger->enabled({level, target})) {
    logger->log({level, target, message.text, message.file, message.line});
  }
  // GLib aborts the process after a fatal message.
  if ((flags & G_LOG_FLAG_FATAL) != 0 || (flags & G_LOG_LEVEL_ERROR) != 0) {
    // Flushed even when the message itself was filtered, so that earlier buffered messages are not
    // lost with the process.
    logger->flush();
  }
  inside_bridge = false;
  return true;
}

// GLib calls the writers from any thread: a logger that panics has its panic
// kept like any callback's, and GLib prints the message itself.
template <class ReadMessage>
bool forward_guarded(GLogLevelFlags flags, ReadMessage read_message) {
  bool handled = false;
  if (platform::catch_panic([&] { handled = forward(flags, read_message()); })) {
    // The panic skipped the reset at the end of forward; left set, the flag would make this thread
    // drop its later messages.
    inside_bridge = false;
    detail::keep_panic();
    return false;
  }
  return handled;
}

GLogWriterOutput write_structured(GLogLevelFlags flags, const GLogField* fields, gsize count,
                                  gpointer) {
  if (forward_guarded(flags, [fields, count] { return read_fields(fields, count); })) {
    return G_LOG_WRITER_HANDLED;
  }
  return g_log_writer_default(flags, fields, count, nullptr);
}

void write_unstructured(const gchar* domain, GLogLevelFlags flags, const gchar* text, gpointer) {
  auto read_message = [domain, text] {
    Message message;
    message.domain = domain == nullptr ? std::string_view() : std::string_view(domain);
    message.text = text == nullptr ? std::string_view() : std::string_view(text);
    return message;
  };
  if (forward_guarded(flags, read_message)) {
    return;
  }
  // Without a logger, this default handler passes the message on to the installed writer, so
  // write_structured sees it next and hands it to GLib's default writer.
  g_log_default_handler(domain, flags, text, nullptr);
}

}  // namespace

void install_glib_log_bridge() {
  static std::once_flag installed;
  // GLib allows the writer function to be set only once per process.
  std::call_once(installed, [] {
    g_log_set_writer_func(write_structured, nullptr, nullptr);
    g_log_set_default_handler(write_unstructured, nullptr);
  });
}

}  // namespace sash
