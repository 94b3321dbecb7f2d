#pragma once

namespace brastelon {

class TDXImageList;
class TDXWaveList;

// The form's stored image items: names, key colours and their pictures.
void LoadStoredImages(TDXImageList& images);
// The form's stored sound item, the hit sound.
void LoadStoredWaves(TDXWaveList& waves);

}  // namespace brastelon
