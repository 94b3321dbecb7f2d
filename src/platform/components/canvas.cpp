#include "platform/components/canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>
#include <functional>
#include <vector>

#include "platform/base/embedded_assets.h"
#include "platform/base/names.h"

namespace brastelon {

namespace {

// The face built into the program (from Debian's fonts-liberation2, under the SIL Open Font
// License, which LICENSE-LiberationSans.txt beside the program holds).
constexpr const char* kBuiltInFace = "LiberationSans-Regular.ttf";

// Faces drawn with the same metrics: Arial and the faces made to replace it.
bool SameMetrics(std::string_view wanted, std::string_view family) {
  static constexpr std::string_view kArialFaces[] = {"arial", "liberation sans", "arimo"};
  if (SameNameIgnoringCase(wanted, family)) return true;
  bool wantedArial = false, familyArial = false;
  for (std::string_view face : kArialFaces) {
    wantedArial = wantedArial || SameNameIgnoringCase(wanted, face);
    familyArial = familyArial || SameNameIgnoringCase(family, face);
  }
  return wantedArial && familyArial;
}

// The font file that fontconfig offers for a face name, when it is that face or one with its
// metrics ("arial" gives Liberation Sans on Debian); empty otherwise, for fontconfig nearly always
// offers some face, whose text would look and measure differently.
std::string FontFileFor(const std::string& name) {
  static std::map<std::string, std::string> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string file;
  if (FcInit()) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern) {
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result = FcResultNoMatch;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      FcChar8* path = nullptr;
      bool sameMetrics = false;
      FcChar8* family = nullptr;
      for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        sameMetrics = sameMetrics || SameMetrics(name, reinterpret_cast<const char*>(family));
      if (sameMetrics && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(pattern);
    }
  }
  cache[name] = file;
  return file;
}

// Fonts stay open for the whole run, one per face and pixel height, and are closed at its end.
struct OpenFonts : std::map<std::pair<std::string, int>, TTF_Font*> {
  ~OpenFonts() {
    for (auto& entry : *this)
      if (entry.second) TTF_CloseFont(entry.second);
    if (TTF_WasInit()) TTF_Quit();
  }
};

// The face that the system offers for the name, else the one built into the program: Liberation
// Sans, which has Arial's metrics. So text is drawn, and drawn alike, on every machine.
TTF_Font* OpenFont(const std::string& name, int pixelHeight) {
  static OpenFonts fonts;
  auto key = std::make_pair(name, pixelHeight);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  TTF_Font* font = nullptr;
  if (TTF_WasInit() || TTF_Init() == 0) {
    const std::string file = FontFileFor(name);
    if (!file.empty()) font = TTF_OpenFont(file.c_str(), pixelHeight);
    const EmbeddedFile* builtIn = FindEmbeddedFile(kBuiltInFace);
    if (!font && builtIn) {
      font = TTF_OpenFontRW(SDL_RWFromConstMem(builtIn->data, static_cast<int>(builtIn->size)), 1, pixelHeight);
    }
    if (!font) std::fprintf(stderr, "Brastelon: no font found for \"%s\"; text is not drawn\n", name.c_str());
  }
  fonts[key] = font;
  return font;
}

}  // namespace

