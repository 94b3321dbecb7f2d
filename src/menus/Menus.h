#pragma once

namespace brastelon {

class TForm1;

// One frame of the main menu.
void MainMenuFrame(TForm1& Form1);
// One frame of the options screen.
void OptionsFrame(TForm1& Form1);
// What a click on the shown screen does.
void MenuClick(TForm1& Form1);

}  // namespace brastelon
