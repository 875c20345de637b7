/*
 * Checks which directory app_config_dir derives from HOME and XDG_CONFIG_HOME, and which
 * identifiers it refuses. The environment belongs to the whole process, so the fixture records
 * both variables before each test and puts them back afterwards.
 */
#include "framework/plugins/window_state/config_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sash::plugins::window_state {
namespace {

class ConfigDir : public testing::Test {
 protected:
  void SetUp() override {
    save("HOME", home_);
    save("XDG_CONFIG_HOME", xdg_);
  }
  void TearDown() override {
    restore("HOME", home_);
    restore("XDG_CONFIG_HOME", xdg_);
  }

  static void set(const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }

 private:
  static void save(const char* name, std::optional<std::string>& slot) {
    // An unset variable leaves the slot empty, and restore then unsets it again; a variable set to
    // "" is kept as such.
    if (const char* value = std::getenv(name)) {
      slot = value;
    }
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    set(name, slot ? slot->c_str() : nullptr);
  }

  std::optional<std::string> home_;
  std::optional<std::string> xdg_;
};

TEST_F(ConfigDir, PrefersAnAbsoluteXdgConfigHome) {
  set("HOME", "/home/ann");
  set("XDG_CONFIG_HOME", "/srv/conf");
  EXPECT_EQ(app_config_dir("com.example.app"), std::filesystem::path("/srv/conf/com.example.app"));
}

TEST_F(ConfigDir, FallsBackToDotConfigUnderHome) {
  set("HOME", "/home/ann");
  // Unset, empty and relative values all count as no XDG directory.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
    set("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(app_config_dir("com.example.app"),
              std::filesystem::path("/home/ann/.config/com.example.app"));
  }
}

TEST_F(ConfigDir, FailsWithoutAnyDirectory) {
  set("HOME", nullptr);
  set("XDG_CONFIG_HOME", nullptr);
  EXPECT_FALSE(app_config_dir("com.example.app").has_value());
}

TEST_F(ConfigDir, RejectsIdentifiersThatAreNotOneDirectoryName) {
  set("HOME", "/home/ann");
  // The identifier becomes the last path component, so ".." would lead from /home/ann/.config back
  // to /home/ann, and "a/b" would name two levels.
  for (const char* identifier : {"", ".", "..", "../escape", "a/b"}) {
    EXPECT_FALSE(app_config_dir(identifier).has_value()) << identifier;
  }
}

}  // namespace
}  // namespace sash::plugins::window_state
