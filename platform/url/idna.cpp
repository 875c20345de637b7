#include "platform/url/idna.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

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

// Appends the Punycode of `label`, whose code points are all below U+0100.
void append_punycode(std::span<const std::uint8_t> label, std::string& out) {
  constexpr std::uint64_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  const auto digit = [](std::uint64_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26);
  };
  const auto adapt = [&](std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  std::uint64_t basic = 0;
  for (const std::uint8_t c : label) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++basic;
    }
  }
  if (basic > 0) {
    out += '-';
  }
  std::uint64_t n = 0x80, delta = 0, bias = 72;
  for (std::uint64_t handled = basic; handled < label.size(); ++delta, ++n) {
    std::uint64_t next = 0xFF;
    for (const std::uint8_t c : label) {
      if (c >= n && c < next) {
        next = c;
      }
    }
    delta += (next - n) * (handled + 1);
    n = next;
    for (const std::uint8_t c : label) {
      if (c < n) {
        ++delta;
      } else if (c == n) {
        std::uint64_t q = delta;
        for (std::uint64_t k = kBase;; k += kBase) {
          const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
          if (q < t) {
            break;
          }
          out += digit(t + (q - t) % (kBase - t));
          q = (q - t) / (kBase - t);
        }
        out += digit(q);
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
  }
}

// A domain of ASCII letters, digits, "-" and "." and the Latin letters
// U+00C0 to U+00FF (but "×" and "÷"): UTS #46 maps its capitals to small
// letters and keeps everything else, such text is already normalized, and
// no bidi or joiner rule applies to it. So each label with a non-ASCII letter
// becomes "xn--" and its Punycode. Returns false, with `out` as it was, for
// any other domain, for labels that already start with "xn--" and for
// labels longer than DNS allows, whose errors ICU reports.
bool append_latin_domain_to_ascii(std::string_view domain, std::string& out) {
  constexpr std::size_t kLongestLabel = 63;
  const std::size_t start = out.size();
  std::array<std::uint8_t, kLongestLabel> label;
  std::size_t length = 0;
  bool non_ascii = false;
  const auto end_label = [&] {
    if (length >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-') {
      return false;
    }
    if (non_ascii) {
      out += "xn--";
      append_punycode(std::span(label.data(), length), out);
    } else {
      out.append(label.begin(), label.begin() + static_cast<std::ptrdiff_t>(length));
    }
    length = 0;
    non_ascii = false;
    return true;
  };
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || domain[i] == '.') {
      if (!end_label()) {
        out.resize(start);
        return false;
      }
      if (i < domain.size()) {
        out += '.';
      }
      continue;
    }
    auto c = static_cast<unsigned char>(domain[i]);
    if (c == 0xC3 && i + 1 < domain.size()) {
      // U+00C0 to U+00FF are 0xC3 and a byte from 0x80 to 0xBF.
      const auto second = static_cast<unsigned char>(domain[i + 1]);
      c = static_cast<unsigned char>(second + 0x40);
      if (second < 0x80 || second > 0xBF || c == 0xD7 || c == 0xF7) {
        out.resize(start);
        return false;
      }
      // The capitals are 0x20 below their small letters, up to U+00DE.
      if (c <= 0xDE) {
        c += 0x20;
      }
      non_ascii = true;
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      c += 0x20;
    } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
      out.resize(start);
      return false;
    }
    if (length == kLongestLabel) {
      out.resize(start);
      return false;
    }
    label[length++] = c;
  }
  return true;
}

}  // namespace

std::expected<void, ParseError> append_domain_to_ascii(std::string_view domain, std::string& out) {
  if (append_latin_domain_to_ascii(domain, out)) {
    return {};
  }
  return append_domain_to_ascii_through_icu(domain, out);
}

std::expected<void, ParseError> append_domain_to_ascii_through_icu(std::string_view domain,
                                                                   std::string& out) {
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
