/*
 * Drives an AppState through its start, late and failed answers, offline probing, the move of
 * older settings and the composer check, with time, secrets and servers in the test's hands. A
 * test writes the preferences file, calls make() to build the state on it, scripts the servers'
 * answers, then calls startInit() and moves the fake clock. Preferences must be written before
 * make(), which loads the settings from them, and answers scripted after it, because make()
 * creates the object that holds them. Moving the clock makes waits due, while runUntil() waits for
 * the coroutines behind them to get there.
 */
#include "app/sources/app_state.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/state/composer_check.h"
#include "app/state/library_filter.h"
#include "app/state/notices.h"
#include "app/state/preferences.h"
#include "app/state/secret_store.h"
#include "ks_core/base/signal_wait.h"
#include "platform/secret_store.h"
#include "tests/support/fake_backend.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "ks_core/base/clock_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using app::AppStage;
using app::AppState;
using app::Reopened;
using app::ServerSource;
using kstest::runTask;
using kstest::runUntil;
using nlohmann::ordered_json;

namespace {

// Secrets in memory, answered at once, or while `silent` only once released; every operation
// asked is noted.
class MemorySecrets : public platform::SecretStore {
public:
    QHash<QString, QString> values;
    QStringList asked; // "read <key>" and "write <key>", in order
    bool silent = false;
    int waiting = 0; // operations not answered yet

    // Answers every operation that waits (on the next turn of the event loop).
    void release() { std::exchange(gate_, std::make_shared<ks::OneShot>())->signal(); }

    // The request is noted before the wait, so `asked` shows it even if the store never answers.
    // The value is looked up after the wait and so is the one held at release, not the one held
    // when asked.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        asked.append(QStringLiteral("read ") + key);
        co_await answered();
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    // A value of nullopt removes the key. While the write waits, `values` stays as it was.
    QCoro::Task<void> write(QString key, std::optional<QString> value) override {
        asked.append(QStringLiteral("write ") + key);
        co_await answered();
        if (value) values.insert(key, *value);
        else values.remove(key);
    }

private:
    // The local copy of the gate keeps the signal alive: release() swaps a new one into `gate_`
    // and would otherwise drop the one these coroutines wait on. release() leaves `silent` set, so
    // operations asked later wait on the new gate until the next release. `waiting` falls only
    // once a coroutine has resumed, so zero means that none is still held here.
    QCoro::Task<void> answered() {
        if (!silent) co_return;
        const std::shared_ptr<ks::OneShot> gate = gate_;
        ++waiting;
        co_await ks::nextSignal(gate.get(), &ks::OneShot::fired);
        --waiting;
    }
    std::shared_ptr<ks::OneShot> gate_ = std::make_shared<ks::OneShot>();
};

// Reopens servers as the test says: after a delay on the fake clock, with a fake backend or a
// failure text. Every backend it makes lives at one address.
class ScriptedReopening : public app::ServerReopening {
public:
    explicit ScriptedReopening(kstest::FakeClock& clock) : clock_(clock) {}

    // For example, {12'000, nullopt} opens a backend after 12 s, and {100, "text"} fails with that
    // text after 100 ms.
    struct Answer {
        qint64 afterMs = 0;
        std::optional<QString> failure; // none opens a backend
    };
    QHash<QString, Answer> answers; // by tag; a tag without one fails at once
    QStringList asked;
    // Counts the calls asleep on the clock. With a delay of 0 it rises and falls without a
    // suspension in between, so a waiting test never sees it above zero.
    int running = 0;

