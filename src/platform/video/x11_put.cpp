/*
 * Sends rectangles of SDL's framebuffer to an X11 window with XPutImage, through an XImage laid
 * over SDL's own pixels. Put compares the window and framebuffer with those attached last, and has
 * Attach build the image and graphics context again when anything differs. Detach drops both.
 * Built without SDL's X11 driver, Put returns false.
 */
#include "platform/video/x11_put.h"

#include "platform/video/x11_window.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace brastelon {

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Puts::X11 {
  SDL_Window* window = nullptr;
  SDL_Surface* framebuffer = nullptr;
  int w = 0, h = 0, pitch = 0;
  void* pixels = nullptr;
  bool usable = false;  // the image describes the framebuffer as the server takes it
  Display* display = nullptr;
  Window xwindow = 0;
  GC gc = nullptr;
  XImage* image = nullptr;

  X11() = default;
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;
  ~X11() { Release(); }

  void Release() {
    if (image) {
      // XDestroyImage frees the data along with the image, so the pointer has to be cleared before
      // it.
      image->data = nullptr;  // the framebuffer is SDL's
      XDestroyImage(image);
    }
    if (gc) XFreeGC(display, gc);
    image = nullptr;
    gc = nullptr;
    usable = false;
  }

  // An image over the framebuffer's pixels in the window's own visual and depth,
  // which is how SDL made the framebuffer; refused when the two do not agree.
  void Attach(SDL_Window* w_, SDL_Surface* fb) {
    // Comes first because the old graphics context must be freed on the display it was made on,
    // which X11Of may overwrite below.
    Release();
    window = w_;
    framebuffer = fb;
    // Recorded before any check can fail: a framebuffer refused below then compares equal in the
    // next Put, which returns false without trying it again.
    w = fb->w, h = fb->h, pitch = fb->pitch;
    pixels = fb->pixels;
    if (!X11Of(window, display, xwindow)) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || (attributes.depth != 16 && attributes.depth != 24)) return;
    image = XCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, 0,
                         static_cast<char*>(fb->pixels), unsigned(fb->w), unsigned(fb->h), 32, fb->pitch);
    if (!image) return;
    const SDL_PixelFormat* f = fb->format;
    // XPutImage converts no colours, so pixel size, row length and masks must all match.
    if (image->bits_per_pixel != f->BitsPerPixel || image->bytes_per_line != fb->pitch ||
        image->red_mask != f->Rmask || image->green_mask != f->Gmask || image->blue_mask != f->Bmask)
      return;
    gc = XCreateGC(display, xwindow, 0, nullptr);
    usable = gc != nullptr;
  }
};

X11Puts::X11Puts() : x11_(std::make_unique<X11>()) {}
X11Puts::~X11Puts() = default;

void X11Puts::Detach() {
  x11_->Release();
  // With these null the next Put attaches anew, even if a new window gets the old one's address.
  x11_->window = nullptr;
  x11_->framebuffer = nullptr;
}

bool X11Puts::Put(SDL_Window* window, SDL_Surface* framebuffer, const SDL_Rect* rects, int count) {
  std::size_t bytes = 0;
  // Pixels are counted here, bytes in the test below: at 4 bytes a pixel, 128x128 makes 65536 and
  // is still sent, 129x128 makes 66048 and is not.
  for (int i = 0; i < count; ++i) bytes += std::size_t(rects[i].w) * std::size_t(rects[i].h);
  if (!window || !framebuffer || bytes * framebuffer->format->BytesPerPixel > kMostBytes) return false;
  X11& x = *x11_;
  if (window != x.window || framebuffer != x.framebuffer || framebuffer->w != x.w || framebuffer->h != x.h ||
      framebuffer->pitch != x.pitch || framebuffer->pixels != x.pixels)
    x.Attach(window, framebuffer);
  if (!x.usable) return false;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    XPutImage(x.display, x.xwindow, x.gc, x.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h));
  }
  XFlush(x.display);  // sent now; nothing comes back
  return true;
}

#else

struct X11Puts::X11 {};
X11Puts::X11Puts() : x11_(std::make_unique<X11>()) {}
X11Puts::~X11Puts() = default;
void X11Puts::Detach() {}
bool X11Puts::Put(SDL_Window*, SDL_Surface*, const SDL_Rect*, int) { return false; }

#endif

}  // namespace brastelon
