#pragma once

#include <filesystem>
#include <optional>

namespace corvane::logging {

// $HOME when set and not empty, else the password database's entry for the
// real user; nullopt when neither gives one.
std::optional<std::filesystem::path> find_home_directory();

}  // namespace corvane::logging
