// The URL parser: one state machine that writes the serialization directly,
// so that the finished href is the only buffer it allocates.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "platform/url/byte_block.h"
#include "platform/url/checkers.h"
#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/scheme.h"
#include "platform/url/url.h"

namespace url::internal {

// The parser's states, in the URL Standard's order and under its names. The
// hostname state is only reached when a setter overrides the state, which
// this parser does not offer, so it is folded into kHost.
enum class State {
  kSchemeStart,                    // a letter starts a scheme
  kScheme,                         // scheme code points up to ":"
  kNoScheme,                       // no scheme: resolve against the base
  kSpecialRelativeOrAuthority,     // special scheme equal to the base's
  kPathOrAuthority,                // non-special scheme followed by "/"
  kRelative,                       // relative reference against the base
  kRelativeSlash,                  // relative reference that began with a slash
  kSpecialAuthoritySlashes,        // expects "//" after a special scheme
  kSpecialAuthorityIgnoreSlashes,  // skips any further slashes and backslashes
  kAuthority,                      // userinfo up to the last "@"
  kHost,                           // host, up to ":" outside brackets
  kPort,                           // decimal port
  kFile,                           // after "file:"
  kFileSlash,                      // after "file:/"
  kFileHost,                       // host of a file URL, or a drive letter
  kPathStart,                      // start of a hierarchical path
  kPath,                           // one path segment
  kOpaquePath,                     // path of a URL without a host
  kQuery,                          // after "?"
  kFragment,                       // after "#"
};

// Prefixes that lead straight to the authority, whatever the base.
constexpr std::pair<std::string_view, SchemeType> kCommonPrefixes[] = {
    {"https://", SchemeType::kHttps},
    {"http://", SchemeType::kHttp},
};

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {
    const std::size_t base_size = base == nullptr ? 0 : base->href_.size();
    out_.reserve(input.size() + base_size + 8);
  }

  std::expected<Url, ParseError> run();

 private:
  static constexpr int kEof = -1;

  int current() const noexcept {
    return pointer_ < static_cast<std::ptrdiff_t>(input_.size())
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
               : kEof;
  }
  std::string_view remaining_after_current() const noexcept {
    const std::size_t next = static_cast<std::size_t>(pointer_) + 1;
    return next < input_.size() ? input_.substr(next) : std::string_view();
  }
  std::string_view rest() const noexcept {
    const std::size_t at = static_cast<std::size_t>(pointer_);
    return at < input_.size() ? input_.substr(at) : std::string_view();
  }
  std::size_t position() const noexcept { return static_cast<std::size_t>(pointer_); }
  void move_to(std::size_t position) noexcept { pointer_ = static_cast<std::ptrdiff_t>(position); }
  // The next step runs at `position`.
  void step_back_to(std::size_t position) noexcept {
    pointer_ = static_cast<std::ptrdiff_t>(position) - 1;
  }
  int at(std::size_t position) const noexcept {
    return position < input_.size() ? static_cast<unsigned char>(input_[position]) : kEof;
  }

  bool special() const noexcept { return is_special(url_.scheme_type_); }
  bool is_file() const noexcept { return url_.scheme_type_ == SchemeType::kFile; }
  bool is_path_delimiter(int c) const noexcept {
    return c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  }
  // First position from the current one that ends an authority or host.
  std::size_t find_authority_end() const noexcept;
  std::uint32_t here() const noexcept { return static_cast<std::uint32_t>(out_.size()); }

  void set_scheme_end() noexcept;
  void begin_empty_host();
  void copy_scheme_from_base();
  void copy_authority_from_base();
  void copy_path_from_base() { out_ += base_->path(); }
  void copy_query_from_base();
  void begin_query() {
    url_.query_start_ = here();
    out_ += '?';
  }
  void begin_fragment() {
    url_.fragment_start_ = here();
    out_ += '#';
  }
  void shorten_path() noexcept;
  void finish();

