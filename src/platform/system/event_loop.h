#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/components/display.h"
#include "platform/components/input.h"

namespace brastelon {

// Handlers that the message loop calls.
struct MessageLoopHandlers {
  std::function<void()> Click;
  std::function<void()> CloseRequest;
  // One idle pass.
  std::function<void(uint32_t nowMs, bool active)> Idle;
  // How long the loop may then wait for messages (ms, 0 to poll, -1 to wait
  // for a message alone).
  std::function<int(uint32_t nowMs, bool active)> WaitMs;
  std::function<bool()> Terminated;
  // An error out of the handling of an event (the window's own: a display made
  // again that cannot be); the loop goes on until Terminated. Without it the
  // error leaves the loop.
  std::function<void(const std::exception&)> Failed;
};

// SDL, its window's presenter and the keyboard and joystick behind one object,
// and the message loop that hands their events round.
class SdlPlatform {
 public:
  SdlPlatform();
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  Presenter& GetPresenter();
  InputSource& GetInput();
  // The bits per pixel of the desktop, found before the game's display starts.
  int DesktopBitsPerPixel();
  // Before the game's display starts: in a window of its own instead of on the whole screen.
  void PlayInAWindow();
  // Runs the message loop until the handlers say it is over.
  void RunMessageLoop(MessageLoopHandlers& handlers);
  static uint32_t Milliseconds();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brastelon
