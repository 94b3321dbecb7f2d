/*
 * Keeps named pictures and the drawing surfaces made from them. Loading changes only the picture;
 * the draw calls read the surface, so they show nothing before MakeSurface and the old image until
 * it runs again.
 */
#include "platform/components/imagelist.h"

#include "platform/base/errors.h"
#include "platform/components/bmp.h"
#include "platform/base/names.h"
#include "platform/base/messages.h"

namespace brastelon {

void TPictureCollectionItem::LoadPictureFromFile(const std::string& path, int maxWidth, int maxHeight) {
  Picture = LoadBmpFile(path, maxWidth, maxHeight);
}

void TPictureCollectionItem::Draw(Surface* dest, int x, int y, int pattern) const {
  // Pattern 0 stands for the whole picture; other pattern numbers draw nothing.
  if (!dest || !surface_ || pattern != 0) return;
  surface_->DrawTo(*dest, x, y);
}

void TPictureCollectionItem::DrawAlpha(Surface* dest, TRect rect, int pattern, int alpha) const {
  if (!dest || !surface_ || pattern != 0) return;
  surface_->DrawBlendedTo(*dest, rect, alpha);
}

void TPictureCollectionItem::MakeSurface() {
  // Dropped before the empty check, so an item whose picture is now empty does not keep a stale
  // surface.
  surface_.reset();
  if (Picture.Empty()) return;
  surface_ = std::make_unique<Surface>(Picture);
  if (Transparent)
    surface_->SetColorKey(To565(GetRValue(TransparentColor), GetGValue(TransparentColor), GetBValue(TransparentColor)));
}

TPictureCollectionItem& TPictureCollection::Add(std::string name) {
  // Items are allocated one by one, so references handed out stay valid when the vector grows.
  items_.push_back(std::make_unique<TPictureCollectionItem>());
  items_.back()->Name = std::move(name);
  return *items_.back();
}

TPictureCollectionItem& TPictureCollection::Find(std::string_view name) const {
  if (TPictureCollectionItem* item = FindByName(items_, name)) return *item;
  throw PlatformError(Format(messages::kImageNotFound, std::string(name).c_str()));
}

void TDXImageList::MakeSurfaces() {
  for (std::size_t i = 0; i < Items.Count(); ++i) Items[i].MakeSurface();
}

void TDXImageList::ReleaseSurfaces() {
  for (std::size_t i = 0; i < Items.Count(); ++i) Items[i].ReleaseSurface();
}

}  // namespace brastelon