  std::expected<void, ParseError> scheme_start(int c);
  std::expected<void, ParseError> scheme(int c);
  std::expected<void, ParseError> no_scheme(int c);
  void relative(int c);
  void relative_slash(int c);
  std::expected<void, ParseError> special_authority_ignore_slashes();
  std::expected<void, ParseError> authority();
  std::expected<void, ParseError> host();
  std::expected<void, ParseError> host_without_fast_path();
  bool plain_domain_host();
  // The rest of plain_domain_host once the domain, from `host_start` in the
  // output, is there and ends at `end` in the input.
  bool after_plain_domain(std::size_t end, std::size_t host_start);
  bool plain_http_prefix(std::size_t host_start);
  std::expected<void, ParseError> port();
  // The digits of a port from `start`: where they end, and their value, which
  // is 65536 for every larger number.
  std::pair<std::size_t, std::uint32_t> scan_port(std::size_t start) const noexcept;
  // Appends ":" and the port unless it is the scheme's default.
  void append_port(std::uint32_t value);
  void file(int c);
  void file_slash(int c);
  std::expected<void, ParseError> file_host();
  void path_start(int c);
  void path();
  void copy_plain_rest();
  bool remove_dot_segment(std::size_t start, std::size_t& copied);
  // Appends the input from `from` to `to`, or keeps what is there while
  // out_mirrors_input_.
  void copy_input(std::size_t from, std::size_t to);
  // Where the input at `at` goes in the output, the input up to `copied`
  // being there.
  std::size_t output_at(std::size_t at, std::size_t copied) const noexcept {
    return out_mirrors_input_ ? at : here() + at - copied;
  }
  // The path state one segment at a time.
  void path_segments();
  // Goes on from the "?", "#" or end of input at `end`.
  void end_path(std::size_t end);
  void opaque_path();
  void query();
  void fragment();

  std::string_view input_;
  const Url* base_;
  Url url_;
  std::string& out_ = url_.href_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::kSchemeStart;
  // Set while out_ holds the whole input, of which the output so far is the
  // beginning, so that copying the input on is a no-op.
  bool out_mirrors_input_ = false;
};

std::expected<Url, ParseError> Parser::run() {
  while (true) {
    const int c = current();
    std::expected<void, ParseError> result;
    switch (state_) {
      case State::kSchemeStart:
        result = scheme_start(c);
        break;
      case State::kScheme:
        result = scheme(c);
        break;
      case State::kNoScheme:
        result = no_scheme(c);
        break;
      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && remaining_after_current().starts_with('/')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          result = special_authority_ignore_slashes();
        } else {
          state_ = State::kRelative;
          --pointer_;
        }
        break;
      case State::kPathOrAuthority:
        if (c == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --pointer_;
        }
        break;
      case State::kRelative:
        relative(c);
        break;
      case State::kRelativeSlash:
        relative_slash(c);
        break;
      case State::kSpecialAuthoritySlashes:
        // With or without the expected "//", every slash that follows is
        // skipped.
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        result = special_authority_ignore_slashes();
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        result = special_authority_ignore_slashes();
        break;
      case State::kAuthority:
        result = authority();
        break;
      case State::kHost:
        result = host();
        break;
      case State::kPort:
        result = port();
        break;
      case State::kFile:
        file(c);
        break;
      case State::kFileSlash:
        file_slash(c);
        break;
      case State::kFileHost:
        result = file_host();
        break;
      case State::kPathStart:
        path_start(c);
        break;
      case State::kPath:
        path();
        break;
      case State::kOpaquePath:
        opaque_path();
        break;
      case State::kQuery:
        query();
        break;
      case State::kFragment:
        fragment();
        break;
    }
    if (!result) {
      return std::unexpected(result.error());
    }
    if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) {
      break;
    }
    ++pointer_;
  }
  finish();
  return std::move(url_);
}

std::size_t Parser::find_authority_end() const noexcept {
  return (special() ? kSpecialDelimiters : kDelimiters).find_in(input_, position());
}

void Parser::set_scheme_end() noexcept {
  url_.scheme_end_ = here();
  out_ += ':';
  const std::uint32_t after = here();
  url_.username_start_ = url_.username_end_ = url_.host_start_ = url_.host_end_ = after;
  url_.path_start_ = after;
}

void Parser::begin_empty_host() {
  out_ += "//";
  url_.has_host_ = true;
  url_.username_start_ = url_.username_end_ = url_.host_start_ = url_.host_end_ = here();
  url_.path_start_ = here();
}

