/*
 * Installs a shell script as the handler of web and mail links by writing a desktop entry and a
 * mimeapps.list under the given data home. Each launch of the script appends its URL to a record
 * file, which wait_for_urls polls; the file is the only link between the two processes.
 */
#include "tests/engine/plugins/support/fake_browser.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace sash::testing {

FakeBrowser::FakeBrowser(const std::filesystem::path& data_home)
    : record_(data_home / "fake-browser-urls.txt") {
  // Drops what an earlier instance in the same data home recorded, so old URLs don't count.
  std::filesystem::remove(record_);
  const std::filesystem::path applications = data_home / "applications";
  std::filesystem::create_directories(applications);
  const std::filesystem::path program = data_home / "fake-browser";
  // Each temporary stream closes at the end of its statement, so the script is fully written
  // before it is made executable.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
  ::chmod(program.c_str(), 0755);
  std::ofstream(applications / "fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << program.string()
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n";
  std::ofstream(applications / "mimeapps.list") << "[Default Applications]\n"
                                                   "x-scheme-handler/http=fake-browser.desktop\n"
                                                   "x-scheme-handler/https=fake-browser.desktop\n"
                                                   "x-scheme-handler/mailto=fake-browser.desktop\n";
}

std::vector<std::string> FakeBrowser::wait_for_urls(std::size_t count,
                                                    std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> urls;
  for (;;) {
    // Each pass reads the whole file again, so the list is emptied first to avoid duplicates. A
    // file that doesn't exist yet reads as no URLs.
    urls.clear();
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) {
      urls.push_back(line);
    }
    // Checked after reading, so even a zero timeout reads once. The result can hold more than
    // count URLs, or fewer after a timeout.
    if (urls.size() >= count || std::chrono::steady_clock::now() >= deadline) {
      return urls;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace sash::testing
