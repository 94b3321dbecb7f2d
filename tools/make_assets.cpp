// make_assets: draws Brastelon's pictures, its hit sound and the sample match wallpaper.
//
// How to run it (from the repository root):
//   cmake -S . -B build-tools -DBRASTELON_TOOLS=ON -DBRASTELON_TESTS=OFF -DBRASTELON_BENCH=OFF
//   cmake --build build-tools --target make_assets
//   build-tools/make_assets assets
//
// It writes, from nothing and with the same bytes on every run, into the given folder:
//   <item>.bmp     one 24-bit bottom-up BMP per image item of the game (no file for game_fon,
//                  whose picture is the player's wallpaper)
//   icon.bmp       the 32x32 application icon, 16 colours (the window's icon)
//   icon_N.png     the same icon for the desktop's icon theme, N = 32, 64, 128 and 256 pixels
//   boom.wav       the hit sound, 22050 Hz mono 16-bit PCM, 30974 data bytes
//   wallpaper.jpg  a sample match background, 800x600
//
// The captions are set in the Play face (Debian package fonts-play), found through fontconfig.
// Keyed pictures are drawn by the game with a colour key after conversion to 5-6-5, so every
// picture is checked here: no pixel other than the key may come out as the key's 16-bit value.
// Lettering is therefore drawn with hard edges (supersampled, then thresholded), never blended
// into the key colour.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Colours, pictures and small helpers

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kLime{0, 255, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kOrange{255, 128, 0};

std::uint16_t To565(Rgb c) {
  return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

std::uint8_t ToByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }
Rgb MakeRgb(double r, double g, double b) { return {ToByte(r), ToByte(g), ToByte(b)}; }
Rgb Mix(Rgb a, Rgb b, double t) {
  return MakeRgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double SmoothStep(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Image(int width, int height, Rgb fill) : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
  Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
  Rgb at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
};

// Share of the pixel (x, y) inside a shape, from n x n sample points.
template <class Inside>
double Coverage(const Inside& inside, int x, int y, int n = 6) {
  int hits = 0;
  for (int sy = 0; sy < n; ++sy)
    for (int sx = 0; sx < n; ++sx)
      if (inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n)) ++hits;
  return static_cast<double>(hits) / (n * n);
}

// Deterministic pseudo-random numbers (splitmix64), the same on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double Signed() { return Uniform() * 2 - 1; }                                // [-1, 1)

 private:
  std::uint64_t state_;
};

// Smooth lattice noise in [0, 1): hashed corner values, interpolated with a smooth step.
double Hash01(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u ^
                    seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return (h & 0xFFFFFF) / 16777216.0;
}
double ValueNoise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const double tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
  const double a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const double c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}
double Fbm(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
    norm += amp;
    x *= 2.03;
    y *= 2.03;
    amp *= 0.5;
  }
  return sum / norm;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// ---------------------------------------------------------------------------------------------
// The colour-key rule

// Any pixel that is not the key but would become the key's 5-6-5 value is a near-key stray
// (a blended edge); it is snapped to the key so that it is left out like its neighbours.
int SnapNearKey(Image& img, Rgb key) {
  int snapped = 0;
  for (Rgb& p : img.px)
    if (p != key && To565(p) == To565(key)) {
      p = key;
      ++snapped;
    }
  return snapped;
}

void CheckKey(const Image& img, Rgb key, const std::string& name) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const Rgb p = img.at(x, y);
      if (p != key && To565(p) == To565(key))
        Fail(name + ": pixel (" + std::to_string(x) + "," + std::to_string(y) +
             ") is not the key colour but has its 16-bit value");
    }
}

// ---------------------------------------------------------------------------------------------
// Lettering: laid out large with SDL_ttf, then scaled into the picture and thresholded

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : (c & 0x07u);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

constexpr int kBigSize = 240;  // the size, in pixels, at which the lettering is laid out

// A line of lettering at kBigSize: coverage 0..255 and, per pixel, the index of the letter
// that covers it most (for lettering in more than one colour).
struct BigText {
  int w = 0, h = 0, baseline = 0;
  int inkX0 = 0, inkX1 = 0;  // first and last column holding ink
  std::vector<std::uint8_t> alpha;
  std::vector<int> letter;
};

BigText LayOut(TTF_Font* font, const std::string& utf8, double tracking) {
  const std::u32string text = DecodeUtf8(utf8);
  struct Placed {
    SDL_Surface* surface;
    int x;
  };
  std::vector<Placed> placed;
  const int margin = kBigSize;
  double pen = margin;
  char32_t prev = 0;
  for (char32_t cp : text) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) != 0)
      Fail("the face has no glyph U+" + std::to_string(static_cast<unsigned>(cp)));
    if (prev) pen += TTF_GetFontKerningSizeGlyphs32(font, static_cast<Uint32>(prev), static_cast<Uint32>(cp));
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
    if (!s) Fail(std::string("cannot render a glyph: ") + TTF_GetError());
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    // The glyph's ink starts minx to the right of the pen; find where it starts in the surface.
    int surfInk = -1;
    for (int x = 0; x < argb->w && surfInk < 0; ++x)
      for (int y = 0; y < argb->h; ++y)
        if ((static_cast<const Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) != 0) {
          surfInk = x;
          break;
        }
    placed.push_back({argb, surfInk < 0 ? 0 : static_cast<int>(std::lround(pen)) + minx - surfInk});
    pen += advance + tracking;
    prev = cp;
  }
  BigText t;
  t.w = static_cast<int>(pen) + 2 * margin;
  t.h = TTF_FontHeight(font);
  t.baseline = TTF_FontAscent(font);
  t.alpha.assign(static_cast<std::size_t>(t.w * t.h), 0);
  t.letter.assign(static_cast<std::size_t>(t.w * t.h), -1);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    SDL_Surface* s = placed[i].surface;
    for (int y = 0; y < std::min(s->h, t.h); ++y)
      for (int x = 0; x < s->w; ++x) {
        const int tx = placed[i].x + x;
        if (tx < 0 || tx >= t.w) continue;
        const auto a = static_cast<std::uint8_t>(static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x] >> 24);
        const std::size_t k = static_cast<std::size_t>(y * t.w + tx);
        if (a > t.alpha[k]) {
          t.alpha[k] = a;
          t.letter[k] = static_cast<int>(i);
        }
      }
    SDL_FreeSurface(s);
  }
  t.inkX0 = t.w;
  t.inkX1 = -1;
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      if (t.alpha[static_cast<std::size_t>(y * t.w + x)] != 0) {
        t.inkX0 = std::min(t.inkX0, x);
        t.inkX1 = std::max(t.inkX1, x);
      }
  if (t.inkX1 < 0) Fail("lettering without ink: " + utf8);
  return t;
}

