// What the log's URL rewriting, the start page and the origin checks rely on.

#include "platform/url/url.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/url/idna.h"

namespace {

url::Url parse_ok(std::string_view input, const url::Url* base = nullptr) {
  auto parsed = url::parse(input, base);
  EXPECT_TRUE(parsed) << input;
  return parsed ? std::move(*parsed) : *url::parse("invalid:");
}

// Every component of `edited` must read back the same from its href.
void expect_consistent(const url::Url& edited) {
  const url::Url reparsed = parse_ok(edited.href());
  EXPECT_EQ(reparsed.href(), edited.href());
  EXPECT_EQ(reparsed.scheme(), edited.scheme());
  EXPECT_EQ(reparsed.username(), edited.username());
  EXPECT_EQ(reparsed.password(), edited.password());
  EXPECT_EQ(reparsed.host(), edited.host());
  EXPECT_EQ(reparsed.port(), edited.port());
  EXPECT_EQ(reparsed.path(), edited.path());
  EXPECT_EQ(reparsed.query(), edited.query());
  EXPECT_EQ(reparsed.fragment(), edited.fragment());
}

struct RedactionCase {
  std::string_view input;
  std::string_view redacted;
};

TEST(UrlEdit, ClearingUserinfoQueryAndFragmentLeavesOriginAndPath) {
  const RedactionCase cases[] = {
      {"https://user:secret@example.com:8443/a/b?token=1#frag", "https://example.com:8443/a/b"},
      {"https://user@example.com/", "https://example.com/"},
      {"https://:secret@example.com/x?", "https://example.com/x"},
      {"http://example.com#only-fragment", "http://example.com/"},
      {"https://u:p@[::1]:9000/?q#f", "https://[::1]:9000/"},
      {"https://example.com/plain", "https://example.com/plain"},
      {"foo://u:p@host/p?q#f", "foo://host/p"},
  };
  for (const auto& [input, redacted] : cases) {
    SCOPED_TRACE(input);
    url::Url parsed = parse_ok(input);
    parsed.clear_username();
    parsed.clear_password();
    parsed.clear_query();
    parsed.clear_fragment();
    EXPECT_EQ(parsed.href(), redacted);
    EXPECT_EQ(parsed.username(), "");
    EXPECT_EQ(parsed.password(), "");
    EXPECT_FALSE(parsed.query());
    EXPECT_FALSE(parsed.fragment());
    expect_consistent(parsed);
  }
}

TEST(UrlEdit, EachClearTouchesOnlyItsComponent) {
  const std::string_view input = "https://user:secret@example.com:8443/p?q=1#f";
  url::Url only_username = parse_ok(input);
  only_username.clear_username();
  EXPECT_EQ(only_username.href(), "https://:secret@example.com:8443/p?q=1#f");
  expect_consistent(only_username);

  url::Url only_password = parse_ok(input);
  only_password.clear_password();
  EXPECT_EQ(only_password.href(), "https://user@example.com:8443/p?q=1#f");
  expect_consistent(only_password);

  url::Url only_query = parse_ok(input);
  only_query.clear_query();
  EXPECT_EQ(only_query.href(), "https://user:secret@example.com:8443/p#f");
  EXPECT_EQ(only_query.fragment(), "f");
  expect_consistent(only_query);

  url::Url only_fragment = parse_ok(input);
  only_fragment.clear_fragment();
  EXPECT_EQ(only_fragment.href(), "https://user:secret@example.com:8443/p?q=1");
  expect_consistent(only_fragment);
}

TEST(UrlEdit, OpaquePathLosesTrailingSpacesOnlyOnceNothingFollows) {
  url::Url parsed = parse_ok("note:to do ?q#f");
  EXPECT_EQ(parsed.path(), "to do ");
  parsed.clear_query();
  EXPECT_EQ(parsed.href(), "note:to do #f");
  parsed.clear_fragment();
  EXPECT_EQ(parsed.href(), "note:to do");
  EXPECT_EQ(parsed.path(), "to do");
  expect_consistent(parsed);
}

// Random inputs built from the pieces the parser treats specially: whatever
// parses must serialize to an href that parses back to itself, also after
// the edits the log makes.
TEST(UrlProperties, HrefReadsBackToItself) {
  const std::string_view pieces[] = {
      "http",      "https", "file", "foo", "blob",      ":",        "/",
      "//",        "\\",    "?",    "#",   "@",         "[",        "]",
      "::",        "1",     "0x",   "255", ".",         "..",       "%2e",
      "%",         "%41",   "a",    "B",   "xn--",      "\xC3\xA9", "\xE2\x80\x8D",
      " ",         "\t",    "C:",   "C|",  "localhost", "[::1]",    "1.2.3.4",
      "user:pass", "~",     "'",    "\"",  "<",         "-"};
  const url::Url bases[] = {parse_ok("http://example.com/a/b?q#f"), parse_ok("file:///C:/x/y"),
                            parse_ok("foo://h/p"), parse_ok("foo:/a"), parse_ok("mailto:x")};
  std::mt19937 random(20261221);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (int count = static_cast<int>(random() % 12); count > 0; --count) {
      input += pieces[random() % std::size(pieces)];
    }
    const url::Url* base = random() % 2 == 0 ? &bases[random() % std::size(bases)] : nullptr;
    const auto parsed = url::parse(input, base);
    if (!parsed) {
      continue;
    }
    SCOPED_TRACE(input);
    expect_consistent(*parsed);
    url::Url edited = *parsed;
    edited.clear_username();
    edited.clear_password();
    edited.clear_query();
    edited.clear_fragment();
    expect_consistent(edited);
    if (testing::Test::HasFailure()) {
      return;
    }
  }
}

