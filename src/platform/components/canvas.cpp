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
// License, which LICENSE-LiberationSans.txt beside the program holds), in a build that carries it.
constexpr const char* kBuiltInFace = "LiberationSans-Regular.ttf";
// fontconfig's fontversion is the font's revision in 16.16 fixed point. Liberation Sans 1.x
// (Debian's fonts-liberation, which bookworm still has beside fonts-liberation2) has the same
// family name and metrics as 2.x, but other glyphs: text would look different.
constexpr int kLiberationSans2 = 0x20000;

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

const char* StringOf(FcPattern* font, const char* property, int index = 0) {
  FcChar8* value = nullptr;
  return FcPatternGetString(font, property, index, &value) == FcResultMatch ? reinterpret_cast<const char*>(value)
                                                                           : nullptr;
}

// Liberation Sans before 2.0.
bool OlderLiberationSans(FcPattern* font) {
  int version = 0;
  bool liberation = false;
  for (int i = 0; const char* family = StringOf(font, FC_FAMILY, i); ++i)
    liberation = liberation || SameNameIgnoringCase(family, "liberation sans");
  return liberation && FcPatternGetInteger(font, FC_FONTVERSION, 0, &version) == FcResultMatch &&
         version < kLiberationSans2;
}

// The fonts of a fontconfig configuration file, loaded once for the run; null for the system's.
FcConfig* ConfigFrom(const std::string& file) {
  if (file.empty()) return nullptr;
  static std::map<std::string, FcConfig*> configs;
  if (auto it = configs.find(file); it != configs.end()) return it->second;
  FcConfig* config = FcConfigCreate();
  if (config && !(FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) &&
                  FcConfigBuildFonts(config))) {
    FcConfigDestroy(config);
    config = nullptr;
  }
  return configs[file] = config;
}

// 1. The file of the face fontconfig offers for the name, when it is that face or one with its
//    metrics; empty otherwise, for fontconfig nearly always offers some face, whose text would
//    look and measure differently. `older` tells that it offered Liberation Sans before 2.0.
std::string OfferedFile(FcConfig* config, const std::string& name, bool& older) {
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
  if (!pattern) return file;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  bool sameMetrics = false;
  for (int i = 0; match && StringOf(match, FC_FAMILY, i); ++i) sameMetrics = sameMetrics || SameMetrics(name, StringOf(match, FC_FAMILY, i));
  if (sameMetrics && StringOf(match, FC_FILE)) {
    older = OlderLiberationSans(match);
    if (!older) file = StringOf(match, FC_FILE);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// 2. The newest Liberation Sans Regular, 2.0 or later, that fontconfig lists (the first path of
//    those of one version); empty when there is none.
std::string NewestLiberationSans(FcConfig* config) {
  std::string file;
  int newest = kLiberationSans2 - 1;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Liberation Sans:style=Regular"));
  FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, FC_FONTVERSION, nullptr);
  FcFontSet* fonts = pattern && wanted ? FcFontList(config, pattern, wanted) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    int version = 0;
    const char* path = StringOf(fonts->fonts[i], FC_FILE);
    if (!path || FcPatternGetInteger(fonts->fonts[i], FC_FONTVERSION, 0, &version) != FcResultMatch) continue;
    if (version > newest || (version == newest && path < file)) {
      newest = version;
      file = path;
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (wanted) FcObjectSetDestroy(wanted);
  if (pattern) FcPatternDestroy(pattern);
  return file;
}

// 3. The program's own Liberation Sans: the copy it carries, else the system's file it was built for.
TextFace ProgramFace() {
  if (FindEmbeddedFile(kBuiltInFace)) return {"", true};
  return {kSystemFaceFile, false};
}

// Fonts stay open for the whole run, one per face and pixel height, and are closed at its end.
struct OpenFonts : std::map<std::pair<std::string, int>, TTF_Font*> {
  ~OpenFonts() {
    for (auto& entry : *this)
      if (entry.second) TTF_CloseFont(entry.second);
    if (TTF_WasInit()) TTF_Quit();
  }
};

// The face chosen for the name (FaceForFontName), else the program's own; so text is drawn, and
// drawn alike, on every machine.
TTF_Font* OpenFace(const TextFace& face, int pixelHeight) {
  if (!face.File.empty()) return TTF_OpenFont(face.File.c_str(), pixelHeight);
  const EmbeddedFile* builtIn = face.BuiltIn ? FindEmbeddedFile(kBuiltInFace) : nullptr;
  if (!builtIn) return nullptr;
  return TTF_OpenFontRW(SDL_RWFromConstMem(builtIn->data, static_cast<int>(builtIn->size)), 1, pixelHeight);
}

TTF_Font* OpenFont(const std::string& name, int pixelHeight) {
  static OpenFonts fonts;
  auto key = std::make_pair(name, pixelHeight);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  TTF_Font* font = nullptr;
  if (TTF_WasInit() || TTF_Init() == 0) {
    font = OpenFace(FaceForFontName(name), pixelHeight);
    if (!font) font = OpenFace(ProgramFace(), pixelHeight);
    if (!font) std::fprintf(stderr, "Brastelon: no font found for \"%s\"; text is not drawn\n", name.c_str());
  }
  fonts[key] = font;
  return font;
}

}  // namespace

TextFace FaceForFontName(const std::string& name, const std::string& fontconfigFile) {
  static std::map<std::pair<std::string, std::string>, TextFace> chosen;
  const auto key = std::make_pair(name, fontconfigFile);
  if (auto it = chosen.find(key); it != chosen.end()) return it->second;
  TextFace face;
  bool older = false;
  FcConfig* config = FcInit() ? ConfigFrom(fontconfigFile) : nullptr;
  if (config || (fontconfigFile.empty() && FcInit())) {
    face.File = OfferedFile(config, name, older);
    if (face.File.empty() && older) face.File = NewestLiberationSans(config);
  }
  if (face.File.empty()) face = ProgramFace();
  return chosen[key] = face;
}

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