void Parser::copy_scheme_from_base() {
  out_.assign(base_->href_, 0, base_->scheme_end_);
  url_.scheme_type_ = base_->scheme_type_;
  set_scheme_end();
}

void Parser::copy_authority_from_base() {
  if (base_->has_host_) {
    out_.append(base_->href_, here(), base_->path_start_ - here());
    url_.username_start_ = base_->username_start_;
    url_.username_end_ = base_->username_end_;
    url_.host_start_ = base_->host_start_;
    url_.host_end_ = base_->host_end_;
    url_.port_ = base_->port_;
    url_.has_host_ = true;
  }
  url_.path_start_ = here();
}

void Parser::copy_query_from_base() {
  if (const auto query = base_->query()) {
    begin_query();
    out_ += *query;
  }
}

void Parser::shorten_path() noexcept {
  const std::string_view path = std::string_view(out_).substr(url_.path_start_);
  if (is_file() && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  const std::size_t last_slash = path.rfind('/');
  if (last_slash != std::string_view::npos) {
    out_.resize(url_.path_start_ + last_slash);
  }
}

void Parser::finish() {
  // A path starting with an empty segment and no host to separate it from the
  // scheme would read back as an authority; "/." keeps it a path.
  if (!url_.has_host_ && !url_.opaque_path_ &&
      std::string_view(out_).substr(url_.path_start_).starts_with("//")) {
    out_.insert(url_.path_start_, "/.");
    url_.path_start_ += 2;
    if (url_.query_start_ != Url::kNone) {
      url_.query_start_ += 2;
    }
    if (url_.fragment_start_ != Url::kNone) {
      url_.fragment_start_ += 2;
    }
  }
}

std::expected<void, ParseError> Parser::scheme_start(int c) {
  // Most URLs start like this; the states would reach the same place.
  for (const auto& [prefix, type] : kCommonPrefixes) {
    if (input_.starts_with(prefix)) {
      url_.scheme_type_ = type;
      if (plain_http_prefix(prefix.size())) {
        return {};
      }
      out_.assign(prefix.substr(0, prefix.size() - 3));
      set_scheme_end();
      move_to(prefix.size());
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      return special_authority_ignore_slashes();
    }
  }
  if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
    state_ = State::kScheme;
    return scheme(c);
  }
  state_ = State::kNoScheme;
  --pointer_;
  return {};
}

std::expected<void, ParseError> Parser::scheme(int c) {
  if (c != kEof && is_scheme_code_point(static_cast<char>(c))) {
    // The whole run at once, then on to what follows it.
    const std::size_t end = kSchemeCodePoints.find_not_in(input_, position());
    const std::size_t lower_from = out_.size();
    out_.append(input_, position(), end - position());
    for (std::size_t i = lower_from; i < out_.size(); ++i) {
      out_[i] = to_ascii_lower(out_[i]);
    }
    move_to(end);
    c = at(end);
  }
  if (c != ':') {
    // Not a scheme after all: start over as a relative reference.
    out_.clear();
    state_ = State::kNoScheme;
    pointer_ = -1;
    return {};
  }
  url_.scheme_type_ = scheme_type(out_);
  set_scheme_end();
  if (is_file()) {
    state_ = State::kFile;
  } else if (special() && base_ != nullptr && base_->scheme_type_ == url_.scheme_type_) {
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special()) {
    // Whether or not "//" follows, every slash after the scheme is skipped.
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
    return special_authority_ignore_slashes();
  } else if (remaining_after_current().starts_with('/')) {
    state_ = State::kPathOrAuthority;
    ++pointer_;
  } else {
    url_.opaque_path_ = true;
    state_ = State::kOpaquePath;
  }
  return {};
}

