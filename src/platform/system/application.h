#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace brastelon {

// The text of an error dialog: the message, with a full stop appended when its
// last character sorts above the full stop, then the reason in brackets, if any.
std::string ErrorDialogText(const std::string& message, const std::string& reason = {});

// The characters a line of the error dialog holds at most on a screen `screenWidth` pixels wide
// (0: not known), so that its box stays within the screen whatever the characters: the system's
// dialog font, 12 points, draws none wider than 18 pixels (a "W" takes 17), and the box takes 40
// pixels around its text. Never fewer than 24.
std::size_t DialogColumns(int screenWidth);

// The text broken into lines of at most `columns` characters (UTF-8 code points) for the dialog,
// which shows each line whole however long: between words where it can, after a '/' in a path
// longer than a line, else within the word. Its own line breaks stay.
std::string DialogLines(const std::string& text, std::size_t columns);

// The application object: its title and the default handling of errors, which
// shows each in an error dialog and also writes it as one line to standard error.
class TApplication {
 public:
  TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;
  std::string Title;    // empty until the game sets it
  std::string ExeName;  // the program file's full path
  // Shows a dialog; replaced by tests. The default is the system's error box,
  // where a display can show one; a close request while it shows ends it, and the
  // game then closes without showing more.
  std::function<void(const std::string& caption, const std::string& text)> ShowDialog;

  // The caption of dialogs: the title, or the program's file name without
  // folder and extension while no title is set.
  std::string DialogCaption() const;
  void ShowException(const std::exception& e);
  void ShowMessageText(const std::string& message, const std::string& reason = {});

 private:
  bool closeRequested_ = false;
};

}  // namespace brastelon
