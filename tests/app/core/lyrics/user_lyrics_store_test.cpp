/*
 * Checks a store that keeps lyrics by key, and sidecar records by audio path, together in
 * lyrics/user.json. A change ends when its save has ended, so the tests look at the file straight
 * after the task, with no further wait. A second store on the same folder shows what reached the
 * disk, while the first shows what is held in memory. The later tests cover a file that cannot be
 * understood, replaced or read, and changes that overlap.
 */
#include "app/core/lyrics/user_lyrics_store.h"

#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using app::LyricsKey;
using app::SidecarRecord;
using app::UserLyricsEntry;
using app::UserLyricsFrom;
using app::UserLyricsStore;

// In the file a key is a compact JSON array of its three parts. The JSON written by hand in the
// tests below contains this key's id, so a change of its values has to be made there too.
const LyricsKey serverKey{QStringLiteral("jf:1"), QStringLiteral("abc"), QStringLiteral("abc")};
// The empty middle part keeps its place in the id: ["local","","/music/a.flac"].
const LyricsKey localKey{QStringLiteral("local"), QString(), QStringLiteral("/music/a.flac")};

class UserLyricsStoreTest : public ::testing::Test {
protected:
    QString path() const { return support.filePath(QStringLiteral("lyrics/user.json")); }
    std::unique_ptr<UserLyricsStore> newStore() {
        return std::make_unique<UserLyricsStore>([this] { return support.supportDir(); });
    }
    // Takes raw bytes and not a JSON value, so that tests can also plant broken text.
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path()).path());
        kstest::putFile(path(), bytes);
    }

    kstest::TempAppSupport support;
};

// One update carries a text and a sidecar record. The whole file is compared, so the order of
// fields counts: lyrics stand before sidecars although the record is added to the changes first.
TEST_F(UserLyricsStoreTest, savesEntriesAndSidecarRecordsInTheirFixedForm) {
    auto store = newStore();
    kstest::runTask(store->write(serverKey, QStringLiteral("la \"la\""), UserLyricsFrom::pasted));
    app::UserLyricsStore::Changes changes;
    changes.sidecars.append({QStringLiteral("/music/a.flac"), SidecarRecord{QStringLiteral("/music/a.lrc"), QStringLiteral("3:ab")}});
    changes.lyrics.append({localKey, UserLyricsEntry{UserLyricsFrom::file, QStringLiteral("[00:01.00]x")}});
    kstest::runTask(store->update(changes));
    EXPECT_EQ(QString::fromUtf8(kstest::fileBytes(path())),
              QStringLiteral(R"({"version":1,"lyrics":{"[\"jf:1\",\"abc\",\"abc\"]":{"text":"la \"la\"","from":"pasted"},)"
                             R"("[\"local\",\"\",\"/music/a.flac\"]":{"text":"[00:01.00]x","from":"file"}},)"
                             R"("sidecars":{"/music/a.flac":{"path":"/music/a.lrc","print":"3:ab"}}})"));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));

    // A new store has to take its answers from the file, so this proves the saved form can be read
    // back.
    auto reread = newStore();
    EXPECT_EQ(kstest::runTask(reread->read(serverKey)), (UserLyricsEntry{UserLyricsFrom::pasted, QStringLiteral("la \"la\"")}));
    // Looks the record up the other way round, from the lyrics file to the audio files that name
    // it.
    EXPECT_EQ(kstest::runTask(reread->audioFor(QStringLiteral("/music/a.lrc"))), QStringList{QStringLiteral("/music/a.flac")});
    // The answer tells whether there was an entry to remove, hence true and then false.
    EXPECT_TRUE(kstest::runTask(reread->remove(serverKey)));
    EXPECT_FALSE(kstest::runTask(reread->remove(serverKey)));
    // Without a record as second argument, the call deletes the one that is stored.
    kstest::runTask(reread->setSidecar(QStringLiteral("/music/a.flac")));
    EXPECT_EQ(kstest::runTask(newStore()->sidecar(QStringLiteral("/music/a.flac"))), std::nullopt);
}

