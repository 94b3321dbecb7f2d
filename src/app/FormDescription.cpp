/*
 * Fills the form's image and sound lists from files embedded in the program. The form's
 * constructor calls both loaders, so the items exist before FormCreate looks one up by name and
 * before the display is initialised. One table drives the images, each name serving as both the
 * item's key and the stem of its file.
 */
#include "app/FormDescription.h"

#include <span>
#include <string>

#include "platform/base/embedded_assets.h"
#include "platform/components/imagelist.h"
#include "platform/components/bmp.h"
#include "platform/components/sound.h"

namespace brastelon {

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kLime = RGB(0, 255, 0);

struct StoredImage {
  const char* name;
  bool transparent;
  // Handed on even when transparent is false, as for change_1.
  TColor key;
};

// Every picture the game draws; game_fon gets its picture from the wallpaper.
constexpr StoredImage kStoredImages[] = {
    {"raketka", true, kRed},       {"boll", true, kLime},        {"game_fon", false, clBlack},
    {"cursor_1", true, kRed},      {"change_1", false, RGB(7, 218, 253)},
    {"kesto_2", true, kRed},       {"brastelon", true, kLime},   {"kesto_1", true, clBlack},
    {"one_player", true, kLime},   {"two_player", true, kLime},  {"options", true, kLime},
    {"exit_1", true, kLime},       {"resolution", true, kLime},  {"volume", true, kLime},
    {"3d_sound", true, kLime},     {"inerse", true, kLime},      {"back", true, kLime},
    {"640_x_480", true, kLime},    {"800_x_600", true, kLime},   {"on", true, kLime},
    {"off", true, kLime},
};

}  // namespace

void LoadStoredImages(TDXImageList& images) {
  for (const StoredImage& stored : kStoredImages) {
    TPictureCollectionItem& item = images.Items.Add(stored.name);
    item.Transparent = stored.transparent;
    item.TransparentColor = stored.key;
    // "boll" looks for "boll.bmp". Without a file the item still stands, which game_fon relies on:
    // FormCreate finds it by name and gives it its picture.
    if (const EmbeddedFile* file = FindEmbeddedFile(std::string(stored.name) + ".bmp"))
      item.Picture = LoadBmpFromMemory(file->data, file->size);
  }
}

void LoadStoredWaves(TDXWaveList& waves) {
  // Unlike an image, the sound gets no item at all when its file is not found.
  if (const EmbeddedFile* file = FindEmbeddedFile("boom.wav"))
    waves.Items.Add("boom", std::span<const uint8_t>(file->data, file->size));
}

}  // namespace brastelon