// Where the big lettering lands in the picture: picture x = left + (big x - inkX0) * sx,
// picture y = baseline + (big y - big baseline) * sy.
struct Placement {
  double left = 0, sx = 1, baseline = 0, sy = 1;
};

// Ink of the lettering in the picture: for each pixel the letter that owns it, or -1.
struct Ink {
  int w = 0, h = 0;
  std::vector<int> letter;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

Ink Rasterise(const BigText& t, const Placement& p, int w, int h, int letters) {
  // Summed coverage per letter over the big picture, so each picture pixel averages its area.
  const int sw = t.w + 1;
  std::vector<std::vector<double>> sat(static_cast<std::size_t>(letters),
                                       std::vector<double>(static_cast<std::size_t>(sw * (t.h + 1)), 0.0));
  for (int l = 0; l < letters; ++l) {
    auto& s = sat[static_cast<std::size_t>(l)];
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w; ++x) {
        const std::size_t k = static_cast<std::size_t>(y * t.w + x);
        const double a = t.letter[k] == l ? t.alpha[k] / 255.0 : 0.0;
        s[static_cast<std::size_t>((y + 1) * sw + x + 1)] = a + s[static_cast<std::size_t>(y * sw + x + 1)] +
                                                             s[static_cast<std::size_t>((y + 1) * sw + x)] -
                                                             s[static_cast<std::size_t>(y * sw + x)];
      }
  }
  auto bigX = [&](double x) { return std::clamp(static_cast<int>(std::lround(t.inkX0 + (x - p.left) / p.sx)), 0, t.w); };
  auto bigY = [&](double y) { return std::clamp(static_cast<int>(std::lround(t.baseline + (y - p.baseline) / p.sy)), 0, t.h); };
  Ink ink;
  ink.w = w;
  ink.h = h;
  ink.letter.assign(static_cast<std::size_t>(w * h), -1);
  ink.x0 = w;
  ink.y0 = h;
  for (int y = 0; y < h; ++y) {
    const int by0 = bigY(y), by1 = bigY(y + 1);
    for (int x = 0; x < w; ++x) {
      const int bx0 = bigX(x), bx1 = bigX(x + 1);
      const double area = static_cast<double>(std::max(1, (bx1 - bx0) * (by1 - by0)));
      double total = 0, best = 0;
      int owner = -1;
      for (int l = 0; l < letters; ++l) {
        const auto& s = sat[static_cast<std::size_t>(l)];
        const double c = (s[static_cast<std::size_t>(by1 * sw + bx1)] - s[static_cast<std::size_t>(by0 * sw + bx1)] -
                          s[static_cast<std::size_t>(by1 * sw + bx0)] + s[static_cast<std::size_t>(by0 * sw + bx0)]) /
                         area;
        total += c;
        if (c > best) {
          best = c;
          owner = l;
        }
      }
      if (total >= 0.5) {
        ink.letter[static_cast<std::size_t>(y * w + x)] = owner;
        ink.x0 = std::min(ink.x0, x);
        ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y);
        ink.y1 = std::max(ink.y1, y);
      }
    }
  }
  return ink;
}

// Scales the lettering so that its ink covers exactly the columns x0..x1 of the picture.
Ink RasteriseIntoColumns(const BigText& t, double sy, double baseline, int x0, int x1, int w, int h, int letters) {
  const double inkW = t.inkX1 + 1 - t.inkX0;
  double left = x0, right = x1 + 1;
  for (int round = 0; round < 40; ++round) {
    const Placement p{left, (right - left) / inkW, baseline, sy};
    Ink ink = Rasterise(t, p, w, h, letters);
    if (ink.x0 == x0 && ink.x1 == x1) return ink;
    left += (x0 - ink.x0) * 0.3;
    right += (x1 - ink.x1) * 0.3;
  }
  Fail("cannot fit lettering into columns " + std::to_string(x0) + ".." + std::to_string(x1));
}

void Paint(Image& img, const Ink& ink, const std::function<Rgb(int letter, int x, int y)>& colour) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const int l = ink.letter[static_cast<std::size_t>(y * img.w + x)];
      if (l >= 0) img.at(x, y) = colour(l, x, y);
    }
}

struct Fonts {
  TTF_Font* boldBig = nullptr;
};

std::string FindPlayFace(const char* style) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Play"));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file, family;
  FcChar8* value = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<char*>(value);
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) family = reinterpret_cast<char*>(value);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  if (family != "Play") Fail("the Play face is not installed (Debian package fonts-play)");
  return file;
}

// ---------------------------------------------------------------------------------------------
// Captions: orange Russian lettering on lime, nothing else

constexpr int kCaptionSize = 24;         // pixel size of the caption face
constexpr double kCaptionBaseline = 19;  // baseline: letters stand on row 18, descenders reach row 23
constexpr double kCaptionStretch = 1.95; // the captions' face is drawn this much wider than tall

