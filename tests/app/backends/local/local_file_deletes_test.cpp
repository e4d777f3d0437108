#include "tests/app/backends/local/local_writes_fixture.h"

#include <QFile>
#include <QFileInfo>

#include "tests/ks_core/tags/file_bytes.h"

namespace {

using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;

class LocalFileDeletesTest : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    }
    void TearDown() override {
        close();
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    QString trashed(const QString& name) const { return dataHome + QStringLiteral("/Trash/files/") + name; }
    QString trashInfo(const QString& name) const {
        return dataHome + QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo");
    }
    QString key(const QString& path) { return QStringLiteral("t") + QString::number(trackIdOf(path)); }

    QByteArray oldDataHome;
    QString dataHome = dir.filePath(QStringLiteral("data"));
};

TEST_F(LocalFileDeletesTest, anUndoWithinTheHoldPutsBackTheFileItsRowItsPlaylistPlaceAndItsWaitingTags) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    const qint64 id = trackIdOf(paths[1]);
    const ks::Playlist playlist = runTask(source->createPlaylist(QStringLiteral("Mix"), {key(paths[0]), key(paths[1])}));
    source->db().db().run(QStringLiteral("INSERT INTO waiting_tags (track_id, changes) VALUES (?, '{\"title\":\"Later\"}')"), id);

    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(paths[1])}, 8000));
    EXPECT_EQ(deleted.ids, QStringList{QStringLiteral("t") + QString::number(id)});
    EXPECT_FALSE(deleted.error);
    EXPECT_FALSE(QFileInfo::exists(paths[1]));
    EXPECT_TRUE(QFileInfo::exists(paths[1] + QStringLiteral(".ks-deleted")));
    EXPECT_EQ(trackIdOf(paths[1]), -1) << "the scan removed the row";
    EXPECT_TRUE(QFileInfo::exists(source->heldListPath()));

    clock.advance(8000);
    const auto restored = runTask(source->restoreFiles(deleted.ids));
    EXPECT_EQ(restored.first, 0);
    EXPECT_FALSE(restored.second);
    EXPECT_TRUE(QFileInfo::exists(paths[1]));
    EXPECT_EQ(trackIdOf(paths[1]), id);
    EXPECT_EQ(textAt(QStringLiteral("SELECT title FROM tracks WHERE id = ?"), id), QStringLiteral("Two"));
    const QList<ks::PlaylistItem> items = runTask(source->playlistItems(playlist.id));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].track.id, QStringLiteral("t") + QString::number(id));
    EXPECT_TRUE(source->waitingFor(id));
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));
    EXPECT_EQ(runTask(deleted.later->wait()), std::nullopt);

    // The hold is over: nothing goes to the trash later.
    clock.advance(5000);
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("2.flac"))));
}

TEST_F(LocalFileDeletesTest, afterNineSecondsTheFileIsInTheTrashWithItsInfoAndUndoSaysSo) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    const QString id = key(path);
    const app::FilesDeleted deleted = runTask(source->deleteFiles({id}, 8000));
    ASSERT_EQ(deleted.ids.size(), 1);

    clock.advance(8999);
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("1.flac"))));
    clock.advance(1);
    EXPECT_EQ(runTask(deleted.later->wait()), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("1.flac"))));
    QFile info(trashInfo(QStringLiteral("1.flac")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path="));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".ks-deleted")));
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));

    const auto restored = runTask(source->restoreFiles({id}));
    EXPECT_EQ(restored.first, 1);
    EXPECT_EQ(restored.second, QStringLiteral("It has gone to the Recycle Bin."));
}

