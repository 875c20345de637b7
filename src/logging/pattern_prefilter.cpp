#include "src/logging/pattern_prefilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvane::logging {
namespace {

// Case-insensitive matching folds the text; these are all the characters
// whose folding holds ASCII letters and nothing else (a folding that adds a
// combining mark can never complete an ASCII literal).
struct Folding {
  std::string_view utf8;
  std::string_view folded;
};
constexpr Folding kNonAsciiFoldings[] = {
    {"\xC5\xBF", "s"},       // U+017F LATIN SMALL LETTER LONG S
    {"\xE2\x84\xAA", "k"},   // U+212A KELVIN SIGN
    {"\xC3\x9F", "ss"},      // U+00DF LATIN SMALL LETTER SHARP S
    {"\xE1\xBA\x9E", "ss"},  // U+1E9E LATIN CAPITAL LETTER SHARP S
    {"\xEF\xAC\x80", "ff"},  // U+FB00..U+FB06, the Latin ligatures
    {"\xEF\xAC\x81", "fi"},  {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
    {"\xEF\xAC\x84", "ffl"}, {"\xEF\xAC\x85", "st"}, {"\xEF\xAC\x86", "st"},
};

// The text with the foldings above applied; every other byte as it was. No
// folding is longer than its UTF-8 form. Reuses one buffer per thread.
std::string_view fold_non_ascii(std::string_view text) {
  thread_local std::string folded;
  folded.resize(text.size());
  char* out = folded.data();
  for (std::size_t i = 0; i < text.size();) {
    const Folding* match = nullptr;
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      for (const auto& folding : kNonAsciiFoldings) {
        if (text.substr(i).starts_with(folding.utf8)) {
          match = &folding;
          break;
        }
      }
    }
    if (match != nullptr) {
      out = std::copy(match->folded.begin(), match->folded.end(), out);
      i += match->utf8.size();
    } else {
      *out++ = text[i++];
    }
  }
  return std::string_view(folded.data(), static_cast<std::size_t>(out - folded.data()));
}

// ASCII letters in lower case, every other byte as it is.
constexpr std::array<unsigned char, 256> kLower = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  return table;
}();

unsigned char lower(char c) {
  return kLower[static_cast<unsigned char>(c)];
}

// `word` (lower case) at `at`, in any ASCII case.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) {
    return false;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (lower(text[at + k]) != static_cast<unsigned char>(word[k])) {
      return false;
    }
  }
  return true;
}

// KeyRunWord: a word that a key's run of key characters ends in.
enum class Kind { SchemeWord, TokenShape, KeyWord, KeyRunWord };

struct Literal {
  std::string_view text;
  Kind kind;
};

constexpr Literal kLiterals[] = {
    {"bearer", Kind::SchemeWord},     {"basic", Kind::SchemeWord},
    {"eyj", Kind::TokenShape},        {"token", Kind::KeyRunWord},
    {"password", Kind::KeyRunWord},   {"secret", Kind::KeyRunWord},
    {"credential", Kind::KeyRunWord}, {"cookie", Kind::KeyWord},
    {"authorization", Kind::KeyWord}, {"apikey", Kind::KeyWord},
    {"api_key", Kind::KeyWord},       {"api-key", Kind::KeyWord},
};

// Sixteen bytes at a time; the compiler turns this into vector instructions.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Bytes16);