TEST_F(UserLyricsStoreTest, anUpdateThatChangesNothingWritesNothing) {
    auto store = newStore();
    kstest::runTask(store->write(serverKey, QStringLiteral("words"), UserLyricsFrom::pasted));
    // The file is deleted behind the store's back, so any save would show by bringing it back. The
    // store compares with what it holds in memory: the same text from the same origin is no
    // change, and neither is dropping a record that does not exist.
    QFile::remove(path());
    kstest::runTask(store->write(serverKey, QStringLiteral("words"), UserLyricsFrom::pasted));
    kstest::runTask(store->setSidecar(QStringLiteral("/never/recorded.flac")));
    EXPECT_FALSE(QFile::exists(path()));
}

// A well-formed file with another version is set aside just like a broken one, with its bytes
// unchanged.
TEST_F(UserLyricsStoreTest, aFileItCannotUnderstandIsSetAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"version 2", R"({"version":2,"lyrics":{"[\"jf:1\",\"abc\",\"abc\"]":{"text":"x","from":"pasted"}}})"},
        {"broken JSON", R"({"version":1,"lyrics":{)"},
        {"not UTF-8", "{\"version\":1,\"lyrics\":{\"\xc3\":{}}}"},
        {"not an object", "[1]"},
    };
    for (const auto& c : cases) {
        // Clears the copy made by the case before, so that the one checked below comes from this
        // case.
        QFile::remove(path() + QStringLiteral(".bad"));
        writeFile(c.bytes);
        auto store = newStore();
        EXPECT_EQ(kstest::runTask(store->read(serverKey)), std::nullopt) << c.name;
        // A file that could be read but not understood is no read failure: the store counts as
        // empty and accepts changes.
        EXPECT_FALSE(store->lastReadFailed()) << c.name;
        EXPECT_EQ(kstest::fileBytes(path() + QStringLiteral(".bad")), c.bytes) << c.name;
        // The file is moved, not copied, which leaves its place free for the next save.
        EXPECT_FALSE(QFile::exists(path())) << c.name;
        kstest::runTask(store->write(localKey, QStringLiteral("new"), UserLyricsFrom::pasted));
        EXPECT_TRUE(QFile::exists(path())) << c.name << ": the next change writes a new file";
    }
}

// Each bad entry is skipped alone: "a" has an unknown origin, "b" a number as text, "c" is a list,
// and the record of /x.flac lacks its print. The good entry in the same map survives.
TEST_F(UserLyricsStoreTest, skipsEntriesOfTheWrongShape) {
    writeFile(R"({"version":1,"lyrics":{"a":{"text":"x","from":"typed"},"b":{"text":1,"from":"file"},"c":[],)"
              R"("[\"jf:1\",\"abc\",\"abc\"]":{"text":"kept","from":"file"}},"sidecars":{"/x.flac":{"path":"/x.lrc"},)"
              R"("/y.flac":{"path":"/y.lrc","print":"1:aa"}}})");
    auto store = newStore();
    EXPECT_EQ(kstest::runTask(store->read(serverKey)), (UserLyricsEntry{UserLyricsFrom::file, QStringLiteral("kept")}));
    EXPECT_EQ(kstest::runTask(store->sidecar(QStringLiteral("/x.flac"))), std::nullopt);
    EXPECT_EQ(kstest::runTask(store->sidecar(QStringLiteral("/y.flac"))),
              (SidecarRecord{QStringLiteral("/y.lrc"), QStringLiteral("1:aa")}));
}

