#include "src/logging/truncate.h"

namespace corvane::logging {
namespace {

constexpr std::size_t kKeptBytes = MAX_MESSAGE_BYTES - TRUNCATION_MARKER.size();

bool is_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The cut moves down over at most three continuation bytes: no UTF-8 sequence
// is longer than four bytes.
std::size_t cut_index(std::string_view text) {
  std::size_t cut = kKeptBytes;
  for (int step = 0; step < 3 && cut > 0 && is_continuation_byte(text[cut]); ++step) {
    --cut;
  }
  return cut;
}

}  // namespace

std::string truncate_message(std::string text) {
  if (text.size() <= MAX_MESSAGE_BYTES) {
    return text;
  }
  text.resize(cut_index(text));
  text.append(TRUNCATION_MARKER);
  return text;
}

std::string truncate_message(std::string_view text) {
  if (text.size() <= MAX_MESSAGE_BYTES) {
    return std::string(text);
  }
  std::string out;
  const std::size_t cut = cut_index(text);
  out.reserve(cut + TRUNCATION_MARKER.size());
  out.append(text.substr(0, cut));
  out.append(TRUNCATION_MARKER);
  return out;
}

}  // namespace corvane::logging
