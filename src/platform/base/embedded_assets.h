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

// The embedded file of that exact name, or null.
inline const EmbeddedFile* FindEmbeddedFile(std::string_view name) {
  for (const EmbeddedFile* f = kEmbeddedFiles; f->name; ++f)
    if (name == f->name) return f;
  return nullptr;
}

}  // namespace brastelon
