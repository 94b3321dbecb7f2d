#include "platform/drawing/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace brastelon {

Letterbox FitPicture(int windowW, int windowH, int pictureW, int pictureH) {
  Letterbox box{0, 0, windowW, windowH, 1};
  if (windowW <= 0 || windowH <= 0 || pictureW <= 0 || pictureH <= 0) return box;
  const float want = float(pictureW) / float(pictureH), real = float(windowW) / float(windowH);
  if (std::fabs(want - real) < 0.0001f) {
    box.Scale = float(windowW) / float(pictureW);
  } else if (want > real) {  // bars above and below
    box.Scale = float(windowW) / float(pictureW);
    box.H = int(std::floor(float(pictureH) * box.Scale));  // a float product, as SDL forms it
    box.Y = (windowH - box.H) / 2;
  } else {  // bars left and right
    box.Scale = float(windowH) / float(pictureH);
    box.W = int(std::floor(float(pictureW) * box.Scale));
    box.X = (windowW - box.W) / 2;
  }
  return box;
}

WindowSize FitWindow(int screenW, int screenH, int pictureW, int pictureH) {
  if (screenW <= 0 || screenH <= 0 || pictureW <= 0 || pictureH <= 0) return {pictureW, pictureH};
  // 80 % of the screen, in whole pixels.
  const int64_t roomW = int64_t(screenW) * 4 / 5, roomH = int64_t(screenH) * 4 / 5;
  const int64_t times = std::min(roomW / pictureW, roomH / pictureH);
  if (times >= 1) return {int(pictureW * times), int(pictureH * times)};
  // Smaller than the picture: as wide as the room, or as high, whichever is narrower for its shape.
  if (roomW * pictureH <= roomH * pictureW)
    return {int(std::max<int64_t>(roomW, 1)), int(std::max<int64_t>(roomW * pictureH / pictureW, 1))};
  return {int(std::max<int64_t>(roomH * pictureW / pictureH, 1)), int(std::max<int64_t>(roomH, 1))};
}

ScreenPlace KeptOnScreen(const ScreenPlace& window, const ScreenPlace& screen) {
  if (window.W <= 0 || window.H <= 0 || screen.W <= 0 || screen.H <= 0) return window;
  // The part on the screen, against the whole.
  const int64_t onW = std::max(0, std::min(window.X + window.W, screen.X + screen.W) - std::max(window.X, screen.X));
  const int64_t onH = std::max(0, std::min(window.Y + window.H, screen.Y + screen.H) - std::max(window.Y, screen.Y));
  if (2 * onW * onH >= int64_t(window.W) * window.H) return window;
  // Each edge within the screen's: the far one first, then the near one, which wins where it does not fit.
  ScreenPlace kept = window;
  kept.X = std::max(std::min(window.X, screen.X + screen.W - window.W), screen.X);
  kept.Y = std::max(std::min(window.Y, screen.Y + screen.H - window.H), screen.Y);
  return kept;
}

void WindowToPicture(const Letterbox& box, int windowX, int windowY, float& pictureX, float& pictureY) {
  pictureX = float(windowX - box.X) / box.Scale;
  pictureY = float(windowY - box.Y) / box.Scale;
}

namespace {

// For each of `to` pixels the one of `from` nearest its centre, in 16.16 fixed
// point as SDL's nearest-pixel stretch counts; and for each of `from` the first
// of `to` showing it (ascending, `to` at the end).
void MapAxis(int from, int to, std::vector<int>& source, std::vector<int>& first) {
  source.assign(std::size_t(std::max(to, 0)), 0);
  first.assign(std::size_t(std::max(from, 0)) + 1, std::max(to, 0));
  if (from <= 0 || to <= 0) return;
  const uint32_t step = uint32_t((int64_t(from) << 16) / to);
  uint32_t at = step / 2;
  for (int i = 0; i < to; ++i, at += step) source[std::size_t(i)] = std::min(int(at >> 16), from - 1);
  for (int i = to - 1; i >= 0; --i) first[std::size_t(source[std::size_t(i)])] = i;
  for (int p = from - 1; p >= 0; --p) first[std::size_t(p)] = std::min(first[std::size_t(p)], first[std::size_t(p) + 1]);
}

// Whether the format keeps a 5-6-5 pixel as it is.
bool Plain565(const TargetFormat& f) {
  if (f.BytesPerPixel != 2) return false;
  for (uint32_t v = 0; v < 32; ++v)
    if (f.Red[v] != v << 11 || f.Blue[v] != v) return false;
  for (uint32_t v = 0; v < 64; ++v)
    if (f.Green[v] != v << 5) return false;
  return true;
}

// One picture row widened into a window row where each picture pixel shows on
// one to K window pixels: K copies of each are written from its first window
// pixel on, the next pixel's copies overwriting the spare ones; the last K - 1
// pixels are written exactly, so nothing lands beyond the row's part.
template <int K, typename Pixel>
void Widen(const uint32_t* converted, int n, const int* firstWindowX, int windowLeft, Pixel* out) {
  int i = 0;
  for (; i < n - (K - 1); ++i) {
    Pixel* o = out + (firstWindowX[i] - windowLeft);
    const auto v = Pixel(converted[i]);
    for (int k = 0; k < K; ++k) o[k] = v;
  }
  for (; i < n; ++i)
    for (int x = firstWindowX[i]; x < firstWindowX[i + 1]; ++x) out[x - windowLeft] = Pixel(converted[i]);
}

template <typename Pixel>
void ScaleRows(const Letterbox& box, const uint16_t* picture, int picturePitch, const TRect& pictureRect,
               const TRect& window, uint8_t* target, int targetPitchBytes, const TargetFormat& f, bool plain,
               const std::vector<int>& sourceX, const std::vector<int>& firstX, const std::vector<int>& sourceY,
               int widest, std::vector<uint32_t>& converted) {
  const int x0 = pictureRect.Left, n = pictureRect.Right - pictureRect.Left;
  const int w = window.Right - window.Left;
  const bool sameWidth = w == n;  // 1:1 across: each window column shows its own picture column
  converted.resize(std::size_t(std::max(n, 0)));
  const std::size_t rowBytes = std::size_t(w) * sizeof(Pixel);
  const int* first = firstX.data() + x0;  // window columns from the box's left edge
  const int left = window.Left - box.X;
  int previousSource = -1;
  const uint8_t* previousRow = nullptr;
  for (int wy = window.Top; wy < window.Bottom; ++wy) {
    uint8_t* out = target + std::ptrdiff_t(wy) * targetPitchBytes + std::ptrdiff_t(window.Left) * std::ptrdiff_t(sizeof(Pixel));
    const int sy = sourceY[std::size_t(wy - box.Y)];
    if (sy == previousSource) {  // a picture row shown on several window rows
      std::memcpy(out, previousRow, rowBytes);
      continue;
    }
    const uint16_t* in = picture + std::ptrdiff_t(sy) * picturePitch + x0;
    auto* px = reinterpret_cast<Pixel*>(out);
    if (sameWidth && plain) {
      std::memcpy(out, in, rowBytes);
    } else if (sameWidth) {
      for (int i = 0; i < n; ++i) {
        const uint16_t p = in[i];
        px[i] = Pixel(f.Red[p >> 11] | f.Green[(p >> 5) & 63] | f.Blue[p & 31]);
      }
    } else {
      for (int i = 0; i < n; ++i) {
        const uint16_t p = in[i];
        converted[std::size_t(i)] = f.Red[p >> 11] | f.Green[(p >> 5) & 63] | f.Blue[p & 31];
      }
      if (widest == 2)
        Widen<2>(converted.data(), n, first, left, px);
      else if (widest == 3)
        Widen<3>(converted.data(), n, first, left, px);
      else if (widest == 4)
        Widen<4>(converted.data(), n, first, left, px);
      else {
        const int* sx = sourceX.data() + left;
        for (int wx = 0; wx < w; ++wx) px[wx] = Pixel(converted[std::size_t(sx[wx] - x0)]);
      }
    }
    previousSource = sy;
    previousRow = out;
  }
}

}  // namespace

