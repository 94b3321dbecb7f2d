#include "settings/Settings.h"

#include "app/Form1.h"
#include "platform/base/errors.h"
#include "settings/IniFile.h"
#include "platform/base/messages.h"

namespace brastelon {

namespace {

TIniFile SettingsFile(TForm1& Form1) { return TIniFile(Form1.Files.Settings); }

}  // namespace

void LoadSettings(TForm1& Form1) {
  GameState& S = Form1.State;
  // 1. The file is read once, for all four entries; a folder the game does not use is not read.
  const TIniFile Ini = Form1.Files.SettingsRefusal.empty() ? SettingsFile(Form1) : TIniFile("");
  // 2. Only the low byte is kept; anything but 0 or 1 is 640x480.
  S.Resolution = uint8_t(Ini.ReadInteger("options", "resolution", 0));
  if (S.Resolution != 0 && S.Resolution != 1) S.Resolution = 0;
  // 3. The display size, set now and used when the display starts.
  Form1.DXDraw1.Display.Width = S.Resolution == 1 ? 800 : 640;
  Form1.DXDraw1.Display.Height = S.Resolution == 1 ? 600 : 480;
  // 4. Unchecked: the hit sound keeps whatever it is given.
  Form1.DXWaveList1.Items.Find("boom").SetVolume(Ini.ReadInteger("options", "volume", 0));
  // 5.
  S.VolumeBar.Right = Ini.ReadInteger("options", "v_right", kVolumeBarRightDefault);
  if (S.VolumeBar.Right < kVolumeBarRightMin || S.VolumeBar.Right > kVolumeBarRightMax)
    S.VolumeBar.Right = kVolumeBarRightDefault;
  // 6.
  S.Sound3D = Ini.ReadBool("options", "3d_sound", true) ? 1 : 0;
}

void SaveSettings(TForm1& Form1) {
  GameState& S = Form1.State;
  if (!Form1.Files.SettingsRefusal.empty()) {
    throw PlatformError(Format(messages::kUnableToWrite, Form1.Files.Settings.c_str()), Form1.Files.SettingsRefusal);
  }
  TIniFile Ini = SettingsFile(Form1);
  Ini.WriteInteger("options", "resolution", S.Resolution);
  Ini.WriteInteger("options", "volume", Form1.DXWaveList1.Items.Find("boom").Volume());
  Ini.WriteInteger("options", "v_right", S.VolumeBar.Right);
  Ini.WriteBool("options", "3d_sound", S.Sound3D == 1);
  // The four entries reach the file together: a save never leaves some of them old.
  Ini.UpdateFile();
}

}  // namespace brastelon
