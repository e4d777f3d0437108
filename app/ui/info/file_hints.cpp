/*
 * Guesses title, track, disc, album and year from a file's path and offers them for fields still
 * blank. of reads the path from its end: the file name first, then an optional disc folder, then
 * the album folder. "1999 - Album/CD2/03 - Song.flac" gives title Song, track 3, disc 2, album
 * Album and year 1999. fill writes such guesses into the editor's texts without replacing anything
 * already there.
 */
#include "app/ui/info/file_hints.h"

#include <QRegularExpression>

namespace app {

namespace {

// Groups 1 and 2 are disc and track, as in "1-03 Song"; group 3 is a track alone, as in "03.
// Song"; group 4 is the title. A separator or space must follow the number, so "1999 Song" does
// not match and stays whole.
const QRegularExpression& numberPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(\\d{1,2})[-.](\\d{1,3})|(\\d{1,3}))(?:\\s*[-._)]\\s*|\\s+)(.+)$"));
    return pattern;
}

// The whole folder name must fit: "CD2" and "Disc 10" do, "CD2 Bonus" does not.
const QRegularExpression& discFolderPattern() {
    static const QRegularExpression pattern(QStringLiteral("^(?:cd|disc|disk)\\s*(\\d{1,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The brackets may hold nothing but the year. The spaces around them belong to the match, so
// replacing it with one space turns "Album (1999) Deluxe" into "Album Deluxe".
const QRegularExpression& yearInBracketsPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\s*[(\\[]\\s*((?:19|20)\\d{2})\\s*[)\\]]\\s*"));
    return pattern;
}

const QRegularExpression& yearFirstPattern() {
    static const QRegularExpression pattern(QStringLiteral("^((?:19|20)\\d{2})\\s*[-\\x{2013}.]\\s*(.+)$"));
    return pattern;
}

// A drive of a server's path ("D:") holds files but names no album.
bool isDrive(const QString& folder) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]:$"));
    return pattern.match(folder).hasMatch();
}

std::optional<qint64> numberIn(const QRegularExpressionMatch& match, int group) {
    // A group that took no part in the match starts at -1. This tells the two number forms apart.
    if (match.capturedStart(group) < 0) return std::nullopt;
    bool ok = false;
    const qint64 number = match.captured(group).toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void fillEmpty(QHash<ks::MetadataField, QString>& texts, ks::MetadataField field, const std::optional<QString>& text) {
    const auto found = texts.find(field);
    // Nothing is written without a hint, over a text that isn't blank, or for a field that has no
    // entry in texts; no entry is ever added.
    if (!text || found == texts.end() || !found->trimmed().isEmpty()) return;
    *found = *text;
}

void fillEmpty(QHash<ks::MetadataField, QString>& texts, ks::MetadataField field, const std::optional<qint64>& number) {
    fillEmpty(texts, field, number ? std::optional<QString>(QString::number(*number)) : std::nullopt);
}

} // namespace

FileHints FileHints::of(const QString& path) {
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{2,5}$"));
    QStringList parts;
    // Skips the empty parts that a leading or doubled separator leaves.
    for (const QString& part : path.split(separator))
        if (!part.trimmed().isEmpty()) parts.append(part);
    if (parts.isEmpty()) return {};

    FileHints hints;
    QString name = parts.takeLast();
    name.replace(extension, QString());
    name = name.trimmed();
    const QRegularExpressionMatch number = numberPattern().match(name);
    hints.title = unlessEmpty((number.hasMatch() ? number.captured(4) : name).trimmed());
    if (number.hasMatch()) {
        hints.disc = numberIn(number, 1);
        hints.track = numberIn(number, 2);
        if (!hints.track) hints.track = numberIn(number, 3);
    }

    QStringList& folders = parts;
    if (!folders.isEmpty()) {
        const QRegularExpressionMatch disc = discFolderPattern().match(folders.last().trimmed());
        if (disc.hasMatch()) {
            // A disc number in the file name wins over the folder's. The folder is removed either
            // way, so that its parent is read as the album.
            if (!hints.disc) hints.disc = numberIn(disc, 1);
            folders.removeLast();
        }
    }
    // "D:/song.mp3" leaves just the drive, so the hints end without album or year.
    if (folders.isEmpty() || (folders.size() == 1 && isDrive(folders.first().trimmed()))) return hints;

    QString album = folders.last().trimmed();
    const QRegularExpressionMatch bracketed = yearInBracketsPattern().match(album);
    if (bracketed.hasMatch()) {
        hints.year = numberIn(bracketed, 1);
        album = album.replace(bracketed.capturedStart(0), bracketed.capturedLength(0), QStringLiteral(" ")).trimmed();
    } else if (const QRegularExpressionMatch first = yearFirstPattern().match(album); first.hasMatch()) {
        hints.year = numberIn(first, 1);
        album = first.captured(2).trimmed();
    }
    hints.album = unlessEmpty(album);
    return hints;
}

void FileHints::fill(const EditTarget& target, const QList<EditTarget>& tracks,
                     QHash<ks::MetadataField, QString>& texts) {
    using ks::MetadataField;
    if (target.kind == ks::ItemKind::track) {
        if (!target.file) return;
        const FileHints hints = of(*target.file);
        fillEmpty(texts, MetadataField::title, hints.title);
        fillEmpty(texts, MetadataField::trackNumber, hints.track);
        fillEmpty(texts, MetadataField::discNumber, hints.disc);
        fillEmpty(texts, MetadataField::album, hints.album);
        fillEmpty(texts, MetadataField::year, hints.year);
    } else if (target.kind == ks::ItemKind::album && !tracks.isEmpty()) {
        // For an album target the title field holds the album's name, so it is filled from the
        // album hint and not from a track's title.
        fillEmpty(texts, MetadataField::title, shared(tracks, &FileHints::album));
        fillEmpty(texts, MetadataField::year, shared(tracks, &FileHints::year));
    }
}

} // namespace app
