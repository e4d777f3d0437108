/*
 * Applies an edit to the items of an MP4 tag in memory; nothing here saves the file. A change that
 * is not set leaves its item alone, and an empty text or list removes the item. Some values go
 * under four-character keys, the others into freeform atoms, where the atoms of all listed forms
 * of a name are cleared before one is written. The cover is handled last, so when it is refused
 * with an Error the tag object already holds the other changes.
 */
#include "ks_core/tags/mp4_tag_edit.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/image_type.h"
#include "ks_core/tags/tag_edit.h"
#include "ks_core/tags/taglib_text.h"
#include "ks_core/names.h"

#include <taglib/mp4tag.h>

namespace ks {
namespace {

const QString freeformPrefix = QStringLiteral("----:com.apple.iTunes:");

// An item that yields no strings counts as absent, like a missing key.
std::optional<QString> firstTextOf(const TagLib::MP4::Tag& tag, const QString& key) {
    if (!tag.contains(toTagLib(key))) return std::nullopt;
    const TagLib::StringList values = tag.item(toTagLib(key)).toStringList();
    if (values.isEmpty()) return std::nullopt;
    return fromTagLib(values.front());
}

// Sets an item to one text, or removes it when the text is absent or empty.
void setText(TagLib::MP4::Tag& tag, const char* key, const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        tag.removeItem(key);
    } else {
        tag.setItem(key, TagLib::MP4::Item(TagLib::StringList(toTagLib(*text))));
    }
}

// Sets an item to several texts (one data atom each), or removes it when there are none.
void setTexts(TagLib::MP4::Tag& tag, const char* key, const QStringList& texts) {
    if (texts.isEmpty()) {
        tag.removeItem(key);
    } else {
        tag.setItem(key, TagLib::MP4::Item(toTagLib(texts)));
    }
}

// Here an absent text means no change, whereas setText would remove the item. A text of spaces
// alone removes it; any other is written untrimmed.
void setBlankRemovedText(TagLib::MP4::Tag& tag, const char* key, const std::optional<QString>& text) {
    if (text) setText(tag, key, text->trimmed().isEmpty() ? std::nullopt : text);
}

// Gives whole keys, prefix included, ready for removeItem. They are collected first because
// removing items inside this loop would change the map it walks.
QStringList freeformNamesOf(const TagLib::MP4::Tag& tag, const QStringList& forms) {
    QStringList names;
    for (const auto& [key, item] : tag.itemMap()) {
        const QString name = fromTagLib(key);
        if (name.startsWith(freeformPrefix) && tagkeys::matches(name.mid(freeformPrefix.size()), forms))
            names.append(name);
    }
    return names;
}

std::optional<QString> firstFreeformOf(const TagLib::MP4::Tag& tag, const QString& name) {
    const QStringList names = freeformNamesOf(tag, {name});
    if (names.isEmpty()) return std::nullopt;
    return firstTextOf(tag, names.first());
}

// Removes every freeform atom whose name is one of `forms`, then sets `name` to the trimmed texts
// that are not empty, one data atom each, unless there are none.
void setFreeform(TagLib::MP4::Tag& tag, const QStringList& forms, const QString& name, const QStringList& texts) {
    // Removal comes first: `name` can itself be one of the forms, and the new atom would then go
    // with the old ones.
    for (const QString& found : freeformNamesOf(tag, forms)) tag.removeItem(toTagLib(found));
    QStringList values;
    for (const QString& text : texts)
        if (const auto value = cleanText(text)) values.append(*value);
    if (!values.isEmpty()) tag.setItem(toTagLib(freeformPrefix + name), TagLib::MP4::Item(toTagLib(values)));
}

// Two or more names, else none: a list item is kept only beside a line of several artists.
QStringList severalOrNone(const QStringList& names) { return names.size() >= 2 ? names : QStringList(); }

// The total stays as it was: 3 of 12 set to 5 gives 5 of 12. Without an item the total is 0.
void setNumberWithTotal(TagLib::MP4::Tag& tag, const char* key, qint64 number) {
    const int total = tag.contains(key) ? tag.item(key).toIntPair().second : 0;
    tag.setItem(key, TagLib::MP4::Item(int(number), total));
}

} // namespace

std::optional<int> mp4CoverType(const QByteArray& image) {
    switch (imageTypeOf(image)) {
    case ImageType::Jpeg: return TagLib::MP4::CoverArt::JPEG;
    case ImageType::Png: return TagLib::MP4::CoverArt::PNG;
    case ImageType::Gif: return TagLib::MP4::CoverArt::GIF;
    case ImageType::Bmp: return TagLib::MP4::CoverArt::BMP;
    // These have no cover format here; editMp4Tag turns the empty result into its Error.
    case ImageType::Webp:
    case ImageType::Other: break;
    }
    return std::nullopt;
}

