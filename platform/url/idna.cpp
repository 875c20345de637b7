#include "platform/url/idna.h"

#include <unicode/uidna.h>

#include <memory>

namespace url::internal {
namespace {

struct UidnaCloser {
  void operator()(UIDNA* idna) const noexcept { uidna_close(idna); }
};

// Immutable once opened and safe to share between threads.
const UIDNA* uts46() {
  static const std::unique_ptr<UIDNA, UidnaCloser> instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return std::unique_ptr<UIDNA, UidnaCloser>(U_SUCCESS(status) ? idna : nullptr);
  }();
  return instance.get();
}

// Hyphen placement is not checked, and without the DNS length rules empty
// and over-long labels are allowed.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

std::expected<void, ParseError> append_domain_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 4) {
    return std::unexpected(ParseError::kInvalidHost);
  }
  const std::size_t start = out.size();
  std::size_t capacity = domain.size() * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.resize(start + capacity);
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                               out.data() + start, static_cast<int32_t>(capacity), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      capacity = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) {
      out.resize(start);
      return std::unexpected(ParseError::kInvalidHost);
    }
    out.resize(start + static_cast<std::size_t>(length));
    return {};
  }
  out.resize(start);
  return std::unexpected(ParseError::kInvalidHost);
}

}  // namespace url::internal
