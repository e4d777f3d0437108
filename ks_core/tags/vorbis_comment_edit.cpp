/*
 * Applies a TagEdit to a list of Vorbis comments in memory; reading and writing the file is left
 * to the caller. An optional that is not set leaves its comments alone, while a set one goes
 * through setComments, which replaces, adds or removes in one pass. An empty list of values is how
 * a field is removed. Current values are looked up before they are overwritten, since the artist
 * lines and the dates depend on what is already there.
 */
#include "ks_core/tags/vorbis_comment_edit.h"

#include "ks_core/tags/tag_edit.h"
#include "ks_core/names.h"

namespace ks {
namespace {

using Comments = QList<VorbisComment>;

// Nothing means that no key matched; a comment with an empty value gives an empty string instead.
std::optional<QString> firstValueOf(const Comments& comments, const QStringList& forms) {
    for (const auto& comment : comments)
        if (tagkeys::matches(comment.key(), forms)) return comment.value();
    return std::nullopt;
}

// The first comment whose key is one of `forms` gives its place to one comment of `key` per value;
// later ones go; without one, the values are appended.
void setComments(Comments& comments, const QStringList& forms, const QString& key, const QStringList& values) {
    Comments replacement;
    for (const auto& value : values) replacement.append(VorbisComment::of(key, value));
    Comments result;
    bool replaced = false;
    for (const auto& comment : std::as_const(comments)) {
        if (!tagkeys::matches(comment.key(), forms)) {
            result.append(comment);
            continue;
        }
        // With GENRE=Rock, TITLE=A, GENRE=Pop and the values Jazz and Blues, the result is
        // GENRE=Jazz, GENRE=Blues, TITLE=A. Without values the matching comments just disappear.
        if (!replaced) result.append(replacement);
        replaced = true;
    }
    if (!replaced) result.append(replacement);
    comments = result;
}

// When cleanText leaves nothing of the text, the list of values is empty and the field is removed.
void setComment(Comments& comments, const QStringList& forms, const QString& key, const std::optional<QString>& text) {
    const auto value = cleanText(text);
    setComments(comments, forms, key, value ? QStringList{*value} : QStringList());
}

// Fields written as they stand, where only the spelling of the key counts.
void setExactly(Comments& comments, const QString& key, const QString& value) {
    // The value is not cleaned, so an empty title is written as "TITLE=" and not removed, unlike
    // in setComment.
    setComments(comments, {key}, key, {value});
}

// `key` must be given in upper case, because only the comment's own key is converted before
// comparing.
void removeExactly(Comments& comments, const QString& key) {
    comments.removeIf([&](const VorbisComment& comment) { return comment.key().trimmed().toUpper() == key; });
}

// Pads to four digits, so 987 becomes "0987"; leadingFourDigitYear, for one, finds no year in a
// shorter text. Years outside 0 to 9999 are written as they are.
QString fourDigitYear(qint64 year) {
    if (year < 0 || year > 9999) return QString::number(year);
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

} // namespace

VorbisComment VorbisComment::of(const QString& key, const QString& value) {
    return {key.toUtf8() + '=' + value.toUtf8()};
}

QString VorbisComment::key() const {
    const qsizetype equals = entry.indexOf('=');
    return QString::fromUtf8(equals < 0 ? entry : entry.left(equals));
}

QString VorbisComment::value() const {
    const qsizetype equals = entry.indexOf('=');
    // Only the first "=" separates, so "COMMENT=a=b" has the value "a=b". An entry without one has
    // an empty value.
    return equals < 0 ? QString() : QString::fromUtf8(entry.mid(equals + 1));
}

void editVorbisComments(Comments& comments, const TagEdit& edit) {
    const TagChanges& changes = edit.changes;
    const QString artist = QStringLiteral("ARTIST");
    const QString albumArtist = QStringLiteral("ALBUMARTIST");

    if (changes.title) setExactly(comments, QStringLiteral("TITLE"), *changes.title);
    if (changes.album) setExactly(comments, QStringLiteral("ALBUM"), *changes.album);
    // The line is worked out from the present ARTIST value, so that is read before being replaced;
    // when artistLine gives nothing, the comment stays.
    if (const auto line = edit.artistLine(firstValueOf(comments, {artist}))) setExactly(comments, artist, *line);
    // The list is written only for two or more names. With one name or none, existing comments
    // under these keys are removed, so that no outdated list stays beside the ARTIST line.
    if (changes.artists)
        setComments(comments, tagkeys::artists, QStringLiteral("ARTISTS"),
                    changes.artists->size() >= 2 ? *changes.artists : QStringList());
    if (const auto line = edit.albumArtistLine(firstValueOf(comments, {albumArtist})))
        setExactly(comments, albumArtist, *line);
    if (changes.albumArtists)
        setComments(comments, tagkeys::albumArtists, QStringLiteral("ALBUMARTISTS"),
                    changes.albumArtists->size() >= 2 ? *changes.albumArtists : QStringList());
    // False removes the comment; no "0" is written.
    if (changes.compilation)
        setComment(comments, tagkeys::compilation, QStringLiteral("COMPILATION"),
                   *changes.compilation ? std::optional(QStringLiteral("1")) : std::nullopt);
    if (changes.trackNumber) setExactly(comments, QStringLiteral("TRACKNUMBER"), QString::number(*changes.trackNumber));
    if (changes.discNumber) setExactly(comments, QStringLiteral("DISCNUMBER"), QString::number(*changes.discNumber));
    // A date whose year is already right keeps its month and day: for 2020, "2020-05-01" stays,
    // while for 2021 it becomes "2021". A missing date compares as different and is therefore
    // written.
    if (changes.year && yearOfDate(firstValueOf(comments, {QStringLiteral("DATE")})) != *changes.year)
        setExactly(comments, QStringLiteral("DATE"), fourDigitYear(*changes.year));
    if (changes.genres) setComments(comments, {QStringLiteral("GENRE")}, QStringLiteral("GENRE"), *changes.genres);
    // The names come from the edit and not from the changes, and an empty list removes the
    // composers.
    if (edit.composerNames) setComments(comments, tagkeys::composer, QStringLiteral("COMPOSER"), *edit.composerNames);
    if (changes.series) setComment(comments, tagkeys::series, QStringLiteral("SERIES"), changes.series);
    if (changes.seriesPart) setComment(comments, tagkeys::seriesPart, QStringLiteral("SERIES-PART"), changes.seriesPart);
    // These two go by the exact key, in any letter case, and run after the series fields have been
    // set.
    if (edit.clearSeries) removeExactly(comments, QStringLiteral("MOVEMENTNAME"));
    if (edit.clearPart) removeExactly(comments, QStringLiteral("MOVEMENT"));
    if (changes.conductors) setComments(comments, tagkeys::conductor, QStringLiteral("CONDUCTOR"), *changes.conductors);
    if (changes.lyricists) setComments(comments, tagkeys::lyricist, QStringLiteral("LYRICIST"), *changes.lyricists);
    if (changes.grouping) setComment(comments, tagkeys::grouping, QStringLiteral("GROUPING"), changes.grouping);
    if (changes.discSubtitle)
        setComment(comments, tagkeys::discSubtitle, QStringLiteral("DISCSUBTITLE"), changes.discSubtitle);
    if (changes.originalYear) {
        // ORIGINALDATE takes precedence, and ORIGINALYEAR counts only when the former yields no
        // year. If the year found equals the wanted one, nothing is touched, so "1969-09-26"
        // survives an edit to 1969. A year below 1 removes the comments.
        auto yearRead = yearOfDate(firstValueOf(comments, {QStringLiteral("ORIGINALDATE")}));
        if (!yearRead) yearRead = yearOfDate(firstValueOf(comments, {QStringLiteral("ORIGINALYEAR")}));
        if (yearRead != *changes.originalYear)
            setComment(comments, tagkeys::originalDate, QStringLiteral("ORIGINALDATE"),
                       *changes.originalYear < 1 ? std::nullopt : std::optional(QString::number(*changes.originalYear)));
    }
    if (changes.moods) setComments(comments, tagkeys::mood, QStringLiteral("MOOD"), *changes.moods);
    if (changes.comment) setComment(comments, tagkeys::comment, QStringLiteral("COMMENT"), changes.comment);
    // A tempo below 1 stands for none and removes the comment.
    if (changes.bpm)
        setComment(comments, tagkeys::bpm, QStringLiteral("BPM"),
                   *changes.bpm < 1 ? std::nullopt : std::optional(QString::number(*changes.bpm)));
    if (changes.releaseType)
        setComment(comments, tagkeys::vorbisReleaseType, QStringLiteral("RELEASETYPE"),
                   releaseTypeValue(*changes.releaseType));
    if (changes.label) setComment(comments, tagkeys::label, QStringLiteral("LABEL"), changes.label);
}

} // namespace ks
