/*
 * Checks how title, album, year, track and disc are read out of a path, and how those values then
 * fill an editor's text fields. The first test runs a table of paths through FileHints::of and
 * compares all five results, so a value that must be absent counts as much as one that must be
 * present. The second passes a map of field texts to FileHints::fill, first for one track, then
 * for an album judged by a list of its tracks. The map works both ways: its keys say which fields
 * may be written, and the blank ones receive text.
 */
#include "app/ui/info/file_hints.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using app::EditTarget;
using app::FileHints;
using ks::MetadataField;

// One row of the table. A nullopt means that the path must yield no value, not that the value goes
// unchecked.
struct Hinted {
    const char* path;
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<qint64> year;
    std::optional<qint64> track;
    std::optional<qint64> disc;
};

std::optional<QString> t(const char* text) { return QString::fromUtf8(text); }
constexpr std::nullopt_t none = std::nullopt;

// Digits count as a track number only when a title is left after them: "12.mp3" is the title "12"
// with no track, while "1-07 Song" gives disc 1, track 7. "CD 100" is read as an album name and
// not as a disc folder, and 1899 stays part of the album's name instead of becoming its year.
TEST(FileHintsTest, aPathGivesTitleAlbumYearTrackAndDisc) {
    const std::vector<Hinted> cases{
        {"D:\\Music\\Artist\\1999 - Album\\CD2\\03 - Song.flac", t("Song"), t("Album"), 1999, 3, 2},
        {"Music/Album (2004)/1-07 Song.mp3", t("Song"), t("Album"), 2004, 7, 1},
        // The bracketed year and the spaces around it become one space.
        {"Music/Album [1987] Remaster/05. Song.ogg", t("Song"), t("Album Remaster"), 1987, 5, none},
        {"Music/Films/2001 A Space Odyssey.mp3", t("2001 A Space Odyssey"), t("Films"), none, none, none},
        {"Music/X/12.mp3", t("12"), t("X"), none, none, none},
        {"Music/X/01 - 02 Song.mp3", t("02 Song"), t("X"), none, 1, none},
        // The file name's disc wins over the folder's.
        {"Music/X/Disc 3/2-01 Song.flac", t("Song"), t("X"), none, 1, 2},
        {"Music/X/disc1/04 Song.flac", t("Song"), t("X"), none, 4, 1},
        {"Music/X/CD 100/04 Song.flac", t("Song"), t("CD 100"), none, 4, none},
        {"Music/1999 \u2013 Album/Song.flac", t("Song"), t("Album"), 1999, none, none},
        {"Music/1899 - Album/Song.flac", t("Song"), t("1899 - Album"), none, none, none},
        {"CD2/03 - Song.flac", t("Song"), none, none, 3, 2},
        // A drive names no album, on its own or beneath a disc folder.
        {"D:\\03 - Song.flac", t("Song"), none, none, 3, none},
        {"D:\\CD1\\03 - Song.flac", t("Song"), none, none, 3, 1},
        {"/music//Album/ 07_Song .wav", t("Song"), t("Album"), none, 7, none},
        {"Album/.flac", none, t("Album"), none, none, none},
    };
    for (const Hinted& c : cases) {
        const FileHints hints = FileHints::of(QString::fromUtf8(c.path));
        EXPECT_EQ(hints.title, c.title) << c.path;
        EXPECT_EQ(hints.album, c.album) << c.path;
        EXPECT_EQ(hints.year, c.year) << c.path;
        EXPECT_EQ(hints.track, c.track) << c.path;
        EXPECT_EQ(hints.disc, c.disc) << c.path;
    }
    // Separators and blanks leave no part that could name anything. The check below tests
    // presence, so an optional holding an empty string would fail it too.
    const FileHints empty = FileHints::of(QStringLiteral(" / \\ "));
    EXPECT_FALSE(empty.title || empty.album || empty.year || empty.track || empty.disc);
}

// A nullopt file makes a track without a path, the case that stops an album from being filled
// further down.
EditTarget trackAt(const std::optional<QString>& file, const QString& title = {}) {
    ks::Track track;
    track.id = QStringLiteral("f:t");
    track.title = title;
    track.file = file;
    return EditTarget::ofTrack(track);
}

TEST(FileHintsTest, onlyEmptyFieldsTheEditorHoldsAreFilledAndAnAlbumOnlyFromValuesAllTracksShare) {
    QHash<MetadataField, QString> texts{{MetadataField::title, QStringLiteral("Kept")},
                                        {MetadataField::trackNumber, QString()},
                                        {MetadataField::album, QStringLiteral("  ")}};
    // The path yields Song, Album, 2004, track 7 and disc 1, but the map has no key for year or
    // disc, so those two are dropped. The album text of two spaces counts as empty.
    FileHints::fill(trackAt(QStringLiteral("M/Album (2004)/1-07 Song.mp3")), {}, texts);
    EXPECT_EQ(texts.value(MetadataField::title), QStringLiteral("Kept"));
    EXPECT_EQ(texts.value(MetadataField::trackNumber), QStringLiteral("7"));
    EXPECT_EQ(texts.value(MetadataField::album), QStringLiteral("Album"));
    EXPECT_FALSE(texts.contains(MetadataField::year)); // not editable: never added
    EXPECT_FALSE(texts.contains(MetadataField::discNumber));

    ks::Album album;
    album.id = QStringLiteral("f:a");
    const EditTarget albumTarget = EditTarget::ofAlbum(album);
    // Builds a fresh map on each call, so one case cannot leave text behind for the next. For an
    // album target the title field takes the album hint.
    const auto albumFill = [&](const QList<EditTarget>& tracks) {
        QHash<MetadataField, QString> fields{{MetadataField::title, QString()}, {MetadataField::year, QString()}};
        FileHints::fill(albumTarget, tracks, fields);
        return std::make_pair(fields.value(MetadataField::title), fields.value(MetadataField::year));
    };
    const QString a1 = QStringLiteral("M/1999 - Night/01 A.flac");
    const QString a2 = QStringLiteral("M/1999 - Night/CD2/01 B.flac");
    EXPECT_EQ(albumFill({trackAt(a1), trackAt(a2)}), std::make_pair(QStringLiteral("Night"), QStringLiteral("1999")));
    // Each field is judged by itself: both folders say Night, so the title is filled, while 1999
    // against 2001 leaves the year blank.
    EXPECT_EQ(albumFill({trackAt(a1), trackAt(QStringLiteral("M/2001 - Night/02 B.flac"))}),
              std::make_pair(QStringLiteral("Night"), QString()));
    // One track without a path is enough to leave both fields blank, since the value is then not
    // shared by all.
    EXPECT_EQ(albumFill({trackAt(a1), trackAt(std::nullopt)}), std::make_pair(QString(), QString()));
    EXPECT_EQ(albumFill({}), std::make_pair(QString(), QString()));
}

} // namespace