enum class Align { Centred, Columns };

struct Caption {
  const char* name;
  int w;
  const char* text;
  Align align;
  int x0 = 0, x1 = 0;  // the ink columns, for Align::Columns
};

Image DrawCaption(const Fonts& fonts, const Caption& c) {
  constexpr int h = 25;
  Image img(c.w, h, kLime);
  const BigText t = LayOut(fonts.boldBig, c.text, 0);
  const double sy = static_cast<double>(kCaptionSize) / kBigSize;
  Ink ink;
  if (c.align == Align::Columns) {
    ink = RasteriseIntoColumns(t, sy, kCaptionBaseline, c.x0, c.x1, c.w, h, static_cast<int>(DecodeUtf8(c.text).size()));
  } else {
    const double sx = sy * kCaptionStretch;
    const double inkW = (t.inkX1 + 1 - t.inkX0) * sx;
    ink = Rasterise(t, {(c.w - inkW) / 2, sx, kCaptionBaseline, sy}, c.w, h, static_cast<int>(DecodeUtf8(c.text).size()));
  }
  Paint(img, ink, [](int, int, int) { return kOrange; });
  std::fprintf(stderr, "  %-11s ink columns %3d..%3d rows %2d..%2d\n", c.name, ink.x0, ink.x1, ink.y0, ink.y1);
  return img;
}

// ---------------------------------------------------------------------------------------------
// The pictures

// raketka, 33x129 on red: a dark rough bar between two rounded silver caps.
Image DrawPaddle() {
  constexpr int w = 33, h = 129;
  Image img(w, h, kRed);
  constexpr double cx = w / 2.0;
  constexpr double capH = 17;   // height of each silver cap
  constexpr double bodyHalf = 13.5;
  // Half-width of the silhouette at height y (pixel units, y grows down).
  auto halfWidth = [&](double y) {
    const double fromEnd = std::min(y, h - y);  // distance from the nearer end
    if (fromEnd < capH) {
      // a dome: an ellipse quadrant of the full width, flattening into the cap's collar
      const double ry = 11.0;
      if (fromEnd >= ry) return w / 2.0;
      const double t = (ry - fromEnd) / ry;
      return w / 2.0 * std::sqrt(std::max(0.0, 1 - t * t));
    }
    return bodyHalf;
  };
  auto inside = [&](double x, double y) { return std::abs(x - cx) < halfWidth(y); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (Coverage(inside, x, y) < 0.5) continue;
      const double px = x + 0.5, py = y + 0.5;
      const double fromEnd = std::min(py, h - py);
      const double hw = halfWidth(py);
      const double u = std::clamp((px - cx) / hw, -1.0, 1.0);  // across the bar, -1..1
      const double nz = std::sqrt(std::max(0.0, 1 - u * u));     // a cylinder's facing
      if (fromEnd < capH) {
        // silver: a polished cylinder with a bright streak left of the middle, rounded at the end
        const double ry = 11.0;
        const double v = fromEnd < ry ? (ry - fromEnd) / ry : 0.0;  // 1 at the very end
        const double vz = std::sqrt(std::max(0.0, 1 - v * v));
        const double facing = nz * vz;
        const double light = 0.35 + 0.55 * facing + 0.25 * (-u) * vz;
        const double streak = std::exp(-std::pow((u + 0.35) / 0.18, 2)) * vz;
        const double rim = std::exp(-std::pow((u - 0.72) / 0.12, 2)) * 0.25;  // reflected light
        double grey = 150 * light + 120 * streak + 60 * rim;
        // a dark groove where the cap meets the bar, and a fine ring just before it
        if (fromEnd > capH - 1.5) grey *= 0.45;
        else if (std::abs(fromEnd - (capH - 4)) < 0.5) grey *= 0.8;
        img.at(x, y) = MakeRgb(grey * 0.97, grey * 0.99, grey * 1.05);
      } else {
        // the bar: dark, rough, with a faint cylinder shading
        const double rough = Fbm(px * 0.9, py * 0.9, 7, 3) - 0.5;
        const double grain = Hash01(x, y, 11) - 0.5;
        const double fleck = Hash01(x, y, 29) > 0.96 ? 22 : 0;
        const double pits = Fbm(px * 0.35, py * 0.35, 23, 2) > 0.64 ? -12 : 0;
        const double shade = 0.35 + 0.65 * std::pow(nz, 0.7) + 0.3 * std::exp(-std::pow((u + 0.45) / 0.16, 2));
        const double base = 50 * shade + 34 * rough + 24 * grain + fleck + pits;
        img.at(x, y) = MakeRgb(base * 0.95, base, base * 1.08);
      }
    }
  return img;
}

// boll, 29x29 on lime: a glossy sphere, white highlight turning to deep blue at the rim.
Image DrawBall() {
  constexpr int n = 29;
  Image img(n, n, kLime);
  constexpr double c = n / 2.0, r = 14.4;
  const double lx = -0.45, ly = -0.55, lz = 0.70;  // light from the upper left
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  auto inside = [&](double x, double y) { return (x - c) * (x - c) + (y - c) * (y - c) < r * r; };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (Coverage(inside, x, y) < 0.5) continue;
      double nx = (x + 0.5 - c) / r, ny = (y + 0.5 - c) / r;
      const double d2 = std::min(1.0, nx * nx + ny * ny);
      const double nz = std::sqrt(1 - d2);
      const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
      // Blinn highlight: half vector between the light and the viewer (0, 0, 1)
      double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
      const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
      hx /= hl, hy /= hl, hz /= hl;
      const double shine = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 40);
      const double bounce = std::max(0.0, nx * 0.5 + ny * 0.6 - 0.2) * (1 - nz);  // light from below right
      const Rgb deep{4, 10, 92}, mid{30, 96, 235}, light{150, 200, 255};
      Rgb col = Mix(deep, mid, SmoothStep(0.0, 0.75, diffuse));
      col = Mix(col, light, SmoothStep(0.7, 1.0, diffuse) * 0.8);
      col = Mix(col, Rgb{60, 150, 255}, Clamp01(bounce * 1.2));
      col = Mix(col, deep, SmoothStep(0.55, 1.0, d2) * 0.55);  // darker towards the rim
      col = Mix(col, Rgb{255, 255, 255}, Clamp01(shine * 1.3));
      img.at(x, y) = col;
    }
  return img;
}

