#include "menus/Menus.h"

#include "app/Form1.h"

namespace brastelon {

// The menus are drawn over the plain field colour.
void MainMenuFrame(TForm1& Form1) { Form1.DXDraw1.Fill(200); }
void OptionsFrame(TForm1& Form1) { Form1.DXDraw1.Fill(200); }
void MenuClick(TForm1& Form1) { Form1.State.CursorPos = Form1.DXDraw1.CursorPos(); }

}  // namespace brastelon
