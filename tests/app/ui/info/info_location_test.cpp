// Where an editor's files lie: paths cut into folder and name, the folder that several share,
// and the rows of the location block.
#include "app/ui/info/info_location.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using app::commonFolder;
using app::InfoLocation;
using app::splitPath;

// Both kinds of slash cut, and the last one wins: "a/b\c.ogg" gives "a/b" and "c.ogg". A file
// directly on a drive keeps the separator in its folder, "D:\", because "D:" alone means the
// current directory of that drive. A bare name has an empty folder.
TEST(InfoLocationTest, aPathIsCutAtItsLastSeparatorAndARootKeepsItsOwn) {
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {QStringLiteral("/music/Ann/01.flac"), QStringLiteral("/music/Ann"), QStringLiteral("01.flac")},
        {QStringLiteral("D:\\Music\\01 - Song.flac"), QStringLiteral("D:\\Music"), QStringLiteral("01 - Song.flac")},
        {QStringLiteral("D:\\03 - Song.flac"), QStringLiteral("D:\\"), QStringLiteral("03 - Song.flac")},
        {QStringLiteral("/song.mp3"), QStringLiteral("/"), QStringLiteral("song.mp3")},
        {QStringLiteral("song.mp3"), QString(), QStringLiteral("song.mp3")},
        {QStringLiteral("a/b\\c.ogg"), QStringLiteral("a/b"), QStringLiteral("c.ogg")},
    };
    for (const auto& [path, folder, name] : cases) {
        EXPECT_EQ(splitPath(path).folder, folder) << path.toStdString();
        EXPECT_EQ(splitPath(path).name, name) << path.toStdString();
    }
}

// Whole parts are compared, not characters: /m/Ann and /m/Anna share /m and not /m/Ann. Case
// counts, so /m/a and /M/a have just the root in common, which gives nullopt like an empty list
// does. A single folder is its own common folder.
TEST(InfoLocationTest, theCommonFolderIsTheLongestSharedRunOfPartsButNeverADriveOrTheRoot) {
    const std::vector<std::pair<QStringList, std::optional<QString>>> cases{
        {{}, std::nullopt},
        {{QStringLiteral("/m/A")}, QStringLiteral("/m/A")},
        {{QStringLiteral("/m/A/CD1"), QStringLiteral("/m/A/CD2"), QStringLiteral("/m/A/CD1")}, QStringLiteral("/m/A")},
        {{QStringLiteral("/m/Ann"), QStringLiteral("/m/Anna")}, QStringLiteral("/m")},
        {{QStringLiteral("D:\\A"), QStringLiteral("D:\\B")}, std::nullopt},
        {{QStringLiteral("/a"), QStringLiteral("/b")}, std::nullopt},
        {{QStringLiteral("/m/a"), QStringLiteral("/M/a")}, std::nullopt},
    };
    for (const auto& [folders, common] : cases) EXPECT_EQ(commonFolder(folders), common) << folders.join(QLatin1Char('|')).toStdString();
}

TEST(InfoLocationTest, theBlockShowsOneFileSeveralFilesOrAnAlbumsFoldersAndOffersToShowOnlyWhatIsHere) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Ann"));
    QDir().mkpath(folder);
    const QString here = folder + QStringLiteral("/01.flac");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. The file has to be on disk for exists to be true.
    QFile(here).open(QIODevice::WriteOnly);

    const InfoLocation one = InfoLocation::of({here}, false, false);
    ASSERT_EQ(one.rows.size(), 2);
    EXPECT_EQ(one.rows[0].label, QStringLiteral("Name"));
    EXPECT_EQ(one.rows[0].lines, QStringList{QStringLiteral("01.flac")});
    EXPECT_EQ(one.rows[1].lines, QStringList{folder});
    EXPECT_TRUE(one.exists);
    EXPECT_EQ(one.revealFile, here);
    EXPECT_EQ(one.copyTip, QStringLiteral("Copy path"));
    // The folder row, second after the name, carries the reveal flag, and the flag follows exists:
    // true here, false for the path below that is not on this machine.
    EXPECT_TRUE(one.rowsForView()[1].toMap().value(QStringLiteral("reveal")).toBool());

    const InfoLocation server = InfoLocation::of({QStringLiteral("D:\\Music\\gone.flac")}, false, false);
    EXPECT_FALSE(server.exists);
    EXPECT_FALSE(server.rowsForView()[1].toMap().value(QStringLiteral("reveal")).toBool());

    QStringList many;
    // Gives 1.flac to 10.flac, none of which is on disk; the file made above is 01.flac. Only
    // their folder exists, and that is what revealFolder offers.
    for (int i = 1; i <= 10; ++i) many.append(QStringLiteral("%1/%2.flac").arg(folder).arg(i));
    const InfoLocation files = InfoLocation::of(many, false, false);
    ASSERT_EQ(files.rows.size(), 2);
    EXPECT_EQ(files.rows[1].label, QStringLiteral("Files"));
    // The extra line is the one that counts the rest. Ten files with "and 2 more" mean eight names
    // are listed, nine lines in all.
    EXPECT_EQ(files.rows[1].lines.size(), InfoLocation::filesShown + 1);
    EXPECT_EQ(files.rows[1].lines.first(), QStringLiteral("1.flac"));
    EXPECT_EQ(files.rows[1].lines.last(), QStringLiteral("…and 2 more"));
    EXPECT_EQ(files.revealFolder, folder);
    EXPECT_FALSE(files.revealFile.has_value());
    // Copying is not shortened: the text holds all ten full paths, one per line.
    EXPECT_EQ(files.copyText, many.join(QLatin1Char('\n')));

    // The same ten files shown as an album shrink to one unlabelled row with their folder, and the
    // copied text becomes that folder instead of the paths.
    const InfoLocation album = InfoLocation::of(many, true, true);
    ASSERT_EQ(album.rows.size(), 1);
    EXPECT_EQ(album.rows[0].label, QString());
    EXPECT_EQ(album.copyTip, QStringLiteral("Copy folder"));
    EXPECT_EQ(album.copyText, folder);

    // Folders on two drives have nothing in common, so both are listed and there is no single
    // folder to reveal.
    const InfoLocation apart = InfoLocation::of({QStringLiteral("D:\\A\\1.flac"), QStringLiteral("E:\\B\\2.flac")}, true, true);
    EXPECT_EQ(apart.rows[0].lines, (QStringList{QStringLiteral("D:\\A"), QStringLiteral("E:\\B")}));
    EXPECT_FALSE(apart.revealFolder.has_value());
}

} // namespace
