#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/input.h"

namespace brastelon {

// The text of an error dialog: the message, with a full stop appended when its
// last character sorts above the full stop.
std::string ErrorDialogText(const std::string& message);

// The folder of the running program, with its trailing separator.
std::string ProgramFolder();

// The application object: its title and the default handling of errors, which
// shows each in an error dialog and also writes it as one line to standard error.
class TApplication {
 public:
  TApplication();
  std::string Title;    // empty until the game sets it
  std::string ExeName;  // the program file's full path
  // Shows a dialog; replaced by tests. The default is the system's error box,
  // where a display can show one.
  std::function<void(const std::string& caption, const std::string& text)> ShowDialog;

  // The caption of dialogs: the title, or the program's file name without
  // folder and extension while no title is set.
  std::string DialogCaption() const;
  void ShowException(const std::exception& e);
  void ShowMessageText(const std::string& message);
};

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
};

// The SDL window, its presenter and the keyboard and joystick behind one object.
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
  // Runs the message loop until the handlers say it is over.
  void RunMessageLoop(MessageLoopHandlers& handlers);
  static uint32_t Milliseconds();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brastelon
