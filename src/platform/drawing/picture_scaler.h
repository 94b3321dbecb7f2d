#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace brastelon {

// Where the picture lies in the window: scaled with its aspect kept and
// centred, black bars on the two other sides; worked out as SDL's logical
// size does it, so the pointer maps back the same way.
struct Letterbox {
  int X = 0, Y = 0, W = 0, H = 0;  // the picture's rectangle in window pixels
  float Scale = 1;                 // window pixels per picture pixel
};
Letterbox FitPicture(int windowW, int windowH, int pictureW, int pictureH);

// The size of a window of its own for the picture: the largest whole multiple of the picture that
// fits within 80 % of the screen across and down; where not even the picture itself fits there,
// the largest size of the picture's shape that does.
struct WindowSize {
  int W = 0, H = 0;
  bool operator==(const WindowSize&) const = default;
};
WindowSize FitWindow(int screenW, int screenH, int pictureW, int pictureH);

// A rectangle of the screen, in screen pixels: a window with its frame, or the screen itself.
struct ScreenPlace {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const ScreenPlace&) const = default;
};

// Where a window of its own stands after the screen changed under it: where it is while at least
// half of it is on the screen; otherwise moved the least way back onto it, whole where it fits,
// its left or top edge at the screen's where it does not.
ScreenPlace KeptOnScreen(const ScreenPlace& window, const ScreenPlace& screen);

// The picture position of a window point (outside the picture when the point is on a bar).
void WindowToPicture(const Letterbox& box, int windowX, int windowY, float& pictureX, float& pictureY);

// The pixels of a window's framebuffer: 2 or 4 bytes each, the value of each
// 5-6-5 channel level given in the framebuffer's own layout.
struct TargetFormat {
  int BytesPerPixel = 4;
  uint32_t Red[32] = {}, Green[64] = {}, Blue[32] = {};  // ORed together
};

// Scales parts of a 5-6-5 picture into a window's framebuffer with the nearest
// picture pixel (the same pixels SDL's own scaled copy picks).
class PictureScaler {
 public:
  void Set(int windowW, int windowH, int pictureW, int pictureH, const TargetFormat& format);
  const Letterbox& Box() const { return box_; }
  // Whether the window shows the picture as it is: 1:1, filling it, in 5-6-5.
  bool AsItIs() const {
    return plain_ && box_.X == 0 && box_.Y == 0 && box_.W == pictureW_ && box_.H == pictureH_ && windowW_ == pictureW_ &&
           windowH_ == pictureH_;
  }

  // The window rectangle that shows a picture rectangle.
  TRect WindowRect(const TRect& picture) const;
  // Draws that window rectangle from the picture.
  void Scale(const uint16_t* picture, int picturePitch, const TRect& pictureRect, uint8_t* target,
             int targetPitchBytes);
  // The bars around the picture in black (empty rectangles left out).
  std::vector<TRect> Bars() const;
  void Clear(uint8_t* target, int targetPitchBytes, const TRect& windowRect) const;

 private:
  Letterbox box_;
  int windowW_ = 0, windowH_ = 0, pictureW_ = 0, pictureH_ = 0;
  TargetFormat format_;
  bool plain_ = false;  // the framebuffer keeps 5-6-5 pixels as they are
  int widest_ = 0;      // the most window columns one picture column takes; 0 when some take none
  std::vector<int> sourceX_, sourceY_;  // the picture column / row of each column / row of the box
  std::vector<int> firstX_, firstY_;    // the first box column / row showing each picture column / row, and the end
  std::vector<uint32_t> converted_;     // one picture row in the framebuffer's layout
};

}  // namespace brastelon
