#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/drawing/surface.h"
#include "platform/base/types.h"

namespace brastelon {

enum TBrushStyle { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;  // always one pixel wide and solid
};

class TBrush {
 public:
  TColor Color = clWhite;
  TBrushStyle Style() const { return style_; }
  // A clear brush is also a white one.
  void SetStyle(TBrushStyle style) {
    style_ = style;
    if (style == bsClear) Color = clWhite;
  }

 private:
  TBrushStyle style_ = bsSolid;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  TColor Color = clBlack;
};

// The drawing canvas of a surface: pen, brush and font persist from call to
// call; drawing takes the surface and Release hands it back.
class TCanvas {
 public:
  TCanvas(Surface& surface, int pixelsPerInch);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // As the Windows GDI draws it: right and bottom exclusive, a one-pixel
  // outline in the pen, the inside in the brush unless the brush is clear.
  void Rectangle(int left, int top, int right, int bottom);
  // Text with its top-left corner at (x, y) in the font's colour; on a solid
  // brush the text's box is filled with the brush colour first. The font's
  // rendering of a text is kept while the same text is drawn again (a score
  // changes once a point), so only its mixing into the surface is redone.
  void TextOut(int x, int y, std::string_view text);
  // The width in pixels that TextOut gives the text in the font (0 where the font has none).
  int TextWidth(std::string_view text);
  void Release() { held_ = false; }
  bool Held() const { return held_; }

  // Character height in pixels of a font size in points.
  int FontPixelHeight() const;

 private:
  struct RenderedTexts;

  Surface& surface_;
  int pixelsPerInch_;
  bool held_ = false;
  std::unique_ptr<RenderedTexts> texts_;
};

// Where the canvas takes the glyphs of a font name from: a font file, or the copy of Liberation
// Sans that the program carries (BuiltIn); neither (File empty, BuiltIn false) where none is found.
struct TextFace {
  std::string File;
  bool BuiltIn = false;
};

// The face the canvas draws a font name with: the face that fontconfig offers for the name when
// it is that face or one with its metrics ("arial" gives Liberation Sans on Debian), but never a
// Liberation Sans older than 2.0 (whose glyphs differ: the newest Liberation Sans listed takes its
// place); else the program's own Liberation Sans, built in or the system's file it was built
// for. `fontconfigFile` names a fontconfig configuration to take the fonts from instead of the
// system's (or FONTCONFIG_FILE's).
TextFace FaceForFontName(const std::string& name, const std::string& fontconfigFile = "");

// The surface pixel of a canvas colour. The none colour is drawn as its low
// 24 bits, white, so an outline in it stays visible.
uint16_t CanvasColorTo565(TColor color);

}  // namespace brastelon