// cursor_1, 15x28 on red: a blue arrow pointing up and left, its tip at pixel (0, 0).
Image DrawPointer() {
  constexpr int w = 15, h = 28;
  Image img(w, h, kRed);
  // Outline of the arrow, corner coordinates, clockwise from the tip.
  const std::array<std::array<double, 2>, 7> poly{{{0, 0}, {15, 15.2}, {9.2, 15.6}, {12.8, 25.3},
                                                    {9.2, 27.0}, {5.6, 17.6}, {0, 22.4}}};
  auto inside = [&](double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      const auto& a = poly[i];
      const auto& b = poly[j];
      if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
    }
    return in;
  };
  std::vector<int> mask(static_cast<std::size_t>(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask[static_cast<std::size_t>(y * w + x)] = Coverage(inside, x, y, 8) >= 0.45;
  mask[0] = 1;  // the hot spot is the tip
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<std::size_t>(y * w + x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!in(x, y)) continue;
      const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1) || x == 0 || y == 0;
      if (edge) {
        img.at(x, y) = Rgb{190, 225, 255};  // a light rim keeps the arrow visible on dark screens
      } else {
        const double t = Clamp01((x + y) / 30.0);
        img.at(x, y) = Mix(Rgb{40, 130, 255}, Rgb{0, 40, 190}, t);
      }
    }
  return img;
}

// change_1, 10x10: one flat light blue.
Image DrawHighlight() { return Image(10, 10, Rgb{7, 218, 253}); }

// A set of glowing strokes, as line segments.
struct Strokes {
  struct Seg {
    double ax, ay, bx, by;
  };
  std::vector<Seg> segs;
  std::vector<std::array<double, 3>> dots;  // filled discs: x, y, radius

  void Bezier(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3, bool mirror = true) {
    Add(x0, y0, x1, y1, x2, y2, x3, y3);
    if (mirror) Add(180 - x0, y0, 180 - x1, y1, 180 - x2, y2, 180 - x3, y3);
  }
  void Circle(double x, double y, double r, bool mirror = true) {
    for (int i = 0; i < 24; ++i) {
      const double a0 = i * std::numbers::pi / 12, a1 = (i + 1) * std::numbers::pi / 12;
      segs.push_back({x + r * std::cos(a0), y + r * std::sin(a0), x + r * std::cos(a1), y + r * std::sin(a1)});
    }
    if (mirror) Circle(180 - x, y, r, false);
  }
  void Dot(double x, double y, double r, bool mirror = true) {
    dots.push_back({x, y, r});
    if (mirror) dots.push_back({180 - x, y, r});
  }
  double Distance(double x, double y) const {
    double best = 1e9;
    for (const Seg& s : segs) {
      const double dx = s.bx - s.ax, dy = s.by - s.ay;
      const double len2 = dx * dx + dy * dy;
      const double t = len2 > 0 ? Clamp01(((x - s.ax) * dx + (y - s.ay) * dy) / len2) : 0;
      const double ex = s.ax + t * dx - x, ey = s.ay + t * dy - y;
      best = std::min(best, ex * ex + ey * ey);
    }
    best = std::sqrt(best);
    for (const auto& d : dots) best = std::min(best, std::max(0.0, std::hypot(x - d[0], y - d[1]) - d[2]));
    return best;
  }

 private:
  void Add(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    constexpr int n = 24;
    double px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      const double x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
      const double y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
      segs.push_back({px, py, x, y});
      px = x, py = y;
    }
  }
};