std::expected<void, ParseError> Parser::no_scheme(int c) {
  if (base_ == nullptr) {
    return std::unexpected(ParseError::kRelativeUrlWithoutBase);
  }
  if (base_->opaque_path_) {
    if (c != '#') {
      return std::unexpected(ParseError::kRelativeUrlWithOpaqueBase);
    }
    // Only a fragment can be resolved against an opaque path.
    copy_scheme_from_base();
    url_.opaque_path_ = true;
    const std::size_t end =
        base_->fragment_start_ == Url::kNone ? base_->href_.size() : base_->fragment_start_;
    out_.append(base_->href_, here(), end - here());
    url_.query_start_ = base_->query_start_;
    begin_fragment();
    state_ = State::kFragment;
    return {};
  }
  state_ = base_->scheme_type_ == SchemeType::kFile ? State::kFile : State::kRelative;
  --pointer_;
  return {};
}

void Parser::relative(int c) {
  copy_scheme_from_base();
  if (c == '/' || (c == '\\' && special())) {
    state_ = State::kRelativeSlash;
    return;
  }
  copy_authority_from_base();
  copy_path_from_base();
  if (c == '?') {
    begin_query();
    state_ = State::kQuery;
  } else if (c == '#') {
    copy_query_from_base();
    begin_fragment();
    state_ = State::kFragment;
  } else if (c != kEof) {
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  } else {
    copy_query_from_base();
  }
}

void Parser::relative_slash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    copy_authority_from_base();
    state_ = State::kPath;
    --pointer_;
  }
}

std::expected<void, ParseError> Parser::special_authority_ignore_slashes() {
  std::size_t end = position();
  while (end < input_.size() && (input_[end] == '/' || input_[end] == '\\')) {
    ++end;
  }
  move_to(end);
  state_ = State::kAuthority;
  return authority();
}

std::expected<void, ParseError> Parser::authority() {
  out_ += "//";
  url_.has_host_ = true;
  url_.username_start_ = here();
  url_.username_end_ = url_.host_start_ = here();
  // No "@" hides in a plain domain and port that run to the end of the
  // authority.
  if (plain_domain_host()) {
    return {};
  }
  const std::size_t start = position();
  // Everything before the last "@" is userinfo; earlier ones are encoded.
  // Most inputs have no "@" at all, which one quick search tells.
  std::size_t end = start;
  std::size_t at_sign = std::string_view::npos;
  if (input_.find('@', start) != std::string_view::npos) {
    const ByteSet& stops = special() ? kSpecialAuthorityStops : kAuthorityStops;
    while ((end = stops.find_in(input_, end)) < input_.size() && input_[end] == '@') {
      at_sign = end - start;
      ++end;
    }
  }
  const std::string_view authority = input_.substr(start, end - start);
  if (at_sign != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at_sign);
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(userinfo.substr(0, colon), kUserinfoSet, out_);
    url_.username_end_ = here();
    if (colon != std::string_view::npos) {
      out_ += ':';
      append_percent_encoded(userinfo.substr(colon + 1), kUserinfoSet, out_);
      if (here() == url_.username_end_ + 1) {
        out_.pop_back();
      }
    }
    if (here() != url_.username_start_) {
      out_ += '@';
    }
    if (at_sign + 1 == authority.size()) {
      return std::unexpected(ParseError::kHostMissing);
    }
    move_to(start + at_sign + 1);
    url_.host_start_ = here();
    state_ = State::kHost;
    return host();
  }
  // The fast path was tried at this very position.
  url_.username_end_ = url_.host_start_ = here();
  state_ = State::kHost;
  return host_without_fast_path();
}

// The fast path of the host state: a special URL's plain domain that runs to
// the end of the authority, maybe with a port, and on into the path.
bool Parser::plain_domain_host() {
  if (!special()) {
    return false;
  }
  const std::size_t host_start = here();
  const auto end = append_plain_domain(input_, position(), out_);
  return end && after_plain_domain(*end, host_start);
}

bool Parser::after_plain_domain(std::size_t end, std::size_t host_start) {
  std::size_t path_from = end;
  std::optional<std::uint32_t> port;
  if (at(end) == ':') {
    // Digits up to the end of the authority are a port; anything else after
    // the ":" is for the host state (a "@" further on makes it userinfo).
    const auto [digits_end, value] = scan_port(end + 1);
    const int c = at(digits_end);
    if ((c != kEof && !is_path_delimiter(c)) || value > std::numeric_limits<std::uint16_t>::max()) {
      out_.resize(host_start);
      return false;
    }
    if (digits_end != end + 1) {
      port = value;
    }
    path_from = digits_end;
  }
  url_.host_end_ = here();
  if (port) {
    append_port(*port);
  }
  url_.path_start_ = here();
  if (at(path_from) == '/') {
    // What the path start state would do: on to the path, which is not a
    // file URL's.
    move_to(path_from + 1);
    state_ = State::kPath;
    copy_plain_rest();
    return true;
  }
  state_ = State::kPathStart;
  move_to(path_from);
  path_start(at(path_from));
  return true;
}

