// Any message text as a caller hands it to build_record: the record's message
// stays within the size bound and valid UTF-8, and a credential planted
// anywhere in the text, with whitespace on both sides, leaves no trace of its
// secret whatever text stands before or after it.
//
// Input: one byte picks the credential and the whitespace around it, two the
// place it goes, two the case of its key and scheme words; the rest is the
// text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/logging/record.h"
#include "src/logging/utf8.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::fuzz::require;

constexpr std::string_view kSecret = "Zq7Wx3Kp9";

struct Credential {
  std::string_view before;  // the words before the secret
  std::string_view after;
};
constexpr Credential kCredentials[] = {
    {"password=", ""},
    {"token: ", ""},
    {"Bearer ", ""},
    {"https://u:", "@h/"},
};

constexpr std::string_view kSpaces[] = {
    " ", "\t", "\n", "\r\n", "\xC2\xA0", "\xC2\x85", "\xE3\x80\x80", "  ",
};

std::string message_of(std::string_view text) {
  const nlohmann::json record = corvane::logging::build_record("ERROR", "fuzz", text, nullptr);
  return record["message"].get<std::string>();
}

void check_bounded(std::string_view text) {
  const std::string message = message_of(text);
  require(message.size() <= corvane::logging::MAX_MESSAGE_BYTES,
          "the message holds at most 16,384 bytes");
  require(corvane::logging::is_valid_utf8(message), "the message is valid UTF-8");
}

// The words of `credential` with each ASCII letter in the case its bit of
// `cases` gives.
std::string planted(const Credential& credential, std::uint16_t cases) {
  std::string words(credential.before);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char c = words[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const bool upper = (cases >> (i % 16)) & 1;
      words[i] = static_cast<char>(upper ? (c & ~0x20) : (c | 0x20));
    }
  }
  return words + std::string(kSecret) + std::string(credential.after);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_bounded(input);
  if (size < 5) {
    return 0;
  }
  const Credential& credential = kCredentials[data[0] % 4];
  const std::string_view space_before = kSpaces[(data[0] >> 2) % 8];
  const std::string_view space_after = kSpaces[(data[0] >> 5) % 8];
  const std::size_t place = static_cast<std::size_t>(data[1]) << 8 | data[2];
  const auto cases = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
  const std::string_view text = input.substr(5);
  if (text.find(kSecret) != std::string_view::npos) {
    return 0;
  }
  const std::size_t at = place % (text.size() + 1);
  std::string message(text.substr(0, at));
  message += space_before;
  message += planted(credential, cases);
  message += space_after;
  message += text.substr(at);
  const std::string scrubbed = message_of(message);
  require(scrubbed.find(kSecret) == std::string::npos, "a planted secret never reaches the log",
          message.substr(at > 60 ? at - 60 : 0, 140));
  return 0;
}
