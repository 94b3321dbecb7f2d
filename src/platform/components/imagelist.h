#pragma once
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drawing/picture.h"
#include "platform/drawing/surface.h"
#include "platform/base/types.h"

namespace brastelon {

// One named picture of the image list, with its drawing surface while the
// display is initialised.
class TPictureCollectionItem {
 public:
  std::string Name;
  brastelon::Picture Picture;
  bool Transparent = false;
  TColor TransparentColor = clBlack;
  int PatternWidth = 0;
  int PatternHeight = 0;

  int Width() const { return PatternWidth > 0 ? PatternWidth : Picture.Width; }
  int Height() const { return PatternHeight > 0 ? PatternHeight : Picture.Height; }

  // Replaces the picture with a BMP file; drawn from the next display initialisation on. Only
  // its top-left maxWidth x maxHeight part is kept (what an unscaled draw can ever show).
  void LoadPictureFromFile(const std::string& path, int maxWidth = INT_MAX, int maxHeight = INT_MAX);

  // Draws the whole picture unscaled with its top-left corner at (x, y),
  // clipped to dest, the key colour left out for a transparent item.
  void Draw(Surface* dest, int x, int y, int pattern) const;
  // Draws the picture stretched over rect and mixed with what is there.
  void DrawAlpha(Surface* dest, TRect rect, int pattern, int alpha) const;

  // The drawing surface: made from the picture, dropped with the display.
  void MakeSurface();
  void ReleaseSurface() { surface_.reset(); }
  bool HasSurface() const { return surface_ != nullptr; }

 private:
  std::unique_ptr<Surface> surface_;
};

class TPictureCollection {
 public:
  TPictureCollectionItem& Add(std::string name);
  // Compared without regard to letter case; throws "Image '%s' not found".
  TPictureCollectionItem& Find(std::string_view name) const;
  std::size_t Count() const { return items_.size(); }
  TPictureCollectionItem& operator[](std::size_t i) const { return *items_[i]; }

 private:
  std::vector<std::unique_ptr<TPictureCollectionItem>> items_;
};

class TDXImageList {
 public:
  TPictureCollection Items;

  // Every item's drawing surface made again from its picture.
  void MakeSurfaces();
  void ReleaseSurfaces();
};

}  // namespace brastelon