std::expected<void, ParseError> Parser::host() {
  if (plain_domain_host()) {
    return {};
  }
  return host_without_fast_path();
}

std::expected<void, ParseError> Parser::host_without_fast_path() {
  const std::size_t start = position();
  const std::size_t stop = (special() ? kSpecialHostStops : kHostStops).find_in(input_, start);
  std::size_t host_end = stop;  // a ":" here starts the port
  std::size_t end = stop;       // the end of the authority
  if (at(stop) == '[') {
    // A ":" inside brackets belongs to an IPv6 address, not to the port.
    end = find_authority_end();
    host_end = end;
    bool inside_brackets = false;
    for (std::size_t i = stop; i < end; ++i) {
      const char c = input_[i];
      if (c == ':' && !inside_brackets) {
        host_end = i;
        break;
      }
      if (c == '[') {
        inside_brackets = true;
      } else if (c == ']') {
        inside_brackets = false;
      }
    }
  } else if (at(stop) == ':') {
    end = find_authority_end();
  }
  const std::string_view buffer = input_.substr(start, host_end - start);
  if (buffer.empty() && (host_end != end || special())) {
    return std::unexpected(ParseError::kHostMissing);
  }
  if (auto result = append_host(buffer, !special(), out_); !result) {
    return result;
  }
  url_.host_end_ = here();
  url_.path_start_ = here();
  if (host_end != end) {
    state_ = State::kPort;
    move_to(host_end + 1);
    return port();
  }
  state_ = State::kPathStart;
  move_to(end);
  path_start(at(end));
  return {};
}

std::expected<void, ParseError> Parser::port() {
  const std::size_t start = position();
  const auto [end, value] = scan_port(start);
  const int c = at(end);
  if (c != kEof && !is_path_delimiter(c)) {
    return std::unexpected(ParseError::kInvalidPort);
  }
  if (end != start) {
    if (value > std::numeric_limits<std::uint16_t>::max()) {
      return std::unexpected(ParseError::kInvalidPort);
    }
    append_port(value);
  }
  url_.path_start_ = here();
  state_ = State::kPathStart;
  move_to(end);
  path_start(at(end));
  return {};
}

std::pair<std::size_t, std::uint32_t> Parser::scan_port(std::size_t start) const noexcept {
  std::size_t end = start;
  std::uint32_t value = 0;
  while (end < input_.size() && is_ascii_digit(input_[end])) {
    value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(input_[end] - '0'),
                                    std::numeric_limits<std::uint16_t>::max() + 1);
    ++end;
  }
  return {end, value};
}

void Parser::append_port(std::uint32_t value) {
  if (default_port(url_.scheme_type_) != value) {
    url_.port_ = static_cast<std::uint16_t>(value);
    char digits[8];
    char* digits_end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out_ += ':';
    out_.append(std::begin(digits), digits_end);
  }
}

void Parser::file(int c) {
  out_.assign("file");
  url_.scheme_type_ = SchemeType::kFile;
  set_scheme_end();
  begin_empty_host();
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
    return;
  }
  if (base_ != nullptr && base_->scheme_type_ == SchemeType::kFile) {
    copy_authority_from_base();
    copy_path_from_base();
    if (c == '?') {
      begin_query();
      state_ = State::kQuery;
    } else if (c == '#') {
      copy_query_from_base();
      begin_fragment();
      state_ = State::kFragment;
    } else if (c != kEof) {
      if (!starts_with_windows_drive_letter(rest())) {
        shorten_path();
      } else {
        out_.resize(url_.path_start_);
      }
      state_ = State::kPath;
      --pointer_;
    } else {
      copy_query_from_base();
    }
    return;
  }
  state_ = State::kPath;
  --pointer_;
}

