/*
 * Allocates a surface's pixel block aligned and zeroed, and frees it through the matching aligned
 * delete, which memory from an aligned new requires.
 */
#include "platform/drawing/pixel_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/errors.h"
#include "platform/base/messages.h"

namespace brastelon {

namespace {
// The widest vector loads the pixel loops may use.
constexpr std::align_val_t kAlignment{64};
}  // namespace

void PixelStore::Release::operator()(uint8_t* p) const { ::operator delete[](p, kAlignment); }

// The pitch is rounded up to four bytes: a width of 3 takes 6 bytes, so its rows lie 8 apart.
PixelStore::PixelStore(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pitch_((width_ * 2 + 3) & ~3) {
  const std::size_t bytes = std::size_t(pitch_) * std::size_t(height_);
  void* block = ::operator new[](bytes, kAlignment, std::nothrow);
  if (!block) throw PlatformError(messages::kNoSurface);
  pixels_.reset(static_cast<uint8_t*>(block));
  std::memset(pixels_.get(), 0, bytes);
}

}  // namespace brastelon
