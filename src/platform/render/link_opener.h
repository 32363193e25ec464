#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sp::render {

// Opens web links for the game: on the desktop through its opener program (an argument vector,
// never a shell), in the browser in a new tab.
class LinkOpener {
 public:
  void Open(const std::string& url);
  // Collects the desktop helpers that have finished; one still running (a browser opening) is
  // left.
  void Reap();

 private:
  std::vector<pid_t> children_;
};

// In the browser the player's folder lives in memory and is copied to the browser's storage
// (IndexedDB) by the page: every few seconds, when the page is hidden, and when this asks for it
// (at scene loads). Elsewhere the store writes to the disk itself and this does nothing.
void SaveToBrowserStorage();

}  // namespace sp::render
