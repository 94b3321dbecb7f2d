#include "platform/video/wayland_surface.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/drawing/missed_parts.h"
#include "platform/drawing/surface.h"
#include "platform/video/sdl_framebuffer.h"
// The generated header names a request as its object's type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "presentation-time-client.h"
#pragma GCC diagnostic pop

namespace brastelon {

namespace {

double Seconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double Now() { return Seconds(CLOCK_MONOTONIC); }

void (*displayFailed)() = nullptr;

// More rectangles than this a buffer missed become the one that holds them all.
constexpr size_t kMostMissed = 16;
// One commit in so many asks when it went up.
constexpr uint64_t kFeedbackEvery = 16;

void AddMissed(std::vector<TRect>& missed, const TRect& r) {
  if (missed.size() < kMostMissed) {
    missed.push_back(r);
    return;
  }
  TRect all = r;
  for (const TRect& m : missed) {
    all.Left = std::min(all.Left, m.Left), all.Top = std::min(all.Top, m.Top);
    all.Right = std::max(all.Right, m.Right), all.Bottom = std::max(all.Bottom, m.Bottom);
  }
  missed.assign(1, all);
}

}  // namespace

struct WaylandSurface::Connection {
  wl_display* display = nullptr;     // SDL's
  wl_event_queue* queue = nullptr;   // ours
  wl_display* displayOnQueue = nullptr;  // wrappers: their requests' new objects come to our queue
  wl_surface* window = nullptr;          // the window's own surface, SDL's
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  wl_surface* surface = nullptr;  // ours, over the window's
  wl_subsurface* subsurface = nullptr;
  wl_callback* frame = nullptr;  // the frame asked for and not yet shown
  wp_presentation* presentation = nullptr;  // where offered
  clockid_t presentationClock = CLOCK_MONOTONIC;
  // The feedback asked for, and the last frame said to have gone up.
  std::vector<struct wp_presentation_feedback*> feedback;
  bool presented = false;
  double presentedAt = 0, refresh = 0;
  uint64_t commits = 0;  // with changes
  bool xrgb8888 = false;
  bool failed = false;  // a display error: nothing more is sent

  // Nothing of ours may outlive the queue: the display would put its events on a queue that is gone.
  ~Connection() {
    if (frame) wl_callback_destroy(frame);
    for (struct wp_presentation_feedback* f : feedback) wp_presentation_feedback_destroy(f);
    if (presentation) wp_presentation_destroy(presentation);
    if (subsurface) wl_subsurface_destroy(subsurface);
    if (surface) wl_surface_destroy(surface);
    if (subcompositor) wl_subcompositor_destroy(subcompositor);
    if (compositor) wl_compositor_destroy(compositor);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (window) wl_proxy_wrapper_destroy(window);
    if (displayOnQueue) wl_proxy_wrapper_destroy(displayOnQueue);
    if (queue) wl_event_queue_destroy(queue);
  }
};

struct WaylandSurface::Buffer {
  wl_buffer* buffer = nullptr;
  uint8_t* pixels = nullptr;
  size_t size = 0;
  int pitch = 0;
  bool busy = false;            // the compositor holds it
  std::vector<TRect> missed;    // changed on the others since it was last drawn

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, size);
  }
};

