/*
 * Checks the functions that sort a launch's arguments into audio files and links, pack the files
 * for the hand-over, and judge whether a running instance may take the launch. They are called
 * with plain values, without a process, window or socket, and the paths need not exist. Where
 * there is a limit, the tests use a value that just reaches it and one that goes beyond.
 */
#include "host/hand_over.h"
#include "host/launch_arguments.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Stands for the folder that the launch was made in; relative names are resolved against it.
const QString here = QStringLiteral("/home/u/music");

TEST(FilterAudioArguments, keepsTheAbsolutePathsOfAudioFilesInArgumentOrder) {
    struct Case {
        QString argument;
        QString path; // empty: not an audio file
    };
    const std::vector<Case> cases{
        {QStringLiteral("Song.MP3"), QStringLiteral("/home/u/music/Song.MP3")},
        {QStringLiteral("../other/./b.Flac"), QStringLiteral("/home/u/other/b.Flac")},
        {QStringLiteral("/abs/c.opus"), QStringLiteral("/abs/c.opus")},
        {QStringLiteral("album.flac/track"), {}},      // the dot is in a folder's name
        {QStringLiteral("album.flac/track.txt"), {}},
        {QStringLiteral("odd.mp3\\name"), {}},         // a backslash after the dot too
        {QStringLiteral("-x.flac"), {}},               // an option, whatever its ending
        {QStringLiteral("-"), {}},
        {QString(), {}},
        {QStringLiteral("noextension"), {}},
        {QStringLiteral("cover.jpg"), {}},
        {QStringLiteral("song.mp3.part"), {}},
        {QStringLiteral("kestrand://open"), {}},
        {QStringLiteral("a.mp3x"), {}},
        {QStringLiteral(".wav"), QStringLiteral("/home/u/music/.wav")},
        {QStringLiteral("ü.ogg"), QStringLiteral("/home/u/music/ü.ogg")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.argument.toStdString());
        // The paths are worked out from the text alone: "../other/./b.Flac" steps out of music and
        // becomes /home/u/other/b.Flac with its capital kept.
        const QStringList paths = host::filterAudioArguments({each.argument}, here);
        EXPECT_EQ(paths, each.path.isEmpty() ? QStringList() : QStringList{each.path});
    }

    // Not in alphabetical order, so a function that sorted its result would fail here.
    QStringList arguments{QStringLiteral("b.wav"), QStringLiteral("x.txt"), QStringLiteral("a.flac")};
    EXPECT_EQ(host::filterAudioArguments(arguments, here),
              (QStringList{QStringLiteral("/home/u/music/b.wav"), QStringLiteral("/home/u/music/a.flac")}));
}

TEST(FilterAudioArguments, knowsEveryListedExtensionInAnyCase) {
    // Pins the number of endings, so adding or removing one means changing this test too.
    ASSERT_EQ(host::audioExtensions().size(), 13);
    for (const QString& extension : host::audioExtensions()) {
        for (const QString& written : {extension, extension.toUpper()}) {
            SCOPED_TRACE(written.toStdString());
            // The listed endings include their dot: "t" is put straight before them, as in
            // "t.mp3", and the result has to count as an audio file.
            EXPECT_EQ(host::filterAudioArguments({QStringLiteral("t") + written}, here).size(), 1);
        }
    }
}

