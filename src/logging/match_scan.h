#pragma once

// How the message pipeline walks a pattern's matches through a text, whatever
// engine finds them, and what it writes in their place.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::logging {

inline constexpr std::string_view REDACTED = "[redacted]";

struct Match {
  std::size_t begin;
  std::size_t end;
  // Where the next search starts when matches may overlap: the start of a
  // credential's value, so that a value which is itself a key or scheme word
  // is looked at again. The end for a match without a value.
  std::size_t resume;
  friend bool operator==(const Match&, const Match&) = default;
};

// A failure the regular-expression engine reported, by its own code.
struct EngineError {
  int code;
};

using SearchResult = std::expected<std::optional<Match>, EngineError>;

// The leftmost match in `text` that starts at or after `from` (a character
// boundary), or none.
using Search = std::function<SearchResult(std::string_view text, std::size_t from)>;

// `text` with each match, left to right and without overlaps (a search goes
// on at the end of the last match), replaced by what `replacement` gives for
// it. Unchanged, without a copy, when nothing matches. When the engine fails,
// the part of the text it did not search becomes "[redacted]".
std::string replace_matches(std::string text, const Search& search,
                            const std::function<std::string(std::string_view)>& replacement);

// `text` with every stretch covered by matches replaced by one "[redacted]":
// each search goes on at the last match's `resume`, and matches that overlap
// make one stretch. Unchanged, without a copy, when nothing matches. When the
// engine fails, the part of the text it did not search is redacted too, and
// so is the rest after a stretch that holds more than 8 further matches.
std::string redact_overlapping(std::string text, const Search& search);

}  // namespace corvane::logging