    // The tag and the answer are copied before the sleep, so nothing is read through `source`
    // after it. The tag also shapes the backend: "s" gives the id "fake:s" and the name "Box s",
    // which the tests later look for in the saved entry and in the notices. The secret record is
    // ignored.
    QCoro::Task<Reopened> reopen(const ServerSource& source, app::SecretRecord) override {
        const QString tag = source.saved.tag;
        asked.append(tag);
        const Answer answer = answers.value(tag, Answer{0, QStringLiteral("Could not connect: no answer scripted")});
        ++running;
        if (answer.afterMs > 0) co_await clock_.sleep(answer.afterMs);
        --running;
        if (answer.failure) co_return Reopened{{}, answer.failure, false};
        // The raw pointer lets the library list be set first; OwnedBackend then takes ownership in
        // the result.
        auto* backend = new kstest::FakeBackend(QStringLiteral("fake:") + tag, QStringLiteral("Box ") + tag);
        backend->libraryList = {ks::Library{QStringLiteral("L"), QStringLiteral("Music")}};
        co_return Reopened{app::OwnedBackend(backend), std::nullopt, false};
    }
    std::optional<QUrl> addressOf(ks::MusicBackend&) const override { return QUrl(QStringLiteral("http://10.0.0.9:4533")); }

private:
    kstest::FakeClock& clock_;
};

// The tag makes the entry distinct: "s" gives the id "id-s", while the address is the same for
// every tag. The name stays empty, so a name found later came from somewhere else.
app::SavedServer saved(const char* tag, const char* kind = "subsonic") {
    app::SavedServer entry;
    entry.id = QStringLiteral("id-") + QString::fromLatin1(tag);
    entry.kind = QString::fromLatin1(kind);
    entry.tag = QString::fromLatin1(tag);
    entry.url = QStringLiteral("http://10.0.0.9:4533");
    return entry;
}

// An app state over a real preferences file, a real folder library in a temporary folder, a
// fake clock, secrets in memory and scripted servers.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { preferences = std::make_unique<app::Preferences>(dir.filePath(QStringLiteral("preferences.json"))); }
    // A save of the servers that a late answer started ends before the settings under it go, and
    // what still waits on a silent store is answered.
    void TearDown() override {
        // The release comes first because coroutines held at the gate still use members of the
        // fixture, and they have to finish before those are destroyed.
        memory->release();
        EXPECT_TRUE(runUntil([this] { return memory->waiting == 0; }));
        if (state) EXPECT_TRUE(runUntil([this] { return !state->savingServers(); }));
    }

    // The Preferences object is built anew after the write so that it starts from the new file. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void writePreferences(const ordered_json& values) {
        QFile file(dir.filePath(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(values.dump()));
        file.close();
        preferences = std::make_unique<app::Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    }
    // The list is stored as JSON text inside a string value, not as a nested array, hence the
    // inner dump(). Tests that read it back get a string and parse it again.
    void saveServers(const QList<app::SavedServer>& list) {
        ordered_json array = ordered_json::array();
        for (const auto& entry : list) array.push_back(entry.toJson());
        writePreferences({{"servers", array.dump()}});
    }

    // Builds the state but does not start it, so a test can still script answers or look at the
    // loading stage. The plain pointer `reopening` is taken before ownership moves into the
    // options, and a later make() points it at the new object.
    AppState& make() {
        settings.load(*preferences);
        auto owned = std::make_unique<ScriptedReopening>(clock);
        reopening = owned.get();
        app::AppStateOptions options;
        options.clock = &clock;
        options.reopening = std::move(owned);
        // `answers` is read at the moment of the probe, so a test can change the outcome between
        // two probes. The recorded clock times let it check the spacing.
        options.probe = [this](QUrl) -> QCoro::Task<bool> {
            probes.append(clock.monotonicMs());
            co_return answers;
        };
        state = std::make_unique<AppState>(
            app::AppStateParts{combined, settings, secrets, notices, nullptr, nullptr, nullptr, nullptr, dir.path()},
            std::move(options));
        QObject::connect(&notices, &app::Notices::notice, [this](const QString& text) { said.append(text); });
        return *state;
    }
    // Starts the state and waits until every server is being reopened or the start is over.
    void startInit() {
        // Cleared here because one test may start several states in turn.
        done = false;
        // The state and the flag are parameters, not captures: a coroutine keeps its parameters in
        // its own frame, while captures would live in `run`, which is gone when this method
        // returns and the start may still be under way.
        auto run = [](AppState& s, bool& flag) -> QCoro::Task<void> {
            co_await s.init();
            flag = true;
        };
        run(*state, done);
        // With a scripted delay this returns while the server sleeps on the clock and `done` is
        // false. With a delay of 0 `running` is never seen above zero, so it returns when the
        // start is over.
        ASSERT_TRUE(runUntil([this] { return done || (reopening->running > 0); }));
    }

    // Members are destroyed in reverse order, so the state goes before the combined backend,
    // notices, secrets, settings, preferences and clock it was given, and the folder goes last.
    QTemporaryDir dir;
    kstest::FakeClock clock;
    std::unique_ptr<app::Preferences> preferences;
    app::AppSettings settings;
    // Owned by `secrets` below. This pointer is for looking inside, and it must be declared first
    // because the initializer of `secrets` uses it.
    MemorySecrets* memory = new MemorySecrets;
    app::SecretStore secrets{std::unique_ptr<platform::SecretStore>(memory)};
    app::Notices notices;
    app::CombinedBackend combined;
    ScriptedReopening* reopening = nullptr;
    std::unique_ptr<AppState> state;
    QList<qint64> probes;
    // What the probe reports; false stands for an address that does not answer.
    bool answers = false;
    QStringList said;
    bool done = false;
};

} // namespace

