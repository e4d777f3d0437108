/*
 * Checks where added lyrics end up, either in a .lrc sidecar beside the audio file or in the
 * device's own lyrics/user.json, and how they are taken off again. The fixture runs UserLyrics
 * over a real store in a temporary support folder and over real sidecar files whose writes can be
 * paused. Tests add or remove lyrics, then compare the returned result with the store's entry, the
 * store's sidecar record and the bytes on disk. Those must agree, since lyrics are meant to live
 * in one place at a time.
 */
#include "app/core/lyrics/user_lyrics.h"

#include "app/backends/local/disk_sidecar_files.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

using app::AddedTo;
using app::LyricsKey;
using app::UserLyricsFrom;
using kstest::AudioFormat;

// The same two lines with and without times, so a test can expect "first" as the first parsed line
// whichever text it added.
const QString syncedText = QStringLiteral("[00:01.00]first\n[00:02.00]second\n");
const QString plainText = QStringLiteral("first\nsecond\n");

// The "f~" id makes the track a local one. All tracks built here share that id, so only the path
// in mediaKey tells one from another.
ks::Track localTrack(const QString& path) {
    auto track = kstest::lyricsTrack(QStringLiteral("f~t7"), QStringLiteral("Artist"), QStringLiteral("Song"), 200'000);
    track.mediaKey = path;
    return track;
}

// A local track is keyed by its path alone, with the id part left empty. Any other track loses a
// prefix of exactly three characters, so "s1~abc" gives "abc"; a longer prefix would leave a wrong
// id.
LyricsKey userKeyOf(const ks::Track& track) {
    return {QStringLiteral("local"), track.id.startsWith(QLatin1String("f~")) ? QString() : track.id.mid(3), track.mediaKey};
}

// Sidecar files on disk whose writes can be held at their start, to look at the disk meanwhile.
class HeldSidecarFiles : public app::SidecarFiles {
public:
    // Path and bytes are taken by value, so they live in the coroutine's frame and stay valid
    // while the write waits at the gate.
    QCoro::Task<void> write(QString path, QByteArray bytes) override {
        if (holdWrites) {
            // Set before the wait, so a test can run the event loop until the write has been
            // reached and know that nothing has been put on disk yet.
            held = true;
            co_await gate.wait();
        }
        co_await disk.write(path, bytes);
    }
    // Removing and looking go straight to the disk, so a hold delays writes and nothing else.
    QCoro::Task<void> remove(QString path) override { co_await disk.remove(path); }
    QCoro::Task<std::optional<QString>> find(QString audioPath) override { co_return co_await disk.find(audioPath); }
    QCoro::Task<QStringList> siblings(QString audioPath) override { co_return co_await disk.siblings(audioPath); }
    QCoro::Task<bool> syncedTags(QString audioPath) override { co_return co_await disk.syncedTags(audioPath); }
    QCoro::Task<std::optional<QString>> fingerprint(QString path) override { co_return co_await disk.fingerprint(path); }

    app::DiskSidecarFiles disk;
    bool holdWrites = false;
    bool held = false;
    app::Latch gate;
};

class UserLyricsTest : public ::testing::Test {
protected:
    UserLyricsTest() {
        // Timed.flac gets synced lyrics in its tags, which is what plain lyrics are later
        // outranked by.
        kstest::FixtureSound syncedTags = kstest::soundOf(AudioFormat::Flac);
        syncedTags.lyrics = QStringLiteral("[00:01.00]embedded");
        // The order counts, because tests pick files by index: audio[0] is Song.flac, audio[1]
        // Song.mp3 and audio[3] Alone.flac. The two Song files share a base name and therefore one
        // sidecar, Song.lrc, while Alone.flac shares its name with no other file.
        audio = kstest::AudioFixtures::makeAll(
            music.path(), {{QStringLiteral("Song.flac"), kstest::soundOf(AudioFormat::Flac)},
                           {QStringLiteral("Song.mp3"), kstest::soundOf(AudioFormat::Mp3)},
                           {QStringLiteral("Timed.flac"), syncedTags},
                           {QStringLiteral("Alone.flac"), kstest::soundOf(AudioFormat::Flac)}});
    }

    QString inMusic(const QString& name) const { return QDir(music.path()).filePath(name); }

    // Runs the whole add to its end before returning. An empty result means that the user declined
    // to replace an existing sidecar; a failure to write the sidecar still gives a result, with
    // the reason in addedTo.
    std::optional<app::AddedLyrics> add(const ks::Track& track, const QString& text, app::ConfirmReplace replace = {}) {
        return kstest::runTask(user.add(userKeyOf(track), track, text, UserLyricsFrom::pasted, std::move(replace)));
    }

    // Parses without exceptions: a missing or broken file gives a discarded value, so a caller
    // checks is_object() before indexing into it.
    nlohmann::json userFile() const {
        return nlohmann::json::parse(kstest::fileBytes(support.filePath(QStringLiteral("lyrics/user.json"))).toStdString(),
                                     nullptr, false);
    }

    kstest::TempAppSupport support;
    QTemporaryDir music;
    QStringList audio;
    // The store asks for its folder through this callback, and user is built from store and files,
    // so the members must keep this order.
    app::UserLyricsStore store{[this] { return support.supportDir(); }};
    HeldSidecarFiles files;
    app::UserLyrics user{store, files};
};

TEST_F(UserLyricsTest, placesLyricsBesideTheAudioFileWheneverTheyCanBeRead) {
    struct Case {
        const char* name;
        std::optional<QString> audioName; // none: a server track
        QString text;
        AddedTo addedTo;
    };
    // Gone.flac is never created, so its tags cannot be read. Timed.flac appears twice to show
    // that synced tags outrank plain lyrics but give way to a synced sidecar.
    const Case cases[] = {
        {"a server track", std::nullopt, syncedText, AddedTo::device},
        {"synced lyrics for a file without a sidecar", QStringLiteral("Alone.flac"), syncedText, AddedTo::folder},
        {"plain lyrics for a file whose tags hold synced ones", QStringLiteral("Timed.flac"), plainText, AddedTo::outranked},
        {"synced lyrics for a file whose tags hold synced ones", QStringLiteral("Timed.flac"), syncedText, AddedTo::folder},
        {"plain lyrics for a file that cannot be read", QStringLiteral("Gone.flac"), plainText, AddedTo::tagsUnreadable},
    };
    // The cases share one store and one music folder, so each has to leave no sidecar behind for
    // the next.
    for (const auto& c : cases) {
        ks::Track track = c.audioName ? localTrack(inMusic(*c.audioName))
                                      : kstest::lyricsTrack(QStringLiteral("s1~abc"), QStringLiteral("A"),
                                                            QStringLiteral("T"), 200'000);
        const LyricsKey key = userKeyOf(track);
        // Lyrics kept on this device before, which a sidecar takes over.
        kstest::runTask(store.write(key, QStringLiteral("earlier"), UserLyricsFrom::file));
        const auto added = add(track, c.text);
        ASSERT_TRUE(added.has_value()) << c.name;
        EXPECT_EQ(added->addedTo, c.addedTo) << c.name;
        // "Timed.flac" becomes "Timed.lrc". A server track leaves this empty, which skips the
        // check on disk further down.
        const QString sidecar = c.audioName ? inMusic(QString(*c.audioName).replace(QStringLiteral(".flac"), QStringLiteral(".lrc")))
                                            : QString();
        const auto entry = kstest::runTask(store.read(key));
        if (c.addedTo == AddedTo::folder) {
            EXPECT_EQ(added->sidecarName, QFileInfo(sidecar).fileName()) << c.name;
            EXPECT_EQ(kstest::fileBytes(sidecar), c.text.toUtf8()) << c.name;
            EXPECT_EQ(entry, std::nullopt) << c.name << ": the device's copy is gone";
            // The record ties the audio path to the sidecar and to a fingerprint of the bytes
            // written. Removal depends on it to tell an untouched sidecar from one edited since.
            const auto record = kstest::runTask(store.sidecar(track.mediaKey));
            ASSERT_TRUE(record.has_value()) << c.name;
            EXPECT_EQ(record->path, sidecar) << c.name;
            EXPECT_EQ(record->print, app::fingerprintOf(c.text.toUtf8())) << c.name;
            // UserLyrics answers only with what the device keeps, so lyrics that moved into a
            // sidecar are no longer found here.
            EXPECT_EQ(kstest::runTask(user.lyrics(key)), std::nullopt) << c.name;
        } else {
            EXPECT_EQ(added->sidecarName, std::nullopt) << c.name;
            if (!sidecar.isEmpty()) {
                EXPECT_FALSE(QFile::exists(sidecar)) << c.name;
            }
            ASSERT_TRUE(entry.has_value()) << c.name;
            // The new text must have taken the place of "earlier", not merely left an entry
            // standing.
            EXPECT_EQ(entry->text, c.text) << c.name;
            const auto lyrics = kstest::runTask(user.lyrics(key));
            ASSERT_TRUE(lyrics.has_value()) << c.name;
            EXPECT_EQ(lyrics->source, ks::LyricsSource::user) << c.name;
            // value(0) gives an empty line when nothing was parsed, so that case fails the
            // comparison instead of reading past the end.
            EXPECT_EQ(lyrics->lines.value(0).text, QStringLiteral("first")) << c.name;
        }
        if (c.addedTo == AddedTo::folder) QFile::remove(sidecar);
    }
    // Also catches a sidecar written under a name the cases did not look for.
    EXPECT_EQ(QDir(music.path()).entryList({QStringLiteral("*.lrc")}, QDir::Files), QStringList());
}

TEST_F(UserLyricsTest, aSidecarThatCannotBeWrittenKeepsTheLyricsOnTheDevice) {
    const ks::Track track = localTrack(audio[3]);
    ASSERT_TRUE(QDir().mkpath(inMusic(QStringLiteral("Alone.lrc")))); // a folder stands where the sidecar goes
    // With something inside, the folder cannot be deleted by a plain remove, so it cannot give way
    // to the sidecar.
    kstest::putFile(inMusic(QStringLiteral("Alone.lrc/inside")), "");
    const auto added = add(track, syncedText);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->addedTo, AddedTo::unwritable);
    EXPECT_EQ(kstest::runTask(store.read(userKeyOf(track)))->text, syncedText);
    // No record may point at a sidecar that was never written, or a later removal would go by it.
    EXPECT_EQ(kstest::runTask(store.sidecar(track.mediaKey)), std::nullopt);
}

TEST_F(UserLyricsTest, anExistingSidecarReadByTwoFilesIsReplacedOnlyWhenTheUserAgrees) {
    const QString sidecar = inMusic(QStringLiteral("Song.lrc"));
    kstest::putFile(sidecar, "[00:05.00]theirs");
    const ks::Track flac = localTrack(audio[0]);
    QList<std::pair<QString, QStringList>> asked;
    bool answer = false;
    // Notes each question and replies with the present value of answer, so one callback can first
    // decline and later agree.
    const app::ConfirmReplace replace = [&](QString name, QStringList others) -> QCoro::Task<bool> {
        asked.append({name, others});
        co_return answer;
    };

    EXPECT_EQ(add(flac, syncedText, replace), std::nullopt);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, QStringLiteral("Song.lrc"));
    // The question names the other file that reads this sidecar, here the MP3 with the same base
    // name. The result's sharedPaths gives full paths instead.
    EXPECT_EQ(asked[0].second, QStringList{QStringLiteral("Song.mp3")});
    EXPECT_EQ(kstest::fileBytes(sidecar), QByteArray("[00:05.00]theirs"));
    EXPECT_FALSE(QFile::exists(support.filePath(QStringLiteral("lyrics/user.json")))) << "declining changes nothing";

    answer = true;
    const auto added = add(flac, syncedText, replace);
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->addedTo, AddedTo::folder);
    EXPECT_EQ(added->sidecarName, QStringLiteral("Song.lrc"));
    EXPECT_EQ(added->sharedPaths, QStringList{audio[1]});
    EXPECT_EQ(kstest::fileBytes(sidecar), syncedText.toUtf8());

    // The sidecar stays on removal while the MP3 file reads it.
    EXPECT_FALSE(kstest::runTask(user.canRemove(userKeyOf(flac), flac)));
    // Removal is tried although canRemove said no, to show that remove makes the same check itself
    // and reports what it kept and for whom.
    const auto removed = kstest::runTask(user.remove(userKeyOf(flac), flac));
    EXPECT_FALSE(removed.removed);
    EXPECT_EQ(removed.keptSidecar, QStringLiteral("Song.lrc"));
    EXPECT_EQ(removed.keptFor, QStringList{QStringLiteral("Song.mp3")});
    EXPECT_EQ(removed.sharedPaths, QStringList{audio[1]});
    EXPECT_TRUE(QFile::exists(sidecar));
    EXPECT_EQ(kstest::runTask(store.sidecar(flac.mediaKey)), std::nullopt) << "the record goes all the same";
}