TEST(UrlParse, StartPageUrlHasAHostAndAHierarchicalPath) {
  const url::Url start = parse_ok("corvane-start://localhost/?to=https%3A%2F%2Fapp.corvane.com%2F");
  EXPECT_FALSE(start.is_special());
  EXPECT_FALSE(start.has_opaque_path());
  EXPECT_TRUE(start.has_host());
  EXPECT_EQ(start.scheme(), "corvane-start");
  EXPECT_EQ(start.host(), "localhost");
  EXPECT_EQ(start.port(), std::nullopt);
  EXPECT_EQ(start.path(), "/");
  EXPECT_EQ(start.query(), "to=https%3A%2F%2Fapp.corvane.com%2F");
  EXPECT_EQ(start.href(), "corvane-start://localhost/?to=https%3A%2F%2Fapp.corvane.com%2F");
  EXPECT_TRUE(start.origin().is_opaque());
}

TEST(UrlParse, NormalisesTheHref) {
  EXPECT_EQ(parse_ok("HTTPS://App.Corvane.COM").href(), "https://app.corvane.com/");
  EXPECT_EQ(parse_ok("https://app.corvane.com:443/a/../b").href(), "https://app.corvane.com/b");
  EXPECT_EQ(parse_ok("http://example.com\\x y").href(), "http://example.com/x%20y");
  EXPECT_EQ(parse_ok("https://h/a/./b/../c/%2e%2E/d.txt").href(), "https://h/a/d.txt");
  EXPECT_EQ(parse_ok("https://h/.hidden/x.y./..z").href(), "https://h/.hidden/x.y./..z");
  EXPECT_EQ(parse_ok("https://h/a%2Fb/%2e").href(), "https://h/a%2Fb/");
  EXPECT_EQ(parse_ok("https://h/a/..?q").href(), "https://h/?q");
  EXPECT_EQ(parse_ok("foo://h/a/../b\\c").href(), "foo://h/b\\c");
  EXPECT_EQ(parse_ok("https://b\xC3\xBC"
                     "cher.example/")
                .host(),
            "xn--bcher-kva.example");
}

// A segment is a dot segment only when it is nothing but dots (each maybe
// "%2e"); one that merely starts or ends with a dot is an ordinary segment,
// and what follows it is read afresh. In a file URL only a segment of exactly
// a letter and ":" or "|" is a drive letter that ".." stops at.
TEST(UrlParse, RemovesDotSegmentsAfterSegmentsWithDots) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://h/x/.x././y", "http://h/x/.x./y"},
      {"http://h/x/.x./../y", "http://h/x/y"},
      {"http://h/x/.x./.", "http://h/x/.x./"},
      {"http://h/x/.x./%2E/y", "http://h/x/.x./y"},
      {"https://h/a/.x./%2e%2E/b?q#f", "https://h/a/b?q#f"},
      {"foo://h/x/.x././y", "foo://h/x/.x./y"},
      {"foo://h/.x./../..", "foo://h/"},
      {"file:///C:x/../y", "file:///y"},
      {"file:///c:x/%2e%2e", "file:///"},
      {"file:///C|x/../y", "file:///y"},
      {"file:///C:x/./../y", "file:///y"},
      {"file:///C:/../y", "file:///C:/y"},
      // Dot segments beside bytes that are encoded, and backslashes that
      // separate segments only in special URLs.
      {"https://h/a/./b c/../d", "https://h/a/d"},
      {"https://h/a/../ b", "https://h/%20b"},
      {"http://h/./{x}/y", "http://h/%7Bx%7D/y"},
      {"http://h/a/..?q r#f g", "http://h/?q%20r#f%20g"},
      {"http://h/a/.\\b/..\\c", "http://h/a/c"},
      {"foo://h/a/./b\\..\\c", "foo://h/a/b\\..\\c"},
  };
  for (const auto& [input, href] : cases) {
    EXPECT_EQ(parse_ok(input).href(), href) << input;
  }
}

