#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace TagLib::MP4 {
class Tag;
}

namespace ks {

struct TagEdit;

// The picture type of an MP4 cover atom for an image (13 JPEG, 14 PNG, 12 GIF, 27 BMP), or nothing
// for an image that an MP4 file cannot hold.
std::optional<int> mp4CoverType(const QByteArray& image);

// Puts the edit into an MP4 file's metadata items; items and freeform atoms it does not touch stay.
// Throws an Error when the new cover is an image that an MP4 file cannot hold.
void editMp4Tag(TagLib::MP4::Tag& tag, const TagEdit& edit);

} // namespace ks