// kesto_2, 180x230 on red: a face in glowing green outlines on a dark green plate.
Image DrawPortrait() {
  constexpr int w = 180, h = 230;
  Image img(w, h, kRed);
  Strokes face;
  // head, from the temple over the cheek and jaw to the chin (each stroke mirrored)
  face.Bezier(136, 70, 142, 96, 141, 124, 128, 148);
  face.Bezier(128, 148, 118, 166, 104, 182, 90, 183, false);
  face.Bezier(52, 148, 62, 166, 76, 182, 90, 183, false);
  // hair: the crown and a fringe falling to one side
  face.Bezier(38, 100, 26, 56, 54, 22, 92, 22, false);
  face.Bezier(92, 22, 128, 22, 156, 50, 142, 100, false);
  face.Bezier(40, 78, 58, 56, 80, 62, 98, 44, false);
  face.Bezier(98, 44, 106, 62, 126, 58, 138, 80, false);
  face.Bezier(60, 34, 74, 30, 86, 36, 94, 44, false);
  face.Bezier(110, 30, 124, 34, 134, 46, 138, 60, false);
  // ears
  face.Bezier(141, 98, 154, 92, 156, 118, 140, 128);
  face.Bezier(143, 106, 149, 106, 149, 116, 143, 119);
  // eyebrows
  face.Bezier(52, 88, 60, 80, 74, 80, 82, 86);
  // eyes: lids, iris, pupil
  face.Bezier(54, 102, 60, 94, 76, 94, 82, 102);
  face.Bezier(54, 102, 62, 108, 74, 108, 82, 102);
  face.Circle(68, 101.5, 4.2);
  face.Dot(68, 101.5, 1.6);
  // nose
  face.Bezier(94, 98, 95, 110, 99, 120, 101, 128, false);
  face.Bezier(101, 128, 100, 135, 84, 136, 79, 129, false);
  face.Dot(85, 131, 0.6, false);
  face.Dot(97, 131, 0.6, false);
  // mouth
  face.Bezier(70, 150, 80, 155, 100, 155, 110, 150, false);
  face.Bezier(80, 160, 85, 164, 95, 164, 100, 160, false);
  // neck, shoulders and a collar
  face.Bezier(110, 168, 110, 182, 111, 192, 115, 202);
  face.Bezier(115, 202, 136, 208, 160, 210, 176, 226);
  face.Bezier(72, 208, 80, 216, 86, 222, 90, 228);
  face.Bezier(60, 204, 70, 212, 76, 218, 78, 228);

  constexpr double left = 4, top = 4, right = 176, bottom = 226, radius = 20;
  auto inside = [&](double x, double y) {
    const double qx = std::max({left + radius - x, x - (right - radius), 0.0});
    const double qy = std::max({top + radius - y, y - (bottom - radius), 0.0});
    return x >= left && x <= right && y >= top && y <= bottom && qx * qx + qy * qy <= radius * radius;
  };
  // distance to the plate's rim, for a glowing frame just inside it
  auto rimDistance = [&](double x, double y) {
    const double inset = 5;
    const double l = left + inset, t = top + inset, r = right - inset, b = bottom - inset, rr = radius - inset;
    const double qx = std::max({l + rr - x, x - (r - rr), 0.0});
    const double qy = std::max({t + rr - y, y - (b - rr), 0.0});
    if (qx > 0 && qy > 0) return std::abs(std::hypot(qx, qy) - rr);
    if (qx > 0) return std::abs(qx - rr);
    if (qy > 0) return std::abs(qy - rr);
    return std::min({x - l, r - x, y - t, b - y});
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (Coverage(inside, x, y, 4) < 0.5) continue;
      const double px = x + 0.5, py = y + 0.5;
      // plate: dark green, lighter behind the face, with faint scan lines and a fine grid
      const double glowBehind = std::exp(-(std::pow((px - 90) / 70, 2) + std::pow((py - 110) / 90, 2)));
      double g = 28 + 26 * glowBehind + 6 * (Fbm(px * 0.08, py * 0.08, 5, 3) - 0.5);
      if (y % 2 == 1) g *= 0.88;
      if (x % 12 == 6 || y % 12 == 6) g += 6;
      Rgb col = MakeRgb(g * 0.12, g, g * 0.35);
      const double d = face.Distance(px, py);
      const double core = SmoothStep(1.7, 0.5, d);
      const double halo = 0.55 * std::exp(-d * d / (2 * 2.4 * 2.4)) + 0.22 * std::exp(-d / 7.0);
      const double rd = rimDistance(px, py);
      const double frame = 0.7 * SmoothStep(1.4, 0.3, rd) + 0.25 * std::exp(-rd * rd / 8);
      col = MakeRgb(col.r + 20 * halo + 10 * frame, col.g + 200 * halo + 150 * frame, col.b + 60 * halo + 40 * frame);
      col = Mix(col, Rgb{200, 255, 190}, core);
      img.at(x, y) = col;
    }
  return img;
}

// brastelon, 474x25 on lime: the game's name in large black letters, the first and the last
// one red, standing on a red rule.
Image DrawLogo(const Fonts& fonts) {
  constexpr int w = 474, h = 25;
  Image img(w, h, kLime);
  const std::string word = "Brastelon";
  const BigText t = LayOut(fonts.boldBig, word, 22);
  const int letters = static_cast<int>(word.size());
  const double sy = 29.0 / kBigSize;
  const Ink ink = RasteriseIntoColumns(t, sy, 20.6, 6, w - 7, w, h, letters);
  Paint(img, ink, [&](int l, int, int) { return l == 0 || l == letters - 1 ? kRed : kBlack; });
  for (int y = 22; y < 25; ++y)
    for (int x = 2; x < w - 2; ++x) img.at(x, y) = kRed;
  std::fprintf(stderr, "  %-11s ink rows %d..%d\n", "brastelon", ink.y0, ink.y1);
  return img;
}

// kesto_1, 452x87 on black: three right-aligned credit lines in light green and the game's
// name in large letters across the lower half.
Image DrawCredits(const Fonts& fonts) {
  constexpr int w = 452, h = 87;
  Image img(w, h, kBlack);
  const Rgb lightGreen{150, 255, 140};
  const std::array<const char*, 3> lines{"программирование — Brastelon", "дизайн — Brastelon", "звук — Brastelon"};
  const double small = 13.0 / kBigSize;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const BigText t = LayOut(fonts.boldBig, lines[i], 6);
    const double sx = small * 1.15;
    const double inkW = (t.inkX1 + 1 - t.inkX0) * sx;
    const double baseline = 11 + 13.5 * static_cast<double>(i);
    const Ink ink = Rasterise(t, {w - 4 - inkW, sx, baseline, small}, w, h, static_cast<int>(DecodeUtf8(lines[i]).size()));
    Paint(img, ink, [&](int, int, int) { return lightGreen; });
  }
  const BigText big = LayOut(fonts.boldBig, "Brastelon", 30);
  const Ink ink = RasteriseIntoColumns(big, 40.0 / kBigSize, 83, 12, w - 13, w, h, 9);
  // the big name: light green, a little brighter at the top of each letter
  Paint(img, ink, [&](int, int, int y) { return Mix(Rgb{200, 255, 190}, lightGreen, Clamp01((y - 55) / 25.0)); });
  std::fprintf(stderr, "  %-11s big name rows %d..%d\n", "kesto_1", ink.y0, ink.y1);
  return img;
}

