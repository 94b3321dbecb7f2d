#include "platform/system/application.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string_view>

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

namespace {

// The code points of UTF-8 text (the bytes that do not continue a character).
std::size_t Characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The bytes of the first `n` code points of the text.
std::size_t BytesOf(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == n) break;
  }
  return at;
}

// One line of the text (no line break in it), broken.
void BreakLine(std::string_view line, std::size_t columns, std::string& out) {
  std::string current;
  auto end = [&] {
    if (!current.empty()) out += current + '\n';
    current.clear();
  };
  for (std::size_t at = 0; at < line.size();) {
    std::size_t wordEnd = line.find(' ', at);
    if (wordEnd == std::string_view::npos) wordEnd = line.size();
    std::string_view word = line.substr(at, wordEnd - at);
    at = wordEnd + 1;
    if (!current.empty() && Characters(current) + 1 + Characters(word) <= columns) {
      current += ' ';
      current += word;
      continue;
    }
    end();
    // A word longer than a line: in pieces, each ending after its last '/' where it has one.
    while (Characters(word) > columns) {
      std::size_t cut = BytesOf(word, columns);
      const std::size_t slash = word.substr(0, cut).rfind('/');
      if (slash != std::string_view::npos && slash > 0) cut = slash + 1;
      out += std::string(word.substr(0, cut)) + '\n';
      word.remove_prefix(cut);
    }
    current = word;
  }
  end();
}

}  // namespace

std::size_t DialogColumns(int screenWidth) {
  constexpr int kWidestCharacter = 18, kAroundText = 40, kFewest = 24, kUnknownScreen = 640;
  const int width = screenWidth > 0 ? screenWidth : kUnknownScreen;
  return std::size_t(std::max(kFewest, (width - kAroundText) / kWidestCharacter));
}

std::string DialogLines(const std::string& text, std::size_t columns) {
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t lineEnd = text.find('\n', at);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::size_t before = out.size();
    BreakLine(std::string_view(text).substr(at, lineEnd - at), columns, out);
    if (out.size() == before && lineEnd < text.size()) out += '\n';  // an empty line stays
    at = lineEnd + 1;
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TApplication::TApplication() : ExeName(ProgramPath()) {
  ShowDialog = [this](const std::string& caption, const std::string& text) {
    // No one could see or dismiss a dialog without a screen; once the game is asked to close,
    // it ends without further dialogs.
    if (HeadlessVideo() || closeRequested_) return;
    if (ShowErrorDialogUnlessClosed(caption, DialogLines(text, DialogColumns(DesktopWidth())))) {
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
