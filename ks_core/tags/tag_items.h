#pragma once

// How the tag reader fills AudioMetadata from each tag format that TagLib models. Internal to
// the reader (tag_reader.cpp); the formats share the keyed items at the bottom.

#include "ks_core/tags/audio_metadata.h"
#include "ks_core/tags/taglib_text.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <taglib/tmap.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <initializer_list>
#include <optional>

namespace TagLib {
namespace ID3v2 {
class Tag;
}
namespace MP4 {
class Tag;
}
} // namespace TagLib

namespace ks::tag_items {

QStringList textsOf(const TagLib::StringList& texts);

// Values of user-defined keys (ID3v2 TXXX descriptions, Vorbis comment names, MP4 freeform
// names), keyed by the name trimmed and upper-cased; the values cleaned, in tag order.
class KeyedValues {
public:
    void add(const QString& key, const QStringList& values);
    QStringList all(const QString& key) const;
    std::optional<QString> first(const QString& key) const;
    // The first value of the first of the keys that the tag holds.
    std::optional<QString> firstOf(std::initializer_list<const char*> keys) const;
    bool has(const QString& key) const;

private:
    QHash<QString, QStringList> values_;
};

// The individual names of an artist line: `primary` when it holds two or more names, else
// `secondary` when it holds two or more that each occur, ignoring case, in `line`; else none.
QStringList listedNames(const QStringList& primary, const QStringList& secondary, const std::optional<QString>& line);
// The individual names of an artist item that a format may repeat (Vorbis comments, MP4 items):
// the names of its list key when two or more each occur in the item's values, else the item's
// own values when there are two or more; else none.
QStringList itemNames(const QStringList& values, const QStringList& listed);

// Gains, peaks, series and series part, the same keys in every format. `releaseTypeKeys` are the
// keys of the release type, in the order they are tried.
void readKeyedItems(const KeyedValues& keyed, std::initializer_list<const char*> releaseTypeKeys, AudioMetadata& into);

void readId3v2(const TagLib::ID3v2::Tag& tag, bool withPictures, AudioMetadata& into);
// Vorbis comments, and the property maps that TagLib gives for APE, ASF and RIFF INFO tags.
void readComments(const TagLib::Map<TagLib::String, TagLib::StringList>& comments, AudioMetadata& into);
void readMp4(const TagLib::MP4::Tag& tag, bool withPictures, AudioMetadata& into);

} // namespace ks::tag_items