void Parser::file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return;
  }
  if (base_ != nullptr && base_->scheme_type_ == SchemeType::kFile) {
    copy_authority_from_base();
    const std::string_view base_path = base_->path();
    const bool base_starts_with_drive =
        base_path.size() >= 3 && is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
        (base_path.size() == 3 || base_path[3] == '/');
    if (!starts_with_windows_drive_letter(rest()) && base_starts_with_drive) {
      out_ += base_path.substr(0, 3);
    }
  }
  state_ = State::kPath;
  --pointer_;
}

std::expected<void, ParseError> Parser::file_host() {
  const std::size_t start = position();
  const std::size_t end = find_authority_end();
  const std::string_view buffer = input_.substr(start, end - start);
  if (is_windows_drive_letter(buffer)) {
    // "file://C:/" names a drive, not a host: the path reads it again.
    state_ = State::kPath;
    step_back_to(start);
    return {};
  }
  if (!buffer.empty()) {
    if (auto result = append_host(buffer, false, out_); !result) {
      return result;
    }
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") {
      out_.resize(url_.host_start_);
    }
  }
  url_.host_end_ = here();
  url_.path_start_ = here();
  state_ = State::kPathStart;
  step_back_to(end);
  return {};
}

void Parser::path_start(int c) {
  if (special()) {
    if (c == '/' || c == '\\') {
      ++pointer_;
    }
    state_ = State::kPath;
    path();
  } else if (c == '?') {
    ++pointer_;
    begin_query();
    state_ = State::kQuery;
    query();
  } else if (c == '#') {
    ++pointer_;
    begin_fragment();
    state_ = State::kFragment;
    fragment();
  } else if (c != kEof) {
    if (c == '/') {
      ++pointer_;
    }
    state_ = State::kPath;
    path();
  }
}

// The parts of a URL that copy_plain_rest runs through, in their order.
enum PlainPart : std::uint8_t { kInPath, kInQuery, kInFragment };

// How copy_plain_rest sees one byte in each part.
enum PlainByte : std::uint8_t {
  kPlainCopy,      // copied as it is
  kPlainDot,       // "." or "%" in a path: fine unless it starts a segment
  kPlainQuery,     // the "?" that ends the path
  kPlainFragment,  // the "#" that ends the path or the query
  kPlainSlow,      // to encode, or a backslash in a special URL's path
};

using PlainBytes = std::array<std::array<PlainByte, 256>, 3>;

constexpr PlainBytes plain_bytes(bool special) {
  PlainBytes table{};
  const EncodeSet& query_set = special ? kSpecialQuerySet : kQuerySet;
  for (unsigned b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    table[kInPath][b] = kPathSet.contains(c) ? kPlainSlow : kPlainCopy;
    table[kInQuery][b] = query_set.contains(c) ? kPlainSlow : kPlainCopy;
    table[kInFragment][b] = kFragmentSet.contains(c) ? kPlainSlow : kPlainCopy;
  }
  table[kInPath]['.'] = kPlainDot;
  table[kInPath]['%'] = kPlainDot;
  table[kInPath]['?'] = kPlainQuery;
  table[kInPath]['#'] = kPlainFragment;
  table[kInQuery]['#'] = kPlainFragment;
  if (special) {
    table[kInPath]['\\'] = kPlainSlow;
  }
  return table;
}

constexpr PlainBytes kPlainBytes = plain_bytes(false);
constexpr PlainBytes kSpecialPlainBytes = plain_bytes(true);

// Marks every byte that copy_plain_rest must look at, and a few more ("!",
// "$" and "|" to "~") that share comparisons with them. "/", "=" and "&",
// the most common bytes that are not copied as they are elsewhere, are not
// among them.
constexpr auto kMarkPlainBytes = [](auto b) {
  return (b <= '%') | (b == '\'') | (b == '.') | ((b | 2) == '>') | (b == '?') | (b == '\\') |
         (b == '`') | (b >= '{');
};
static_assert([] {
  for (const PlainBytes* table : {&kPlainBytes, &kSpecialPlainBytes}) {
    for (const auto& part : *table) {
      if (!marks_cover(kMarkPlainBytes, [&](unsigned char b) { return part[b] != kPlainCopy; })) {
        return false;
      }
    }
  }
  return true;
}());

