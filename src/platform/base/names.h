#pragma once
// Names of items and settings, matched without regard to letter case.
#include <memory>
#include <string_view>
#include <vector>

namespace brastelon {

// True when a and b are the same name: ASCII letters compared without regard to case, every
// other byte as it is.
constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The first item of a list whose Name is `name`, or null; the caller reports a missing one.
template <typename Item>
Item* FindByName(const std::vector<std::unique_ptr<Item>>& items, std::string_view name) {
  for (const auto& item : items)
    if (SameNameIgnoringCase(item->Name, name)) return item.get();
  return nullptr;
}

}  // namespace brastelon
