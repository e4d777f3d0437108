// Folders and shares as sources, and the upkeep of saved servers: their libraries, the reading of
// their files' tags and retrying the offline ones.

#include "app/backends/local/local_backend.h"
#include "ks_core/shares/share_connect.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/samba_share.h"

namespace {

using app::AppStage;
using jellyfintest::FakeJellyfinServer;
using kstest::runTask;
using sourcestest::ordered_json;

class SourceUpkeep : public sourcestest::SourcesTest {
protected:
    // The message of the ShareConnectException the task fails with, or a note that it did not.
    QString shareFailure(QCoro::Task<void> task) {
        try {
            runTask(std::move(task));
        } catch (const ks::ShareConnectException& failure) {
            return failure.message();
        }
        return QStringLiteral("(no ShareConnectException)");
    }
};

TEST_F(SourceUpkeep, aFolderBecomesASourceAndRemovingItLetsItsAudiobookMarkGo) {
    QTemporaryDir music;
    kstest::AudioFixtures::make(music.path(), QStringLiteral("Ann/Tide/01 Morning.flac"), kstest::soundOf(kstest::AudioFormat::Flac));
    app::AppState& s = started();
    ASSERT_EQ(s.stage(), AppStage::chooseSource);
    runTask(s.addFolder(music.path()));
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(s.stage(), AppStage::ready);
    ASSERT_NE(s.local(), nullptr);
    const QString id = s.local()->libraries().at(0).id;
    runTask(settings.setBookLibrary(QStringLiteral("f~") + id, true));

    runTask(s.removeFolder(id));
    EXPECT_EQ(s.local(), nullptr);
    EXPECT_FALSE(settings.isBookLibrary(QStringLiteral("f~") + id));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
}

TEST_F(SourceUpkeep, sharesNeedANetworkPathThatAnswersAndTheirSignInGoesWithTheirLastFolder) {
    app::AppState& s = started();
    EXPECT_EQ(shareFailure(s.addShare(QStringLiteral("/home/ann/Music"), QStringLiteral("pw"), QStringLiteral("ann"))),
              QStringLiteral("Enter the folder's network address, like \\\\nas\\Music"));
    EXPECT_EQ(shareFailure(s.addShare(QStringLiteral("\\\\nas\\Music\\Jazz"), QString(), QString())),
              QStringLiteral("Can't find \\\\nas\\Music\\Jazz"));
    // A refused connection reaches the caller as connectShare raised it, and nothing is kept.
    const QString refused = shareFailure(s.addShare(QStringLiteral("\\\\nas\\Music\\Jazz"), QStringLiteral("pw-9"), QStringLiteral(" bob ")));
    EXPECT_NE(refused, QStringLiteral("(no ShareConnectException)"));
    EXPECT_FALSE(refused.contains(QStringLiteral("pw-9")));
    EXPECT_FALSE(memory->values.contains(QStringLiteral("share.\\\\nas\\music")));
    EXPECT_TRUE(s.servers().isEmpty());
    EXPECT_EQ(s.local(), nullptr);

    // Without a user name no connection is made and nothing is stored: the path must answer.
    // Forward slashes count as backslashes.
    sharesThere = {QStringLiteral("//nas/Music/Jazz"), QStringLiteral("\\\\NAS\\Music\\Folk")};
    runTask(s.addShare(QStringLiteral("//nas/Music/Jazz"), QString(), QString()));
    runTask(s.addShare(QStringLiteral("\\\\NAS\\Music\\Folk"), QString(), QString()));
    ASSERT_NE(s.local(), nullptr);
    ASSERT_EQ(s.local()->libraries().size(), 2);
    EXPECT_FALSE(memory->values.contains(QStringLiteral("share.\\\\nas\\music")));

    // The credentials of the share stay while one of its folders does.
    memory->values.insert(QStringLiteral("share.\\\\nas\\music"), QStringLiteral(R"({"user":"bob","password":"pw-9"})"));
    runTask(s.removeFolder(s.local()->libraries().at(0).id));
    EXPECT_TRUE(memory->values.contains(QStringLiteral("share.\\\\nas\\music")));
    runTask(s.removeFolder(s.local()->libraries().at(0).id));
    EXPECT_FALSE(memory->values.contains(QStringLiteral("share.\\\\nas\\music")));
}

// A real share (smbd on 127.0.0.1) mounted through GIO by a GVfs of the test's own.
class ShareMountingFlow : public SourceUpkeep {};

TEST_F(ShareMountingFlow, aShareIsMountedWithItsLoginWhichIsKeptOnlyOnceTheFolderIsFoundAndItsFolderScans) {
    kstest::SambaShare share;
    if (!share.failure().isEmpty()) GTEST_SKIP() << "skipped: " << share.failure().toStdString();
    kstest::AudioFixtures::make(share.folder(), QStringLiteral("Ann/Tide/01 Morning.flac"), kstest::soundOf(kstest::AudioFormat::Flac));
    realShares = true;
    app::AppState& s = started();
    const QString key = QStringLiteral("share.") + share.address().toLower();
    const QString folder = share.address() + QStringLiteral("\\Ann");

    EXPECT_EQ(shareFailure(s.addShare(folder, QStringLiteral("wrong"), share.user())),
              QStringLiteral("Wrong username or password for ") + share.address());
    EXPECT_FALSE(memory->values.contains(key));
    // Mounted with the right login, but the folder is not there: nothing is kept.
    EXPECT_EQ(shareFailure(s.addShare(share.address() + QStringLiteral("\\Nobody"), kstest::SambaShare::password(), share.user())),
              QStringLiteral("Can't find ") + share.address() + QStringLiteral("\\Nobody"));
    EXPECT_FALSE(memory->values.contains(key));
    EXPECT_EQ(s.local(), nullptr);

    runTask(s.addShare(folder, kstest::SambaShare::password(), share.user()));
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(secretOf(key), (ordered_json{{"user", share.user().toStdString()}, {"password", kstest::SambaShare::password().toStdString()}}));
    ASSERT_NE(s.local(), nullptr);
    const QString id = s.local()->libraries().at(0).id;
    EXPECT_EQ(s.local()->pathForLibrary(id), folder);
    // The folder is read where the share is mounted, and its song is found.
    EXPECT_TRUE(kstest::runUntil([&] { return !s.local()->scanning() && s.local()->trackCountFor(id) == 1; }, std::chrono::seconds(60)))
        << s.local()->trackCountFor(id);
}

class ServerUpkeep : public sourcestest::SourcesTest {
protected:
    void SetUp() override {
        saveServers({ordered_json{{"id", "jellyfin:srv1"}, {"kind", "jellyfin"}, {"tag", "s"}, {"name", "Den"},
                                  {"url", server.base().toString().toStdString()}, {"user", "ann"}, {"userId", "u1"}}});
        memory->values.insert(QStringLiteral("server.s"), QStringLiteral(R"({"token":"tok-secret-42"})"));
    }
    FakeJellyfinServer server{{{QStringLiteral("m1"), QStringLiteral("Music"), 2}, {QStringLiteral("m2"), QStringLiteral("Talk"), 1}}};
};

TEST_F(ServerUpkeep, theLastVisibleLibraryStaysOnAndLibraryNamesFallBackToTheirOwn) {
    app::AppState& s = started(true);
    ASSERT_EQ(s.stage(), AppStage::ready);
    app::ServerSource* source = s.servers()[0];
    const ks::Library music{QStringLiteral("m1"), QStringLiteral("Music")};
    const ks::Library talk{QStringLiteral("m2"), QStringLiteral("Talk")};
    ASSERT_TRUE(s.canTurnOffLibrary(*source, music));
    const qint64 version = s.libraryVersion();
    runTask(s.setLibraryOn(source, talk, false));
    EXPECT_GT(s.libraryVersion(), version);
    EXPECT_EQ(combined.libraries().size(), 1);
    EXPECT_FALSE(s.canTurnOffLibrary(*source, music));
    runTask(s.setLibraryOn(source, music, false));
    EXPECT_FALSE(source->saved.librariesOff.contains(QStringLiteral("m1")));
    EXPECT_TRUE(s.canTurnOffLibrary(*source, talk)); // turning back on is always allowed
    runTask(s.setLibraryOn(source, talk, true));
    EXPECT_TRUE(source->saved.librariesOff.isEmpty());
    EXPECT_EQ(combined.libraries().size(), 2);

    runTask(s.renameLibrary(source, music, QStringLiteral(" Records ")));
    EXPECT_EQ(source->saved.libraryNames.at(QStringLiteral("m1")), QStringLiteral("Records"));
    EXPECT_TRUE(storedServers()[0]["libraryNames"].contains("m1"));
    // The combined library's entry (with its tag and the user's name) works as well.
    runTask(s.renameLibrary(source, ks::Library{QStringLiteral("s~m1"), QStringLiteral("Records")}, QStringLiteral("Music")));
    EXPECT_FALSE(source->saved.libraryNames.contains(QStringLiteral("m1")));

    // The file-tag choice is stored once it differs from what the source does now.
    EXPECT_FALSE(source->saved.readFileTags.has_value());
    runTask(s.setReadsFileTags(source, !s.readsFileTags(*source)));
    ASSERT_TRUE(source->saved.readFileTags.has_value());
    EXPECT_EQ(s.readsFileTags(*source), *source->saved.readFileTags);
    EXPECT_EQ(storedServers()[0]["readFileTags"], *source->saved.readFileTags);
}

TEST_F(ServerUpkeep, retryingOfflineServersReconnectsThoseThatAnswerAndShowsTheFirstFailure) {
    server.http.goAway();
    app::AppState& s = started(true);
    ASSERT_EQ(s.stage(), AppStage::chooseSource);
    ASSERT_EQ(s.offlineServers().size(), 1);
    EXPECT_EQ(s.error(), QStringLiteral("Can't reach 127.0.0.1"));

    runTask(s.retryOffline());
    EXPECT_EQ(s.error(), QStringLiteral("Can't reach 127.0.0.1"));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);

    ASSERT_TRUE(server.http.comeBack());
    runTask(s.retryOffline());
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(s.stage(), AppStage::ready);
    EXPECT_TRUE(s.offlineServers().isEmpty());
}

} // namespace
