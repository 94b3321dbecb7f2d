#include "platform/system/application.h"

#include <SDL.h>

#include <cstdio>
#include <new>

#include "platform/system/close_requests.h"
#include "platform/system/program_folder.h"
#include "platform/video/sdl_video.h"

namespace brastelon {

std::string ErrorDialogText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

TApplication::TApplication() : ExeName(ProgramPath()) {
  ShowDialog = [this](const std::string& caption, const std::string& text) {
    // No one could see or dismiss a dialog without a screen; once the game is asked to close,
    // it ends without further dialogs.
    if (HeadlessVideo() || closeRequested_) return;
    if (ShowErrorDialogUnlessClosed(caption, text)) {
      closeRequested_ = true;
      RequestClose();
    }
  };
}

std::string TApplication::DialogCaption() const {
  if (!Title.empty()) return Title;
  std::string name = ExeName.substr(ExeName.find_last_of('/') + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void TApplication::ShowException(const std::exception& e) {
  // The player is told what ran short, never a library's own words for it.
  ShowMessageText(dynamic_cast<const std::bad_alloc*>(&e) ? "Out of memory" : e.what());
}

void TApplication::ShowMessageText(const std::string& message) {
  const std::string text = ErrorDialogText(message);
  std::fprintf(stderr, "%s: %s\n", DialogCaption().c_str(), text.c_str());
  std::fflush(stderr);
  if (ShowDialog) ShowDialog(DialogCaption(), text);
}

}  // namespace brastelon