// The path, query and fragment states for input that needs nothing but
// copying and the removal of dot segments, in one pass from the start of the
// first path segment: each part is its own serialization then. At the first
// byte that needs more it hands over to the state of its part, in the path
// at the start of the segment. Not for file URLs, whose drive letters ".."
// must not remove.
void Parser::copy_plain_rest() {
  const PlainBytes& kinds = special() ? kSpecialPlainBytes : kPlainBytes;
  const std::size_t from = position();
  // Input up to `copied` is in `out_`; the slash before the path comes with
  // it when it is one.
  std::size_t copied = from;
  if (from > 0 && input_[from - 1] == '/') {
    --copied;
  } else {
    out_ += '/';
  }
  PlainPart part = kInPath;
  MarkedByteFinder marked(input_, kMarkPlainBytes);
  std::size_t i = from;
  while ((i = marked.find(i)) < input_.size()) {
    switch (kinds[part][static_cast<unsigned char>(input_[i])]) {
      case kPlainCopy:
        ++i;
        continue;
      case kPlainQuery:
        url_.query_start_ = static_cast<std::uint32_t>(output_at(i, copied));
        part = kInQuery;
        ++i;
        continue;
      case kPlainFragment:
        url_.fragment_start_ = static_cast<std::uint32_t>(output_at(i, copied));
        part = kInFragment;
        ++i;
        continue;
      case kPlainDot:
        i = (i == from || input_[i - 1] == '/') && remove_dot_segment(i, copied) ? copied : i + 1;
        continue;
      case kPlainSlow:
        break;
    }
    if (part != kInPath) {
      copy_input(copied, i);
      move_to(i);
      state_ = part == kInQuery ? State::kQuery : State::kFragment;
      part == kInQuery ? query() : fragment();
      return;
    }
    // Leave the segment that holds `i` to the states, without its slash.
    std::size_t segment = i;
    while (segment > from && input_[segment - 1] != '/') {
      --segment;
    }
    if (copied == segment) {
      out_.pop_back();
    } else {
      copy_input(copied, segment - 1);
    }
    move_to(segment);
    path_segments();
    return;
  }
  copy_input(copied, i);
  move_to(i);
}

inline void Parser::copy_input(std::size_t from, std::size_t to) {
  if (out_mirrors_input_) {
    out_.resize(to);
    out_mirrors_input_ = false;
  } else {
    out_.append(input_, from, to - from);
  }
}

// For copy_plain_rest: when the path segment at `start` is a dot segment,
// copies the input up to it, removes it as the path state would, moves
// `copied` past it and returns true.
bool Parser::remove_dot_segment(std::size_t start, std::size_t& copied) {
  std::size_t end = start;
  while (end < input_.size() && end - start <= 6 && !kDelimiters.contains(input_[end])) {
    ++end;
  }
  const std::string_view segment = input_.substr(start, end - start);
  const bool single = is_single_dot_segment(segment);
  if (!single && !is_double_dot_segment(segment)) {
    return false;
  }
  // Now `out_` ends with the slash before the segment.
  copy_input(copied, start);
  if (!single) {
    out_.pop_back();
    const std::size_t last_slash = out_.rfind('/');
    if (last_slash != std::string::npos && last_slash >= url_.path_start_) {
      out_.resize(last_slash);
    }
    out_ += '/';
  }
  // That slash stands for the one after the segment too.
  copied = at(end) == '/' ? end + 1 : end;
  return true;
}

