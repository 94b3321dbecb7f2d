/*
 * Draws what both menus share and breaks text into lines by measured width. A menu frame moves the
 * portrait first, then draws the background, captions and pointer, each painting over what came
 * before. The background step stores the pointer's position in the form's state, and the highlight
 * and pointer drawn after it read that same position.
 */
#include "menus/MenuDrawing.h"

#include "app/Form1.h"
#include "app/Numeric.h"
#include "platform/components/canvas.h"

namespace brastelon {

namespace {

constexpr int kHighlightAlpha = 155;  // of 255

bool ContinuesACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the longest start of `word`, which is wider than `width`, that fits within it (whole
// UTF-8 characters, at least one), ending after a '/' where one is. Sought by halves: a path may be
// thousands of characters long.
std::size_t LongestPiece(TCanvas& canvas, std::string_view word, int width) {
  auto boundaryAtOrBefore = [&](std::size_t at) {
    while (at > 0 && ContinuesACharacter(word[at])) --at;
    return at;
  };
  // At least one whole character is taken even if it is too wide, so the caller's loop always
  // shortens the word and ends.
  std::size_t fits = 1;  // fits, or is the first character
  while (fits < word.size() && ContinuesACharacter(word[fits])) ++fits;
  std::size_t over = word.size();  // does not fit
  // Both bounds stay on character starts; the search stops when the midpoint falls back to fits.
  for (std::size_t mid; (mid = boundaryAtOrBefore(fits + (over - fits) / 2)) > fits;) {
    (canvas.TextWidth(word.substr(0, mid)) <= width ? fits : over) = mid;
  }
  const std::size_t slash = word.substr(0, fits).rfind('/');
  // A slash at index 0 is ignored, as it would leave a line holding only "/". With "/home/user"
  // and fits 8, the last slash is at 5, so the piece is the 6 bytes "/home/".
  return slash != std::string_view::npos && slash > 0 ? slash + 1 : fits;
}

}  // namespace

std::vector<std::string> LinesWithin(TCanvas& canvas, std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!current.empty() && canvas.TextWidth(current + ' ' + std::string(word)) <= width) {
      current += ' ';
      current += word;
      continue;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    current.clear();
    while (!word.empty() && canvas.TextWidth(word) > width) {
      const std::size_t piece = LongestPiece(canvas, word, width);
      lines.emplace_back(word.substr(0, piece));
      word.remove_prefix(piece);
    }
    // The remainder of a split word opens the next line, and following words may still join it.
    current = word;
  }
  // Empty text still gives one empty line.
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

void MovePortrait(TForm1& Form1) {
  GameState& S = Form1.State;
  S.PortraitPos.X += S.PortraitVel.X;
  S.PortraitPos.Y += S.PortraitVel.Y;
}

void DrawMenuBackground(TForm1& Form1, std::span<const MenuRow> rows) {
  GameState& S = Form1.State;
  Form1.DXDraw1.Fill(kMenuColour);
  S.CursorPos = Form1.DXDraw1.CursorPos();
  Form1.DXImageList1.Items.Find("kesto_2").Draw(Form1.DXDraw1.GetSurface(), S.PortraitPos.X, S.PortraitPos.Y, 0);
  HighlightRow(Form1, rows);
}

void HighlightRow(TForm1& Form1, std::span<const MenuRow> rows) {
  const int row = RowAt(rows, Form1.State.CursorPos.Y);
  // Rows count from 1; 0 means the pointer is on none.
  if (row == 0) return;
  const MenuRow& band = rows[std::size_t(row - 1)];
  // The whole highlight picture stretched over the band's 20 pixel rows, full width.
  Form1.DXImageList1.Items.Find("change_1")
      .DrawAlpha(Form1.DXDraw1.GetSurface(), TRect{0, band.Top, Form1.DXDraw1.Display.Width, band.Bottom}, 0,
                 kHighlightAlpha);
}

void DrawCaptions(TForm1& Form1, std::span<const Caption> captions) {
  const int W = Form1.DXDraw1.Display.Width;
  for (const Caption& caption : captions) {
    const auto& item = Form1.DXImageList1.Items.Find(caption.Name);
    const long double shift = caption.LeftColumn ? (long double)W / 3 : 0;
    item.Draw(Form1.DXDraw1.GetSurface(), CentredX(W, item.Width(), shift), caption.Y, 0);
  }
}

void DrawPointer(TForm1& Form1) {
  const TPoint at = Form1.State.CursorPos;
  Form1.DXImageList1.Items.Find("cursor_1").Draw(Form1.DXDraw1.GetSurface(), at.X, at.Y, 0);
}

int32_t CentredX(int W, int w, long double shift) {
  // With W 640 and no shift, w 101 gives 269.5, so 270; w 103 gives 268.5, so 268.
  return int32_t(RoundToInt((long double)W / 2 - (long double)w / 2 - shift));
}

}  // namespace brastelon