TEST(FilterAudioArguments, leavesOutPathsTooLongForThePathBuffer) {
    // One slash, 32,762 letters and the 4 characters of ".mp3" make 32,767, the longest path that
    // is kept.
    const QString fits = QStringLiteral("/") + QString(32'767 - 5, u'a') + QStringLiteral(".mp3");
    ASSERT_EQ(fits.size(), 32'767);
    EXPECT_EQ(host::filterAudioArguments({fits}, here).size(), 1);
    // The added letter makes 32,768 characters, and the path is left out without an error.
    EXPECT_TRUE(host::filterAudioArguments({QStringLiteral("/a") + fits.mid(1)}, here).isEmpty());
}

TEST(LinkFromArguments, takesTheFirstArgumentThatIsALink) {
    struct Case {
        QStringList arguments;
        std::optional<QString> link;
        // Empty by default, so that cases without an overlong link need not mention it.
        std::optional<QString> overlong = std::nullopt;
    };
    // The 9 characters of "kestrand:" and 4,087 more make 4,096 bytes, the longest link that is
    // taken. Bytes count and not characters: 2,044 times "é" after the prefix is just 2,053
    // characters but 4,097 bytes.
    const QString longest = QStringLiteral("kestrand:") + QString(4'096 - 9, u'x');
    const std::vector<Case> cases{
        {{QStringLiteral("kestrand:")}, std::nullopt},
        {{QStringLiteral("KESTRAND://open")}, QStringLiteral("KESTRAND://open")},
        {{QStringLiteral("KesTrand:pair?id=1")}, QStringLiteral("KesTrand:pair?id=1")},
        {{QStringLiteral("kestrandx://open")}, std::nullopt},
        {{QStringLiteral("https://kestrand:")}, std::nullopt},
        {{longest}, longest},
        {{longest + u'x'}, std::nullopt, longest + u'x'}, // 4,097 bytes
        {{QStringLiteral("kestrand:") + QString(2'044, u'é')}, std::nullopt,
         QStringLiteral("kestrand:") + QString(2'044, u'é')}, // 4,097 bytes in UTF-8
        {{longest + u'x', QStringLiteral("kestrand://b"), QStringLiteral("kestrand://c")}, QStringLiteral("kestrand://b"),
         longest + u'x'},
        {{QStringLiteral("x") + longest}, std::nullopt},
        {{QStringLiteral("a.mp3"), QStringLiteral("--at-login")}, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').left(40).toStdString());
        EXPECT_EQ(host::linkFromArguments(each.arguments), each.link);
        // Asked apart from the link, because one launch can have both: an overlong link does not
        // hide a usable one after it.
        EXPECT_EQ(host::overlongLinkFromArguments(each.arguments), each.overlong);
    }
}

TEST(CommandLineArguments, dropsTheProgramAndEmptiesArgumentsThatAreNotUtf8) {
    char program[] = "kestrand";
    char good[] = "caf\xc3\xa9.flac";
    // The byte 0xff never occurs in UTF-8. The argument becomes an empty string and not a damaged
    // name, and an empty string counts neither as a file nor as an option.
    char bad[] = "bad\xff.flac";
    char* argv[] = {program, good, bad, nullptr};
    EXPECT_EQ(host::commandLineArguments(3, argv), (QStringList{QStringLiteral("café.flac"), QString()}));
}

TEST(FileBatchPayload, holdsTheLeadingPathsThatFitTheLimit) {
    EXPECT_EQ(host::fileBatchPayload({QStringLiteral("/a.mp3"), QStringLiteral("/b é.flac")}),
              QByteArray("/a.mp3\n/b \xc3\xa9.flac\n"));

    // A slash and the letters make half the limit less one byte; the line feed after the path
    // fills the half.
    const QString half = QStringLiteral("/") + QString(host::fileBatchLimit / 2 - 2, u'a'); // half the limit with its line feed
    const QByteArray two = host::fileBatchPayload({half, half, QStringLiteral("/c.mp3")});
    // Two halves fill the limit exactly, which is still allowed, and leave no room for the third
    // path.
    EXPECT_EQ(two.size(), host::fileBatchLimit);
    EXPECT_FALSE(two.contains("/c.mp3"));
    // The first path takes two bytes more than half, so the second no longer fits. The short third
    // one would, but packing stops at the first that does not fit, so the batch is a leading part
    // of the list without gaps.
    EXPECT_EQ(host::fileBatchPayload({half + QStringLiteral("aa"), half, QStringLiteral("/c.mp3")}).count('\n'), 1);
}

TEST(MayTakeLaunch, takesAnyMainWindowThatIsNotQuitting) {
    using platform::InstanceWindow;
    const QString title = QStringLiteral("Kestrand");
    // The four flags after the title are, in order, quitting, in the tray, visible and minimised.
    // Of these only quitting decides, together with the title.
    struct Case {
        InstanceWindow window;
        bool takes;
    };
    const std::vector<Case> cases{
        {{title, false, false, true, false}, true},  // visible on the screen
        {{title, false, false, false, false}, true}, // hidden, neither minimised nor in the tray
        {{title, false, false, false, true}, true},  // hidden and minimised
        {{title, false, true, false, false}, true},  // hidden in the tray
        {{title, true, false, true, false}, false},  // quitting
        {{title, true, true, false, true}, false},   // quitting from the tray
        {{QStringLiteral("Other"), false, true, false, true}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The windows have no text to print, so a failure is traced by the position in the list,
        // counted from 0.
        SCOPED_TRACE(i);
        EXPECT_EQ(host::mayTakeLaunch(cases[i].window), cases[i].takes);
    }
}

} // namespace
