// The words of adding, pasting and removing lyrics, and the reading of a picked lyrics file:
// the size limit, files that hold no lyrics, and files that are no regular files.
#include "app/ui/now_playing/lyrics/lyrics_flows.h"

#include "tests/support/named_pipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using app::AddedLyrics;
using app::AddedTo;
using app::RemovedLyrics;

TEST(LyricsFlows, namesAreJoinedWithCommasAndAnAnd) {
    EXPECT_EQ(app::joinedWithAnd({}), QString());
    EXPECT_EQ(app::joinedWithAnd({QStringLiteral("a.flac")}), QStringLiteral("a.flac"));
    EXPECT_EQ(app::joinedWithAnd({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a and b"));
    // A comma parts the names up to the last pair, which is joined by "and" alone: three names
    // give "a, b and c", with no comma before the "and".
    EXPECT_EQ(app::joinedWithAnd({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
              QStringLiteral("a, b and c"));
}

TEST(LyricsFlows, thePasteDialogSaysWhereTheLyricsWillBeKept) {
    ks::Track folderTrack;
    folderTrack.id = QStringLiteral("f~7");
    // The name in the sentence below comes from this path: its last part, 03 Harbour Lights.flac,
    // with .flac swapped for .lrc. No title is set, so the name can't come from there. serverTrack
    // gets no path, and its sentence names no file.
    folderTrack.mediaKey = QStringLiteral("/music/Low Water/03 Harbour Lights.flac");
    ks::Track serverTrack;
    serverTrack.id = QStringLiteral("s1~7");
    EXPECT_EQ(app::lyricsPlace(folderTrack, std::nullopt),
              QStringLiteral("Saved as 03 Harbour Lights.lrc next to the track. If that folder can't be written to, they "
                             "are saved on this device instead."));
    EXPECT_EQ(app::lyricsPlace(serverTrack, std::nullopt), QStringLiteral("Saved on this device."));
    EXPECT_EQ(app::lyricsPlace(serverTrack, QStringLiteral("Living room")),
              QStringLiteral("Saved on this device. Living room won't see them."));
}

TEST(LyricsFlows, theToastAfterAddingSaysWhereTheLyricsWent) {
    // Builds one outcome of adding lyrics. The file name is filled in for AddedTo::folder alone,
    // so the sentences of the other outcomes have to do without it. The shared paths default to
    // none, which leaves out the closing sentence about other tracks.
    const auto added = [](AddedTo to, QStringList shared = {}) {
        AddedLyrics result;
        result.addedTo = to;
        if (to == AddedTo::folder) result.sidecarName = QStringLiteral("Harbour Lights.lrc");
        result.sharedPaths = std::move(shared);
        return result;
    };
    // The shared tracks go in as full paths, but the sentence shows only the last part:
    // /music/Harbour Lights.mp3 becomes Harbour Lights.mp3. In the last three rows the lyrics end
    // up on the device too, yet each has its own reason to tell, so they can't share the plain
    // device sentence.
    const struct {
        AddedLyrics added;
        QString sentence;
    } cases[] = {
        {added(AddedTo::folder), QStringLiteral("Lyrics saved as Harbour Lights.lrc next to the track")},
        {added(AddedTo::folder, {QStringLiteral("/music/Harbour Lights.mp3"), QStringLiteral("/music/Harbour Lights.ogg")}),
         QStringLiteral("Lyrics saved as Harbour Lights.lrc next to the track. Harbour Lights.mp3 and Harbour "
                        "Lights.ogg reads it too")},
        {added(AddedTo::device), QStringLiteral("Lyrics saved on this device")},
        {added(AddedTo::unwritable), QStringLiteral("Couldn't save next to the track, so the lyrics are saved on this device")},
        {added(AddedTo::outranked), QStringLiteral("Lyrics saved on this device, since the synced lyrics in the track's "
                                                   "file would show over a plain .lrc file")},
        {added(AddedTo::tagsUnreadable),
         QStringLiteral("Lyrics saved on this device, since the track's file couldn't be read to see if it has synced "
                        "lyrics that would show over a plain .lrc file")},
    };
    for (const auto& c : cases) EXPECT_EQ(app::addedSentence(c.added), c.sentence);
}

TEST(LyricsFlows, theToastAfterRemovingSaysWhatStayedAndWhy) {
    // The sentence depends on which of these are set. A kept sidecar comes with the names it is
    // kept for, a file left in place has none because the folder couldn't be checked, and with
    // neither set the flag alone decides between "Lyrics removed" and "Nothing was removed."
    const auto removed = [](bool gone, std::optional<QString> kept, QStringList keptFor, std::optional<QString> left) {
        RemovedLyrics result;
        result.removed = gone;
        result.keptSidecar = std::move(kept);
        result.keptFor = std::move(keptFor);
        result.leftInPlace = std::move(left);
        return result;
    };
    const QString lrc = QStringLiteral("Harbour Lights.lrc");
    // The verb follows the number of names in keptFor: one track "uses" the file, two "use" it. In
    // the first three rows the removed flag is true although the .lrc file is still there, so the
    // flag doesn't mean that the file is gone.
    const struct {
        RemovedLyrics removed;
        QString sentence;
    } cases[] = {
        {removed(true, lrc, {QStringLiteral("Harbour Lights.mp3")}, std::nullopt),
         QStringLiteral("Harbour Lights.lrc stays, because Harbour Lights.mp3 uses it too")},
        {removed(true, lrc, {QStringLiteral("a.mp3"), QStringLiteral("b.ogg")}, std::nullopt),
         QStringLiteral("Harbour Lights.lrc stays, because a.mp3 and b.ogg use it too")},
        {removed(true, std::nullopt, {}, lrc),
         QStringLiteral("Harbour Lights.lrc was left in place, since the folder couldn't be checked for other tracks "
                        "that use it")},
        {removed(true, std::nullopt, {}, std::nullopt), QStringLiteral("Lyrics removed")},
        {removed(false, std::nullopt, {}, std::nullopt),
         QStringLiteral("Nothing was removed. The .lrc file has been changed since it was added.")},
    };
    for (const auto& c : cases) EXPECT_EQ(app::removedSentence(c.removed), c.sentence);
}

TEST(LyricsFlows, theQuestionBeforeReplacingNamesTheOtherTracksThatReadTheFile) {
    const app::Confirmation alone = app::replaceQuestion(QStringLiteral("Tide.lrc"), {});
    EXPECT_EQ(alone.title, QStringLiteral("Replace Tide.lrc?"));
    EXPECT_EQ(alone.text, QStringLiteral("Tide.lrc is already next to this track. Saving the lyrics you added writes over it."));
    EXPECT_EQ(alone.confirm, QStringLiteral("Replace"));
    EXPECT_EQ(alone.confirmId, QStringLiteral("lyrics.replace"));
    const app::Confirmation shared =
        app::replaceQuestion(QStringLiteral("Tide.lrc"), {QStringLiteral("Tide.mp3"), QStringLiteral("Tide.ogg")});
    EXPECT_EQ(shared.text, QStringLiteral("Tide.lrc is already next to this track. Saving the lyrics you added writes "
                                          "over it. Tide.lrc is also the lyrics of Tide.mp3 and Tide.ogg, which will "
                                          "show these too."));
}

class LyricsFileReading : public ::testing::Test {
protected:
    // Returns the full path of the new file. The QFile closes at the end of the scope, so the
    // bytes are written out before a caller hands the path on. The check is an EXPECT because an
    // ASSERT returns without a value, which doesn't compile in a function that returns one.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LyricsFileReading, aFileOfExactlyTheLimitIsReadAndOneByteMoreIsTooBig) {
    QByteArray words = "[00:01.00] Words\n";
    // The first line is 17 bytes long, so this adds the limit less 17 spaces and lands on the
    // limit exactly. A space is one byte in the file and one character in the decoded text, which
    // lets the size check below compare characters with a limit in bytes.
    words += QByteArray(app::maxLyricsFileBytes - words.size(), ' ');
    const app::LyricsFileRead atLimit = app::readLyricsFile(write(QStringLiteral("full.lrc"), words));
    ASSERT_TRUE(atLimit.text.has_value()) << atLimit.refusal.toStdString();
    EXPECT_EQ(atLimit.text->size(), app::maxLyricsFileBytes);
    const app::LyricsFileRead over = app::readLyricsFile(write(QStringLiteral("over.lrc"), words + ' '));
    EXPECT_FALSE(over.text);
    EXPECT_EQ(over.refusal, QStringLiteral("over.lrc is too big to be lyrics."));
}

TEST_F(LyricsFileReading, plainWordsAreLyricsButTimesWithoutWordsAreNot) {
    const app::LyricsFileRead plain = app::readLyricsFile(write(QStringLiteral("words.txt"), "Line one\nLine two\n"));
    EXPECT_EQ(plain.text, QStringLiteral("Line one\nLine two\n")); // the text as read, not the parsed lines
    // The stamps are well formed, so it is the lack of words that gets this file refused, not its
    // format.
    const app::LyricsFileRead times = app::readLyricsFile(write(QStringLiteral("times.lrc"), "[00:01.00]\n[00:02.00]\n"));
    EXPECT_FALSE(times.text);
    EXPECT_EQ(times.refusal, QStringLiteral("times.lrc has no lyrics Kestrand can read. Pick a .lrc file, or a text file "
                                            "with the words in it."));
    // Windows-1252 words are decoded.
    const app::LyricsFileRead old = app::readLyricsFile(write(QStringLiteral("old.txt"), "Caf\xe9 au lait\n"));
    // The byte 0xE9 opens a sequence of three bytes in UTF-8, so with a space after it the file is
    // not valid UTF-8. The é comes from reading the byte as Windows-1252 instead.
    EXPECT_EQ(old.text, QStringLiteral("Café au lait\n"));
}

TEST_F(LyricsFileReading, aPipeOrAFolderOrAMissingFileCannotBeRead) {
    // A pipe reports no size and would hold the read until something writes to it: it is never opened.
    const kstest::NamedPipe pipe(dir.filePath(QStringLiteral("pipe.lrc")));
    EXPECT_EQ(app::readLyricsFile(pipe.path()).refusal,
              QStringLiteral("Couldn't read pipe.lrc. It is a named pipe, not a file."));
    EXPECT_FALSE(pipe.wasOpened());
    // The folder carries the .lrc suffix, so its name gives nothing away and the reader has to
    // look at what kind of entry the path is.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.lrc")));
    EXPECT_EQ(app::readLyricsFile(dir.filePath(QStringLiteral("folder.lrc"))).refusal,
              QStringLiteral("Couldn't read folder.lrc. It is a folder, not a file."));
    // With nothing at the path there is no kind to name, so the refusal ends after its first
    // sentence.
    EXPECT_EQ(app::readLyricsFile(dir.filePath(QStringLiteral("gone.lrc"))).refusal,
              QStringLiteral("Couldn't read gone.lrc."));
}

} // namespace
