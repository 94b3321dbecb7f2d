#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/drawing/draw_list.h"
#include "platform/drawing/picture.h"
#include "platform/drawing/pixel_store.h"
#include "platform/drawing/pixels.h"
#include "platform/drawing/tile_content.h"
#include "platform/drawing/tile_ledger.h"
#include "platform/base/types.h"

namespace brastelon {

// Work the drawing may leave out because no shown pixel depends on it: a fill
// or a copy into pixels that hold what it would write already or that opaque
// drawing covers next, text rendered again unchanged, comparing tiles known to
// be unchanged. On unless turned off (the tests compare frames drawn both ways).
bool DrawingShortcuts();
void SetDrawingShortcuts(bool on);

// The check of the shortcuts: every tile they leave alone (not drawn because
// its drawing would leave it as it is, not compared because it holds what was
// shown) is drawn or compared all the same, and the first pixel that differs
// ends the program with a message saying where. Off unless the environment
// sets BRASTELON_CHECK_SHORTCUTS to 1 (the sanitizers' test runs do).
bool ShortcutChecks();
void SetShortcutChecks(bool on);
// Ends the program: a tile the shortcuts left alone (`assumed`: what they took it
// for) would show `shows` at pixel x, y where `belongs` belongs.
[[noreturn]] void ShortcutMissed(const char* assumed, int x, int y, uint16_t shows, uint16_t belongs);

// A drawing surface in the display's 16-bit 5-6-5 pixel format.
class Surface {
 public:
  Surface(int width, int height);
  // The picture converted to 16 bits (low bits of each channel dropped).
  explicit Surface(const Picture& picture);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const;
  int Height() const;
  uint16_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint16_t value);
  // A row to write into: what the drawing knew of the row's tiles is dropped.
  uint16_t* Row(int y);
  const uint16_t* Row(int y) const;
  int PitchBytes() const;

  // For drawing by hand inside `area` (the canvas's text and rectangles): the
  // area's tiles get their pending drawing and then count as drawn on by
  // `digest`, which must tell this drawing from every other over the same
  // pixels. The drawing's rows come from PaintRow, inside the area only.
  void Paint(const TRect& area, uint64_t digest);
  uint16_t* PaintRow(int y) { return RawRow(y); }

  // Stores the raw value, unconverted, into every pixel.
  //
  // With the shortcuts on, the fill and the drawing after it are carried out
  // only when a row is next read or written through Row, tile by tile: a tile
  // whose drawing since the fill would leave it as it is (the same fill, the
  // same copies and mixes at the same places) is not touched at all, and a
  // tile that an opaque copy covers whole gets nothing drawn before that copy.
  // A surface drawn from must not change while drawing from it is pending.
  void Fill(uint16_t raw);
  // Pixels of this value are skipped when the surface is drawn.
  void SetColorKey(uint16_t key);

  // Copies the whole surface with its top-left corner at (x, y), clipped to dest
  // on all four sides, skipping key-coloured pixels when a key is set.
  void DrawTo(Surface& dest, int x, int y) const;
  // Stretches the surface over rect (clipped to dest) and mixes it with what
  // is there, alpha 0 to 255: red and green (s*a + d*(255-a))/256, blue d + (s-d)*a/256,
  // on 8-bit channels whose low bits are zero.
  void DrawBlendedTo(Surface& dest, TRect rect, int alpha) const;

  // The tiles: how many across and down, and what tile (tx, ty) is known to
  // hold (once its rows have been read); all unknown while the shortcuts are off.
  int TilesAcross() const { return ledger_.Across; }
  int TilesDown() const { return ledger_.Down; }
  const TileContent& Tile(int tx, int ty) const { return ledger_.Holds[ledger_.Index(tx, ty)]; }

 private:
  uint16_t* RawRow(int y) const;
  // The drawing being recorded (drawings_.Next) waits from here, and each
  // tile it touches learns what it will hold.
  void Record(uint64_t digest, bool opaque);
  // Draws a pending drawing within a rectangle.
  void DrawWithin(const PendingDrawing& drawing, const TRect& within) const;
  // The pending drawing goes into a band of tiles, or into all of them.
  void DrawPendingInBand(int ty) const;
  // The check of the shortcuts: a tile's pixels kept aside before its drawing, and found unchanged after it.
  void KeepAside(const TRect& area) const;
  void ConfirmKept(const TRect& area) const;
  void PrefetchBand(int ty, uint32_t end) const;
  void DrawAllPending() const;
  void Changed() { ++version_; }

  PixelStore pixels_;
  uint32_t id_ = 0;
  uint32_t version_ = 0;
  bool keyed_ = false;
  uint16_t key_ = 0;
  DrawList drawings_;  // since the last fill
  // Drawing what is pending when rows are read changes what the ledger
  // knows and which drawing is done, not what the surface shows.
  mutable TileLedger ledger_;
  mutable std::vector<uint16_t> kept_;  // the check's copy of a tile
};

}  // namespace brastelon