uint16_t CanvasColorTo565(TColor color) {
  return To565(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The font's renderings of the last few texts drawn, converted for mixing.
struct TCanvas::RenderedTexts {
  static constexpr std::size_t kKept = 4;
  struct Entry {
    TTF_Font* Font;
    uint32_t Colour;
    std::string Text;
    SDL_Surface* Argb;
    uint64_t LastUse;
  };
  std::vector<Entry> Entries;
  uint64_t Uses = 0;

  ~RenderedTexts() {
    for (Entry& e : Entries) SDL_FreeSurface(e.Argb);
  }
  SDL_Surface* Find(TTF_Font* font, uint32_t colour, std::string_view text) {
    for (Entry& e : Entries)
      if (e.Font == font && e.Colour == colour && e.Text == text) {
        e.LastUse = ++Uses;
        return e.Argb;
      }
    return nullptr;
  }
  // Kept in place of the one unused longest.
  void Keep(TTF_Font* font, uint32_t colour, std::string_view text, SDL_Surface* argb) {
    if (Entries.size() == kKept) {
      auto oldest = std::min_element(Entries.begin(), Entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.LastUse < b.LastUse; });
      SDL_FreeSurface(oldest->Argb);
      Entries.erase(oldest);
    }
    Entries.push_back({font, colour, std::string(text), argb, ++Uses});
  }
};

TCanvas::TCanvas(Surface& surface, int pixelsPerInch)
    : surface_(surface), pixelsPerInch_(pixelsPerInch), texts_(std::make_unique<RenderedTexts>()) {}

TCanvas::~TCanvas() = default;

int TCanvas::FontPixelHeight() const {
  return static_cast<int>(std::nearbyint(double(Font.Size) * pixelsPerInch_ / 72.0));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  held_ = true;
  if (right <= left || bottom <= top) return;
  const int w = surface_.Width(), h = surface_.Height();
  const uint16_t pen = CanvasColorTo565(Pen.Color);
  const bool filled = Brush.Style() != bsClear;
  const uint16_t fill = CanvasColorTo565(Brush.Color);
  surface_.Paint({left, top, right, bottom}, DrawingDigest({6, left, top, right, bottom, pen, filled, fill}));
  auto span = [&](int y, int x0, int x1, uint16_t value) {  // x1 exclusive
    if (y < 0 || y >= h) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w);
    if (x0 < x1) std::fill(surface_.PaintRow(y) + x0, surface_.PaintRow(y) + x1, value);
  };
  if (filled) {
    for (int y = top + 1; y < bottom - 1; ++y) span(y, left + 1, right - 1, fill);
  }
  span(top, left, right, pen);
  span(bottom - 1, left, right, pen);
  for (int y = top; y < bottom; ++y) {
    span(y, left, left + 1, pen);
    span(y, right - 1, right, pen);
  }
}

int TCanvas::TextWidth(std::string_view text) {
  TTF_Font* font = text.empty() ? nullptr : OpenFont(Font.Name, FontPixelHeight());
  int width = 0, height = 0;
  if (!font || TTF_SizeUTF8(font, std::string(text).c_str(), &width, &height) != 0) return 0;
  return width;
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  held_ = true;
  if (text.empty()) return;
  TTF_Font* font = OpenFont(Font.Name, FontPixelHeight());
  if (!font) return;
  const SDL_Color color{GetRValue(Font.Color), GetGValue(Font.Color), GetBValue(Font.Color), 255};
  const bool keep = DrawingShortcuts();
  SDL_Surface* argb = keep ? texts_->Find(font, Font.Color, text) : nullptr;
  if (!argb) {
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, std::string(text).c_str(), color);
    if (!glyphs) return;
    argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyphs);
    if (!argb) return;
    if (keep) texts_->Keep(font, Font.Color, text, argb);
  }
  // The same text in the same font, colour and place over the same pixels gives the same pixels.
  const bool filled = Brush.Style() != bsClear;
  const uint16_t fill = CanvasColorTo565(Brush.Color);
  surface_.Paint({x, y, x + argb->w, y + argb->h},
                 DrawingDigest({7, int64_t(reinterpret_cast<intptr_t>(font)), int64_t(std::hash<std::string_view>{}(text)),
                                int64_t(text.size()), Font.Color, x, y, filled, fill}));
  const int boxLeft = std::max(x, 0), boxRight = std::min(x + argb->w, surface_.Width());
  if (filled && boxLeft < boxRight) {
    for (int row = std::max(y, 0); row < std::min(y + argb->h, surface_.Height()); ++row)
      std::fill(surface_.PaintRow(row) + boxLeft, surface_.PaintRow(row) + boxRight, fill);
  }
  for (int row = 0; row < argb->h; ++row) {
    const int dy = y + row;
    if (dy < 0 || dy >= surface_.Height()) continue;
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + row * argb->pitch);
    uint16_t* dst = surface_.PaintRow(dy);
    for (int col = 0; col < argb->w; ++col) {
      const int dx = x + col;
      if (dx < 0 || dx >= surface_.Width()) continue;
      const uint32_t p = src[col];
      const int a = int(p >> 24);
      if (a == 0) continue;
      const PixelChannels d = From565(dst[dx]);
      const int r = (int((p >> 16) & 255) * a + d.R * (255 - a)) / 255;
      const int g = (int((p >> 8) & 255) * a + d.G * (255 - a)) / 255;
      const int b = (int(p & 255) * a + d.B * (255 - a)) / 255;
      dst[dx] = To565(uint8_t(r), uint8_t(g), uint8_t(b));
    }
  }
  if (!keep) SDL_FreeSurface(argb);
}

}  // namespace brastelon
