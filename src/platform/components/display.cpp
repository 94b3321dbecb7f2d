/*
 * Chooses a screen mode and runs the full-screen display from taking the screen to presenting
 * frames. Initialize builds the back surface and the image surfaces, drawing goes into the back
 * surface, and Flip presents it. Finalize also serves as the first step of Initialize, its failure
 * path and the destructor, so it has to work from a half-built state.
 */
#include "platform/components/display.h"

#include <algorithm>

#include "platform/base/errors.h"
#include "platform/base/messages.h"

namespace brastelon {

std::optional<DisplayMode> ChooseDisplayMode(DisplayMode requested, std::vector<DisplayMode> modes) {
  if (std::find(modes.begin(), modes.end(), requested) != modes.end()) return requested;
  std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
    return a.Width != b.Width ? a.Width < b.Width : a.Height < b.Height;
  });
  auto large = [&](const DisplayMode& m) { return m.Width >= requested.Width && m.Height >= requested.Height; };
  // Cross-multiplying in 64 bits compares ratios exactly: 1024x768 against 800x600 gives 614400 on
  // both sides.
  auto sameRatio = [&](const DisplayMode& m) {
    return int64_t(m.Width) * requested.Height == int64_t(m.Height) * requested.Width;
  };
  // Ratio outranks closeness: for 800x600, a list of 848x640 and 1024x768 yields 1024x768.
  for (const auto& m : modes)
    if (large(m) && sameRatio(m)) return m;
  for (const auto& m : modes)
    if (large(m)) return m;
  return std::nullopt;
}

TDXDraw::TDXDraw(Presenter& presenter, TDXImageList& images, int pixelsPerInch)
    : presenter_(presenter), images_(images), pixelsPerInch_(pixelsPerInch) {}

TDXDraw::~TDXDraw() { Finalize(); }

void TDXDraw::Finalize() {
  images_.ReleaseSurfaces();
  // The canvas was built on the back surface, so it goes first.
  canvas_.reset();
  back_.reset();
  if (acquired_) presenter_.Release();
  acquired_ = false;
}

void TDXDraw::Initialize() {
  // 1. Release what an earlier initialisation made.
  Finalize();
  try {
    // 2. Full-screen control.
    presenter_.Acquire();
    acquired_ = true;
    // 3. The mode: the exact size, else the nearest larger one.
    const DisplayMode requested{Display.Width, Display.Height};
    const auto mode = ChooseDisplayMode(requested, presenter_.Modes(requested));
    if (!mode)
      throw PlatformError(Format(messages::kDisplayMode, requested.Width, requested.Height));
    // 4. The surfaces for page flipping.
    presenter_.SetMode(*mode);
    // The chosen size replaces the requested one, so a later Initialize asks for this size.
    Display.Width = mode->Width;
    Display.Height = mode->Height;
    back_ = std::make_unique<Surface>(mode->Width, mode->Height);
  } catch (...) {
    Finalize();
    throw;
  }
  // 5. Both surfaces black.
  back_->Fill(0);
  presenter_.Present(*back_);
  // 6. The pictures become drawing surfaces.
  images_.MakeSurfaces();
}

void TDXDraw::Fill(uint16_t raw) {
  if (back_) back_->Fill(raw);
}

TCanvas& TDXDraw::Canvas() {
  if (!back_) throw PlatformError(messages::kDisplayNotInitialized);
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*back_, pixelsPerInch_);
  return *canvas_;
}

void TDXDraw::Flip() {
  // Returning before the loss query leaves its mark set until the window is in front again.
  if (!back_ || !presenter_.Active()) return;
  if (presenter_.LostSinceAsked()) {
    // What was drawn into the lost surface is gone: the first frame after it is black.
    back_->Fill(0);
    images_.MakeSurfaces();
  }
  presenter_.Present(*back_);
}

void TDXDraw::SetCursor(int cursor) { presenter_.SetCursorVisible(cursor != -1); }

}  // namespace brastelon