// Hosts that are already in serialized form are copied as they are; every
// other form must still come out the way the host and port states write it.
TEST(UrlParse, NormalisesPortsAndIpv4Addresses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
      {"http://1.2.3.4:80/", "http://1.2.3.4/"},
      {"ws://h:080?q", "ws://h/?q"},
      {"https://h:443/", "https://h/"},
      {"http://h:/", "http://h/"},
      {"http://a.b:0/", "http://a.b:0/"},
      {"http://h:8080\\x", "http://h:8080/x"},
      {"http://h:80@evil/", "http://h:80@evil/"},
      {"https://u:p@1.2.3.4:8443/a", "https://u:p@1.2.3.4:8443/a"},
      {"http://255.255.255.255/", "http://255.255.255.255/"},
      {"http://01.2.3.4/", "http://1.2.3.4/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://1.2.3/", "http://1.2.0.3/"},
  };
  for (const auto& [input, href] : cases) {
    EXPECT_EQ(parse_ok(input).href(), href) << input;
  }
  EXPECT_EQ(parse_ok("http://h:80@evil/").host(), "evil");
}

TEST(UrlParse, ResolvesAgainstABase) {
  const url::Url base = parse_ok("https://example.com/dir/page?q#f");
  EXPECT_EQ(parse_ok("other", &base).href(), "https://example.com/dir/other");
  EXPECT_EQ(parse_ok("/root", &base).href(), "https://example.com/root");
  EXPECT_EQ(parse_ok("?x", &base).href(), "https://example.com/dir/page?x");
  EXPECT_EQ(parse_ok("#g", &base).href(), "https://example.com/dir/page?q#g");
  EXPECT_EQ(parse_ok("//other.example/", &base).href(), "https://other.example/");
}

TEST(UrlParse, NamesTheKindOfFailure) {
  const std::pair<std::string_view, url::ParseError> cases[] = {
      {"not a url", url::ParseError::kRelativeUrlWithoutBase},
      {"https://", url::ParseError::kHostMissing},
      {"https://exa mple.com/", url::ParseError::kInvalidHost},
      {"https://example.com:99999/", url::ParseError::kInvalidPort},
      {"https://example.com:8o/", url::ParseError::kInvalidPort},
      {"https://1.2.3.256/", url::ParseError::kInvalidIpv4},
      {"https://[::1/", url::ParseError::kInvalidIpv6},
  };
  for (const auto& [input, error] : cases) {
    const auto parsed = url::parse(input);
    ASSERT_FALSE(parsed) << input;
    EXPECT_EQ(parsed.error(), error) << input;
  }
  const url::Url opaque = parse_ok("mailto:someone@example.com");
  const auto relative = url::parse("x", &opaque);
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), url::ParseError::kRelativeUrlWithOpaqueBase);
  EXPECT_EQ(url::describe(url::ParseError::kRelativeUrlWithoutBase), "relative URL without a base");
  EXPECT_EQ(url::describe(url::ParseError::kInvalidPort), "invalid port");
}

// The scanners look at sixteen bytes at a time and at the last few of an
// input apart; every byte must read the same in either place, in short
// inputs and in long ones.
TEST(UrlParse, ReadsEveryByteTheSameWhereverItSits) {
  // Each byte goes between `before` and `after`; text appended to the input
  // must then only extend the href.
  const std::pair<std::string_view, std::string_view> places[] = {
      {"https://h", "z/"},   {"foo://h", "z/"}, {"https://h/p", "z"},  {"foo://h/p", "z"},
      {"https://h/", "z"},   {"foo://h/", "z"}, {"https://h/?q", "z"}, {"foo://h/?q", "z"},
      {"https://h/#f", "z"}, {"mailto:m", "z"}, {"file:///p", "z"},
  };
  const std::string more(32, 'a');
  for (const auto& [before, after] : places) {
    for (const std::string_view padding : {"", "hhhhhhhhhhhhhhhhhhhh"}) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        // The padding lengthens the host, or the text before the byte where
        // there is no host.
        std::string input(before);
        const std::size_t host = input.rfind('h');
        input.insert(host == std::string::npos ? input.size() : host, padding);
        input += static_cast<char>(byte);
        input += after;
        const auto alone = url::parse(input);
        const auto extended = url::parse(input + more);
        ASSERT_EQ(alone.has_value(), extended.has_value()) << input << " byte " << byte;
        if (alone) {
          EXPECT_EQ(extended->href(), std::string(alone->href()) + more)
              << input << " byte " << byte;
        }
      }
    }
  }
}