// Nothing here moves the clock: without a server or folder the start has to end by itself.
TEST_F(AppStateTest, withoutSourcesTheStartEndsInChooseSource) {
    AppState& s = make();
    EXPECT_EQ(s.stage(), AppStage::loading);
    startInit();
    ASSERT_TRUE(runUntil([this] { return done; }));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(s.library(), nullptr);
    EXPECT_EQ(s.filterKey(), QStringLiteral("folders"));
    EXPECT_EQ(s.sourceText(), QStringLiteral("local"));
    ASSERT_NE(s.folders(), nullptr);
    EXPECT_EQ(s.local(), nullptr); // no folder yet
    // The start ran the migration: the saved list now exists, empty.
    EXPECT_TRUE(settings.serversKnown());
    EXPECT_EQ(preferences->getString(QStringLiteral("servers")), QStringLiteral("[]"));
}

// The server needs 12 s and the start waits 10 s at most. At 9,999 ms the start still runs, at
// 10,000 ms it ends in chooseSource, and at 12,000 ms the answer still counts. So the cap ends the
// waiting, not the attempt.
TEST_F(AppStateTest, aServerThatAnswersAfterTheCapTurnsTheStageReadyWhenItAnswers) {
    saveServers({saved("s")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {12'000, std::nullopt});
    startInit();
    EXPECT_FALSE(done);
    EXPECT_TRUE(s.servers().at(0)->connecting);

    clock.advance(9'999);
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(runUntil([this] { return done; }));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.library(), nullptr);

    clock.advance(2'000);
    ASSERT_TRUE(runUntil([&] { return s.stage() == AppStage::ready; }));
    EXPECT_EQ(s.error(), std::nullopt);
    EXPECT_EQ(s.library(), &combined);
    ServerSource* entry = s.servers().at(0);
    EXPECT_FALSE(entry->connecting);
    // The entry was saved without a name or source id; both are now filled in from the backend
    // that opened.
    EXPECT_EQ(entry->saved.name, QStringLiteral("Box s"));
    EXPECT_EQ(entry->saved.sourceId, QStringLiteral("fake:s"));
    EXPECT_EQ(combined.byTag(QStringLiteral("s")), entry->backend());
    // The late answer is saved.
    ASSERT_TRUE(runUntil([&s] { return !s.savingServers(); }));
    EXPECT_TRUE(preferences->getString(QStringLiteral("servers")).value_or(QString()).contains(QStringLiteral("fake:s")));
}

// "s" is scripted to fail after 100 ms, while "s3" has no script and fails without a delay. The
// error shown is still that of "s", so the place in the list decides, not the shortest delay.
TEST_F(AppStateTest, serversThatFailLeaveTheFirstFailureAsTheErrorAndStayListed) {
    saveServers({saved("s"), saved("s2", "plex"), saved("s3")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {100, QStringLiteral("Can't reach 10.0.0.9")});
    startInit();
    clock.advance(100);
    ASSERT_TRUE(runUntil([this] { return done; }));
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_EQ(s.error(), QStringLiteral("Can't reach 10.0.0.9"));
    ASSERT_EQ(s.servers().size(), 3);
    // Plex servers are reopened through the account, which no one signed in to.
    EXPECT_EQ(s.servers()[1]->error(), QStringLiteral("Not signed in to Plex. Sign in again to reach it."));
    EXPECT_TRUE(s.servers()[2]->offlineSince().has_value());
    // This server never answered and has no saved name, so its offline name is made from its kind
    // and host. The three servers give two kinds in the source text below, each named once.
    EXPECT_EQ(combined.offlineNameOf(QStringLiteral("s3")), QStringLiteral("Navidrome on 10.0.0.9"));
    EXPECT_EQ(s.sourceText(), QStringLiteral("plex+subsonic"));
    EXPECT_EQ(s.filterKey(), QStringLiteral("id-s"));
}

TEST_F(AppStateTest, anOfflineServerIsProbedOnTheRetryScheduleUntilItIsBack) {
    saveServers({saved("s")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {0, std::nullopt});
    startInit();
    ASSERT_TRUE(runUntil([this] { return done; }));
    ASSERT_EQ(s.stage(), AppStage::ready);
    ServerSource* entry = s.servers().at(0);
    ks::MusicBackend* first = entry->backend();

    // A request failed for want of a connection and the address does not answer either.
    const qint64 lost = clock.monotonicMs();
    // `answers` is still false, so the probe made by unreachable() fails too, and the entry loses
    // its backend.
    runTask(s.unreachable(first));
    EXPECT_EQ(entry->backend(), nullptr);
    EXPECT_EQ(entry->error(), QStringLiteral("Can't reach 10.0.0.9"));
    EXPECT_EQ(said, QStringList{QStringLiteral("Can\u2019t reach Box s on 10.0.0.9.")});
    EXPECT_EQ(s.stage(), AppStage::chooseSource);
    EXPECT_TRUE(s.retryPending(*entry));

    // 3, 5, 10, 20, then every 30 s.
    probes.clear();
    for (int step = 0; step < 7; ++step) {
        // Moves exactly to the next due timer, whatever its interval, so the schedule is measured
        // and not assumed. The dereference needs a pending timer, which retryPending() above
        // vouches for on the first pass.
        clock.advance(*clock.nextDueMs() - clock.nowMs());
        // Gives the probe turns of the event loop to be recorded and the next wait to be set
        // before the clock moves again.
        runUntil([&] { return probes.size() == step + 1; }, std::chrono::seconds(2));
    }
    // The first gap counts from the loss of the connection. Probes at 3, 8, 18, 38, 68, 98 and 128
    // s after it give gaps of 3, 5, 10, 20, 30, 30 and 30 s.
    QList<qint64> gaps;
    qint64 before = lost;
    for (qint64 at : probes) {
        gaps.append(at - before);
        before = at;
    }
    EXPECT_EQ(gaps, (QList<qint64>{3'000, 5'000, 10'000, 20'000, 30'000, 30'000, 30'000}));
    EXPECT_EQ(reopening->asked.size(), 1); // probes that get no answer reopen nothing

    // It answers again: reopened, announced, and no further probe is pending.
    answers = true;
    clock.advance(*clock.nextDueMs() - clock.nowMs());
    ASSERT_TRUE(runUntil([&] { return said.last() == QStringLiteral("Box s on 10.0.0.9 is back."); }));
    EXPECT_NE(entry->backend(), nullptr);
    EXPECT_EQ(s.stage(), AppStage::ready);
    EXPECT_FALSE(s.retryPending(*entry));
    EXPECT_EQ(entry->lastError(), std::nullopt);
}

TEST_F(AppStateTest, aProbeThatAnswersKeepsTheServerAndASecondReportWhileProbingDoesNothing) {
    saveServers({saved("s")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {0, std::nullopt});
    startInit();
    ASSERT_TRUE(runUntil([this] { return done; }));
    ks::MusicBackend* backend = s.servers().at(0)->backend();
    // Set before the report: the address answers the probe, so one failed request costs the server
    // neither its backend nor its place, and no notice is shown.
    answers = true;
    runTask(s.unreachable(backend));
    EXPECT_EQ(s.servers().at(0)->backend(), backend);
    EXPECT_TRUE(said.isEmpty());
    EXPECT_FALSE(s.retryPending(*s.servers().at(0)));

    // A retry asked while an attempt runs changes nothing.
    ServerSource* entry = s.servers().at(0);
    // Set by hand to stand for an attempt in progress. The one reopening counted below is that of
    // the start.
    entry->connecting = true;
    runTask(s.retryServer(entry));
    EXPECT_EQ(reopening->asked.size(), 1);
    entry->connecting = false;
}

TEST_F(AppStateTest, disposingEndsTheProbing) {
    saveServers({saved("s")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {0, std::nullopt});
    startInit();
    ASSERT_TRUE(runUntil([this] { return done; }));
    runTask(s.unreachable(s.servers().at(0)->backend()));
    // The one timer left is the wait for the next probe, so the start has left none of its own
    // behind. That makes the zero after dispose() mean that the probing was ended.
    ASSERT_EQ(clock.activeTimerCount(), 1);
    s.dispose();
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(AppStateTest, theSettingsOfEarlierVersionsBecomeOneSavedServer) {
    struct Case {
        const char* mode;
        QHash<QString, QString> secrets;
        std::optional<ordered_json> entry; // the saved entry, or none
        std::optional<QString> record;     // under "server.s"
    };
    const QHash<QString, QString> subsonic = {{"subsonic.url", "http://10.0.0.5:4533/music/"}, {"subsonic.user", "bob"},
                                              {"subsonic.pass", "hunter2"}};
    QHash<QString, QString> noPass = subsonic;
    noPass.remove(QStringLiteral("subsonic.pass"));
    const Case cases[] = {
        {"subsonic", subsonic,
         ordered_json{{"id", "subsonic:10.0.0.5:4533/music"}, {"kind", "subsonic"}, {"tag", "s"}, {"name", ""},
                      {"url", "http://10.0.0.5:4533/music/"}, {"user", "bob"}, {"sourceId", "subsonic:10.0.0.5:4533bob"}},
         QStringLiteral(R"({"password":"hunter2"})")},
        {"subsonic", noPass, std::nullopt, std::nullopt},
        {"emby", {{"jellyfin.url", "http://10.0.0.6:8096"}, {"jellyfin.userId", "u1"}, {"jellyfin.token", "tk"}},
         ordered_json{{"id", "emby:http://10.0.0.6:8096"}, {"kind", "emby"}, {"tag", "s"}, {"name", ""},
                      {"url", "http://10.0.0.6:8096"}, {"userId", "u1"}},
         QStringLiteral(R"({"token":"tk"})")},
        {"plex", {{"plex.lastServer", "m1"}}, ordered_json{{"id", "plex:m1"}, {"kind", "plex"}, {"tag", "s"}, {"name", ""}},
         std::nullopt},
        {"", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The last state must finish saving and be gone before writePreferences() replaces the
        // Preferences object its settings were loaded from.
        if (state) ASSERT_TRUE(runUntil([this] { return !state->savingServers(); }));
        state.reset();
        writePreferences({{"source.mode", c.mode}});
        memory->values = c.secrets;
        // A key of another form, left from an older version, goes too; without a mode the store
        // is not asked at all.
        const bool modeless = QByteArray(c.mode).isEmpty();
        // Emby is left out because this key holds its real token, which the insert would
        // overwrite.
        if (modeless || QByteArray(c.mode) == "subsonic")
            memory->values.insert(QStringLiteral("jellyfin.token"), QStringLiteral("left over"));
        memory->asked.clear();
        make();
        startInit();
        ASSERT_TRUE(runUntil([this] { return done; }));

        // A missing value is parsed as JSON null, so it fails the array check below instead of
        // throwing from the parser.
        const ordered_json stored = ordered_json::parse(preferences->getString(QStringLiteral("servers")).value_or("null").toStdString());
        ASSERT_TRUE(stored.is_array());
        if (c.entry) {
            ASSERT_EQ(stored.size(), 1u);
            // An ordered_json keeps its keys in insertion order, so comparing the text also checks
            // the order of the fields and that no extra field is written.
            EXPECT_EQ(stored[0].dump(), c.entry->dump());
        } else {
            EXPECT_TRUE(stored.empty());
        }
        EXPECT_EQ(preferences->getInt(QStringLiteral("servers.added")), c.entry ? 1 : 0);
        // A missing key reads as an empty string, so this also covers the cases that expect no
        // record.
        EXPECT_EQ(memory->values.value(QStringLiteral("server.s")), c.record.value_or(QString()));
        // Without a mode the left-over token stays where it is, since the store is not asked, so
        // the check for removed keys applies to the other cases.
        if (modeless) EXPECT_EQ(memory->asked, QStringList());
        else
            for (const QString& key : app::secret_keys::earlierForm) EXPECT_FALSE(memory->values.contains(key)) << key.toStdString();
        EXPECT_EQ(preferences->getString(QStringLiteral("source.mode")).value_or(QString()), QString());
    }
}

TEST_F(AppStateTest, theStartAsksTheSecretStoreOnlyForWhatASavedServerNeedsAndWaitsOnASilentOneOnlyToItsLimit) {
    // A settlesAtMs of 0 marks a start that has to end without any wait on the clock.
    struct Case {
        const char* what;
        ordered_json preferences;
        QStringList asked;  // of the store, in order
        qint64 settlesAtMs; // on the clock, with a store that never answers
        std::optional<QString> error;
    };
    const auto serversOf = [](const QList<app::SavedServer>& list) {
        ordered_json array = ordered_json::array();
        for (const auto& entry : list) array.push_back(entry.toJson());
        return ordered_json{{"servers", array.dump()}};
    };
    const Case cases[] = {
        {"a first start", ordered_json::object(), {}, 0, std::nullopt},
        // A saved server's connection reads its sign-in, within the cap of every connection.
        {"a saved Subsonic server", serversOf({saved("s")}), {"read server.s"}, AppState::connectCapMs, std::nullopt},
        {"a saved Plex server", serversOf({saved("s", "plex")}), {"read plex.token"}, AppState::connectCapMs, std::nullopt},
        // The settings of an earlier version are moved, each answer waited for at most its limit.
        {"the source of an earlier version", ordered_json{{"source.mode", "subsonic"}}, {"read subsonic.url"},
         app::SecretStore::startLimitMs,
         QStringLiteral("Could not open your music: The secret store did not answer within 5 seconds.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store is still silent from the case before, so its held operations are let go and
        // its saves finished before that state is destroyed. Only then is the log of requests
        // cleared, so that nothing late from the old state lands in the new case.
        memory->release();
        ASSERT_TRUE(runUntil([this] { return memory->waiting == 0; }));
        ASSERT_TRUE(runUntil([this] { return !state || !state->savingServers(); }));
        state.reset();
        memory->silent = true;
        memory->asked.clear();
        writePreferences(c.preferences);
        AppState& s = make();
        done = false;
        // startInit() would not do here: it waits for the end or for a running reopening, and a
        // start held by the silent store may reach neither. The state and flag are parameters so
        // that they outlive the lambda object.
        [](AppState& s, bool& flag) -> QCoro::Task<void> {
            co_await s.init();
            flag = true;
        }(s, done);
        if (c.settlesAtMs > 0) {
            // The wait that holds the start is the only one on the clock.
            ASSERT_TRUE(runUntil([this] { return clock.nextDueMs().has_value(); }));
            EXPECT_EQ(*clock.nextDueMs() - clock.nowMs(), c.settlesAtMs);
            clock.advance(c.settlesAtMs - 1);
            // Moving the clock does not by itself run what is queued in the event loop. These
            // turns let a start that ended too early show itself, without which the check of
            // `done` would prove little.
            for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
            EXPECT_FALSE(done);
            clock.advance(1);
        }
        ASSERT_TRUE(runUntil([this] { return done; }));
        EXPECT_EQ(s.stage(), AppStage::chooseSource);
        EXPECT_EQ(s.error(), c.error);
        // Compared after the start is over, so it also shows that nothing more was asked once the
        // limit had passed: the earlier version's source stops at its first key.
        EXPECT_EQ(memory->asked, c.asked);
    }
}

// The answer is kept under the filter key, so the same scope is used for the settings and the
// filter. The stage must be ready first, because the library id is taken from the combined
// backend.
TEST_F(AppStateTest, theComposerCheckKeepsItsAnswerForTheFilterKeyAndReadsOncePerChange) {
    saveServers({saved("s")});
    AppState& s = make();
    reopening->answers.insert(QStringLiteral("s"), {0, std::nullopt});
    startInit();
    ASSERT_TRUE(runUntil([&] { return s.stage() == AppStage::ready; }));
    const QString scope = s.filterKey();
    const QString music = combined.libraries().at(0).id;
    app::LibraryFilter filter(preferences.get());
    filter.useSource(scope);
    app::ComposerCheck check;
    kstest::LogCapture log;

    // With only audiobook libraries chosen there is nothing to read: no composers.
    kstest::runTask(settings.setHasComposers(scope, true));
    kstest::runTask(settings.setBookLibrary(music, true));
    kstest::runTask(check.run(s, filter, settings));
    // The value was set to true beforehand, so false shows that run() wrote it. The missing log
    // line shows that it did so without trying to read.
    EXPECT_FALSE(settings.hasComposersFor(scope));
    EXPECT_FALSE(log.contains(QStringLiteral("composers not read")));

    // Music chosen again: the composers are read (this combined library has no artist lists, so
    // the read fails, is logged and changes nothing); the same run again reads nothing.
    kstest::runTask(settings.setBookLibrary(music, false));
    kstest::runTask(check.run(s, filter, settings));
    kstest::runTask(check.run(s, filter, settings));
    // One line after two runs: a failed read also counts as done for this choice of libraries and
    // is not repeated until the choice changes.
    EXPECT_EQ(log.lines().filter(QStringLiteral("composers not read: ")).size(), 1);
    EXPECT_FALSE(settings.hasComposersFor(scope));
}
