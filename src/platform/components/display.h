#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/components/canvas.h"
#include "platform/components/imagelist.h"
#include "platform/drawing/surface.h"
#include "platform/base/types.h"

namespace brastelon {

struct DisplayMode {
  int Width = 0;
  int Height = 0;
  bool operator==(const DisplayMode&) const = default;
};

// The mode a display takes for a requested size: the exact size when listed,
// else the first listed mode, in ascending order of width and then height, at
// least as wide and as high, looking first at modes of the same ratio and then
// at all. None when no mode qualifies.
std::optional<DisplayMode> ChooseDisplayMode(DisplayMode requested, std::vector<DisplayMode> modes);

// What shows the game's picture on the screen: the window and its presenter.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Takes full-screen control of the screen; throws "DirectDraw cannot be initialized".
  virtual void Acquire() = 0;
  // The picture sizes that can be shown for a request.
  virtual std::vector<DisplayMode> Modes(DisplayMode requested) = 0;
  // Prepares to show pictures of this size; throws on failure.
  virtual void SetMode(DisplayMode mode) = 0;
  // Shows the picture at the next retrace.
  virtual void Present(const Surface& picture) = 0;
  // Gives the screen back.
  virtual void Release() = 0;
  // Whether the window is the one in front.
  virtual bool Active() = 0;
  // Whether the shown picture was lost since the last call (another
  // application took the screen); clears the mark.
  virtual bool LostSinceAsked() = 0;
  // The pointer position in picture pixels.
  virtual TPoint CursorPos() = 0;
  virtual void SetCursorVisible(bool visible) = 0;
};

// The full-screen display: requested size, back surface, canvas and flip.
class TDXDraw {
 public:
  struct TDisplaySettings {
    int Width = 800;
    int Height = 600;
    int BitCount = 16;
  } Display;

  TDXDraw(Presenter& presenter, TDXImageList& images, int pixelsPerInch = 96);
  ~TDXDraw();

  // Makes the display usable at the requested size; throws when it cannot.
  void Initialize();
  void Finalize();
  bool Initialized() const { return back_ != nullptr; }

  // The surface that frames draw into, or null while not initialised.
  Surface* GetSurface() const { return back_.get(); }
  void Fill(uint16_t raw);
  // The canvas of the back surface, made on first use.
  TCanvas& Canvas();
  // Presents the back surface, restoring lost surfaces first.
  void Flip();
  // -1 hides the system pointer over the display.
  void SetCursor(int cursor);
  TPoint CursorPos() { return presenter_.CursorPos(); }
  bool Active() { return presenter_.Active(); }

 private:
  Presenter& presenter_;
  TDXImageList& images_;
  int pixelsPerInch_;
  bool acquired_ = false;
  std::unique_ptr<Surface> back_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace brastelon
