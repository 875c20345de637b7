#pragma once

// Sixteen input bytes looked at in one step, for the scanning loops. Nearly
// every byte of an ordinary URL is copied as it is, so the loops skip the
// bytes that their marks leave out and look up only the marked ones in their
// byte-by-byte tables. Marking more bytes than needed is correct, only
// slower; marking fewer is a fault, which each table's static check catches.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace url::internal {

using ByteBlock = unsigned char __attribute__((vector_size(16)));
// Each lane all ones where a comparison held, zero elsewhere.
using LaneMask = signed char __attribute__((vector_size(16)));

inline constexpr std::size_t kBlockSize = sizeof(ByteBlock);

// The block at `at`; `s` must hold kBlockSize bytes from there.
inline ByteBlock load_block(std::string_view s, std::size_t at) noexcept {
  ByteBlock block;
  std::memcpy(&block, s.data() + at, sizeof block);
  return block;
}

// One bit for each lane, lane 0 in bit 0.
inline std::uint32_t lane_bits(LaneMask marks) noexcept {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(marks)));
#else
  std::uint32_t bits = 0;
  for (std::size_t lane = 0; lane < kBlockSize; ++lane) {
    bits |= static_cast<std::uint32_t>(marks[lane] & 1) << lane;
  }
  return bits;
#endif
}

// The index of the first marked lane, or kBlockSize when none is.
inline std::size_t first_marked(LaneMask marks) noexcept {
  return static_cast<std::size_t>(std::countr_zero(lane_bits(marks) | (1u << kBlockSize)));
}

inline constexpr ByteBlock kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The first position at or after `from` whose byte `mark` marks, or the size.
// `mark` takes a block and gives its marks; written with comparisons and "|"
// and "&" only, it works on single bytes too, for the tables' static checks.
// Always inlined: most calls look at one or two blocks, and a call costs
// about as much.
template <typename Mark>
[[gnu::always_inline]] inline std::size_t find_marked(std::string_view s, std::size_t from,
                                                      Mark mark) noexcept {
  for (; from + kBlockSize <= s.size(); from += kBlockSize) {
    const std::size_t first = first_marked(mark(load_block(s, from)));
    if (first != kBlockSize) {
      return from + first;
    }
  }
  if (from == s.size()) {
    return from;
  }
  if (s.size() >= kBlockSize) {
    // The last block ends with the input rather than run past it; its lanes
    // before `from` were looked at already.
    const std::size_t last = s.size() - kBlockSize;
    const LaneMask unseen = kLaneIndex >= static_cast<unsigned char>(from - last);
    return last + first_marked(mark(load_block(s, last)) & unseen);
  }
  // Shorter input: the lanes past its end hold zeros, and are left out.
  ByteBlock block{};
  std::memcpy(&block, s.data() + from, s.size() - from);
  const LaneMask inside = kLaneIndex < static_cast<unsigned char>(s.size() - from);
  const std::size_t first = first_marked(mark(block) & inside);
  return first == kBlockSize ? s.size() : from + first;
}

// Whether any byte of `s` is below `bound`: the smallest byte of each lane
// is kept across the blocks, and compared once at the end.
inline bool has_byte_below(std::string_view s, unsigned char bound) noexcept {
  if (s.size() < kBlockSize) {
    return std::ranges::any_of(s, [&](char c) { return static_cast<unsigned char>(c) < bound; });
  }
  // The last block ends with the input and may overlap the one before it.
  ByteBlock smallest = load_block(s, s.size() - kBlockSize);
  for (std::size_t at = 0; at + kBlockSize < s.size(); at += kBlockSize) {
    const ByteBlock block = load_block(s, at);
    smallest = block < smallest ? block : smallest;
  }
  return lane_bits(smallest < bound) != 0;
}

// find_marked for loops that ask at rising positions, one mark after the
// other: each block is looked at once, however many marks it holds.
template <typename Mark>
class MarkedByteFinder {
 public:
  MarkedByteFinder(std::string_view s, Mark mark) noexcept : s_(s), mark_(mark) {}

  // The first position at or after `from` whose byte is marked, or the size.
  // `from` is never below the position of an earlier call.
  std::size_t find(std::size_t from) noexcept {
    // Unsigned: false while no block is loaded, or `from` is past it.
    if (from - block_ < kBlockSize) {
      const std::uint32_t later = bits_ >> (from - block_);
      if (later != 0) {
        return from + static_cast<std::size_t>(std::countr_zero(later));
      }
      from = block_ + kBlockSize;
    }
    for (; from + kBlockSize <= s_.size(); from += kBlockSize) {
      load(from);
      if (bits_ != 0) {
        return from + static_cast<std::size_t>(std::countr_zero(bits_));
      }
    }
    if (from >= s_.size()) {
      return s_.size();
    }
    if (s_.size() >= kBlockSize) {
      // The last block ends with the input; its lanes before `from` were
      // looked at already.
      load(s_.size() - kBlockSize);
    } else {
      // Shorter input: the lanes past its end hold zeros, and are left out.
      ByteBlock block{};
      std::memcpy(&block, s_.data() + from, s_.size() - from);
      block_ = from;
      bits_ = lane_bits(mark_(block)) & ((1u << (s_.size() - from)) - 1);
    }
    const std::uint32_t later = bits_ >> (from - block_);
    return later != 0 ? from + static_cast<std::size_t>(std::countr_zero(later)) : s_.size();
  }

 private:
  void load(std::size_t at) noexcept {
    block_ = at;
    bits_ = lane_bits(mark_(load_block(s_, at)));
  }

  std::string_view s_;
  Mark mark_;
  std::size_t block_ = s_.size() + kBlockSize;  // where the bits below start
  std::uint32_t bits_ = 0;                      // the marks of that block, lane 0 in bit 0
};

// Whether `mark` marks every byte that `needs_look` asks for.
template <typename Mark, typename NeedsLook>
constexpr bool marks_cover(Mark mark, NeedsLook needs_look) noexcept {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (needs_look(byte) && !mark(byte)) {
      return false;
    }
  }
  return true;
}

}  // namespace url::internal
