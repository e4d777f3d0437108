#pragma once

#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/tag_changes.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// How the fields of a metadata edit become changes of file tags; shared by the sources that write
// tags (or send them to a server that does).

// The composer names of the edit: its composer list, else its narrator (a book's narrator is
// written as its composer), each split into single names; none when it gives neither.
std::optional<QStringList> composersIn(const ks::MetadataValues& fields);
// The series and the series part; a part that is not a number removes the tag.
ks::TagChanges bookTagsOf(const ks::MetadataValues& fields);
// Conductors, lyricists, grouping, disc subtitle, original year, moods, comment, bpm, release
// type and label.
ks::TagChanges moreTagsOf(const ks::MetadataValues& fields);

// A field value as text: lists joined with "; ", numbers in their shortest form.
QString textOfValue(const ks::MetadataValue& value);

} // namespace app
