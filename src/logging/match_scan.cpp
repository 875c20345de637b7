#include "src/logging/match_scan.h"

#include <algorithm>

namespace corvane::logging {
namespace {

// Builds the output only once there is something to replace.
class Rewriter {
 public:
  explicit Rewriter(const std::string& text) : text_(text) {}

  void replace(std::size_t begin, std::size_t end, std::string_view with) {
    if (out_.empty()) {
      out_.reserve(text_.size());
    }
    out_.append(text_, copied_, begin - copied_);
    out_.append(with);
    copied_ = end;
    replaced_ = true;
  }

  bool replaced() const { return replaced_; }

  std::string finish() && {
    out_.append(text_, copied_);
    return std::move(out_);
  }

 private:
  const std::string& text_;
  std::string out_;
  std::size_t copied_ = 0;
  bool replaced_ = false;
};

}  // namespace

std::string replace_matches(std::string text, const Search& search,
                            const std::function<std::string(std::string_view)>& replacement) {
  Rewriter rewriter(text);
  for (std::size_t from = 0; from < text.size();) {
    const SearchResult found = search(text, from);
    if (!found) {
      rewriter.replace(from, text.size(), REDACTED);
      break;
    }
    if (!*found) {
      break;
    }
    const Match& match = **found;
    rewriter.replace(
        match.begin, match.end,
        replacement(std::string_view(text).substr(match.begin, match.end - match.begin)));
    from = match.end;
  }
  if (!rewriter.replaced()) {
    return text;
  }
  return std::move(rewriter).finish();
}

std::string redact_overlapping(std::string text, const Search& search) {
  // Each match inside a stretch costs a scan of its value, which can run to
  // the stretch's end ("password=token=token=..."); a stretch that holds more
  // than this many is redacted with the rest of the text instead, so that
  // the scan stays linear.
  constexpr int kNestedLimit = 8;
  int nested = 0;
  Rewriter rewriter(text);
  std::optional<Match> stretch;
  const auto cover = [&](std::size_t begin, std::size_t end) {
    if (stretch && begin < stretch->end) {
      stretch->end = std::max(stretch->end, end);
      return;
    }
    if (stretch) {
      rewriter.replace(stretch->begin, stretch->end, REDACTED);
    }
    stretch = Match{begin, end, end};
  };
  for (std::size_t from = 0; from < text.size();) {
    const SearchResult found = search(text, from);
    if (!found) {
      cover(from, text.size());
      break;
    }
    if (!*found) {
      break;
    }
    const bool inside = stretch && (*found)->begin < stretch->end;
    nested = inside ? nested + 1 : 0;
    if (nested > kNestedLimit) {
      cover(stretch->begin, text.size());
      break;
    }
    cover((*found)->begin, (*found)->end);
    from = (*found)->resume;
  }
  if (stretch) {
    rewriter.replace(stretch->begin, stretch->end, REDACTED);
  }
  if (!rewriter.replaced()) {
    return text;
  }
  return std::move(rewriter).finish();
}

}  // namespace corvane::logging