namespace {

void ShmFormat(void* data, wl_shm*, uint32_t format) {
  if (format == WL_SHM_FORMAT_XRGB8888) static_cast<bool*>(data)[0] = true;
}
const wl_shm_listener kShmListener = {ShmFormat};

void PresentationClock(void* data, wp_presentation*, uint32_t clock) {
  static_cast<WaylandSurface::Connection*>(data)->presentationClock = clockid_t(clock);
}
const wp_presentation_listener kPresentationListener = {PresentationClock};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  auto& c = *static_cast<WaylandSurface::Connection*>(data);
  if (!c.shm && std::strcmp(interface, wl_shm_interface.name) == 0)
    c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  else if (!c.compositor && std::strcmp(interface, wl_compositor_interface.name) == 0)
    c.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min<uint32_t>(version, 4)));
  else if (!c.subcompositor && std::strcmp(interface, wl_subcompositor_interface.name) == 0)
    c.subcompositor = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  else if (!c.presentation && std::strcmp(interface, wp_presentation_interface.name) == 0) {
    // Its clock comes at once.
    c.presentation = static_cast<wp_presentation*>(wl_registry_bind(registry, name, &wp_presentation_interface, 1));
    wp_presentation_add_listener(c.presentation, &kPresentationListener, &c);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Released(void* data, wl_buffer*) { *static_cast<bool*>(data) = false; }
const wl_buffer_listener kBufferListener = {Released};

void FrameDone(void* data, wl_callback* callback, uint32_t) {
  *static_cast<wl_callback**>(data) = nullptr;
  wl_callback_destroy(callback);
}
const wl_callback_listener kFrameListener = {FrameDone};


void Forget(WaylandSurface::Connection& c, struct wp_presentation_feedback* f) {
  c.feedback.erase(std::remove(c.feedback.begin(), c.feedback.end(), f), c.feedback.end());
  wp_presentation_feedback_destroy(f);
}
void SyncOutput(void*, struct wp_presentation_feedback*, wl_output*) {}
void FramePresented(void* data, struct wp_presentation_feedback* f, uint32_t secondsHigh, uint32_t secondsLow,
                    uint32_t nanoseconds, uint32_t refresh, uint32_t, uint32_t, uint32_t) {
  auto& c = *static_cast<WaylandSurface::Connection*>(data);
  double at = double((uint64_t(secondsHigh) << 32) | secondsLow) + double(nanoseconds) * 1e-9;
  // On the monotonic clock, where the compositor's is another (it is the monotonic one as a rule).
  if (c.presentationClock != CLOCK_MONOTONIC) at += Now() - Seconds(c.presentationClock);
  c.presented = true;
  c.presentedAt = at;
  c.refresh = double(refresh) * 1e-9;
  Forget(c, f);
}
// Not shown (a surface out of sight, or replaced before it went up): nothing learnt.
void FrameDiscarded(void* data, struct wp_presentation_feedback* f) {
  Forget(*static_cast<WaylandSurface::Connection*>(data), f);
}
const wp_presentation_feedback_listener kFeedbackListener = {SyncOutput, FramePresented, FrameDiscarded};

}  // namespace

WaylandSurface::WaylandSurface() : c_(std::make_unique<Connection>()) {}

WaylandSurface::~WaylandSurface() { Drop(); }

void WaylandSurface::Drop() {
  buffers_.clear();
  under_.reset();
  taken_ = front_ = nullptr;
  width_ = height_ = 0;
}

std::unique_ptr<WaylandSurface> WaylandSurface::For(SDL_Window* window) {
  std::unique_ptr<WaylandSurface> surface(new WaylandSurface());
  if (!surface->Connect(window)) return nullptr;
  return surface;
}

bool WaylandSurface::Connect(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display ||
      !info.info.wl.surface)
    return false;
  Connection& c = *c_;
  c.display = info.info.wl.display;
  c.queue = wl_display_create_queue(c.display);
  c.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(c.display));
  c.window = static_cast<wl_surface*>(wl_proxy_create_wrapper(info.info.wl.surface));
  if (!c.queue || !c.displayOnQueue || !c.window) {
    std::fprintf(stderr, "Brastelon: cannot use the Wayland surface: %s\n", std::strerror(errno));
    return false;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(c.displayOnQueue), c.queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(c.window), c.queue);
  c.registry = wl_display_get_registry(c.displayOnQueue);
  wl_registry_add_listener(c.registry, &kRegistryListener, &c);
  if (wl_display_roundtrip_queue(c.display, c.queue) < 0 || !c.shm || !c.compositor || !c.subcompositor) {
    std::fprintf(stderr, "Brastelon: the Wayland compositor offers no shared memory buffers or no subsurfaces\n");
    return false;
  }
  wl_shm_add_listener(c.shm, &kShmListener, &c.xrgb8888);
  if (wl_display_roundtrip_queue(c.display, c.queue) < 0 || !c.xrgb8888) {
    std::fprintf(stderr, "Brastelon: the Wayland compositor offers no XRGB8888 buffers\n");
    return false;
  }
  // The picture goes on a surface of its own over the window's, which SDL's
  // driver damages whole at every frame it is shown (so that a commit of the
  // window's would have the compositor draw all of it again each time). Ours
  // takes no input: the pointer and the clicks reach the window's, as SDL
  // expects; it is opaque, so the window's beneath is never drawn.
  c.surface = wl_compositor_create_surface(c.compositor);
  c.subsurface = wl_subcompositor_get_subsurface(c.subcompositor, c.surface, c.window);
  wl_subsurface_set_desync(c.subsurface);
  wl_region* none = wl_compositor_create_region(c.compositor);
  wl_surface_set_input_region(c.surface, none);
  wl_region_destroy(none);
  wl_region* all = wl_compositor_create_region(c.compositor);
  wl_region_add(all, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(c.surface, all);
  wl_region_destroy(all);
  // Shared memory's XRGB8888 is SDL's RGB888: the colours SDL's conversion gives, as on X11.
  SDL_PixelFormat* xrgb = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
  const bool known = xrgb && TargetFormatFor(xrgb, format_);
  if (xrgb) SDL_FreeFormat(xrgb);
  return known;
}