// Domains of ASCII and Latin letters take a shortcut past ICU: they must come
// out exactly as ICU makes them, and every domain the shortcut cannot take
// (other letters, joiners, combining marks, "xn--" labels, long labels, bad
// UTF-8) must still get ICU's answer, failures included.
TEST(UrlHost, LatinDomainsComeOutAsIcuMakesThem) {
  std::vector<std::string> pieces = {"a",
                                     "Z",
                                     "0",
                                     "-",
                                     "--",
                                     ".",
                                     "xn--",
                                     "XN--",
                                     "_",
                                     "\xC3",
                                     "\xC3"
                                     "A",
                                     "\xC4\x81",
                                     "\xCC\x88",
                                     "\xE2\x80\x8D",
                                     "\xD7\x90",
                                     std::string(40, 'a')};
  for (unsigned second = 0x80; second <= 0xBF; ++second) {
    pieces.push_back(std::string{'\xC3', static_cast<char>(second)});
  }
  std::mt19937 random(20261228);
  for (int round = 0; round < 20000; ++round) {
    std::string domain;
    for (int count = 1 + static_cast<int>(random() % 6); count > 0; --count) {
      domain += pieces[random() % pieces.size()];
    }
    std::string shortcut;
    std::string icu;
    const auto by_shortcut = url::internal::append_domain_to_ascii(domain, shortcut);
    const auto by_icu = url::internal::append_domain_to_ascii_through_icu(domain, icu);
    ASSERT_EQ(by_shortcut.has_value(), by_icu.has_value()) << domain;
    if (by_icu) {
      ASSERT_EQ(shortcut, icu) << domain;
    }
  }
}

TEST(UrlOrigin, ComparesSchemeHostAndPort) {
  const url::Origin hosted = parse_ok("https://app.corvane.com/").origin();
  EXPECT_EQ(hosted, parse_ok("https://app.corvane.com:443/any/path?q#f").origin());
  EXPECT_NE(hosted, parse_ok("http://app.corvane.com/").origin());
  EXPECT_NE(hosted, parse_ok("https://app.corvane.com:8443/").origin());
  EXPECT_NE(hosted, parse_ok("https://www.app.corvane.com/").origin());
  EXPECT_EQ(hosted.ascii_serialization(), "https://app.corvane.com");
  EXPECT_EQ(parse_ok("http://127.0.0.1:8080/x").origin().ascii_serialization(),
            "http://127.0.0.1:8080");
}

TEST(UrlOrigin, OpaqueOriginsEqualNothing) {
  const url::Origin blank = parse_ok("about:blank").origin();
  const url::Origin copy = blank;
  EXPECT_TRUE(blank.is_opaque());
  EXPECT_EQ(blank.ascii_serialization(), "null");
  EXPECT_NE(blank, copy);
  EXPECT_NE(blank, url::Origin::opaque());
  EXPECT_TRUE(parse_ok("file:///tmp/x").origin().is_opaque());
}

TEST(UrlOrigin, BlobUrlsTakeTheOriginOfTheirHttpUrl) {
  EXPECT_EQ(parse_ok("blob:https://app.corvane.com/0b1c").origin(),
            parse_ok("https://app.corvane.com/").origin());
  EXPECT_TRUE(parse_ok("blob:ftp://example.com/x").origin().is_opaque());
  EXPECT_TRUE(parse_ok("blob:not-a-url").origin().is_opaque());
}

TEST(FormUrlencoded, EncodesEveryReservedAndNonAsciiByte) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"a b", "a+b"},
      {"&=+#", "%26%3D%2B%23"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"~!'()/?%", "%7E%21%27%28%29%2F%3F%25"},
      {"\xC3\xA9", "%C3%A9"},
      {"\xE2\x82\xAC", "%E2%82%AC"},
  };
  for (const auto& [input, encoded] : cases) {
    std::string out;
    url::form_urlencoded_byte_serialize(input, out);
    EXPECT_EQ(out, encoded) << input;
  }
}

TEST(FormUrlencoded, JoinsPairs) {
  const std::vector<std::pair<std::string_view, std::string_view>> pairs = {
      {"to", "https://app.corvane.com/?a=1&b=2"}, {"empty", ""}};
  EXPECT_EQ(url::form_urlencoded_serialize(pairs),
            "to=https%3A%2F%2Fapp.corvane.com%2F%3Fa%3D1%26b%3D2&empty=");
  EXPECT_EQ(url::form_urlencoded_serialize({}), "");
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(url::percent_decode("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(url::percent_decode("%e2%82%ac"), "\xE2\x82\xAC");
  EXPECT_EQ(url::percent_decode("100%"), "100%");
  EXPECT_EQ(url::percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(url::percent_decode("+"), "+");
}

}  // namespace
