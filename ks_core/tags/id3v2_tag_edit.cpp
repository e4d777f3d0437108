/*
 * Applies a TagEdit to a list of ID3v2.4 frames in place, one change after another. An optional
 * change that is not set leaves its frames alone, while a blank, empty or below-one value removes
 * the frame for many fields. The helpers rebuild the list and put the new frame where the first
 * old one stood, so file order is kept and duplicates go. Described texts, comments and pictures
 * share one frame id, so their helpers look into the content and keep the frames they do not
 * recognise.
 */
#include "ks_core/tags/id3v2_tag_edit.h"

#include "ks_core/tags/image_type.h"
#include "ks_core/tags/tag_edit.h"
#include "ks_core/names.h"

namespace ks {
namespace {

using Frames = QList<Id3v2Frame>;

constexpr char utf8 = '\3';
constexpr int id3FrontCover = 3;

bool hasFrame(const Frames& frames, const char* id) {
    return std::any_of(frames.begin(), frames.end(), [&](const Id3v2Frame& frame) { return frame.id == id; });
}

// Nothing means there is no such frame; an empty list means the first one is there but holds no
// readable value. Later frames of the id are ignored.
std::optional<QStringList> valuesOf(const Frames& frames, const char* id) {
    for (const auto& frame : frames)
        if (frame.id == id) return frame.textValues();
    return std::nullopt;
}

std::optional<QString> firstValueOf(const Frames& frames, const char* id) {
    const auto values = valuesOf(frames, id);
    if (!values || values->isEmpty()) return std::nullopt;
    return values->first();
}

// Replaces every frame of the id by one frame holding `text` at the place of the first, or appends
// it; removes them all when there is no text.
void setTextFrame(Frames& frames, const QByteArray& id, const std::optional<QString>& text) {
    Frames result;
    // An index into `result`, which holds no frame of this id, so it stays right as later ones are
    // skipped: TPE1, TIT2, TALB, TIT2 becomes TPE1, TALB with place 1, and the new TIT2 goes
    // between them.
    qsizetype place = -1;
    for (const auto& frame : std::as_const(frames)) {
        if (frame.id != id) {
            result.append(frame);
        } else if (place < 0) {
            place = result.size();
        }
    }
    if (text) result.insert(place < 0 ? result.size() : place, Id3v2Frame::text(id, {*text}));
    frames = result;
}

// An empty list removes the frame. The names are joined by NUL, the 2.4 separator, so textValues
// reads them back as separate values.
void setListFrame(Frames& frames, const QByteArray& id, const QStringList& names) {
    setTextFrame(frames, id, names.isEmpty() ? std::nullopt : std::optional(names.join(QChar(0))));
}

// Three cases: no text changes nothing, a blank text removes the frame, any other text is written
// as given, untrimmed.
void setBlankRemovedFrame(Frames& frames, const QByteArray& id, const std::optional<QString>& text) {
    if (!text) return;
    setTextFrame(frames, id, text->trimmed().isEmpty() ? std::nullopt : text);
}

void removeFrames(Frames& frames, const char* id) {
    frames.removeIf([&](const Id3v2Frame& frame) { return frame.id == id; });
}

// The description starts after the encoding byte and ends at its terminator. A TXXX that cannot be
// read gives nothing, and setUserText then keeps it.
std::optional<QString> userTextDescription(const Id3v2Frame& frame) {
    if (frame.id != "TXXX") return std::nullopt;
    const auto content = frame.content();
    if (!content || content->isEmpty()) return std::nullopt;
    qsizetype offset = 1;
    return Id3v2Frame::readTerminated(content->at(0), *content, offset);
}

// The first TXXX whose description is one of `forms` becomes the new frame (or goes when the text is
// blank); later ones go; without one, the new frame is appended.
void setUserText(Frames& frames, const QStringList& forms, const QString& description, const QString& text) {
    const auto value = cleanText(text);
    QByteArray data(1, utf8);
    data.append(description.toUtf8()).append('\0');
    if (value) data.append(value->toUtf8());
    const Id3v2Frame replacement{"TXXX", 0, data};
    Frames result;
    bool replaced = false;
    for (const auto& frame : std::as_const(frames)) {
        const auto found = userTextDescription(frame);
        if (!found || !tagkeys::matches(*found, forms)) {
            result.append(frame);
            continue;
        }
        if (!replaced && value) result.append(replacement);
        // Set even when there is no value; from then on matching frames are dropped without a
        // replacement.
        replaced = true;
    }
    if (!replaced && value) result.append(replacement);
    frames = result;
}

// A COMM frame with an empty description, or the description "comment" in any case.
bool isMainComment(const Id3v2Frame& frame) {
    if (frame.id != "COMM") return false;
    const auto content = frame.content();
    // One encoding byte and three language bytes come before the description, which therefore
    // starts at offset 4.
    if (!content || content->size() <= 4) return false;
    qsizetype offset = 4;
    const QString description = Id3v2Frame::readTerminated(content->at(0), *content, offset).trimmed();
    return description.isEmpty() || description.compare(QLatin1String("comment"), Qt::CaseInsensitive) == 0;
}

void setMainComment(Frames& frames, const std::optional<QString>& text) {
    // Used only when there is no main comment yet; otherwise the language of the first one is
    // carried over.
    QByteArray language("eng");
    Frames result;
    qsizetype place = -1;
    for (const auto& frame : std::as_const(frames)) {
        if (!isMainComment(frame)) {
            result.append(frame);
            continue;
        }
        if (place < 0) {
            place = result.size();
            // The content can be dereferenced because isMainComment has just read it.
            language = frame.content()->mid(1, 3);
        }
    }
    if (text) {
        QByteArray data(1, utf8);
        // The NUL closes an empty description, so isMainComment finds this frame again at the next
        // edit.
        data.append(language).append('\0').append(text->toUtf8());
        result.insert(place < 0 ? result.size() : place, Id3v2Frame{"COMM", 0, data});
    }
    frames = result;
}

std::optional<int> pictureTypeOf(const Id3v2Frame& frame) {
    const auto content = frame.content();
    if (!content || content->isEmpty()) return std::nullopt;
    qsizetype offset = 1;
    // The MIME type is Latin-1 whatever the encoding byte says, so 0 is passed; a UTF-16 encoding
    // would make the search look for two NULs. With "image/png" in bytes 1 to 9, the NUL is at 10
    // and the type at 11.
    Id3v2Frame::readTerminated('\0', *content, offset); // the MIME type
    if (offset >= content->size()) return std::nullopt;
    return quint8(content->at(offset));
}

Id3v2Frame frontCoverFrame(const QByteArray& image) {
    QByteArray data(1, utf8);
    data.append(imageMime(image).toUtf8()).append('\0');
    data.append(char(id3FrontCover));
    data.append('\0'); // empty description
    data.append(image);
    return {"APIC", 0, data};
}

// The new front cover goes first among the pictures, every earlier front cover goes, the other
// pictures stay.
void setFrontCover(Frames& frames, const QByteArray& image) {
    Frames result;
    bool placed = false;
    for (const auto& frame : std::as_const(frames)) {
        if (frame.id != "APIC") {
            result.append(frame);
            continue;
        }
        if (!placed) {
            result.append(frontCoverFrame(image));
            placed = true;
        }
        // A picture whose type cannot be read compares unequal and stays.
        if (pictureTypeOf(frame) != id3FrontCover) result.append(frame);
    }
    if (!placed) result.append(frontCoverFrame(image));
    frames = result;
}

// The number after the slash: "3/12" gives 12, while "3", "3/0" and "3/x" give nothing.
std::optional<int> totalOf(const std::optional<QString>& numberAndTotal) {
    if (!numberAndTotal) return std::nullopt;
    const qsizetype slash = numberAndTotal->indexOf(QLatin1Char('/'));
    if (slash < 0) return std::nullopt;
    bool ok = false;
    const int total = numberAndTotal->mid(slash + 1).trimmed().toInt(&ok);
    if (!ok || total <= 0) return std::nullopt;
    return total;
}

} // namespace

void editId3v2Frames(Frames& frames, const TagEdit& edit) {
    const TagChanges& changes = edit.changes;
    // Taken before the edit can remove MVNM and MVIN. Asked later, it could miss them, and
    // clearing the grouping would then remove a TIT1 that should stay.
    const bool hasMovement = hasFrame(frames, "MVNM") || hasFrame(frames, "MVIN");

    if (changes.title) setTextFrame(frames, "TIT2", changes.title);
    if (changes.album) setTextFrame(frames, "TALB", changes.album);
    // The present first value goes in; when no line comes back, TPE1 stays as it is. TPE2 is
    // handled the same way.
    if (const auto line = edit.artistLine(firstValueOf(frames, "TPE1"))) setTextFrame(frames, "TPE1", line);
    if (changes.artists) setUserText(frames, tagkeys::artists, QStringLiteral("ARTISTS"), nulJoined(*changes.artists));
    if (const auto line = edit.albumArtistLine(firstValueOf(frames, "TPE2"))) setTextFrame(frames, "TPE2", line);
    if (changes.albumArtists)
        setUserText(frames, tagkeys::albumArtists, QStringLiteral("ALBUMARTISTS"), nulJoined(*changes.albumArtists));
    if (changes.compilation)
        setTextFrame(frames, "TCMP", *changes.compilation ? std::optional(QStringLiteral("1")) : std::nullopt);
    if (changes.trackNumber) {
        QString text = QString::number(*changes.trackNumber);
        // Keeps the known total: track 5 set on "3/12" becomes "5/12".
        if (const auto total = totalOf(firstValueOf(frames, "TRCK"))) text += QLatin1Char('/') + QString::number(*total);
        setTextFrame(frames, "TRCK", text);
    }
    if (changes.discNumber) setTextFrame(frames, "TPOS", QString::number(*changes.discNumber));
    // When the year read from TDRC already matches, the frame is left alone, so a fuller date
    // keeps its month and day.
    if (changes.year && yearOfDate(firstValueOf(frames, "TDRC")) != *changes.year)
        setTextFrame(frames, "TDRC", QString::number(*changes.year));
    // Genres equal to the values present are not rewritten, so NUL-separated ones keep that form;
    // changed ones become a single text joined by "; ".
    if (changes.genres && *changes.genres != valuesOf(frames, "TCON").value_or(QStringList())) {
        setTextFrame(frames, "TCON",
                     changes.genres->isEmpty() ? std::nullopt : std::optional(changes.genres->join(QStringLiteral("; "))));
    }
    if (edit.composerNames) setListFrame(frames, "TCOM", *edit.composerNames);
    if (changes.series) setUserText(frames, tagkeys::series, QStringLiteral("SERIES"), *changes.series);
    if (changes.seriesPart) setUserText(frames, tagkeys::seriesPart, QStringLiteral("SERIES-PART"), *changes.seriesPart);
    if (edit.clearSeries) removeFrames(frames, "MVNM");
    if (edit.clearPart) removeFrames(frames, "MVIN");
    if (changes.conductors) setListFrame(frames, "TPE3", *changes.conductors);
    if (changes.lyricists) setListFrame(frames, "TEXT", *changes.lyricists);
    if (changes.grouping) {
        setBlankRemovedFrame(frames, "GRP1", changes.grouping);
        // TIT1 goes only with a blank grouping, and only when the tag had no movement frames at
        // the start.
        if (changes.grouping->trimmed().isEmpty() && !hasMovement) removeFrames(frames, "TIT1");
    }
    setBlankRemovedFrame(frames, "TSST", changes.discSubtitle);
    if (changes.originalYear) {
        auto yearRead = yearOfDate(firstValueOf(frames, "TDOR"));
        // TORY can still be present, as reading renames it only in a 2.3 tag without TDOR.
        if (!yearRead) yearRead = yearOfDate(firstValueOf(frames, "TORY"));
        if (yearRead != *changes.originalYear) {
            // Removed along with the change so that no old year stays beside the new TDOR; a year
            // below 1 removes both.
            removeFrames(frames, "TORY");
            setTextFrame(frames, "TDOR",
                         *changes.originalYear < 1 ? std::nullopt : std::optional(QString::number(*changes.originalYear)));
        }
    }
    if (changes.moods) setListFrame(frames, "TMOO", *changes.moods);
    if (changes.comment)
        setMainComment(frames, changes.comment->trimmed().isEmpty() ? std::nullopt : changes.comment);
    if (changes.bpm)
        setTextFrame(frames, "TBPM", *changes.bpm < 1 ? std::nullopt : std::optional(QString::number(*changes.bpm)));
    if (changes.releaseType)
        setUserText(frames, tagkeys::releaseType, tagkeys::releaseTypeName, releaseTypeValue(*changes.releaseType));
    setBlankRemovedFrame(frames, "TPUB", changes.label);
    // A new cover takes precedence over removal and replaces front covers only, whereas removal
    // takes out every picture of any type.
    if (changes.cover) {
        setFrontCover(frames, *changes.cover);
    } else if (changes.removeCover) {
        removeFrames(frames, "APIC");
    }
}

} // namespace ks
