#pragma once
// The keyboard for the error dialog. SDL's X11 dialog is a window of its own that asks nobody for
// the focus: a window manager gives it one as it gives any new window, but without a window
// manager the focus stays where it was, on the game's window, and Enter or Escape, which close the
// dialog, go to a game that waits for the dialog.
#include <atomic>
#include <string>
#include <thread>

namespace brastelon {

// While it lives: on an X display without a window manager, the first dialog window of this
// title to be shown gets the keyboard focus, given by a thread on a connection of its own.
// Nothing elsewhere (a window manager runs, no X display).
class DialogFocus {
 public:
  explicit DialogFocus(const std::string& title);
  ~DialogFocus();
  DialogFocus(const DialogFocus&) = delete;
  DialogFocus& operator=(const DialogFocus&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace brastelon