template <class Done>
bool WaylandSurface::WaitFor(Done done, double seconds) {
  Connection& c = *c_;
  if (c.failed) return false;
  const double until = Now() + seconds;
  // Events SDL's reading of the display has put on our queue come first.
  if (wl_display_dispatch_queue_pending(c.display, c.queue) < 0) return !(c.failed = true);
  while (!done()) {
    while (wl_display_prepare_read_queue(c.display, c.queue) != 0)
      if (wl_display_dispatch_queue_pending(c.display, c.queue) < 0) return !(c.failed = true);
    if (done()) {
      wl_display_cancel_read(c.display);
      break;
    }
    wl_display_flush(c.display);
    const double left = until - Now();
    pollfd fd{wl_display_get_fd(c.display), POLLIN, 0};
    const int ready = left > 0 ? poll(&fd, 1, int(left * 1000) + 1) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(c.display);
      if (ready < 0 && errno == EINTR) continue;
      return false;
    }
    if (wl_display_read_events(c.display) < 0 || wl_display_dispatch_queue_pending(c.display, c.queue) < 0)
      return !(c.failed = true);
  }
  return true;
}

bool WaylandSurface::Fit(int width, int height, int scale) {
  if (width == width_ && height == height_ && scale == scale_ && !buffers_.empty()) return true;
  Drop();
  Connection& c = *c_;
  why_.clear();
  if (c.failed || width <= 0 || height <= 0) return false;
  const int pitch = width * 4;
  const size_t size = size_t(pitch) * size_t(height);
  // Three buffers: one shown, one the compositor has not yet let go, one to
  // draw; and a black one, never drawn into, for the window's own surface.
  constexpr int kBuffers = 3;
  // BRASTELON_TEST_NO_SCREEN_MEMORY=1: the buffers cannot be made, for the test of what follows.
  const char* refused = std::getenv("BRASTELON_TEST_NO_SCREEN_MEMORY");
  const bool made = !(refused && std::strcmp(refused, "1") == 0);
  const int fd = made ? memfd_create("brastelon-screen", MFD_CLOEXEC) : (errno = ENOMEM, -1);
  if (fd < 0 || ftruncate(fd, off_t(size * (kBuffers + 1))) != 0) {
    why_ = std::string("no memory for the screen's buffers: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, int32_t(size * (kBuffers + 1)));
  for (int i = 0; i < kBuffers; ++i) {
    auto b = std::make_unique<Buffer>();
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(size * i));
    if (p == MAP_FAILED) break;
    b->pixels = static_cast<uint8_t*>(p);
    b->size = size;
    b->pitch = pitch;
    b->buffer = wl_shm_pool_create_buffer(pool, int32_t(size * i), width, height, pitch, WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b->buffer, &kBufferListener, &b->busy);
    buffers_.push_back(std::move(b));
  }
  under_ = std::make_unique<Buffer>();
  under_->buffer =
      wl_shm_pool_create_buffer(pool, int32_t(size * kBuffers), width, height, pitch, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  if (buffers_.size() != kBuffers) {
    why_ = std::string("no memory for the screen's buffers: ") + std::strerror(errno);
    Drop();
    return false;
  }
  width_ = width, height_ = height, scale_ = scale;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(c.surface)) >= 3) wl_surface_set_buffer_scale(c.surface, scale);
  // The window's surface (its buffer scale SDL's) shows it from now on, beneath ours.
  wl_surface_attach(c.window, under_->buffer, 0, 0);
  wl_surface_damage(c.window, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(c.window);
  return true;
}

uint8_t* WaylandSurface::Take(int& pitch, const std::vector<TRect>& drawnAnew) {
  if (!taken_) {
    // Of the released buffers, the one that missed the least (the one shown
    // before the last, as a rule): the fewest pixels to copy.
    std::vector<BufferState> states(buffers_.size());
    auto free = [&] {
      for (size_t i = 0; i < buffers_.size(); ++i) {
        const Buffer& b = *buffers_[i];
        int64_t missed = 0;
        for (const TRect& r : b.missed) missed += int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
        states[i] = {b.busy, &b == front_, missed};
      }
      const int chosen = ChooseBuffer(states);
      return chosen < 0 ? nullptr : buffers_[size_t(chosen)].get();
    };
    if (!WaitFor([&] { return free() != nullptr; }, 1.0)) return nullptr;
    taken_ = free();
    // The check of the shortcuts stops on a buffer the compositor still holds: drawing into it
    // would change what the compositor shows or is about to.
    if (ShortcutChecks() && taken_->busy) {
      std::fprintf(stderr, "Brastelon: buffer check: a buffer the compositor holds was chosen to draw into\n");
      std::abort();
    }
    if (front_) CopyMissedParts(taken_->pixels, front_->pixels, taken_->pitch, 4, taken_->missed, drawnAnew);
    taken_->missed.clear();
  }
  pitch = taken_->pitch;
  return taken_->pixels;
}

void WaylandSurface::Commit(const std::vector<TRect>& changed, bool decorated) {
  Connection& c = *c_;
  if (c.failed) return;
  // A frame not shown within the wait is given up: its callback goes with it.
  if (!WaitFor([&] { return !c.frame; }, 0.1) && c.frame) wl_callback_destroy(std::exchange(c.frame, nullptr));
  c.frame = wl_surface_frame(c.surface);
  wl_callback_add_listener(c.frame, &kFrameListener, &c.frame);
  if (taken_ && !changed.empty()) {
    // Feedback for one commit in so many: the refresh and the phase it gives hold
    // for far longer, and each one is a wake-up of the game's of its own.
    if (c.presentation && c.commits++ % kFeedbackEvery == 0) {
      struct wp_presentation_feedback* f = wp_presentation_feedback(c.presentation, c.surface);
      wp_presentation_feedback_add_listener(f, &kFeedbackListener, &c);
      c.feedback.push_back(f);
    }
    wl_surface_attach(c.surface, taken_->buffer, 0, 0);
    const bool inBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(c.surface)) >= 4;
    for (const TRect& r : changed) {
      if (inBufferPixels)
        wl_surface_damage_buffer(c.surface, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      else  // in the surface's units, rounded outwards
        wl_surface_damage(c.surface, r.Left / scale_, r.Top / scale_, (r.Right + scale_ - 1) / scale_ - r.Left / scale_,
                          (r.Bottom + scale_ - 1) / scale_ - r.Top / scale_);
      for (auto& b : buffers_)
        if (b.get() != taken_) AddMissed(b->missed, r);
    }
    taken_->busy = true;
    front_ = taken_;
    taken_ = nullptr;
  }
  wl_surface_commit(c.surface);
  // The window's own surface too, with nothing new of its own: what the
  // window's decorations (its subsurfaces, synchronised with it, which the
  // decoration library draws: a title bar, a frame whose inside lets clicks
  // through to the window) changed meanwhile takes effect only with it.
  // Beneath our opaque picture it costs the compositor no drawing.
  if (decorated) wl_surface_commit(c.window);
  if (wl_display_flush(c.display) < 0 && errno != EAGAIN) c.failed = true;
}

void WaylandSurface::CommitDecorations() {
  Connection& c = *c_;
  if (c.failed) return;
  wl_surface_commit(c.window);
  if (wl_display_flush(c.display) < 0 && errno != EAGAIN) c.failed = true;
}

// Only what SDL's reading of the display has put on the game's queue: a read
// of the display's socket here, between SDL's own reads, stalled the frames.
void WaylandSurface::Poll() {
  Connection& c = *c_;
  if (!c.failed && wl_display_dispatch_queue_pending(c.display, c.queue) < 0) c.failed = true;
}

bool WaylandSurface::Presented(double& when, double& refresh) {
  Connection& c = *c_;
  if (!std::exchange(c.presented, false)) return false;
  when = c.presentedAt;
  refresh = c.refresh;
  return true;
}

bool WaylandSurface::Failed() const { return c_->failed || (c_->display && wl_display_get_error(c_->display) != 0); }

int ChooseBuffer(const std::vector<BufferState>& buffers) {
  int best = -1;
  for (int i = 0; i < int(buffers.size()); ++i) {
    const BufferState& b = buffers[size_t(i)];
    if (b.Held || b.Front) continue;
    if (best < 0 || b.Missed < buffers[size_t(best)].Missed) best = i;
  }
  return best;
}

void WhenWaylandDisplayFails(void (*failed)()) { displayFailed = failed; }

void WaylandDisplayFailed() {
  if (displayFailed) displayFailed();
  std::fflush(stderr);
  _exit(1);
}

}  // namespace brastelon
