#include "bench/logging/icu_pipeline.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdlib>
#include <memory>

#include "src/logging/match_scan.h"
#include "src/logging/pattern_prefilter.h"
#include "src/logging/patterns.h"
#include "src/logging/record.h"
#include "src/logging/truncate.h"
#include "src/logging/utf8.h"

namespace corvane::logging::bench {
namespace {

// ICU reads \s as White_Space itself; only the word boundary and the key run
// need the forms the PCRE2 build uses.
std::string icu_form(std::string_view source) {
  const std::string w = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  std::string form(source);
  for (std::size_t at; (at = form.find("\\b")) != std::string::npos;) {
    form.replace(at, 2, boundary);
  }
  const std::string_view run = "(?:[a-z_-]*";
  if (const std::size_t at = form.find(run); at != std::string::npos) {
    form.replace(at, run.size(), "(?:(?<![a-z_-])[a-z_-]*");
  }
  return form;
}

class IcuPattern {
 public:
  explicit IcuPattern(std::string_view source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu_form(source)), 0,
                                              where, status));
    if (U_FAILURE(status)) {
      std::abort();
    }
    matcher_.reset(pattern_->matcher(status));
  }

  // A search over `text` until the next call; `text` must outlive it.
  Search searching(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    utext_close(&input_);
    input_ = UTEXT_INITIALIZER;
    utext_openUTF8(&input_, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher_->reset(&input_);
    return [this](std::string_view, std::size_t from) -> SearchResult {
      UErrorCode status = U_ZERO_ERROR;
      if (!matcher_->find(static_cast<int64_t>(from), status)) {
        if (U_FAILURE(status)) {
          return std::unexpected(EngineError{status});
        }
        return std::nullopt;
      }
      const auto end = static_cast<std::size_t>(matcher_->end64(status));
      Match match{static_cast<std::size_t>(matcher_->start64(status)), end, end};
      for (int group = 1; group <= matcher_->groupCount(); ++group) {
        if (const auto start = matcher_->start64(group, status); start >= 0) {
          match.resume = static_cast<std::size_t>(start);
          break;
        }
      }
      return match;
    };
  }

  ~IcuPattern() { utext_close(&input_); }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
  UText input_ = UTEXT_INITIALIZER;
};

}  // namespace

std::string icu_scrub_message(std::string_view message) {
  static IcuPattern url(URL_PATTERN);
  static IcuPattern secret(SECRET_PATTERN);
  std::string text = truncate_message(message);
  if (!is_valid_utf8(text)) {
    text = truncate_message(replace_invalid_utf8(std::move(text)));
  }
  if (may_match_url(text)) {
    text = replace_matches(text, url.searching(text), stripped_url);
  }
  if (scan_literals(text).may_match_secret()) {
    text = redact_overlapping(text, secret.searching(text));
  }
  return truncate_message(std::move(text));
}

}  // namespace corvane::logging::bench