Bytes16 load_bytes(const char* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// Lane k is 0xFF when the first two bytes of some literal, in any ASCII case,
// start at `at` + k; `at` must have kLanes + 1 readable bytes. Setting bit
// 0x20 lowers every ASCII letter (and turns a few other bytes into letters,
// which only costs a false hit).
Bytes16 literal_starts(const char* at) {
  const Bytes16 first = load_bytes(at) | 0x20;
  const Bytes16 second = load_bytes(at + 1) | 0x20;
  Bytes16 hits{};
#pragma GCC unroll 16
  for (const auto& literal : kLiterals) {
    hits |= (first == static_cast<unsigned char>(literal.text[0])) &
            (second == static_cast<unsigned char>(literal.text[1]));
  }
  return hits;
}

// Runs the exact test at every hit of one block of starts and calls
// `on_literal`(position, literal) for each literal found.
template <class OnLiteral>
void visit_block(std::string_view text, std::size_t at, Bytes16 starts, OnLiteral& on_literal) {
  // One bit per lane, so that each hit is taken once.
  const Bytes16 flags = starts & 1;
  std::uint64_t halves[2];
  std::memcpy(halves, &flags, sizeof halves);
  for (std::size_t half = 0; half < 2; ++half) {
    for (std::uint64_t bits = halves[half]; bits != 0; bits &= bits - 1) {
      const std::size_t hit = at + half * 8 + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
      for (const auto& literal : kLiterals) {
        if (word_at(text, hit, literal.text)) {
          on_literal(hit, literal);
        }
      }
    }
  }
}

// Every literal in `text`, in any ASCII case, by increasing position.
template <class OnLiteral>
void visit_literals(std::string_view text, OnLiteral on_literal) {
  std::size_t at = 0;
  for (; at + kLanes + 1 <= text.size(); at += kLanes) {
    visit_block(text, at, literal_starts(text.data() + at), on_literal);
  }
  // The rest, padded with zero bytes, which start no literal.
  char tail[kLanes + 1] = {};
  std::memcpy(tail, text.data() + at, text.size() - at);
  visit_block(text, at, literal_starts(tail), on_literal);
}

LiteralScan scan_folded(std::string_view text) {
  LiteralScan found;
  found.separator =
      text.find(':') != std::string_view::npos || text.find('=') != std::string_view::npos;
  visit_literals(text, [&found](std::size_t, const Literal& literal) {
    switch (literal.kind) {
      case Kind::SchemeWord:
        found.scheme_word = true;
        break;
      case Kind::TokenShape:
        found.token_shape = true;
        break;
      case Kind::KeyWord:
      case Kind::KeyRunWord:
        found.key_word = true;
        break;
    }
  });
  return found;
}

bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// The word characters of ASCII: letters, digits and the one connector "_".
bool is_ascii_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a match can start at a literal found at `at` in an ASCII text: a
// three-part token only at a word boundary, and a key run only at the run's
// start, which is listed apart.
bool can_start_at(std::string_view text, std::size_t at, const Literal& literal) {
  switch (literal.kind) {
    case Kind::TokenShape:
      return at == 0 || !is_ascii_word_character(text[at - 1]);
    case Kind::KeyRunWord:
      return false;
    case Kind::SchemeWord:
    case Kind::KeyWord:
      return true;
  }
  return true;
}

bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighs) != 0) {
      return false;
    }
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      return false;
    }
  }
  return true;
}

}  // namespace

LiteralScan scan_literals(std::string_view text) {
  const bool ascii = is_ascii(text);
  return scan_folded(ascii ? text : fold_non_ascii(text));
}

bool may_match_url(std::string_view text) {
  const auto http_at = [&](std::size_t at) { return at >= 4 && word_at(text, at - 4, "http"); };
  for (std::size_t at = 0; (at = text.find("://", at)) != std::string_view::npos; at += 3) {
    if (http_at(at) || (at >= 1 && lower(text[at - 1]) == 's' && http_at(at - 1)) ||
        (at >= 2 && text.substr(at - 2, 2) == "\xC5\xBF" && http_at(at - 2))) {
      return true;
    }
  }
  return false;
}

std::optional<std::vector<std::size_t>> secret_match_starts(std::string_view text) {
  if (!is_ascii(text)) {
    return std::nullopt;
  }
  std::vector<std::size_t> starts;
  const auto add = [&starts](std::size_t at) {
    // Literals come in increasing order. A run start that lies before the
    // last position taken is the start of that position's run as well, and
    // so already in the list.
    if (starts.empty() || at > starts.back()) {
      starts.push_back(at);
    }
  };
  // A walk back to the start of a literal's run stops at the literal before
  // it: reaching it means that the two share a run, whose start is in the
  // list already. So each byte is walked over once at most.
  std::optional<std::size_t> previous;
  visit_literals(text, [&](std::size_t at, const Literal& literal) {
    std::size_t run = at;
    while (run > previous.value_or(0) && is_key_character(text[run - 1])) {
      --run;
    }
    if (run != previous) {
      add(run);
    }
    if (can_start_at(text, at, literal)) {
      add(at);
    }
    previous = at;
  });
  return starts;
}

}  // namespace corvane::logging
