#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/picture.h"
#include "platform/pixels.h"
#include "platform/types.h"

struct SDL_Surface;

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

// A surface is kept in tiles of this size (the last column and row of tiles
// may be smaller), each with what it is known to hold.
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

// What a tile holds as far as the drawing knows: a digest of all the drawing
// that made it since a fill or an opaque copy covered it whole; 0 when unknown.
// Two tiles with the same known content hold the same pixels.
struct TileContent {
  uint64_t Digest = 0;
  bool Known() const { return Digest != 0; }
  bool operator==(const TileContent&) const = default;
  static TileContent Filled(uint16_t value);
  // Another surface's pixels, as they were then, drawn opaque with its top-left corner at (x, y).
  static TileContent Copied(uint32_t source, uint32_t version, int32_t x, int32_t y);
  // The content after a drawing, told by its own digest, over this one.
  TileContent Then(uint64_t drawing) const;
};

// A digest of a drawing's parameters (64 bits, mixed so that different ones differ).
uint64_t DrawingDigest(std::initializer_list<int64_t> parameters);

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
  int TilesAcross() const { return tilesAcross_; }
  int TilesDown() const { return tilesDown_; }
  const TileContent& Tile(int tx, int ty) const { return tiles_[std::size_t(ty) * std::size_t(tilesAcross_) + std::size_t(tx)]; }

 private:
  // A drawing recorded and not yet carried out.
  struct Drawing {
    enum Kind : uint8_t { Filling, Copying, Mixing };
    Kind What = Filling;
    TRect Area;                      // the pixels it writes
    uint16_t Value = 0;               // Filling
    const Surface* Source = nullptr;  // Copying, Mixing
    int32_t X = 0, Y = 0;             // Copying: where the source's top-left corner goes
    int Alpha = 0;                    // Mixing
    std::vector<int> Columns, Rows;   // Mixing: the source's column and row under each of Area's
  };

  uint16_t* RawRow(int y) const;
  std::size_t TileIndex(int tx, int ty) const { return std::size_t(ty) * std::size_t(tilesAcross_) + std::size_t(tx); }
  TRect TileArea(int tx, int ty) const;
  // The next drawing's place in the list, to be filled in; Record then makes
  // it wait, and each tile it touches learns what it will hold.
  Drawing& NextDrawing();
  void Record(uint64_t digest, bool opaque);
  // Carries out a drawing within a rectangle.
  void Carry(const Drawing& drawing, const TRect& within) const;
  // The pending drawing goes into a band of tiles, or into all of them.
  // Whether the tile's pending drawing would leave it as it is.
  bool KeepsItsPixels(std::size_t tile) const { return after_[tile].Known() && after_[tile] == tiles_[tile]; }
  void SettleBand(int ty) const;
  // The check of the shortcuts: a tile's pixels kept aside before its drawing, and found unchanged after it.
  void KeepAside(const TRect& area) const;
  void ConfirmKept(const TRect& area) const;
  void PrefetchBand(int ty, uint32_t end) const;
  void SettleAll() const;
  void Changed() { ++version_; }

  SDL_Surface* surface_ = nullptr;
  uint32_t id_ = 0;
  uint32_t version_ = 0;
  bool keyed_ = false;
  uint16_t key_ = 0;
  int tilesAcross_ = 0, tilesDown_ = 0;
  std::vector<Drawing> pending_;  // since the last fill: the first pendingCount_
  std::size_t pendingCount_ = 0;
  mutable std::vector<TileContent> tiles_;  // what each tile holds
  std::vector<TileContent> after_;          // what it will hold once the pending drawing is done
  std::vector<uint32_t> from_;              // the first pending drawing it needs (one covering it whole)
  mutable std::vector<uint32_t> done_;      // the pending drawings carried out on it
  mutable std::vector<uint8_t> bandPending_;
  mutable std::vector<uint16_t> kept_;  // the check's copy of a tile
};

}  // namespace brastelon
