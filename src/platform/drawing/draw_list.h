#pragma once
// A surface's deferred drawing: the fills, copies and mixes recorded since its last fill and
// not yet carried out, kept from frame to frame so their lists keep their room.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace brastelon {

class Surface;

// A drawing recorded and not yet carried out.
struct PendingDrawing {
  enum Kind : uint8_t { Filling, Copying, Mixing };
  Kind What = Filling;
  TRect Area;                      // the pixels it writes
  uint16_t Value = 0;               // Filling
  const Surface* Source = nullptr;  // Copying, Mixing
  int32_t X = 0, Y = 0;             // Copying: where the source's top-left corner goes
  int Alpha = 0;                    // Mixing
  std::vector<int> Columns, Rows;   // Mixing: the source's column and row under each of Area's
};

class DrawList {
 public:
  // The drawings recorded since the last fill.
  uint32_t Count() const { return uint32_t(count_); }
  const PendingDrawing& operator[](uint32_t k) const { return drawings_[k]; }
  // The next drawing's place, cleared, to be filled in; Add then counts it.
  PendingDrawing& Next() {
    if (count_ == drawings_.size()) drawings_.emplace_back();
    PendingDrawing& d = drawings_[count_];  // its lists keep their room from frame to frame
    d.Source = nullptr;
    d.X = d.Y = d.Alpha = d.Value = 0;
    return d;
  }
  // The drawing taken by Next and not yet added.
  const PendingDrawing& Recording() const { return drawings_[count_]; }
  void Add() { ++count_; }
  void Clear() { count_ = 0; }

 private:
  std::vector<PendingDrawing> drawings_;  // the first count_ of them
  std::size_t count_ = 0;
};

}  // namespace brastelon
