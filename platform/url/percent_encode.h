#pragma once

// Percent-encode sets and the encoder that appends to an output buffer.

#include <array>
#include <string>
#include <string_view>

#include "platform/url/byte_block.h"

namespace url::internal {

class EncodeSet {
 public:
  constexpr bool contains(char c) const noexcept { return members_[static_cast<unsigned char>(c)]; }

  // Every C0 control and every byte above "~".
  static constexpr EncodeSet c0_controls() noexcept {
    EncodeSet set;
    for (unsigned b = 0; b < 256; ++b) {
      set.members_[b] = b < 0x20 || b > 0x7E;
    }
    return set;
  }

  constexpr EncodeSet with(std::string_view extra) const noexcept {
    EncodeSet set = *this;
    for (const char c : extra) {
      set.members_[static_cast<unsigned char>(c)] = true;
    }
    return set;
  }

 private:
  std::array<bool, 256> members_{};
};

inline constexpr EncodeSet kC0ControlSet = EncodeSet::c0_controls();
inline constexpr EncodeSet kFragmentSet = kC0ControlSet.with(" \"<>`");
inline constexpr EncodeSet kQuerySet = kC0ControlSet.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuerySet = kQuerySet.with("'");
inline constexpr EncodeSet kPathSet = kQuerySet.with("?`{}");
inline constexpr EncodeSet kUserinfoSet = kPathSet.with("/:;=@[\\]^|");

// Appends "%" and two uppercase hex digits.
inline void append_percent_encoded_byte(unsigned char byte, std::string& out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

// Appends `input` with every byte of `set` percent-encoded. Runs of bytes
// outside the set are copied in one piece.
inline void append_percent_encoded(std::string_view input, const EncodeSet& set, std::string& out) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (set.contains(input[i])) {
      out.append(input.data() + run_start, i - run_start);
      append_percent_encoded_byte(static_cast<unsigned char>(input[i]), out);
      run_start = i + 1;
    }
  }
  out.append(input.data() + run_start, input.size() - run_start);
}

// An encode set together with the bytes that end the run being encoded, so
// that finding the end and encoding take one pass.
class EncodeScan {
 public:
  enum Kind : unsigned char { kCopy, kEncode, kStop };

  static constexpr EncodeScan of(const EncodeSet& set, std::string_view stops) noexcept {
    EncodeScan scan;
    for (unsigned b = 0; b < 256; ++b) {
      scan.kinds_[b] = set.contains(static_cast<char>(b)) ? kEncode : kCopy;
    }
    for (const char c : stops) {
      scan.kinds_[static_cast<unsigned char>(c)] = kStop;
    }
    return scan;
  }

  constexpr Kind kind(char c) const noexcept { return kinds_[static_cast<unsigned char>(c)]; }

 private:
  std::array<Kind, 256> kinds_{};
};

inline constexpr EncodeScan kPathScan = EncodeScan::of(kPathSet, "/?#");
inline constexpr EncodeScan kSpecialPathScan = EncodeScan::of(kPathSet, "/?#\\");
inline constexpr EncodeScan kOpaquePathScan = EncodeScan::of(kC0ControlSet, "?#");
inline constexpr EncodeScan kQueryScan = EncodeScan::of(kQuerySet, "#");
inline constexpr EncodeScan kSpecialQueryScan = EncodeScan::of(kSpecialQuerySet, "#");
inline constexpr EncodeScan kFragmentScan = EncodeScan::of(kFragmentSet, "");

// Marks every byte that one of the scans above encodes or stops at, and a
// few more: "!", """ and "#" share one comparison with the controls.
inline constexpr auto kMarkEncodeScanBytes = [](auto b) {
  return (b <= '#') | (b == '\'') | (b == '/') | (b == '<') | (b == '>') | (b == '?') |
         (b == '\\') | (b == '`') | (b >= '{');
};

// The same for queries and fragments, which need fewer comparisons; "<" and
// ">" are the bytes that read as ">" with bit 1 set.
inline constexpr auto kMarkQueryOrFragmentBytes = [](auto b) {
  return (b <= '#') | (b == '\'') | ((b | 2) == '>') | (b == '`') | (b > '~');
};

template <typename Mark>
constexpr bool marks_cover(Mark mark, const EncodeScan& scan) noexcept {
  return marks_cover(
      mark, [&](unsigned char b) { return scan.kind(static_cast<char>(b)) != EncodeScan::kCopy; });
}
static_assert(marks_cover(kMarkEncodeScanBytes, kPathScan) &&
              marks_cover(kMarkEncodeScanBytes, kSpecialPathScan) &&
              marks_cover(kMarkEncodeScanBytes, kOpaquePathScan));
static_assert(marks_cover(kMarkQueryOrFragmentBytes, kQueryScan) &&
              marks_cover(kMarkQueryOrFragmentBytes, kSpecialQueryScan) &&
              marks_cover(kMarkQueryOrFragmentBytes, kFragmentScan));

// The first position at or after `from` whose byte `scan` does not copy as it
// is, or the size. `mark` marks every byte that `scan` does not copy.
template <typename Mark>
std::size_t find_not_copied(std::string_view input, std::size_t from, const EncodeScan& scan,
                            Mark mark) noexcept {
  while ((from = find_marked(input, from, mark)) < input.size() &&
         scan.kind(input[from]) == EncodeScan::kCopy) {
    ++from;
  }
  return from;
}

// Appends `input` from `from` up to its first stop byte, encoded, and returns
// the position of that stop (or the size). `mark` marks every byte that
// `scan` does not copy.
template <typename Mark>
std::size_t append_percent_encoded_until(std::string_view input, std::size_t from,
                                         const EncodeScan& scan, Mark mark, std::string& out) {
  std::size_t run_start = from;
  std::size_t i = from;
  for (; i < input.size(); ++i) {
    i = find_marked(input, i, mark);
    if (i == input.size()) {
      break;
    }
    const EncodeScan::Kind kind = scan.kind(input[i]);
    if (kind == EncodeScan::kCopy) {
      continue;
    }
    if (kind == EncodeScan::kStop) {
      break;
    }
    out.append(input.data() + run_start, i - run_start);
    append_percent_encoded_byte(static_cast<unsigned char>(input[i]), out);
    run_start = i + 1;
  }
  out.append(input.data() + run_start, i - run_start);
  return i;
}

}  // namespace url::internal
