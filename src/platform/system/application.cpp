#include "platform/system/application.h"

#include <SDL.h>

#include <cstdio>
#include <new>

#include "platform/system/close_requests.h"
#include "platform/system/program_folder.h"
#include "platform/video/sdl_video.h"
#include "platform/base/messages.h"
#include "platform/base/errors.h"

namespace brastelon {

std::string ErrorDialogText(const std::string& message, const std::string& reason) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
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
  if (dynamic_cast<const std::bad_alloc*>(&e)) return ShowMessageText(messages::kOutOfMemory);
  const auto* platform = dynamic_cast<const PlatformError*>(&e);
  ShowMessageText(e.what(), platform ? platform->Reason() : std::string());
}

void TApplication::ShowMessageText(const std::string& message, const std::string& reason) {
  const std::string text = ErrorDialogText(message, reason);
  std::fprintf(stderr, "%s: %s\n", DialogCaption().c_str(), text.c_str());
  std::fflush(stderr);
  if (ShowDialog) ShowDialog(DialogCaption(), text);
}

}  // namespace brastelon
