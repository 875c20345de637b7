/*
 * Reads a version strictly from left to right and writes one back as text. parse drives a Reader,
 * whose single position moves past each accepted part, so the calls must follow the order of the
 * grammar: three numbers, then an optional "-" list, then an optional "+" list. The first failure
 * ends the parse, and its message carries the reader's position at that moment.
 */
#include "platform/semver/semver.h"

#include <limits>

namespace platform::semver {
namespace {

constexpr bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr bool is_identifier_char(char c) noexcept {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  bool take(char c) {
    if (!at_end() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  std::unexpected<std::string> fail(std::string_view what) const {
    return std::unexpected(std::string(what) + " at position " + std::to_string(pos_));
  }

  std::expected<std::uint64_t, std::string> number(std::string_view name) {
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tested before multiplying, so `value` never wraps. With value 1844674407370955161, digit 5
      // gives exactly 2^64 - 1 and passes; digit 6 lowers the limit to 1844674407370955160 and
      // fails.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return fail(std::string(name) + " version number exceeds 2^64 - 1");
      }
      value = value * 10 + digit;
      ++pos_;
    }
    if (pos_ == start) {
      return fail("expected " + std::string(name) + " version number");
    }
    if (pos_ - start > 1 && text_[start] == '0') {
      // Moves back so that the error points at the zero: "1.02.3" fails at position 2. A lone "0"
      // is accepted.
      pos_ = start;
      return fail("invalid leading zero in " + std::string(name) + " version number");
    }
    return value;
  }

  std::expected<std::vector<std::string>, std::string> identifiers(bool pre_release) {
    std::vector<std::string> result;
    // The body runs before any dot is looked for, so a list needs at least one identifier and
    // another after each dot: "1.0.0-" fails at position 6, "1.0.0-a..b" at position 8.
    do {
      const std::size_t start = pos_;
      while (!at_end() && is_identifier_char(text_[pos_])) {
        ++pos_;
      }
      const std::string_view identifier = text_.substr(start, pos_ - start);
      if (identifier.empty()) {
        return fail(pre_release ? "empty identifier in pre-release version"
                                : "empty identifier in build metadata");
      }
      const bool numeric = identifier.find_first_not_of("0123456789") == std::string_view::npos;
      // Only all-digit pre-release identifiers are held to this: "01" fails there, but "0a"
      // passes, and so does "01" in build metadata.
      if (pre_release && numeric && identifier.size() > 1 && identifier[0] == '0') {
        pos_ = start;
        return fail("invalid leading zero in pre-release identifier");
      }
      result.emplace_back(identifier);
    } while (take('.'));
    return result;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void append_joined(std::string& out, char lead, const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // `lead` goes before the first part only, so {"rc", "1"} with '-' gives "-rc.1" and an empty
    // list adds nothing.
    out += i == 0 ? lead : '.';
    out += parts[i];
  }
}

}  // namespace

std::expected<Version, std::string> parse(std::string_view text) {
  Reader reader(text);
  Version version;
  auto major = reader.number("major");
  if (!major) {
    return std::unexpected(major.error());
  }
  if (!reader.take('.')) {
    return reader.fail("expected '.' after major version number");
  }
  auto minor = reader.number("minor");
  if (!minor) {
    return std::unexpected(minor.error());
  }
  if (!reader.take('.')) {
    return reader.fail("expected '.' after minor version number");
  }
  auto patch = reader.number("patch");
  if (!patch) {
    return std::unexpected(patch.error());
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  // Must be tried before "+": in "1.0.0+a-b" the hyphen is part of the build identifier, as
  // nothing looks for a pre-release after that.
  if (reader.take('-')) {
    auto pre = reader.identifiers(true);
    if (!pre) {
      return std::unexpected(pre.error());
    }
    version.pre = std::move(*pre);
  }
  if (reader.take('+')) {
    auto build = reader.identifiers(false);
    if (!build) {
      return std::unexpected(build.error());
    }
    version.build = std::move(*build);
  }
  if (!reader.at_end()) {
    return reader.fail("unexpected character after version");
  }
  return version;
}

// Gives back the exact input for a version that came from parse; fields set by hand are not
// checked.
std::string to_string(const Version& version) {
  std::string out = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' +
                    std::to_string(version.patch);
  append_joined(out, '-', version.pre);
  append_joined(out, '+', version.build);
  return out;
}

}  // namespace platform::semver
