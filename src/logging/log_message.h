#pragma once

// What producers send to the writer thread.

#include <nlohmann/json.hpp>
#include <variant>

#include "platform/channel/channel.h"

namespace corvane::logging {

// Empty acknowledgement of a flush.
struct FlushAck {};

// Asks the writer to sync the file; the writer answers on `ack` (one slot).
struct FlushRequest {
  platform::Sender<FlushAck> ack;
};

// A built record (as build_record returns it) or a flush request.
using LogMessage = std::variant<nlohmann::json, FlushRequest>;

}  // namespace corvane::logging
