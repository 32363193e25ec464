/*
 * Hands a link to the browser, or on the desktop to a spawned helper whose process id stays in
 * `children_` until a later Reap finds it finished.
 */
#include "platform/render/link_opener.h"

#include <algorithm>

#include "platform/engine/log.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

EM_JS(void, sp_open_in_new_tab, (const char* url),
      { window.open(UTF8ToString(url), '_blank', 'noopener'); });
// The page's own copy of the player's folder to its storage (tools/web/page/pre.js).
EM_JS(void, sp_save_to_browser_storage, (), {
  if (Module['saveToBrowserStorage']) Module['saveToBrowserStorage']();
});
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace sp::render {

void LinkOpener::Open(const std::string& url) {
#if defined(__EMSCRIPTEN__)
  sp_open_in_new_tab(url.c_str());
#else
  // The argument vector takes mutable char pointers, so the const `url` is copied first.
  std::string copy = url;
  char* argv[] = {const_cast<char*>("xdg-open"), copy.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0)
    children_.push_back(pid);
  else
    Log::Error("window", "could not start xdg-open for " + url);
#endif
}

void LinkOpener::Reap() {
#if !defined(__EMSCRIPTEN__)
  // WNOHANG makes waitpid return 0 at once for a running child, which stays listed; a collected
  // pid or -1 (no such child) drops the entry.
  std::erase_if(children_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
#endif
}

void SaveToBrowserStorage() {
#if defined(__EMSCRIPTEN__)
  sp_save_to_browser_storage();
#endif
}

}  // namespace sp::render