void editMp4Tag(TagLib::MP4::Tag& tag, const TagEdit& edit) {
    const TagChanges& changes = edit.changes;

    if (changes.title) setText(tag, "\251nam", changes.title);
    if (changes.album) setText(tag, "\251alb", changes.album);
    // The line stays one value, as every player shows it; the names go to the list item beside it.
    if (const auto line = edit.artistLine(firstTextOf(tag, QStringLiteral("\u00a9ART"))))
        setText(tag, "\251ART", line);
    // A single name becomes an empty list here, which removes old ARTISTS atoms that would
    // otherwise stay beside the new line.
    if (changes.artists) setFreeform(tag, tagkeys::artists, QStringLiteral("ARTISTS"), severalOrNone(*changes.artists));
    if (const auto line = edit.albumArtistLine(firstTextOf(tag, QStringLiteral("aART"))))
        setText(tag, "aART", line);
    if (changes.albumArtists)
        setFreeform(tag, tagkeys::albumArtists, QStringLiteral("ALBUMARTISTS"), severalOrNone(*changes.albumArtists));
    if (changes.compilation) {
        // False is stored as no item at all.
        if (*changes.compilation) {
            tag.setItem("cpil", TagLib::MP4::Item(true));
        } else {
            tag.removeItem("cpil");
        }
    }
    if (changes.trackNumber) setNumberWithTotal(tag, "trkn", *changes.trackNumber);
    if (changes.discNumber) setNumberWithTotal(tag, "disk", *changes.discNumber);
    if (changes.year) setText(tag, "\251day", QString::number(*changes.year));
    if (changes.genres) {
        // gnre holds the genre as a number; left in place it would go on naming the old genre
        // beside the new text.
        tag.removeItem("gnre");
        setTexts(tag, "\251gen", *changes.genres);
    }
    if (edit.composerNames) setTexts(tag, "\251wrt", *edit.composerNames);
    if (changes.series) setFreeform(tag, tagkeys::series, QStringLiteral("SERIES"), {*changes.series});
    if (changes.seriesPart) setFreeform(tag, tagkeys::seriesPart, QStringLiteral("SERIES-PART"), {*changes.seriesPart});
    // These two items are only removed here, on flags of their own, and never written.
    if (edit.clearSeries) tag.removeItem("\251mvn");
    if (edit.clearPart) tag.removeItem("\251mvi");
    if (changes.conductors) setFreeform(tag, tagkeys::conductor, QStringLiteral("CONDUCTOR"), *changes.conductors);
    if (changes.lyricists) setFreeform(tag, tagkeys::lyricist, QStringLiteral("LYRICIST"), *changes.lyricists);
    setBlankRemovedText(tag, "\251grp", changes.grouping);
    if (changes.discSubtitle)
        setFreeform(tag, tagkeys::discSubtitle, QStringLiteral("DISCSUBTITLE"), {*changes.discSubtitle});
    // A stored date may be fuller than a year: if 1987-05-12 reads as 1987 and the edit says 1987,
    // nothing is written and the month and day survive. With no year in the tag, yearRead differs
    // from any number, so the write goes ahead. A year below 1 passes an empty text, which removes
    // the atoms.
    if (changes.originalYear) {
        auto yearRead = yearOfDate(firstFreeformOf(tag, QStringLiteral("ORIGINALDATE")));
        if (!yearRead) yearRead = yearOfDate(firstFreeformOf(tag, QStringLiteral("ORIGINALYEAR")));
        if (yearRead != *changes.originalYear)
            setFreeform(tag, tagkeys::originalDate, QStringLiteral("ORIGINALDATE"),
                        {*changes.originalYear < 1 ? QString() : QString::number(*changes.originalYear)});
    }
    if (changes.moods) setFreeform(tag, tagkeys::mood, QStringLiteral("MOOD"), *changes.moods);
    setBlankRemovedText(tag, "\251cmt", changes.comment);
    if (changes.bpm) {
        // Below 1 means no tempo; at the other end, 40000 is stored as 32767.
        if (*changes.bpm < 1) {
            tag.removeItem("tmpo");
        } else {
            // The atom holds a signed 16-bit number: readers take anything above 32767 for a negative one.
            tag.setItem("tmpo", TagLib::MP4::Item(int(std::min<qint64>(*changes.bpm, 32767))));
        }
    }
    if (changes.releaseType)
        setFreeform(tag, tagkeys::releaseType, tagkeys::releaseTypeName, {releaseTypeValue(*changes.releaseType)});
    if (changes.label) setFreeform(tag, tagkeys::label, QStringLiteral("LABEL"), {*changes.label});
    // A new cover wins over removeCover. The list holds this one picture and replaces the whole
    // item, so other pictures in it go too.
    if (changes.cover) {
        const auto type = mp4CoverType(*changes.cover);
        if (!type)
            throw Error(QStringLiteral("The cover was not saved: an MP4 file holds only JPEG, PNG, GIF and BMP pictures."));
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::Format(*type),
                                            TagLib::ByteVector(changes.cover->constData(), uint(changes.cover->size()))));
        tag.setItem("covr", TagLib::MP4::Item(covers));
    } else if (changes.removeCover) {
        tag.removeItem("covr");
    }
}

} // namespace ks
