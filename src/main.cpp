// Brastelon: the entry point. Initialises the application, creates the form
// and runs the message loop until the form closes.
//
// Exit status: 0 when the game closed with its settings saved; 1 when the start-up failed, the
// settings could not be saved at the close, or the display went away (the settings are saved
// first).
#include <cstdio>
#include <memory>

#include "app/Form1.h"
#include "platform/application.h"
#include "platform/close_requests.h"
#include "platform/event_loop.h"
#include "platform/program_folder.h"
#include "platform/sound.h"

int main() {
  using namespace brastelon;
  // 1. The application object and the platform beneath it.
  TApplication Application;
  SdlPlatform platform;
  const int desktopBits = platform.DesktopBitsPerPixel();  // before the game's display starts
  TRandom random;

  // 2. The form, its components and FormCreate.
  std::unique_ptr<TForm1> Form1;
  bool started = false;
  // Logged out, or the X server ended: a game that is running saves its settings, then ends.
  WhenDisplayIsLost([&] {
    Application.ShowDialog = nullptr;  // there is no screen left to show one on
    if (started && Form1) Form1->Close();
    Application.ShowMessageText("The connection to the display was lost");
  });
  try {
    Form1 = std::make_unique<TForm1>(FormEnvironment{Application, platform.GetPresenter(), platform.GetInput(),
                                                     std::make_unique<SdlAudioOutput>(), random, ProgramFolder(),
                                                     desktopBits});
    // A start-up that failed ends here, after its dialog.
    if (!Form1->Load(SdlPlatform::Milliseconds())) return 1;
  } catch (const std::exception& e) {
    // Escaped the creation of the form: shown, and the program ends.
    Application.ShowException(e);
    return 1;
  }
  started = true;

  // 3. The message loop, until the form closes.
  MessageLoopHandlers handlers;
  handlers.Click = [&] { Form1->DispatchClick(); };
  handlers.CloseRequest = [&] { Form1->Close(); };
  handlers.Idle = [&](uint32_t now, bool active) { Form1->Idle(now, active); };
  handlers.WaitMs = [&](uint32_t now, bool active) { return Form1->Timer.WaitMs(now, active); };
  handlers.Terminated = [&] { return Form1->Closed(); };
  platform.RunMessageLoop(handlers);
  const bool saved = Form1->CloseSaved();
  Form1.reset();  // gives the screen back
  return saved ? 0 : 1;
}
