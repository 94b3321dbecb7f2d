#pragma once
#include <cstddef>
#include <string_view>

namespace brastelon {

// One file of the assets folder, carried inside the program.
struct EmbeddedFile {
  const char* name;  // file name without folder, e.g. "raketka.bmp"
  const unsigned char* data;
  std::size_t size;
};

// Terminated by an entry whose name is null.
extern const EmbeddedFile kEmbeddedFiles[];

// The file of the face that text falls back to, when the program carries none of its own (a
// build without the built-in copy: Liberation Sans 2 where the build found it); else empty.
extern const char* const kSystemFaceFile;

// The embedded file of that exact name, or null.
inline const EmbeddedFile* FindEmbeddedFile(std::string_view name) {
  for (const EmbeddedFile* f = kEmbeddedFiles; f->name; ++f)
    if (name == f->name) return f;
  return nullptr;
}

}  // namespace brastelon
