#include "platform/system/close_requests.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/dialog_focus.h"
#include "platform/video/wayland_surface.h"

namespace brastelon {

namespace {

void ForwardHangup(int) { ::kill(::getpid(), SIGTERM); }

volatile sig_atomic_t closeDuringDialog = 0;

// Ends the processes that the dialog runs in: the children of this thread, which shows it. Only
// calls that a signal handler may make.
void EndDialogProcesses() {
  const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  pid_t pid = 0;
  for (ssize_t i = 0; i <= n; ++i) {
    if (i < n && text[i] >= '0' && text[i] <= '9') {
      pid = pid * 10 + (text[i] - '0');
    } else {
      if (pid > 0) ::kill(pid, SIGKILL);
      pid = 0;
    }
  }
}

void CloseDuringDialog(int) {
  closeDuringDialog = 1;
  EndDialogProcesses();
}

// The dialog's text is UTF-8, which SDL's X11 dialog draws in the locale the environment names:
// where that locale is not UTF-8 (the C locale), the text would stop at its first other
// character. So the dialog's own process (SDL forks it) is given C.UTF-8 there.
const char* volatile dialogLocale = nullptr;

void GiveTheDialogUtf8() {
  if (dialogLocale) ::setenv("LC_ALL", dialogLocale, 1);
}

// The locale the dialog's process is to take, or nullptr where the environment's is UTF-8.
const char* Utf8LocaleForDialogs() {
  static const char* const chosen = [] () -> const char* {
    const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const bool utf8 = environment && std::strcmp(::nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
    if (environment) ::freelocale(environment);
    if (utf8) return nullptr;
    const locale_t c = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!c) return nullptr;  // none to be had
    ::freelocale(c);
    ::pthread_atfork(nullptr, nullptr, GiveTheDialogUtf8);
    return "C.UTF-8";
  }();
  return chosen;
}

std::function<void()>* displayLost = nullptr;
pid_t programPid = 0;

int DisplayGone(Display*) {
  // A dialog's own process (a copy of this one) only ends; the program itself saves first.
  if (::getpid() == programPid && displayLost && *displayLost) {
    const std::function<void()> onLost = std::move(*displayLost);
    *displayLost = nullptr;
    onLost();
  }
  std::fflush(stderr);
  ::_exit(1);
}

}  // namespace

void TreatFailedWritesAsErrors() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void TreatHangupAsCloseRequest() {
  struct sigaction hangup {}, terminate {};
  if (::sigaction(SIGHUP, nullptr, &hangup) != 0 || ::sigaction(SIGTERM, nullptr, &terminate) != 0) return;
  if (hangup.sa_handler != SIG_DFL) return;  // ignored on purpose, or someone else's
  if (terminate.sa_handler == SIG_DFL || terminate.sa_handler == SIG_IGN) return;  // SDL does not close on it
  struct sigaction forward {};
  forward.sa_handler = ForwardHangup;
  sigemptyset(&forward.sa_mask);
  forward.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &forward, nullptr);
}

bool ShowErrorDialogUnlessClosed(const std::string& caption, const std::string& text) {
  static const int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction watch {}, previous[3] {};
  watch.sa_handler = CloseDuringDialog;
  sigemptyset(&watch.sa_mask);
  watch.sa_flags = 0;  // the wait for the dialog is interrupted
  closeDuringDialog = 0;
  bool watched[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (::sigaction(kCloseSignals[i], nullptr, &previous[i]) == 0 && previous[i].sa_handler != SIG_IGN) {
      watched[i] = ::sigaction(kCloseSignals[i], &watch, nullptr) == 0;
    }
  }
  dialogLocale = Utf8LocaleForDialogs();
  {
    // One button, taken by Enter and by Escape alike.
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
                                      "OK"};
    const SDL_MessageBoxData dialog{SDL_MESSAGEBOX_ERROR, nullptr, caption.c_str(), text.c_str(), 1, &ok, nullptr};
    const DialogFocus keyboard(caption);
    int pressed = -1;
    SDL_ShowMessageBox(&dialog, &pressed);
  }
  dialogLocale = nullptr;
  for (int i = 0; i < 3; ++i) {
    if (watched[i]) ::sigaction(kCloseSignals[i], &previous[i], nullptr);
  }
  return closeDuringDialog != 0;
}

void RequestClose() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

void WhenDisplayIsLost(std::function<void()> onLost) {
  static std::function<void()> stored;
  stored = std::move(onLost);
  displayLost = &stored;
  programPid = ::getpid();
  XSetIOErrorHandler(DisplayGone);
  WhenWaylandDisplayFails([] { DisplayGone(nullptr); });
}

}  // namespace brastelon