// A failed save must undo the whole update in memory, or the store would show lyrics that are lost
// at the next start. The overwritten entry gets back both its text and its origin; the added text
// and the added record disappear.
TEST_F(UserLyricsStoreTest, aFailedSavePutsTheEntriesBackAsTheyWere) {
    auto store = newStore();
    kstest::runTask(store->write(serverKey, QStringLiteral("before"), UserLyricsFrom::pasted));
    // A folder with a file in it where the file goes: the save cannot replace it.
    QFile::remove(path());
    ASSERT_TRUE(QDir().mkpath(path()));
    kstest::putFile(path() + QStringLiteral("/inside"), "");

    app::UserLyricsStore::Changes changes;
    changes.lyrics.append({serverKey, UserLyricsEntry{UserLyricsFrom::file, QStringLiteral("after")}});
    changes.lyrics.append({localKey, UserLyricsEntry{UserLyricsFrom::pasted, QStringLiteral("added")}});
    changes.sidecars.append({QStringLiteral("/a.flac"), SidecarRecord{QStringLiteral("/a.lrc"), QStringLiteral("1:aa")}});
    EXPECT_EQ(kstest::failureOf(store->update(changes)), QStringLiteral("The lyrics kept on this device cannot be saved"));
    EXPECT_EQ(kstest::runTask(store->read(serverKey)), (UserLyricsEntry{UserLyricsFrom::pasted, QStringLiteral("before")}));
    EXPECT_EQ(kstest::runTask(store->read(localKey)), std::nullopt);
    EXPECT_EQ(kstest::runTask(store->sidecar(QStringLiteral("/a.flac"))), std::nullopt);
    // The working file must be cleared away after a failure too.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".tmp")));
}

// Unreadable is not the same as empty. Reads answer nothing and raise the flag, but changes are
// refused, because a save from here would put a nearly empty store in place of lyrics that are
// still there.
TEST_F(UserLyricsStoreTest, anUnreadableFileAnswersNothingFailsChangesAndIsTriedAgain) {
    ASSERT_TRUE(QDir().mkpath(path())); // a folder cannot be read as the file
    auto store = newStore();
    EXPECT_EQ(kstest::runTask(store->read(serverKey)), std::nullopt);
    EXPECT_TRUE(store->lastReadFailed());
    EXPECT_EQ(kstest::runTask(store->audioFor(QStringLiteral("/a.lrc"))), QStringList());
    EXPECT_EQ(kstest::failureOf(store->write(serverKey, QStringLiteral("x"), UserLyricsFrom::pasted)),
              QStringLiteral("The lyrics kept on this device cannot be read"));
    EXPECT_EQ(kstest::failureOf(store->remove(serverKey)), QStringLiteral("The lyrics kept on this device cannot be read"));
    EXPECT_TRUE(QFileInfo(path()).isDir()) << "nothing was written over it";

    ASSERT_TRUE(QDir(path()).removeRecursively());
    writeFile(R"({"version":1,"lyrics":{"[\"jf:1\",\"abc\",\"abc\"]":{"text":"back","from":"pasted"}},"sidecars":{}})");
    // The same store object is asked again, so the failed reading was not kept as its final state;
    // a successful one lowers the flag.
    EXPECT_EQ(kstest::runTask(store->read(serverKey)), (UserLyricsEntry{UserLyricsFrom::pasted, QStringLiteral("back")}));
    EXPECT_FALSE(store->lastReadFailed());
}

TEST_F(UserLyricsStoreTest, changesAskedForTogetherAreSavedTogether) {
    auto store = newStore();
    // With the file already loaded, none of the five writes has to wait for the reading, and they
    // can meet at the save.
    kstest::runTask(store->load());
    QList<kstest::Started<void>> writes;
    for (int n = 0; n < 5; ++n)
        writes.append(kstest::start(store->write({QStringLiteral("s"), QString::number(n), QString()},
                                                 QStringLiteral("text %1").arg(n), UserLyricsFrom::pasted)));
    for (auto& write : writes) {
        // finish() tells that a task has ended, even if it ended with an exception, so the failure
        // has to be checked separately.
        ASSERT_TRUE(write.finish());
        EXPECT_EQ(write.failure(), QString());
    }
    // Read from the file: a save that overwrote the others with an older state would show as a
    // missing number.
    auto reread = newStore();
    for (int n = 0; n < 5; ++n)
        EXPECT_TRUE(kstest::runTask(reread->read({QStringLiteral("s"), QString::number(n), QString()})).has_value()) << n;
}

} // namespace
