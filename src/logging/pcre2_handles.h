#pragma once

// Owning holders for PCRE2's allocations, so that no path frees by hand.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace corvane::logging {

struct Pcre2CodeFree {
  void operator()(pcre2_code* code) const noexcept { pcre2_code_free(code); }
};
struct Pcre2MatchDataFree {
  void operator()(pcre2_match_data* data) const noexcept { pcre2_match_data_free(data); }
};

// A compiled expression: read-only once compiled, shared by every thread.
using Pcre2Code = std::unique_ptr<pcre2_code, Pcre2CodeFree>;
// The offsets of one match: written by each match, so one per search at a time.
using Pcre2MatchData = std::unique_ptr<pcre2_match_data, Pcre2MatchDataFree>;

}  // namespace corvane::logging
