#pragma once

#include "ks_core/tags/id3v2_tag.h"

#include <QList>

namespace ks {

struct TagEdit;

// Puts the edit into the frames of an ID3v2 tag. A frame that is replaced keeps the place of the
// first frame it replaces; every frame the edit does not touch stays as it was, where it was.
void editId3v2Frames(QList<Id3v2Frame>& frames, const TagEdit& edit);

} // namespace ks
