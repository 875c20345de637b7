// The message pipeline: URL rewriting, the two credential passes and the
// second bound, with the Unicode matching rules they rely on.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "src/logging/record.h"

namespace corvane::logging {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

void expect_scrubbed(std::initializer_list<Case> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(scrub_message(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(RewriteUrls, KeepsSchemeHostPortAndPathInNormalForm) {
  expect_scrubbed({
      {"see https://user:pw@Example.COM:8443/a/../b?q=1#frag end",
       "see https://example.com:8443/b end"},
      {"https://example.com", "https://example.com/"},
      {"http://example.com:80/x", "http://example.com/x"},
      {"https://bob:hunter2@a.example/", "https://a.example/"},
      {"https://a.example/cb#state=xyz", "https://a.example/cb"},
      {"https://a.example\\p\\q", "https://a.example/p/q"},
      {"https://a.example/caf\xC3\xA9", "https://a.example/caf%C3%A9"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"two http://a.example/?x and http://b.example/#y.",
       "two http://a.example/ and http://b.example/"},
  });
}

TEST(RewriteUrls, MatchEndsAtWhitespaceAnglesAndQuotes) {
  expect_scrubbed({
      {"\"https://a.example/x?q=1\" done", "\"https://a.example/x\" done"},
      {"'https://a.example/x?q=1'", "'https://a.example/x'"},
      {"<https://a.example/x?q=1>", "<https://a.example/x>"},
      // No-break space, ideographic space and NEL are White_Space.
      {"https://a.example/x?q=1\xC2\xA0tail", "https://a.example/x\xC2\xA0tail"},
      {"https://a.example/x?q=1\xE3\x80\x80tail", "https://a.example/x\xE3\x80\x80tail"},
      {"https://a.example/x?q=1\xC2\x85tail", "https://a.example/x\xC2\x85tail"},
  });
}

// A scheme in any case is still a URL that can carry a user's password.
TEST(RewriteUrls, SchemeInAnyCase) {
  expect_scrubbed({
      {"HTTPS://Example.com/Path", "https://example.com/Path"},
      {"Https://u:pw@Example.com/Path?q", "https://example.com/Path"},
      {"hTTp://a.example", "http://a.example/"},
  });
}

// A quotation mark or angle bracket before the authority's last "@" may be
// part of a password, or end the URL in front of other text: the URL is
// written as "[redacted URL]", with no password left behind and no host
// taken from a later "@".
TEST(RewriteUrls, UserInformationWithQuotesOrAnglesIsRedactedWhole) {
  expect_scrubbed({
      {"https://u:pa'ss@h.example/x", "[redacted URL]"},
      {"https://u:pa\"ss@h.example/", "[redacted URL]"},
      {"https://u:<p>@h.example/", "[redacted URL]"},
      {R"({"url":"https://api.example","contact":"a@b.example"})", R"({"url":"[redacted URL]"})"},
      {R"(["https://a.example","b@c.example"])", R"(["[redacted URL]"])"},
      {R"(<a href="https://a.example">me@x.example</a>)", R"(<a href="[redacted URL]</a>)"},
      {"load https://cdn.example.com'+user@x failed", "load [redacted URL] failed"},
      // Without them, the user information ends at the last "@" as usual.
      {"https://u:p@ss@h.example/", "https://h.example/"},
      {"https://a.example,b@c.example/", "https://c.example/"},
      {R"({"url":"https://api.example/v1","contact":"a@b.example"})",
       R"({"url":"https://api.example/v1","contact":"a@b.example"})"},
      {"'https://a.example/x' 'b@c'", "'https://a.example/x' 'b@c'"},
      {"https://a.example/p@q", "https://a.example/p@q"},
  });
}

TEST(RewriteUrls, LeavesNonMatchesAlone) {
  expect_scrubbed({
      {"https:// example.com", "https:// example.com"},
      {"ftp://example.com/?q=1", "ftp://example.com/?q=1"},
  });
}

TEST(RewriteUrls, UnparsableUrlIsRedacted) {
  expect_scrubbed({
      {"go https://a^b.example/p?secret", "go [redacted URL]"},
      {"go https://a|b.example/", "go [redacted URL]"},
      {"https://a.example:99999/", "[redacted URL]"},
      {"https://:", "[redacted URL]"},
  });
}

TEST(RedactCredentials, AuthorizationHeaderIsRedactedWhole) {
  expect_scrubbed({
      {"Authorization: Bearer abc.DEF-123_x/+=", "[redacted]"},
      {"authorization=basic dXNlcjpwYXNz", "[redacted]"},
  });
}

TEST(RedactCredentials, SchemeWordTakesTheNextWordWhateverItIs) {
  expect_scrubbed({
      {"open Basic settings now", "open [redacted] now"},
      {"BEARER x", "[redacted]"},
      {"bEaReR\tx", "[redacted]"},
      // Without a word boundary the second pass still takes it.
      {"xbearer abc", "x[redacted]"},
      // The credential run is ASCII only (plus Unicode case variants).
      {"bearer abc\xC3\xA9", "[redacted]\xC3\xA9"},
  });
}

TEST(RedactCredentials, KeyValuePairs) {
  expect_scrubbed({
      {R"({"access_token":"abc123","user":"bob"})", R"({"[redacted],"user":"bob"})"},
      {R"({"password": "hunter 2"})", R"({"[redacted]})"},
      {"login failed password=hunter2 for bob", "login failed [redacted] for bob"},
      {"client_secret='a b c' next", "[redacted] next"},
      {"refresh-token : xyz;rest", "[redacted];rest"},
      {"db_credential=abc}", "[redacted]}"},
      {"api_key=xyz", "[redacted]"},
      {"ApiKey: xyz", "[redacted]"},
      {"api-key=xyz, more", "[redacted], more"},
      {"Cookie: session=abc; theme=dark", "[redacted]"},
      {"cookie=abc, then b=c", "[redacted], then b=c"},
      {"set cookie=abc", "set [redacted]"},
  });
}

// An Authorization value is a scheme and its credential, on one line.
TEST(RedactCredentials, AuthorizationValueIsSchemeAndCredential) {
  expect_scrubbed({
      {"Authorization: Digest abc123, next", "[redacted], next"},
      {"Proxy-Authorization: token abc123 end", "Proxy-[redacted] end"},
      {R"({"Authorization":"token abc123","user":"bob"})", R"({"[redacted],"user":"bob"})"},
      {"Authorization: Negotiate\nHost: a.example", "[redacted]\nHost: a.example"},
  });
}

// A Cookie value is its whole list of pairs; what follows it without a pair's
// "=" is not.
TEST(RedactCredentials, CookieValueIsItsListOfPairs) {
  expect_scrubbed({
      {"Cookie: a=1; b=2, c=3 rest", "[redacted] rest"},
      {"Set-Cookie: sid=x; Path=/; HttpOnly", "Set-[redacted]; HttpOnly"},
      {"cookie: a=1 ; b=2", "[redacted]"},
  });
}

TEST(RedactCredentials, DigitEndsTheKeyRun) {
  expect_scrubbed({
      {"my2token=abc", "my2[redacted]"},
      {"oauth2_refresh_token=abc", "oauth2[redacted]"},
  });
}

TEST(RedactCredentials, EmptyValuesAreKept) {
  expect_scrubbed({
      {"password=", "password="},
      {"token: ", "token: "},
      {"secret=, next", "secret=, next"},
      {"token=;", "token=;"},
      {"{\"password\":}", "{\"password\":}"},
      {"token = \n", "token = \n"},
      {"password: , secret=abc", "password: , [redacted]"},
      {"api__key=abc", "api__key=abc"},
  });
}

TEST(RedactCredentials, ThreePartTokenNeedsAWordBoundary) {
  expect_scrubbed({
      {"id eyJhbGciOi.eyJzdWIiOi.SflKx-w_c here", "id [redacted] here"},
      {"EYJa.b.c", "[redacted]"},
      {"(eyJa.b.c)", "([redacted])"},
      {"xeyJa.b.c", "xeyJa.b.c"},
      {"7eyJa.b.c", "7eyJa.b.c"},
      {"_eyJa.b.c", "_eyJa.b.c"},
      {"eyJa.b", "eyJa.b"},
  });
}

// \b is the plain transition between word characters (alphabetic, marks,
// decimal digits, connector punctuation, join controls) and the rest.
TEST(RedactCredentials, WordBoundaryFollowsUnicodeWordCharacters) {
  expect_scrubbed({
      {"\xC3\xA9"
       "eyJa.b.c",
       "\xC3\xA9"
       "eyJa.b.c"},  // é is alphabetic
      {"\xD9\xA1"
       "eyJa.b.c",
       "\xD9\xA1"
       "eyJa.b.c"},  // Arabic-Indic digit one
      {"\xE2\x80\x8D"
       "eyJa.b.c",
       "\xE2\x80\x8D"
       "eyJa.b.c"},  // zero width joiner
      {" \xCC\x81"
       "eyJa.b.c",
       " \xCC\x81"
       "eyJa.b.c"},  // a combining mark is a word character
      {"x\xC2\xAD"
       "eyJa.b.c",
       "x\xC2\xAD[redacted]"},  // a soft hyphen is not
      {"\xE2\x80\x94"
       "eyJa.b.c",
       "\xE2\x80\x94[redacted]"},  // em dash
  });
}

TEST(RedactCredentials, CaseFoldingCoversUnicodeVariants) {
  expect_scrubbed({
      {"ba\xC5\xBFic abc", "[redacted]"},  // long s folds to s
      {"bearer \xE2\x84\xAA"
       "ey",
       "[redacted]"},  // Kelvin sign folds to k
      {"to\xE2\x84\xAA"
       "en=abc",
       "[redacted]"},
      {"\xC3\x89YJa.b.c", "\xC3\x89YJa.b.c"},  // É is no e
      // Simple folding: sharp s is no "ss".
      {"pa\xC3\x9Fword=abc", "pa\xC3\x9Fword=abc"},
  });
}

TEST(RedactMatches, NothingFoundReturnsTheSameBuffer) {
  std::string text(200, 'a');
  const char* before = text.data();
  const std::string out = redact_matches(secret_pattern(), std::move(text));
  EXPECT_EQ(out.data(), before);
}

TEST(ScrubMessage, TruncationInsideAUrl) {
  const auto with_url_at_cut = [](std::string head, std::string tail) {
    std::string text(16373 - head.size(), ' ');
    text += head;
    text += tail;
    text += std::string(50, 'z');
    return scrub_message(text);
  };
  // Cut inside the path: the marker becomes part of the path.
  std::string cut_in_path = with_url_at_cut("https://a.example/abc", "defghijklmnop");
  EXPECT_TRUE(cut_in_path.ends_with(" https://a.example/abc[truncated]"))
      << cut_in_path.substr(16300);
  // Cut inside the host or the port: URL and marker go together.
  EXPECT_TRUE(with_url_at_cut("https://a.exam", "ple.com/").ends_with(" [redacted URL]"));
  EXPECT_TRUE(with_url_at_cut("https://a.example:80", "80/").ends_with(" [redacted URL]"));
  // Cut inside the query or fragment: both go with the marker.
  EXPECT_TRUE(
      with_url_at_cut("https://a.example/p?to", "ken=abc").ends_with(" https://a.example/p"));
  EXPECT_TRUE(
      with_url_at_cut("https://a.example/p#fr", "agment").ends_with(" https://a.example/p"));
}

TEST(ScrubMessage, RewritingCannotPassTheBound) {
  // Each one-byte-short URL grows into "[redacted URL]".
  std::string text;
  while (text.size() + 9 <= MAX_MESSAGE_BYTES) {
    text += "https:// ";
  }
  std::string many;
  while (many.size() + 10 <= MAX_MESSAGE_BYTES) {
    many += "https://^ ";
  }
  const std::string out = scrub_message(many);
  EXPECT_LE(out.size(), MAX_MESSAGE_BYTES);
  EXPECT_TRUE(out.ends_with("[truncated]"));
  EXPECT_EQ(scrub_message(text), text);
}

TEST(ScrubMessage, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(scrub_message("bad \xFF byte token=\xFF"), "bad \xEF\xBF\xBD byte [redacted]");
  // Repair can grow a text past the bound; it is cut again.
  const std::string out = scrub_message(std::string(MAX_MESSAGE_BYTES, '\xFF'));
  EXPECT_EQ(out.size(), 16371u + TRUNCATION_MARKER.size());
  EXPECT_TRUE(out.ends_with("\xEF\xBF\xBD[truncated]"));
}

TEST(BuildRecord, HasTheElevenMembersInWrittenOrder) {
  const nlohmann::json record = build_record("INFO", "app_started", "", nullptr);
  const std::string line = compact_json(record);
  const std::string head =
      "{\"app_version\":\"0.1.3\",\"context\":null,\"level\":\"INFO\","
      "\"message\":\"\",\"msg\":\"app_started\",\"pid\":" +
      std::to_string(getpid()) +
      ",\"runtime\":\"sash\",\"runtime_arch\":\"x86_64\","
      "\"runtime_os\":\"linux\",\"service\":\"corvane-desktop\",\"time\":\"";
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_TRUE(line.ends_with("Z\"}"));
  EXPECT_EQ(record.size(), 11u);
}

TEST(BuildRecord, ForkedChildStampsItsOwnProcessId) {
  (void)build_record("INFO", "before_fork", "", nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool own = build_record("INFO", "in_child", "", nullptr)["pid"] == getpid();
    _exit(own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The literal scan reads the text in blocks; a credential is found wherever
// it falls, across a block's end and in the last bytes included.
TEST(ScrubMessage, FindsCredentialsAtEveryOffset) {
  for (std::size_t offset = 0; offset < 40; ++offset) {
    for (std::size_t after : {0u, 1u, 17u}) {
      const std::string padding(offset, '.');
      const std::string tail(after, ' ');
      expect_scrubbed({
          {(padding + " BEARER abc" + tail).c_str(), (padding + " [redacted]" + tail).c_str()},
          {(padding + " eyJa.b.c" + tail).c_str(), (padding + " [redacted]" + tail).c_str()},
          {(padding + " Api-Key=v" + tail).c_str(), (padding + " [redacted]" + tail).c_str()},
      });
    }
  }
}

// Long runs of key characters full of literals: the start of a key's run
// lies far back, behind thousands of other literals.
TEST(ScrubMessage, LongRunsOfLiteralsAreRedactedRight) {
  // `head`, `count` times `unit`, `tail`; built by appending, as g++ 12 at
  // -O3 warns falsely on some concatenations of long texts.
  const auto text = [](std::string_view head, std::string_view unit, std::size_t count,
                       std::string_view tail = "") {
    std::string out(head);
    for (std::size_t n = 0; n < count; ++n) {
      out += unit;
    }
    out += tail;
    return out;
  };
  struct LongCase {
    std::string input;
    std::string expected;
  };
  const LongCase cases[] = {
      {text("", "basic", 3276), text("", "basic", 3276)},
      {text("", "eyJ", 5461), text("", "eyJ", 5461)},
      {text("Bearer x ", "eyj", 5400), text("[redacted] ", "eyj", 5400)},
      {text("", "basic", 3000, "_token=S3CRET end"), "[redacted] end"},
      {text("", "token", 3000, "=S3CRET end"), "[redacted] end"},
      {text("", "eyJ", 5000, " x_password=S3CRET end"), text("", "eyJ", 5000, " [redacted] end")},
      {text("", "eyJ", 5000, ".a.b end"), "[redacted] end"},
      {text("-", "eyJ-", 3000, "secret: S3CRET"), "[redacted]"},
  };
  for (const LongCase& c : cases) {
    const std::string scrubbed = scrub_message(c.input);
    EXPECT_TRUE(scrubbed == c.expected)
        << c.input.substr(0, 40) << "... -> " << scrubbed.substr(0, 40) << "..."
        << scrubbed.substr(scrubbed.size() - std::min<std::size_t>(scrubbed.size(), 40));
  }
}

TEST(BuildRecord, OnlyTheMessageIsScrubbed) {
  nlohmann::json context = {{"token", "abc"}, {"url", "https://a.example/?q=1"}};
  const nlohmann::json record = build_record("password=x", "token=y", "password=x", context);
  EXPECT_EQ(record["level"], "password=x");
  EXPECT_EQ(record["msg"], "token=y");
  EXPECT_EQ(record["message"], "[redacted]");
  EXPECT_EQ(record["context"], context);
}

TEST(BuildRecord, IsSafeFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 200; ++n) {
        results[i] =
            build_record("WARN", "x", "https://u:p@a.example/?q Bearer abc token=1 eyJa.b.c",
                         nullptr)["message"];
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto& result : results) {
    EXPECT_EQ(result, "https://a.example/ [redacted] [redacted] [redacted]");
  }
}

}  // namespace
}  // namespace corvane::logging