TEST_F(LocalFileDeletesTest, aNewFileAtTheOldPlaceStaysAndTheHeldOneGoesToTheTrashUnderItsHeldName) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    const app::FilesDeleted deleted =
        runTask(source->deleteFiles({key(paths[0]), QStringLiteral("t99999"), key(paths[1])}, 8000));
    EXPECT_EQ(deleted.ids.size(), 2);
    EXPECT_EQ(deleted.error, QStringLiteral("The file is gone already."));

    kstest::AudioFixtures::make(music, QStringLiteral("A/1.flac"), soundOf(AudioFormat::Flac, {{"title", {"New"}}}));
    // Undo of the first fails, as its place is taken; it goes to the trash at once.
    const auto restored = runTask(source->restoreFiles({deleted.ids[0]}));
    EXPECT_EQ(restored.first, 1);
    EXPECT_EQ(restored.second, QStringLiteral("A file is at its old place again"));
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac.ks-deleted"))); }));
    EXPECT_TRUE(QFileInfo::exists(paths[0]));
    EXPECT_EQ(source->heldCount(), 1);
}

TEST_F(LocalFileDeletesTest, filesHeldWhenTheSourceStoppedGoToTheTrashAtTheNextStart) {
    open();
    const QStringList paths = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})},
                                        {"A/2.flac", soundOf(AudioFormat::Flac, {{"title", {"Two"}}})}});
    runTask(source->deleteFiles({key(paths[0]), key(paths[1])}, 8000));
    // Stopped within the hold, as a quit or a kill would stop it: the files stay aside, listed.
    close();
    EXPECT_TRUE(QFileInfo::exists(paths[0] + QStringLiteral(".ks-deleted")));
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral(".deleting")));

    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
    for (const QString& name : {QStringLiteral("1.flac"), QStringLiteral("2.flac")}) {
        EXPECT_TRUE(QFileInfo::exists(trashed(name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(trashInfo(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(paths[0] + QStringLiteral(".ks-deleted")));
    EXPECT_EQ(runTask(source->trackTotal()), 0) << "no row comes back";
}

TEST_F(LocalFileDeletesTest, aHeldListThatCannotBeReadIsKeptAsideAndItsFilesAreFoundInTheFolders) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    runTask(source->deleteFiles({key(path)}, 8000));
    close();
    kstest::writeBytesToFile(dbPath + QStringLiteral(".deleting"), "[{\"path\": 12");

    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac"))); }));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".ks-deleted")));
    EXPECT_TRUE(QFileInfo::exists(dbPath + QStringLiteral(".deleting.bad")));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
}

// A trash that takes nothing.
class RefusingTrash final : public platform::FileTrash {
public:
    QCoro::Task<void> trash(QString path) override {
        ++refused;
        throw platform::FileSystemFailure(QStringLiteral("The Recycle Bin did not take it (7)"), path);
        co_return;
    }
    bool canTrash(const QString&) const override { return true; }

    int refused = 0;
};

TEST_F(LocalFileDeletesTest, aFileTheTrashRefusesAtTheEndOfTheHoldComesBackWithItsRow) {
    RefusingTrash refusing;
    trash = &refusing;
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    const qint64 id = trackIdOf(path);
    const app::FilesDeleted deleted = runTask(source->deleteFiles({key(path)}, 8000));
    clock.advance(9000);
    EXPECT_EQ(runTask(deleted.later->wait()), QStringLiteral("The Recycle Bin did not take it (7)"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(trackIdOf(path), id);
    EXPECT_FALSE(QFileInfo::exists(source->heldListPath()));
}

TEST_F(LocalFileDeletesTest, aHeldFileTheTrashRefusesAtTheNextStartKeepsItsEntryInTheList) {
    open();
    const QString path = addMusic({{"A/1.flac", soundOf(AudioFormat::Flac, {{"title", {"One"}}})}}).front();
    runTask(source->deleteFiles({key(path)}, 8000));
    close();

    RefusingTrash refusing;
    trash = &refusing;
    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return refusing.refused == 1; }));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    // Not hidden for ever: the list still names it, for the next start.
    QFile list(dbPath + QStringLiteral(".deleting"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("1.flac.ks-deleted"));
    close();
    trash = nullptr;
    open();
    runTask(source->resume(), std::chrono::seconds(30));
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(trashed(QStringLiteral("1.flac"))); }));
    ASSERT_TRUE(runUntil([&] { return !QFileInfo::exists(dbPath + QStringLiteral(".deleting")); }));
}

} // namespace
