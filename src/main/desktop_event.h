#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace corvane {

// Builds a record on the calling thread and queues it, once the desktop log
// has started; before that it writes nothing. Never blocks.
void write_desktop_event(std::string_view level, std::string_view msg, std::string_view message,
                         nlohmann::json context);

}  // namespace corvane
