#pragma once

namespace brastelon {

class TForm1;

// Reads Config.ini beside the program into the game: resolution, volume,
// volume bar and panning, and the display size that goes with the resolution.
void LoadSettings(TForm1& Form1);
// Writes the four settings back, all four in one replacement of the file.
void SaveSettings(TForm1& Form1);

}  // namespace brastelon