// The fast path for an http(s) URL whose host is a plain domain: the states
// would copy the scheme and "//" as they are and go on to the host. Returns
// false when they have to go there after all.
bool Parser::plain_http_prefix(std::size_t host_start) {
  url_.scheme_end_ = static_cast<std::uint32_t>(host_start - 3);
  url_.username_start_ = url_.username_end_ = url_.host_start_ =
      static_cast<std::uint32_t>(host_start);
  url_.has_host_ = true;
  // A plain domain and "/": the input may well be in serialized form, so it
  // is copied whole, and only what differs is written again.
  out_.assign(input_);
  const auto host_end = lower_plain_domain_in_place(out_, host_start);
  if (!host_end) {
    return false;
  }
  if (at(*host_end) == '/') {
    url_.host_end_ = url_.path_start_ = static_cast<std::uint32_t>(*host_end);
    move_to(*host_end + 1);
    state_ = State::kPath;
    out_mirrors_input_ = true;
    copy_plain_rest();
    return true;
  }
  out_.resize(*host_end);
  return after_plain_domain(*host_end, host_start);
}

// Runs through every segment, then on into the query or fragment.
void Parser::path() {
  if (is_file()) {
    path_segments();
  } else {
    copy_plain_rest();
  }
}

void Parser::path_segments() {
  while (true) {
    const std::size_t segment_start = out_.size();
    out_ += '/';
    const std::size_t end = append_percent_encoded_until(
        input_, position(), special() ? kSpecialPathScan : kPathScan, kMarkEncodeScanBytes, out_);
    const int c = at(end);
    const bool slash = c == '/' || (c == '\\' && special());
    const std::string_view segment = std::string_view(out_).substr(segment_start + 1);
    if (is_double_dot_segment(segment)) {
      out_.resize(segment_start);
      shorten_path();
      if (!slash) {
        out_ += '/';
      }
    } else if (is_single_dot_segment(segment)) {
      out_.resize(segment_start);
      if (!slash) {
        out_ += '/';
      }
    } else if (is_file() && segment_start == url_.path_start_ && is_windows_drive_letter(segment)) {
      out_[segment_start + 2] = ':';
    }
    if (!slash) {
      end_path(end);
      return;
    }
    move_to(end + 1);
  }
}

void Parser::end_path(std::size_t end) {
  const int c = at(end);
  if (c == '?') {
    move_to(end + 1);
    begin_query();
    state_ = State::kQuery;
    query();
  } else if (c == '#') {
    move_to(end + 1);
    begin_fragment();
    state_ = State::kFragment;
    fragment();
  } else {
    move_to(end);
  }
}

void Parser::opaque_path() {
  const std::size_t end =
      append_percent_encoded_until(input_, position(), kOpaquePathScan, kMarkEncodeScanBytes, out_);
  const int c = at(end);
  move_to(end);
  if (c == '?') {
    ++pointer_;
    begin_query();
    state_ = State::kQuery;
    query();
  } else if (c == '#') {
    ++pointer_;
    begin_fragment();
    state_ = State::kFragment;
    fragment();
  }
}

void Parser::query() {
  const std::size_t end =
      append_percent_encoded_until(input_, position(), special() ? kSpecialQueryScan : kQueryScan,
                                   kMarkQueryOrFragmentBytes, out_);
  move_to(end);
  if (end < input_.size()) {
    ++pointer_;
    begin_fragment();
    state_ = State::kFragment;
    fragment();
  }
}

void Parser::fragment() {
  move_to(append_percent_encoded_until(input_, position(), kFragmentScan, kMarkQueryOrFragmentBytes,
                                       out_));
}

}  // namespace url::internal

namespace url {
namespace {

std::string_view trim_c0_control_or_space(std::string_view input) noexcept {
  while (!input.empty() && internal::is_c0_control_or_space(input.front())) {
    input.remove_prefix(1);
  }
  while (!input.empty() && internal::is_c0_control_or_space(input.back())) {
    input.remove_suffix(1);
  }
  return input;
}

}  // namespace

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  input = trim_c0_control_or_space(input);
  // Offsets are 32 bits; percent-encoding at most triples the input.
  const std::uint64_t base_size = base == nullptr ? 0 : base->href().size();
  if (std::uint64_t{input.size()} * 3 + base_size + 64 > UINT32_MAX) {
    return std::unexpected(ParseError::kInputTooLong);
  }
  if (internal::contains_ascii_tab_or_newline(input)) {
    std::string cleaned(input);
    std::erase_if(cleaned, internal::is_ascii_tab_or_newline);
    return internal::Parser(cleaned, base).run();
  }
  return internal::Parser(input, base).run();
}

}  // namespace url
