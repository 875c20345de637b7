// Credentials in realistic forms never reach the record, whatever the case of
// their key and scheme words and whatever text stands before them: a match
// must not swallow the key or scheme word of the credential after it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/logging/record.h"

namespace corvane::logging {
namespace {

using Variant = std::function<std::string(std::string)>;

// Case variants of the words around a secret.
std::vector<Variant> case_variants() {
  const auto each = [](std::string text, const std::function<char(char, std::size_t)>& f) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      text[i] = f(text[i], i);
    }
    return text;
  };
  return {
      [](std::string text) { return text; },
      [each](std::string text) {
        return each(std::move(text), [](char c, std::size_t) { return std::tolower(c); });
      },
      [each](std::string text) {
        return each(std::move(text), [](char c, std::size_t) { return std::toupper(c); });
      },
      [each](std::string text) {
        return each(std::move(text), [](char c, std::size_t i) {
          return i % 2 ? std::toupper(c) : std::tolower(c);
        });
      },
      // The characters whose simple folding is an ASCII letter.
      [](std::string text) {
        std::string out;
        for (char c : text) {
          if (c == 'k' || c == 'K') {
            out += "\xE2\x84\xAA";
          } else if (c == 's' || c == 'S') {
            out += "\xC5\xBF";
          } else {
            out += c;
          }
        }
        return out;
      },
  };
}

// `words` in `variant`'s case with the secret, as it is, for "{S}".
std::string with_secret(
    std::string_view words, std::string_view secret,
    const Variant& variant = [](std::string text) { return text; }) {
  const std::size_t at = words.find("{S}");
  return variant(std::string(words.substr(0, at))) + std::string(secret) +
         variant(std::string(words.substr(at + 3)));
}

struct Leak {
  const char* words;  // the message, "{S}" for the secret
  const char* secret;
  const char* expected;
};

// Each of these once left its secret in the log.
constexpr Leak kLeaks[] = {
    {"Authorization: token {S}", "ghp_abc123", "[redacted]"},
    {"Bearer token: {S}", "ya29.secret", "[redacted]"},
    {"password: token: {S}", "S3CRET", "[redacted]"},
    {"Cookie: theme=dark; sid={S}", "SECRET1", "[redacted]"},
    {"set-cookie=a, sid={S}", "SECRET4", "set-[redacted]"},
    {"HTTPS://u:{S}@h.example/", "SECRET2", "https://h.example/"},
    {"https://u:pa'{S}@h.example/", "SECRET3", "[redacted URL]"},
    {"Bearer Bearer {S}", "SECRET", "[redacted]"},
    {"Authorization: token\n{S}", "SECRET5", "[redacted]"},
    {"Authorization: token\r\n{S}", "SECRET5", "[redacted]"},
    {"Authorization: token\xE2\x80\xA8{S}", "SECRET5", "[redacted]"},
    {R"({"password":"ab\"{S}"})", "SECRET6", R"({"[redacted]})"},
    {R"(Cookie: "a\"{S}"; b=1)", "SECRET7", "[redacted]"},
};

TEST(CredentialLeaks, NoSecretInAnyCaseOrContext) {
  for (const Leak& leak : kLeaks) {
    EXPECT_EQ(scrub_message(with_secret(leak.words, leak.secret)), leak.expected) << leak.words;
    for (const auto& variant : case_variants()) {
      for (const char* around : {"", "x ", "{\"msg\":\"", "a=b; "}) {
        const std::string message =
            around + with_secret(leak.words, leak.secret, variant) + " after";
        const std::string scrubbed = scrub_message(message);
        EXPECT_EQ(scrubbed.find(leak.secret), std::string::npos) << message << " -> " << scrubbed;
      }
    }
  }
}

// Whatever stands before a planted credential, with whitespace on both sides,
// its secret is gone: texts ending in key words, scheme words, separators,
// open quotes, half URLs and other credentials.
TEST(CredentialLeaks, PlantedCredentialsAfterAnyText) {
  constexpr std::string_view kSecret = "Zq7Wx3Kp9";
  const char* planted[] = {"password={S}", "token: {S}", "Bearer {S}", "https://u:{S}@h/"};
  const char* before[] = {
      "",
      "password:",
      "password=",
      "token",
      "Bearer",
      "basic",
      "Authorization:",
      "cookie:",
      "Cookie: a=1;",
      "api_key=",
      "token=\"",
      "token='",
      "secret=\"a",
      "password: token",
      "x-token:",
      "Bearer a",
      "bearer=",
      "eyJa.b.",
      "https://",
      "https://u:",
      "{\"token\":",
      "a@",
      "\"",
      "'",
      "token:\"x\"",
      "set-cookie=a,",
      "Basic Bearer",
      "secret:'",
      "credential =",
      "TOKEN:",
  };
  const char* spaces[] = {" ", "\t", "\n", "\xC2\xA0", "\xE3\x80\x80", "  "};
  for (const auto& variant : case_variants()) {
    for (const char* credential : planted) {
      const std::string shaped = with_secret(credential, kSecret, variant);
      for (const char* head : before) {
        for (const char* space : spaces) {
          for (const char* tail : {"", "x", "\"", "'", "; b=c", "=1"}) {
            const std::string message = std::string(head) + space + shaped + space + tail;
            const std::string scrubbed = scrub_message(message);
            ASSERT_EQ(scrubbed.find(kSecret), std::string::npos) << message << " -> " << scrubbed;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvane::logging