TEST_F(UserLyricsTest, removingTakesOffWhatWasAddedAndNothingElse) {
    const ks::Track track = localTrack(audio[3]);
    const QString sidecar = inMusic(QStringLiteral("Alone.lrc"));
    ASSERT_EQ(add(track, syncedText)->addedTo, AddedTo::folder);
    EXPECT_TRUE(kstest::runTask(user.canRemove(userKeyOf(track), track)));
    auto removed = kstest::runTask(user.remove(userKeyOf(track), track));
    EXPECT_TRUE(removed.removed);
    EXPECT_EQ(removed.keptSidecar, std::nullopt);
    EXPECT_FALSE(QFile::exists(sidecar));
    EXPECT_FALSE(kstest::runTask(user.canRemove(userKeyOf(track), track)));

    // A sidecar edited after it was written is never deleted.
    ASSERT_EQ(add(track, syncedText)->addedTo, AddedTo::folder);
    // The bytes no longer match the recorded fingerprint, so the file now counts as the user's
    // own.
    kstest::putFile(sidecar, "[00:01.00]edited by hand");
    EXPECT_FALSE(kstest::runTask(user.canRemove(userKeyOf(track), track)));
    removed = kstest::runTask(user.remove(userKeyOf(track), track));
    EXPECT_FALSE(removed.removed);
    EXPECT_EQ(kstest::fileBytes(sidecar), QByteArray("[00:01.00]edited by hand"));
    // The record is dropped even though the file stays.
    EXPECT_EQ(kstest::runTask(store.sidecar(track.mediaKey)), std::nullopt);

    // Lyrics on the device are removed from the lyrics file.
    const auto server = kstest::lyricsTrack(QStringLiteral("s1~abc"), QStringLiteral("A"), QStringLiteral("T"), 200'000);
    ASSERT_EQ(add(server, plainText)->addedTo, AddedTo::device);
    EXPECT_TRUE(kstest::runTask(user.canRemove(userKeyOf(server), server)));
    removed = kstest::runTask(user.remove(userKeyOf(server), server));
    EXPECT_TRUE(removed.removed);
    EXPECT_EQ(kstest::runTask(store.read(userKeyOf(server))), std::nullopt);
}

TEST_F(UserLyricsTest, theDevicesCopyIsKeptOnDiskUntilTheSidecarIsWritten) {
    const ks::Track track = localTrack(audio[3]);
    const LyricsKey key = userKeyOf(track);
    kstest::runTask(store.write(key, QStringLiteral("kept on the device"), UserLyricsFrom::pasted));
    files.holdWrites = true;
    // Only started, not run to its end: the add stops inside the held write, and the checks below
    // look at the disk at that moment.
    auto adding = kstest::start(user.add(key, track, syncedText, UserLyricsFrom::pasted, {}));
    ASSERT_TRUE(kstest::runUntil([&] { return files.held; }));
    // Were the program to end here, the lyrics file still holds the user's lyrics.
    const auto onDisk = userFile();
    // Guards the indexing below, which would throw on a discarded value.
    ASSERT_TRUE(onDisk.is_object());
    EXPECT_TRUE(onDisk["lyrics"].contains(app::UserLyricsStore::idOf(key).toStdString()));
    EXPECT_FALSE(QFile::exists(inMusic(QStringLiteral("Alone.lrc"))));

    files.gate.open();
    ASSERT_TRUE(adding.finish());
    EXPECT_EQ(adding.value()->addedTo, AddedTo::folder);
    const auto after = userFile();
    // Once the write is through, the device's entry is gone and a sidecar record, keyed by the
    // audio path, stands in its place.
    EXPECT_FALSE(after["lyrics"].contains(app::UserLyricsStore::idOf(key).toStdString()));
    EXPECT_TRUE(after["sidecars"].contains(track.mediaKey.toStdString()));
    EXPECT_EQ(kstest::fileBytes(inMusic(QStringLiteral("Alone.lrc"))), syncedText.toUtf8());
}

TEST_F(UserLyricsTest, nothingIsWrittenWhileTheLyricsFileCannotBeRead) {
    // A folder in place of user.json makes reading fail. That differs from a missing file, which
    // the other tests start with and which simply means no lyrics yet.
    ASSERT_TRUE(QDir().mkpath(support.filePath(QStringLiteral("lyrics/user.json"))));
    const ks::Track track = localTrack(audio[3]);
    EXPECT_EQ(kstest::failureOf(user.add(userKeyOf(track), track, syncedText, UserLyricsFrom::pasted, {})),
              QStringLiteral("The lyrics kept on this device cannot be read"));
    // The add must find out that the store is unreadable before it touches the music folder, or a
    // sidecar would be left without a record.
    EXPECT_FALSE(QFile::exists(inMusic(QStringLiteral("Alone.lrc"))));
}

TEST(UserLyricsNames, onlyLocalTracksHaveAnAudioFileAndASidecarName) {
    auto local = localTrack(QStringLiteral("/music/Album/Song.v2.flac"));
    EXPECT_EQ(app::UserLyrics::audioOf(local), QStringLiteral("/music/Album/Song.v2.flac"));
    // Only the last suffix is replaced, so "Song.v2.flac" gives "Song.v2.lrc" and not "Song.lrc".
    EXPECT_EQ(app::UserLyrics::sidecarNameOf(local), QStringLiteral("Song.v2.lrc"));
    // Only the id changes. The mediaKey still looks like a path, so this shows that the id decides
    // whether a track is local.
    auto server = local;
    server.id = QStringLiteral("s2~t7");
    EXPECT_EQ(app::UserLyrics::audioOf(server), std::nullopt);
    EXPECT_EQ(app::UserLyrics::sidecarNameOf(server), std::nullopt);
}

} // namespace
