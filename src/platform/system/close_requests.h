#pragma once
// How the game learns that it is to end, from outside its window: signals, a close request while
// an error dialog shows, and the display going away.
#include <functional>
#include <string>

namespace brastelon {

// A write that cannot be made is an error of that write, never the game's end: a standard error
// whose reader has gone (SIGPIPE) and a file beyond the file-size limit (SIGXFSZ) then fail with
// EPIPE and EFBIG. Call first, before anything writes.
void TreatFailedWritesAsErrors();

// SIGHUP (the terminal or the login that started the game ended) becomes a close request, as
// SDL makes SIGTERM and SIGINT one: the settings are saved, the game ends. Left alone when the
// game was started with SIGHUP ignored (nohup). Call once SDL's events are initialised.
void TreatHangupAsCloseRequest();

// Shows the system's error dialog and waits for the player to dismiss it. A close request
// (SIGTERM, SIGINT, SIGHUP) that comes meanwhile ends the dialog at once (SDL shows it from a
// child process and waits for that); the result then says so, and the game is to close.
bool ShowErrorDialogUnlessClosed(const std::string& caption, const std::string& text);

// Puts a close request in the message loop's way, as a signal would.
void RequestClose();

// When the connection to the X display is lost (the X server ended, the session was closed),
// `onLost` runs and the program then ends with status 1, where Xlib would have ended it at once.
// `onLost` must not touch the display.
void WhenDisplayIsLost(std::function<void()> onLost);

}  // namespace brastelon
