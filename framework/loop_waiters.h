#pragma once

// The lock and condition on which callers wait for the main thread; the loop's
// end notifies them too.

#include <condition_variable>
#include <mutex>

namespace sash::detail {

std::mutex& waiters_mutex() noexcept;
std::condition_variable& waiters_wakeup() noexcept;

}  // namespace sash::detail
