// The texts of the server and folder panels: the library phrase of a server's detail line, where
// a server is, the artists pass line, track counts and the scan line, and which paths lie on a
// share.
#include "app/ui/settings/sources/source_phrases.h"

#include <gtest/gtest.h>

using app::SourcePhrases;

// A single library gets no phrase unless it is off or holds audiobooks, while zero libraries are
// still worded. Once all are off, the audiobook part is dropped: 2 libraries, 2 off and 1 of
// audiobooks give only "all 2 libraries off".
TEST(SourcePhrases, libraryCountWordsEveryMixOfOffAndAudiobookLibraries) {
    const struct {
        // Both off and books count within count and may overlap. The phrase names the libraries
        // that are on, so 5 with 2 off reads "3 of 5".
        int count, off, books;
        const char* phrase; // nullptr: none
    } cases[] = {
        {1, 0, 0, nullptr},
        {2, 0, 0, "2 libraries"},
        {0, 0, 0, "0 libraries"},
        {1, 1, 0, "library off"},
        {3, 3, 0, "all 3 libraries off"},
        {5, 2, 0, "3 of 5 libraries on"},
        {5, 2, 1, "3 of 5 libraries on, 1 of audiobooks"},
        {1, 0, 1, "audiobooks"},
        {4, 0, 4, "4 libraries of audiobooks"},
        {4, 0, 1, "4 libraries, 1 of audiobooks"},
        {2, 2, 1, "all 2 libraries off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.off << " " << c.books);
        const std::optional<QString> phrase = SourcePhrases::libraryCount(c.count, c.off, c.books);
        // The fallback text lets a missing phrase fail as a readable mismatch, without reading an
        // empty optional.
        if (!c.phrase) EXPECT_FALSE(phrase);
        else EXPECT_EQ(phrase.value_or(QStringLiteral("(none)")), QString::fromUtf8(c.phrase));
    }
}

// The host decides first and the flag only settles the rest: localhost is this computer even when
// the flag is false.
TEST(SourcePhrases, serverWhereTellsThisComputerFromTheNetworkAndRemote) {
    EXPECT_EQ(SourcePhrases::serverWhere(QStringLiteral("127.0.0.1"), true), QStringLiteral("on your computer"));
    EXPECT_EQ(SourcePhrases::serverWhere(QStringLiteral("localhost"), false), QStringLiteral("on your computer"));
    EXPECT_EQ(SourcePhrases::serverWhere(QStringLiteral("192.168.1.20"), true), QStringLiteral("on your network"));
    EXPECT_EQ(SourcePhrases::serverWhere(QStringLiteral("music.example.org"), false), QStringLiteral("remote"));
    // A source without a host (a Plex server reached through its relay) goes by its connection.
    EXPECT_EQ(SourcePhrases::serverWhere(QString(), true), QStringLiteral("on your network"));
    EXPECT_EQ(SourcePhrases::serverWhere(QString(), false), QStringLiteral("remote"));
}

// The pair is songs done and the total, and the flag picks between the two wordings. No pair gives
// an empty text; a total of 0 leaves only the wording, even with 3 songs done.
TEST(SourcePhrases, artistsCountGroupsItsFiguresAndDropsThemBeforeATotal) {
    EXPECT_EQ(SourcePhrases::artistsCount(std::nullopt, false), QString());
    EXPECT_EQ(SourcePhrases::artistsCount(std::pair<qint64, qint64>{0, 0}, false), QStringLiteral("Finding every artist"));
    EXPECT_EQ(SourcePhrases::artistsCount(std::pair<qint64, qint64>{1234, 56789}, false),
              QStringLiteral("Finding every artist · 1,234 of 56,789 songs"));
    EXPECT_EQ(SourcePhrases::artistsCount(std::pair<qint64, qint64>{3, 0}, true), QStringLiteral("Reading tags from the files"));
    EXPECT_EQ(SourcePhrases::artistsCount(std::pair<qint64, qint64>{12, 1000000}, true),
              QStringLiteral("Reading tags from the files · 12 of 1,000,000"));
}

TEST(SourcePhrases, countsAndFolderTexts) {
    EXPECT_EQ(SourcePhrases::tracks(0), QStringLiteral("0 tracks"));
    EXPECT_EQ(SourcePhrases::tracks(1), QStringLiteral("1 track"));
    EXPECT_EQ(SourcePhrases::tracks(12345), QStringLiteral("12,345 tracks"));
    EXPECT_EQ(SourcePhrases::scanLine(false, QStringLiteral("Jazz"), 1204), QStringLiteral("Scanning Jazz · 1,204 files"));
    // An empty folder name still keeps its place in the line, which leaves two spaces before the
    // dot.
    EXPECT_EQ(SourcePhrases::scanLine(true, QString(), 3), QStringLiteral("Updating  · 3 files"));
    EXPECT_EQ(SourcePhrases::scanLine(false, QStringLiteral("MusicD"), 1), QStringLiteral("Scanning MusicD · 1 file"));

    // With the escapes read, this is \\nas\Music\Jazz. A share needs both a server and a share
    // name, so \\nas alone does not count; forward slashes and surrounding spaces are accepted.
    EXPECT_TRUE(SourcePhrases::onShare(QStringLiteral("\\\\nas\\Music\\Jazz")));
    EXPECT_TRUE(SourcePhrases::onShare(QStringLiteral("  //nas/Music ")));
    EXPECT_FALSE(SourcePhrases::onShare(QStringLiteral("\\\\nas")));
    EXPECT_FALSE(SourcePhrases::onShare(QStringLiteral("/home/ann/Music")));

    // The name is the last part of the path, whichever slash separates it, and a trailing slash is
    // ignored. The root has no last part and stands for itself.
    EXPECT_EQ(SourcePhrases::ownFolderName(QStringLiteral("/home/ann/Music/")), QStringLiteral("Music"));
    EXPECT_EQ(SourcePhrases::ownFolderName(QStringLiteral("\\\\nas\\Music")), QStringLiteral("Music"));
    EXPECT_EQ(SourcePhrases::ownFolderName(QStringLiteral("/")), QStringLiteral("/"));
}
