#include "src/logging/patterns.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "src/logging/pattern_prefilter.h"

namespace corvane::logging {
namespace {

// Word characters: alphabetic, marks, decimal digits, connector punctuation,
// join controls.
constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

// The White_Space property, as ranges: PCRE2's own \s also takes U+180E, and
// ranges are cheaper to test than a property.
constexpr std::string_view kWhiteSpace =
    R"(\t-\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The PCRE2 form of a pattern: the same matches, with the word boundary and
// White_Space written out and a faster key run.
std::string compiled_form(std::string_view source) {
  std::string compiled;
  compiled.reserve(source.size() * 3);
  // The plain transition between a word character and anything else: PCRE2's
  // own \b takes its \w (letters, numbers, "_"), not these word characters.
  const std::string w(kWordClass);
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  bool in_class = false;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\\' && i + 1 < source.size()) {
      const char escaped = source[i + 1];
      if (escaped == 'b' && !in_class) {
        compiled += boundary;
      } else if (escaped == 's') {
        compiled += in_class ? std::string(kWhiteSpace) : "[" + std::string(kWhiteSpace) + "]";
      } else {
        compiled.append(source.substr(i, 2));
      }
      ++i;
      continue;
    }
    // No class of the patterns holds "[" or starts with "]".
    if (c == '[' || c == ']') {
      in_class = c == '[';
    }
    compiled += c;
  }
  // A key run that matches from inside a run of key characters also matches
  // from the run's start, which the search reaches first; every match of the
  // key run ends before a character that is not a key character. So trying it
  // only at run starts finds the same matches, without re-scanning the run
  // from each of its positions.
  replace_all(compiled, "(?:[a-z_-]*", "(?:(?<![a-z_-])[a-z_-]*");
  return compiled;
}

}  // namespace

Pattern::Scratch::Scratch(const Pattern& pattern, std::string_view text)
    : data_(pcre2_match_data_create_from_pattern(pattern.code_.get(), nullptr)),
      starts_(pattern.starts_ ? pattern.starts_(text) : std::nullopt) {}

std::expected<Pattern, EngineError> Pattern::compile(std::string_view source, MatchStarts starts) {
  const std::string compiled = compiled_form(source);
  const auto build = [&compiled](std::uint32_t options) -> std::expected<Pcre2Code, EngineError> {
    int error = 0;
    PCRE2_SIZE where = 0;
    Pcre2Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compiled.data()), compiled.size(),
                                 PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | options, &error, &where,
                                 nullptr));
    if (!code) {
      return std::unexpected(EngineError{error});
    }
    // Without JIT support PCRE2 matches with its interpreter, with the same
    // results.
    (void)pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
  };
  auto code = build(0);
  if (!code) {
    return std::unexpected(code.error());
  }
  if (starts == nullptr) {
    return Pattern(std::move(*code), nullptr, nullptr);
  }
  auto anchored = build(PCRE2_ANCHORED);
  if (!anchored) {
    return std::unexpected(anchored.error());
  }
  return Pattern(std::move(*code), std::move(*anchored), starts);
}

SearchResult Pattern::match(const pcre2_code* code, std::string_view text, std::size_t from,
                            pcre2_match_data* data) const {
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  int found = pcre2_match(code, subject, text.size(), from, PCRE2_NO_UTF_CHECK, data, nullptr);
  if (found == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The interpreter keeps its backtracking state on the heap.
    found = pcre2_match(code, subject, text.size(), from, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, data,
                        nullptr);
  }
  if (found == PCRE2_ERROR_NOMATCH) {
    return std::nullopt;
  }
  if (found < 0) {
    return std::unexpected(EngineError{found});
  }
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  Match match{offsets[0], offsets[1], offsets[1]};
  for (int group = 1; group < found; ++group) {
    if (offsets[2 * group] != PCRE2_UNSET) {
      match.resume = offsets[2 * group];
      break;
    }
  }
  return match;
}

SearchResult Pattern::search(std::string_view text, std::size_t from, Scratch& scratch) const {
  pcre2_match_data* data = scratch.data_.get();
  if (data == nullptr) {
    return std::unexpected(EngineError{PCRE2_ERROR_NOMEMORY});
  }
  if (!scratch.starts_) {
    return match(code_.get(), text, from, data);
  }
  const auto& starts = *scratch.starts_;
  for (auto at = std::lower_bound(starts.begin(), starts.end(), from); at != starts.end(); ++at) {
    SearchResult found = match(anchored_.get(), text, *at, data);
    if (!found || *found) {
      return found;
    }
  }
  return std::nullopt;
}

namespace {

// Never destroyed: threads may still match while the process exits.
const Pattern& make_pattern(std::string_view source, MatchStarts starts) {
  auto compiled = Pattern::compile(source, starts);
  if (!compiled) {
    // The patterns are fixed texts; only a broken build can get here.
    std::abort();
  }
  return *new Pattern(std::move(*compiled));
}

}  // namespace

const Pattern& url_pattern() {
  static const Pattern& pattern = make_pattern(URL_PATTERN, nullptr);
  return pattern;
}

const Pattern& secret_pattern() {
  static const Pattern& pattern = make_pattern(SECRET_PATTERN, secret_match_starts);
  return pattern;
}

Search searching(const Pattern& pattern, Pattern::Scratch& scratch) {
  return [&pattern, &scratch](std::string_view text, std::size_t from) {
    return pattern.search(text, from, scratch);
  };
}

}  // namespace corvane::logging