// ---------------------------------------------------------------------------------------------
// Files

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path.string());
}

// BMP file and information headers (40-byte header, uncompressed, bottom-up).
void PutBmpHeaders(std::vector<std::uint8_t>& out, int w, int h, int bits, int colours, std::uint32_t imageSize) {
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(colours);
  out.push_back('B');
  out.push_back('M');
  PutLe(out, offset + imageSize, 4);
  PutLe(out, 0, 4);
  PutLe(out, offset, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(w), 4);
  PutLe(out, static_cast<std::uint32_t>(h), 4);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<std::uint32_t>(bits), 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, imageSize, 4);
  PutLe(out, 2835, 4);  // 72 dpi
  PutLe(out, 2835, 4);
  PutLe(out, static_cast<std::uint32_t>(colours), 4);
  PutLe(out, 0, 4);
}

std::vector<std::uint8_t> Bmp24(const Image& img) {
  const int stride = (img.w * 3 + 3) & ~3;
  std::vector<std::uint8_t> out;
  PutBmpHeaders(out, img.w, img.h, 24, 0, static_cast<std::uint32_t>(stride * img.h));
  for (int y = img.h - 1; y >= 0; --y) {
    for (int x = 0; x < img.w; ++x) {
      const Rgb p = img.at(x, y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    for (int k = img.w * 3; k < stride; ++k) out.push_back(0);
  }
  return out;
}

// The application icon, on a grid of 32x32 cells: a red mark (the initial B of the game's name,
// with a dark red shadow one cell down and to the right) between four small blue crosses, on
// black. icon.bmp, the window's icon, is the grid itself in the 16 standard colours; the
// desktop's icons draw the same design at 2, 4 and 8 pixels per cell, the mark's edges smooth.
constexpr int kIconCells = 32;
constexpr std::array<Rgb, 16> kIconPalette{{{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                            {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                            {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                            {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}}};
constexpr std::uint8_t kIconBlack = 0, kMaroon = 1, kNavy = 4, kIconRed = 9, kBlue = 12;
constexpr double kIconMarkSize = 22;        // the mark's face size, in cells
constexpr double kIconMarkStretch = 1.05;   // drawn this much wider than tall
constexpr double kIconMarkBaseline = 23.8;  // in cells from the top

// Where the mark lands in a picture of `cells` x `scale` pixels, for lettering laid out at `size`.
Placement IconMarkPlacement(const BigText& t, int size, int scale) {
  const double s = kIconMarkSize / size;
  const double inkW = (t.inkX1 + 1 - t.inkX0) * s * kIconMarkStretch;
  return {scale * ((kIconCells - inkW) / 2 - 0.5), scale * s * kIconMarkStretch, scale * kIconMarkBaseline, scale * s};
}

// The crosses: cell -> kBlue on an arm, kNavy at a centre, kIconBlack elsewhere.
std::uint8_t IconCrossCell(int x, int y) {
  for (auto [cx, cy] : std::array<std::array<int, 2>, 4>{{{4, 4}, {27, 4}, {4, 27}, {27, 27}}}) {
    if (x == cx && y == cy) return kNavy;
    if ((y == cy && std::abs(x - cx) <= 2) || (x == cx && std::abs(y - cy) <= 2)) return kBlue;
  }
  return kIconBlack;
}

// The grid in palette indices, the mark thresholded to whole cells.
std::array<std::uint8_t, kIconCells * kIconCells> IconCells(const Fonts& fonts) {
  constexpr int n = kIconCells;
  std::array<std::uint8_t, n * n> idx{};
  idx.fill(kIconBlack);
  auto set = [&](int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < n && y < n) idx[static_cast<std::size_t>(y * n + x)] = c;
  };
  const BigText t = LayOut(fonts.boldBig, "B", 0);
  const Ink ink = Rasterise(t, IconMarkPlacement(t, kBigSize, 1), n, n, 1);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (ink.letter[static_cast<std::size_t>(y * n + x)] >= 0) set(x + 1, y + 1, kMaroon);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (ink.letter[static_cast<std::size_t>(y * n + x)] >= 0) set(x, y, kIconRed);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (const std::uint8_t c = IconCrossCell(x, y); c != kIconBlack) set(x, y, c);
  return idx;
}

// icon.bmp: 32x32, 4 bits per pixel, the 16 standard colours.
std::vector<std::uint8_t> IconBmp(const std::array<std::uint8_t, kIconCells * kIconCells>& idx) {
  constexpr int n = kIconCells;
  std::vector<std::uint8_t> out;
  PutBmpHeaders(out, n, n, 4, 16, n * n / 2);
  for (const Rgb& c : kIconPalette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = n - 1; y >= 0; --y)
    for (int x = 0; x < n; x += 2)
      out.push_back(static_cast<std::uint8_t>(idx[static_cast<std::size_t>(y * n + x)] << 4 |
                                              idx[static_cast<std::size_t>(y * n + x + 1)]));
  return out;
}

// The grid as a picture, one pixel per cell: the 32-pixel desktop icon is the window's icon.
Image IconFromCells(const std::array<std::uint8_t, kIconCells * kIconCells>& idx) {
  Image img(kIconCells, kIconCells, kBlack);
  for (std::size_t i = 0; i < idx.size(); ++i) img.px[i] = kIconPalette[idx[i]];
  return img;
}

// Share of each pixel covered by the lettering, averaged over the big picture's pixels.
std::vector<double> InkCoverage(const BigText& t, const Placement& p, int w, int h) {
  const int sw = t.w + 1;
  std::vector<double> sat(static_cast<std::size_t>(sw * (t.h + 1)), 0.0);
  for (int y = 0; y < t.h; ++y)
    for (int x = 0; x < t.w; ++x)
      sat[static_cast<std::size_t>((y + 1) * sw + x + 1)] = t.alpha[static_cast<std::size_t>(y * t.w + x)] / 255.0 +
                                                            sat[static_cast<std::size_t>(y * sw + x + 1)] +
                                                            sat[static_cast<std::size_t>((y + 1) * sw + x)] -
                                                            sat[static_cast<std::size_t>(y * sw + x)];
  auto bigX = [&](double x) { return std::clamp(static_cast<int>(std::lround(t.inkX0 + (x - p.left) / p.sx)), 0, t.w); };
  auto bigY = [&](double y) { return std::clamp(static_cast<int>(std::lround(t.baseline + (y - p.baseline) / p.sy)), 0, t.h); };
  std::vector<double> cover(static_cast<std::size_t>(w * h), 0.0);
  for (int y = 0; y < h; ++y) {
    const int by0 = bigY(y), by1 = bigY(y + 1);
    for (int x = 0; x < w; ++x) {
      const int bx0 = bigX(x), bx1 = bigX(x + 1);
      const double area = static_cast<double>(std::max(1, (bx1 - bx0) * (by1 - by0)));
      cover[static_cast<std::size_t>(y * w + x)] =
          Clamp01((sat[static_cast<std::size_t>(by1 * sw + bx1)] - sat[static_cast<std::size_t>(by0 * sw + bx1)] -
                   sat[static_cast<std::size_t>(by1 * sw + bx0)] + sat[static_cast<std::size_t>(by0 * sw + bx0)]) /
                  area);
    }
  }
  return cover;
}

// The design at `scale` pixels per cell: the crosses are whole cells, the mark and its shadow
// are blended into the black by how much of each pixel they cover.
constexpr int kIconLetteringSize = 2048;  // the mark is laid out this large for the big icons

Image DrawIconAt(TTF_Font* iconFace, int scale) {
  const int n = kIconCells * scale;
  Image img(n, n, kBlack);
  const BigText t = LayOut(iconFace, "B", 0);
  const std::vector<double> mark = InkCoverage(t, IconMarkPlacement(t, kIconLetteringSize, scale), n, n);
  auto cover = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < n && y < n ? mark[static_cast<std::size_t>(y * n + x)] : 0.0;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgb c = Mix(kBlack, kIconPalette[kMaroon], cover(x - scale, y - scale));
      c = Mix(c, kIconPalette[kIconRed], cover(x, y));
      if (const std::uint8_t cell = IconCrossCell(x / scale, y / scale); cell != kIconBlack) c = kIconPalette[cell];
      img.at(x, y) = c;
    }
  return img;
}

// PNG, 8-bit RGB, no interlace, every row unfiltered, compressed by zlib at its best.
std::vector<std::uint8_t> Png(const Image& img) {
  auto putBe = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    putBe(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBe(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
  };
  std::vector<std::uint8_t> header;
  putBe(header, static_cast<std::uint32_t>(img.w));
  putBe(header, static_cast<std::uint32_t>(img.h));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, standard filters, no interlace
  chunk("IHDR", header);
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < img.h; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < img.w; ++x) {
      const Rgb p = img.at(x, y);
      raw.insert(raw.end(), {p.r, p.g, p.b});
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    Fail("zlib cannot compress an icon");
  packed.resize(size);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

// boom.wav: the hit, a short knock. A low thump whose pitch falls fast, a hollow wooden body
// tone and a click of noise at the very start; all of it dies away well before the end.
constexpr int kRate = 22050;
constexpr std::uint32_t kBoomDataBytes = 30974;

std::vector<std::uint8_t> MakeBoom() {
  const int samples = static_cast<int>(kBoomDataBytes / 2);
  std::vector<double> s(static_cast<std::size_t>(samples), 0.0);
  Rng rng(0xB0B0u);
  double phase = 0, lowpass = 0, prevNoise = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = 1 - std::exp(-t / 0.0007);
    // thump: 210 Hz falling to 52 Hz
    const double f = 52 + 158 * std::exp(-t / 0.022);
    phase += 2 * std::numbers::pi * f / kRate;
    const double thump = std::sin(phase) * std::exp(-t / 0.085);
    // wooden body: two short resonances
    const double body = 0.35 * std::sin(2 * std::numbers::pi * 330 * t) * std::exp(-t / 0.030) +
                        0.18 * std::sin(2 * std::numbers::pi * 587 * t + 1.0) * std::exp(-t / 0.014);
    // click: noise, high-passed by a difference, softened by a one-pole filter
    const double noise = rng.Signed();
    lowpass += 0.55 * ((noise - prevNoise) - lowpass);
    prevNoise = noise;
    const double click = 0.55 * lowpass * std::exp(-t / 0.004);
    s[static_cast<std::size_t>(i)] = attack * (thump + body) + click;
  }
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(std::tanh(1.4 * v)));
  std::vector<std::uint8_t> out;
  auto tag = [&](const char* four) { out.insert(out.end(), four, four + 4); };
  tag("RIFF");
  PutLe(out, 36 + kBoomDataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  tag("data");
  PutLe(out, kBoomDataBytes, 4);
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double tail = t < 0.45 ? 1.0 : 0.5 + 0.5 * std::cos(std::numbers::pi * Clamp01((t - 0.45) / 0.22));
    const double v = std::tanh(1.4 * s[static_cast<std::size_t>(i)]) / peak * 0.9 * tail;
    const auto q = static_cast<std::int16_t>(std::lround(v * 32767));
    PutLe(out, static_cast<std::uint16_t>(q), 2);
  }
  return out;
}

// wallpaper.jpg: a sample match background, 800x600. A dark blue-green field with a faint
// weave and mown bands, darker towards its edges, where the scores are written in white. It has
// no court markings, so it looks whole at 640x480 (its top-left part) as at 800x600.
Image DrawWallpaper() {
  constexpr int w = 800, h = 600;
  Image img(w, h, kBlack);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // broad bands across the field, as on a mown lawn
      const double band = (static_cast<int>(px / 40) % 2 == 0) ? 1.0 : 0.92;
      const double weave = 0.5 + 0.5 * std::sin(px * 0.9) * std::sin(py * 0.9);
      const double clouds = Fbm(px / 140, py / 140, 3, 4);
      const double grain = Hash01(x, y, 17);
      const double vignette = 1 - 0.55 * std::pow(std::hypot((px - cx) / cx, (py - cy) / cy) / 1.4142, 2);
      const double k = (0.78 + 0.22 * clouds) * band * vignette * (0.95 + 0.05 * weave) * (0.96 + 0.08 * grain);
      img.at(x, y) = MakeRgb(16 * k, 62 * k, 78 * k);
    }
  return img;
}

std::vector<std::uint8_t> Jpeg(const Image& img) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(img.w);
  cinfo.image_height = static_cast<JDIMENSION>(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(img.w * 3));
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < img.w; ++x) {
      const Rgb p = img.at(x, y);
      row[static_cast<std::size_t>(x * 3)] = p.r;
      row[static_cast<std::size_t>(x * 3 + 1)] = p.g;
      row[static_cast<std::size_t>(x * 3 + 2)] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The catalogue

struct Item {
  const char* name;
  int w, h;
  std::optional<Rgb> key;  // none: drawn opaque
  std::function<Image()> draw;
  bool caption = false;  // orange lettering on lime and nothing else
};

int Run(const std::filesystem::path& outDir) {
  if (SDL_Init(0) != 0 || TTF_Init() != 0) Fail(std::string("cannot start SDL_ttf: ") + TTF_GetError());
  Fonts fonts;
  const std::string bold = FindPlayFace("Bold");
  fonts.boldBig = TTF_OpenFont(bold.c_str(), kBigSize);
  if (!fonts.boldBig) Fail("cannot open " + bold + ": " + TTF_GetError());
  TTF_SetFontHinting(fonts.boldBig, TTF_HINTING_NONE);

  const std::vector<Caption> captions{
      {"one_player", 400, "играю один", Align::Centred},
      {"two_player", 400, "играем вдвоем", Align::Centred},
      {"options", 400, "опции", Align::Centred},
      {"exit_1", 400, "выход", Align::Centred},
      {"resolution", 400, "разрешение", Align::Columns, 129, 396},
      {"volume", 400, "громкость", Align::Columns, 159, 399},
      {"3d_sound", 400, "3d звук", Align::Columns, 222, 398},
      {"inerse", 400, "инерция не работает", Align::Columns, 3, 396},
      {"back", 400, "назад", Align::Centred},
      {"640_x_480", 221, "640 x 480", Align::Columns, 1, 219},
      {"800_x_600", 222, "800 x 600", Align::Columns, 1, 220},
      {"on", 79, "вкл", Align::Columns, 1, 77},
      {"off", 110, "выкл", Align::Columns, 1, 108},
  };

  std::vector<Item> items{
      {"raketka", 33, 129, kRed, DrawPaddle},
      {"boll", 29, 29, kLime, DrawBall},
      {"cursor_1", 15, 28, kRed, DrawPointer},
      {"change_1", 10, 10, std::nullopt, DrawHighlight},
      {"kesto_2", 180, 230, kRed, DrawPortrait},
      {"brastelon", 474, 25, kLime, [&] { return DrawLogo(fonts); }},
      {"kesto_1", 452, 87, kBlack, [&] { return DrawCredits(fonts); }},
  };
  for (const Caption& c : captions) items.push_back({c.name, c.w, 25, kLime, [&fonts, &c] { return DrawCaption(fonts, c); }, true});

  std::filesystem::create_directories(outDir);
  for (const Item& item : items) {
    Image img = item.draw();
    if (img.w != item.w || img.h != item.h)
      Fail(std::string(item.name) + ": drawn " + std::to_string(img.w) + "x" + std::to_string(img.h) + ", wanted " +
           std::to_string(item.w) + "x" + std::to_string(item.h));
    if (item.key) {
      if (const int n = SnapNearKey(img, *item.key))
        std::fprintf(stderr, "  %-11s %d near-key pixels snapped to the key\n", item.name, n);
      CheckKey(img, *item.key, item.name);
    }
    if (item.caption)
      for (const Rgb& p : img.px)
        if (p != kOrange && p != kLime) Fail(std::string(item.name) + ": a colour other than orange and lime");
    WriteFile(outDir / (std::string(item.name) + ".bmp"), Bmp24(img));
  }
  const auto iconCells = IconCells(fonts);
  WriteFile(outDir / "icon.bmp", IconBmp(iconCells));
  WriteFile(outDir / "icon_32.png", Png(IconFromCells(iconCells)));
  TTF_Font* iconFace = TTF_OpenFont(bold.c_str(), kIconLetteringSize);
  if (!iconFace) Fail("cannot open " + bold + ": " + TTF_GetError());
  TTF_SetFontHinting(iconFace, TTF_HINTING_NONE);
  for (const int scale : {2, 4, 8})
    WriteFile(outDir / ("icon_" + std::to_string(kIconCells * scale) + ".png"), Png(DrawIconAt(iconFace, scale)));
  TTF_CloseFont(iconFace);
  const std::vector<std::uint8_t> boom = MakeBoom();
  if (boom.size() != 44 + kBoomDataBytes) Fail("boom.wav has the wrong size");
  WriteFile(outDir / "boom.wav", boom);
  WriteFile(outDir / "wallpaper.jpg", Jpeg(DrawWallpaper()));

  TTF_CloseFont(fonts.boldBig);
  TTF_Quit();
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_assets: %s\n", e.what());
    return 1;
  }
}
