/*
 * Answers the page command "open_url": it checks the argument and its scheme first, then opens the
 * URL in a spawned task that settles the request through a copy of its resolver.
 */
#include "framework/plugins/opener/opener_plugin.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "framework/plugins/opener/open_url.h"

namespace sash::plugins {
namespace {

// A page may hand the default application web and mail addresses only: a
// custom scheme or file URL would let page input start other programs.
constexpr std::array<std::string_view, 4> kPageSchemes = {"http", "https", "mailto", "tel"};

bool page_may_open(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) {
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return std::ranges::find(kPageSchemes, scheme) != kPageSchemes.end();
}

class OpenerPlugin : public Plugin {
 public:
  std::string name() const override { return "opener"; }

  bool handle(Invoke& invoke) override {
    // False means the command is not this plugin's; a known command returns true even when
    // refused, since the resolver has then carried the answer.
    if (invoke.command != "open_url") {
      return false;
    }
    auto url = invoke.arg("url");
    if (!url) {
      invoke.resolver.reject(url.error().message);
      return true;
    }
    if (!url->get().is_string()) {
      invoke.resolver.reject(invoke.invalid_args("url", "expected a string"));
      return true;
    }
    std::string text = url->get().get<std::string>();
    if (!page_may_open(text)) {
      invoke.resolver.reject("pages may open only http, https, mailto and tel URLs");
      return true;
    }
    // The task owns its text and its resolver, so it does not depend on the Invoke reference,
    // which belongs to the caller.
    invoke.window.app().spawn([text = std::move(text), resolver = invoke.resolver] {
      if (auto opened = open_url(text); opened) {
        resolver.resolve(nullptr);
      } else {
        resolver.reject(opened.error().message);
      }
    });
    return true;
  }
};

}  // namespace

std::shared_ptr<Plugin> opener_plugin() {
  return std::make_shared<OpenerPlugin>();
}

}  // namespace sash::plugins
