#include "platform/drawing/missed_parts.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace brastelon {

namespace {

using Spans = std::vector<std::pair<int, int>>;

// The rectangles' columns over a band of rows that each of them covers whole
// or not at all, as sorted spans that neither overlap nor touch.
void SpansOver(const std::vector<TRect>& rects, int top, int bottom, Spans& spans) {
  spans.clear();
  for (const TRect& r : rects)
    if (r.Top <= top && bottom <= r.Bottom && r.Left < r.Right) spans.emplace_back(r.Left, r.Right);
  std::sort(spans.begin(), spans.end());
  size_t kept = 0;
  for (const auto& s : spans) {
    if (kept > 0 && s.first <= spans[kept - 1].second)
      spans[kept - 1].second = std::max(spans[kept - 1].second, s.second);
    else
      spans[kept++] = s;
  }
  spans.resize(kept);
}

}  // namespace

void CopyMissedParts(uint8_t* to, const uint8_t* from, int pitchBytes, int bytesPerPixel,
                     const std::vector<TRect>& missed, const std::vector<TRect>& drawnAnew) {
  // Bands of rows between every rectangle's top and bottom: within one, the
  // same columns are copied on every row.
  std::vector<int> edges;
  for (const TRect& r : missed)
    if (r.Top < r.Bottom) edges.push_back(r.Top), edges.push_back(r.Bottom);
  if (edges.empty()) return;
  for (const TRect& r : drawnAnew)
    if (r.Top < r.Bottom) edges.push_back(r.Top), edges.push_back(r.Bottom);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  Spans copied, drawn, left;
  for (size_t band = 0; band + 1 < edges.size(); ++band) {
    const int top = edges[band], bottom = edges[band + 1];
    SpansOver(missed, top, bottom, copied);
    if (copied.empty()) continue;
    SpansOver(drawnAnew, top, bottom, drawn);
    // What is copied less what is drawn anew: both sorted, so in one pass.
    left.clear();
    size_t d = 0;
    for (auto [from0, to0] : copied) {
      int x = from0;
      while (d < drawn.size() && drawn[d].second <= x) ++d;
      for (size_t k = d; k < drawn.size() && drawn[k].first < to0; ++k) {
        if (drawn[k].first > x) left.emplace_back(x, drawn[k].first);
        x = std::max(x, drawn[k].second);
      }
      if (x < to0) left.emplace_back(x, to0);
    }
    for (int y = top; y < bottom; ++y) {
      const size_t row = size_t(y) * size_t(pitchBytes);
      for (auto [l, r] : left)
        std::memcpy(to + row + size_t(l) * size_t(bytesPerPixel), from + row + size_t(l) * size_t(bytesPerPixel),
                    size_t(r - l) * size_t(bytesPerPixel));
    }
  }
}

}  // namespace brastelon