void PictureScaler::Set(int windowW, int windowH, int pictureW, int pictureH, const TargetFormat& format) {
  windowW_ = windowW;
  windowH_ = windowH;
  pictureW_ = pictureW;
  pictureH_ = pictureH;
  format_ = format;
  plain_ = Plain565(format);
  box_ = FitPicture(windowW, windowH, pictureW, pictureH);
  MapAxis(pictureW, box_.W, sourceX_, firstX_);
  MapAxis(pictureH, box_.H, sourceY_, firstY_);
  // Where every picture column shows on at least one window column, the widest
  // takes this many; otherwise (a smaller window) 0.
  widest_ = 0;
  for (int x = 0; x < pictureW; ++x) {
    const int span = firstX_[std::size_t(x) + 1] - firstX_[std::size_t(x)];
    if (span == 0) {
      widest_ = 0;
      break;
    }
    widest_ = std::max(widest_, span);
  }
}

TRect PictureScaler::WindowRect(const TRect& picture) const {
  auto at = [](const std::vector<int>& first, int p) {
    return first[std::size_t(std::clamp(p, 0, int(first.size()) - 1))];
  };
  return {box_.X + at(firstX_, picture.Left), box_.Y + at(firstY_, picture.Top), box_.X + at(firstX_, picture.Right),
          box_.Y + at(firstY_, picture.Bottom)};
}

void PictureScaler::Scale(const uint16_t* picture, int picturePitch, const TRect& pictureRect, uint8_t* target,
                          int targetPitchBytes) {
  const TRect window = WindowRect(pictureRect);
  if (window.Left >= window.Right || window.Top >= window.Bottom) return;
  if (format_.BytesPerPixel == 2)
    ScaleRows<uint16_t>(box_, picture, picturePitch, pictureRect, window, target, targetPitchBytes, format_, plain_,
                        sourceX_, firstX_, sourceY_, widest_, converted_);
  else
    ScaleRows<uint32_t>(box_, picture, picturePitch, pictureRect, window, target, targetPitchBytes, format_, false,
                        sourceX_, firstX_, sourceY_, widest_, converted_);
}

std::vector<TRect> PictureScaler::Bars() const {
  std::vector<TRect> bars;
  const TRect all[] = {{0, 0, windowW_, box_.Y},
                       {0, box_.Y + box_.H, windowW_, windowH_},
                       {0, box_.Y, box_.X, box_.Y + box_.H},
                       {box_.X + box_.W, box_.Y, windowW_, box_.Y + box_.H}};
  for (const TRect& r : all)
    if (r.Left < r.Right && r.Top < r.Bottom) bars.push_back(r);
  return bars;
}

void PictureScaler::Clear(uint8_t* target, int targetPitchBytes, const TRect& r) const {
  const uint32_t black = format_.Red[0] | format_.Green[0] | format_.Blue[0];
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* row = target + std::ptrdiff_t(y) * targetPitchBytes;
    if (format_.BytesPerPixel == 2)
      std::fill(reinterpret_cast<uint16_t*>(row) + r.Left, reinterpret_cast<uint16_t*>(row) + r.Right, uint16_t(black));
    else
      std::fill(reinterpret_cast<uint32_t*>(row) + r.Left, reinterpret_cast<uint32_t*>(row) + r.Right, black);
  }
}

}  // namespace brastelon
