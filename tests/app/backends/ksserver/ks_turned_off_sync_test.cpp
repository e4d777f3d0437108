/*
 * Runs the turned-off sync against a scripted home server and checks what it sends, stores and
 * pulls. A change becomes an operation in a queue kept in the preferences; a pass sends that queue
 * in batches, then pulls the server's log from the last known revision into the store. FakeState
 * plays the server's half and counts what arrives, so the tests assert on its counters and on the
 * preferences alike. Server routes must be in place before the backend loads, and the sync starts
 * only after that. The last two tests work as a pair: one starts the other as a child process and
 * kills it.
 */
#include "app/backends/ksserver/ks_home.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/backends/ksserver/ks_turned_off_sync.h"
#include "app/state/preferences.h"
#include "app/state/turned_off.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>

#include <csignal>
#include <set>
#include <cstdio>
#include <memory>

namespace {

using app::KsHome;
using app::KsServerBackend;
using app::KsTurnedOffSync;
using app::Preferences;
using app::TurnedOff;
using app::TurnedOffChange;
using kstest::FakeKsServer;
using kstest::runTask;
using kstest::runUntil;
using kstest::TestTlsServer;
using Json = nlohmann::ordered_json;

TestTlsServer::Reply syncReply(const Json& body, int status = 200) {
    return TestTlsServer::Reply::json(QByteArray::fromStdString(body.dump()), status);
}

// The server's side of the turned-off state: a revisioned log of items, the batches it took, and
// operations it refuses as invalid, naming their place in the batch or not.
struct FakeState {
    // Both handlers capture this, so the object has to stay at one address while the server
    // answers requests.
    explicit FakeState(FakeKsServer& server) : server(server) {
        server.tls().route("POST", QStringLiteral("/v1/state/batch"), [this](const TestTlsServer::Request& request) {
            const Json operations = Json::parse(request.body.toStdString())["operations"];
            // The hook runs before the batch is recorded or judged, so it sees the preferences as
            // they stood when the request arrived.
            if (onBatch) onBatch(operations);
            // Recorded ahead of the refusals below: batches counts attempts, while accepted holds
            // only the ids of operations that went through.
            batches.push_back(operations);
            if (unavailable) return syncReply(Json{{"code", "server.busy"}, {"title", "Busy."}}, 503);
            // The whole batch is checked before any of it is applied. One refused operation
            // therefore leaves log, rev and accepted untouched, and the client has to send the
            // others again.
            for (size_t i = 0; i < operations.size(); ++i) {
                const QString id = QString::fromStdString(operations[i]["id"].get<std::string>());
                if (!refused.contains(id) && !refusedKeys.contains(operations[i]["key"].get<std::string>())) continue;
                // The place counts from zero, so refusing the fourth operation answers "Operation
                // 3 has no valid key."
                const std::string title = namePlace ? "Operation " + std::to_string(i) + " has no valid key." : "An operation has no valid key.";
                return syncReply(Json{{"code", "state.invalid"}, {"title", title}}, 400);
            }
            for (const Json& operation : operations) {
                // Each operation takes a revision of its own, even when its key is already in the
                // log. The log thus stays in ascending order of revision, which the paging below
                // relies on.
                Json item{{"key", operation["key"]}, {"rev", ++rev}};
                if (operation["op"] == "put") item["value"] = operation["value"];
                else item["removed"] = true;
                log.push_back(item);
                accepted.append(QString::fromStdString(operation["id"].get<std::string>()));
            }
            return syncReply(Json{{"rev", rev}});
        });
        server.tls().route("GET", QStringLiteral("/v1/state/turned-off"), [this](const TestTlsServer::Request& request) {
            // A request without "since" reads as 0 and so gets the log from its beginning.
            const qint64 since = QUrlQuery(request.query).queryItemValue(QStringLiteral("since")).toLongLong();
            ++pulls;
            Json items = Json::array();
            // Starts at the caller's own revision, so an answer without items hands that revision
            // back and does not move the client.
            qint64 upTo = since;
            for (const Json& item : log) {
                if (item["rev"].get<qint64>() <= since) continue;
                // Checked before the item is added, so a page holds at most pageSize items and
                // upTo stays at the last one really sent.
                if (static_cast<int>(items.size()) == pageSize) break;
                items.push_back(item);
                upTo = item["rev"].get<qint64>();
            }
            // "rev" is where this page ends, not the newest revision, so the next request can go
            // on from it. With 1,200 entries and pages of 100, the first page answers rev 100 with
            // more true, and the twelfth rev 1200 with more false.
            return syncReply(Json{{"items", items}, {"more", upTo < rev}, {"rev", upTo}});
        });
    }

    FakeKsServer& server;
    std::vector<Json> batches;
    // A test may append here directly to play another device; it must raise rev in the same step,
    // as "more" is worked out from rev.
    std::vector<Json> log;
    QStringList accepted;
    // Ids are made when a change is queued, so this suits operations already in the queue;
    // refusedKeys can be set before the change exists.
    QSet<QString> refused;               // by operation id
    std::set<std::string> refusedKeys;  // by item key
    bool namePlace = true;
    bool unavailable = false;
    int pageSize = 100;
    int pulls = 0;
    qint64 rev = 0;
    std::function<void(const Json&)> onBatch;
};

// With off false the value stays empty, which means the item is turned on again and becomes a
// "delete" operation.
TurnedOffChange trackChange(const QString& source, const QString& id, bool off = true) {
    TurnedOffChange change{id, ks::ItemKind::track, source, std::nullopt};
    if (off) change.value = Json{{"k", "track"}, {"i", id.toStdString()}, {"n", "Song"}};
    return change;
}

class KsTurnedOffSyncTest : public ::testing::Test {
protected:
    // Features, library and socket route come first because load() already talks to the server.
    // The source id is read from the loaded backend, and the queue, revision and hand-over keys
    // are all built from it.
    void SetUp() override {
        server.setFeatures({"accounts", "events", "state-turned-off"});
        server.makeLibrary(1);
        server.serveLibrary();
        server.tls().routeSocket(QStringLiteral("/v1/events"));
        backend = std::make_unique<KsServerBackend>(server.key(), std::nullopt, server.address(), true, server.token, &relay);
        runTask(backend->load());
        source = backend->sourceId();
        store.useBackend(app::SourceIds{}, false);
    }

    // Operations waiting for the server, as the preferences hold them now.
    qsizetype storedQueue() const {
        // A missing key counts as an empty queue.
        const auto text = preferences->getString(KsTurnedOffSync::queueKeyOf(source));
        return text ? static_cast<qsizetype>(Json::parse(text->toStdString()).size()) : 0;
    }
    // Writes through the static queue(), with no sync object needed, so a test can have operations
    // waiting before the first start.
    void queueChanges(int count, const QString& from = QStringLiteral("t")) {
        QList<TurnedOffChange> changes;
        for (int i = 0; i < count; ++i) changes.append(trackChange(source, from + QString::number(i)));
        KsTurnedOffSync::queue(*preferences, source, changes);
    }
    // Marks the hand-over as done, so that start() adds no operations for items already in the
    // store. Call it before started(), or the counts of batches and operations may include them.
    void skipHandOver() { runTask(preferences->setBool(KsTurnedOffSync::givenKeyOf(source), true)); }
    // Returns once the first pass has ended, whether or not the server took the queue, so callers
    // can check batches and pulls straight away.
    std::unique_ptr<KsTurnedOffSync> started() {
        auto sync = std::make_unique<KsTurnedOffSync>(*backend, store, *preferences);
        // A start may send and pull a few thousand changes through the loopback server; a busy
        // machine running the sanitizer build needs more than the usual ten seconds for that.
        runTask(sync->start(), std::chrono::seconds(60));
        return sync;
    }

    // The order of these members matters, as they are built from top to bottom: path needs
    // support, preferences needs path, store needs preferences and state needs server.
    kstest::TempAppSupport support;
    QString path = support.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(path);
    TurnedOff store{preferences.get()};
    FakeKsServer server;
    FakeState state{server};
    app::KsLoopback relay{0};
    std::unique_ptr<KsServerBackend> backend;
    QString source;
};

// Of the four changes only the two of the server source become operations; "local" and "opened"
// items give none. That is why operations[0] is compared with changes[2].
TEST(KsTurnedOffOperations, OperationsCarryTheKeyValueAndTime) {
    const QString source = QStringLiteral("ksserver:") + QString(64, u'a');
    const QList<TurnedOffChange> changes{trackChange(QStringLiteral("local"), QStringLiteral("l1")),
                                         trackChange(QStringLiteral("opened"), QStringLiteral("o1")),
                                         trackChange(source, QStringLiteral("t1")),
                                         trackChange(source, QStringLiteral("t1"), false)};
    const std::vector<Json> operations = KsTurnedOffSync::operationsOf(changes, 1'700'000'000'000);
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0]["op"], "put");
    EXPECT_EQ(operations[0]["value"], *changes[2].value);
    EXPECT_EQ(operations[1]["op"], "delete");
    EXPECT_FALSE(operations[1].contains("value"));
    const Json& first = operations[0];
    QStringList keys;
    for (const auto& [name, value] : first.items()) keys.append(QString::fromStdString(name));
    // Json is the ordered variant of the library, so this checks the order of the fields as well
    // as their names.
    EXPECT_EQ(keys, (QStringList{"id", "at", "family", "key", "op", "value"}));
    EXPECT_EQ(first["at"], 1'700'000'000'000);
    EXPECT_EQ(first["family"], "turned-off");
    EXPECT_EQ(first["key"], ("ksserver%3A" + QString(64, u'a') + "~track~t1").toStdString());
    // "at" in base 36 over 9 places, a counter of 6 digits and a version 4 UUID; each id new.
    const QString id = QString::fromStdString(first["id"].get<std::string>());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-z]{9}\\.[0-9]{6}\\.[0-9a-f-]{36}$")).match(id).hasMatch()) << id.toStdString();
    // This time takes eight digits in base 36, so one zero is put in front. The fixed width makes
    // ids of different times sort as text in the order of their times.
    EXPECT_TRUE(id.startsWith(QString::number(1'700'000'000'000, 36).rightJustified(9, u'0') + u'.'));
    // Both operations come from one call with one time, so the time part alone could not tell them
    // apart.
    EXPECT_NE(operations[1]["id"], first["id"]);
    EXPECT_TRUE(KsTurnedOffSync::operationId(0).startsWith(QStringLiteral("000000000.")));

    // The stored object may take 4,000 bytes of JSON, not one more.
    const auto sized = [&source](qsizetype bytes) {
        TurnedOffChange change = trackChange(source, QStringLiteral("t"));
        // The empty shell {"n":""} is 8 bytes, so sized(4000) adds 3,992 letters. An x needs no
        // escape, which makes one letter exactly one byte of JSON.
        const std::string shell = Json{{"n", ""}}.dump();
        change.value = Json{{"n", std::string(bytes - shell.size(), 'x')}};
        return change;
    };
    EXPECT_EQ(KsTurnedOffSync::operationsOf({sized(4000)}, 1).size(), 1u);
    // A change that is too large is left out without an error, and yields no operation at all.
    EXPECT_EQ(KsTurnedOffSync::operationsOf({sized(4001)}, 1).size(), 0u);
}

TEST(KsTurnedOffOperations, KeysReadBackAndUnreadableItemsAreDropped) {
    // These ids hold the key's own separator, the percent sign and letters beyond ASCII, each of
    // which would break the key if it went in unescaped.
    for (const QString& odd : {QStringLiteral("a:b/c~d"), QStringLiteral("ümlaut 100%"), QStringLiteral("!*'()~")}) {
        TurnedOffChange change = trackChange(QStringLiteral("ksserver:x~y"), odd);
        const Json operation = KsTurnedOffSync::operationsOf({change}, 1).front();
        // Only the two separators may remain. The "~" in the source "ksserver:x~y" and those in
        // the ids must be escaped, or the key would split into more than three parts.
        EXPECT_EQ(QString::fromStdString(operation["key"].get<std::string>()).count(u'~'), 2);
        const auto back = KsTurnedOffSync::changeOf(Json{{"key", operation["key"]}, {"value", operation["value"]}});
        ASSERT_TRUE(back) << odd.toStdString();
        EXPECT_EQ(back->source, QStringLiteral("ksserver:x~y"));
        EXPECT_EQ(back->id, odd);
        EXPECT_EQ(back->value, change.value);
    }
    // kept says whether changeOf gives a change at all; turnedOn is compared only when it does.
    struct Case {
        const char* what;
        Json item;
        bool kept;
        bool turnedOn;
    };
    // A true "removed" wins over a value beside it, but the text "true" does not count, so that
    // item stays off. A missing or null value turns the item on, whereas a value of another type,
    // such as 3, drops it. "s%4" fails because an escape needs two hex digits.
    const QList<Case> cases{
        {"removed", Json{{"key", "s~album~1"}, {"removed", true}, {"value", Json::object()}}, true, true},
        {"no value", Json{{"key", "s~artist~1"}}, true, true},
        {"null value", Json{{"key", "s~artist~1"}, {"value", nullptr}}, true, true},
        {"removed not a boolean", Json{{"key", "s~track~1"}, {"removed", "true"}, {"value", Json{{"k", "track"}}}}, true, false},
        {"value not an object", Json{{"key", "s~track~1"}, {"value", 3}}, false, false},
        {"four parts", Json{{"key", "s~track~1~2"}}, false, false},
        {"two parts", Json{{"key", "s~track"}}, false, false},
        {"unknown kind", Json{{"key", "s~genre~1"}}, false, false},
        {"malformed escape", Json{{"key", "s%4~track~1"}}, false, false},
        {"local", Json{{"key", "local~track~1"}, {"value", Json::object()}}, false, false},
        {"opened", Json{{"key", "opened~track~1"}}, false, false},
        {"no key", Json{{"value", Json::object()}}, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const auto change = KsTurnedOffSync::changeOf(each.item);
        ASSERT_EQ(change.has_value(), each.kept);
        if (change) EXPECT_EQ(!change->value.has_value(), each.turnedOn);
    }
}

TEST_F(KsTurnedOffSyncTest, AQueueGoesOutInBatchesOf500EachRemovedAndSavedWhenAccepted) {
    skipHandOver();
    queueChanges(1200);
    std::vector<qsizetype> storedAtEachBatch;
    state.onBatch = [this, &storedAtEachBatch](const Json&) { storedAtEachBatch.push_back(storedQueue()); };
    auto sync = started();
    ASSERT_EQ(state.batches.size(), 3u);
    EXPECT_EQ(state.batches[0].size(), 500u);
    EXPECT_EQ(state.batches[1].size(), 500u);
    EXPECT_EQ(state.batches[2].size(), 200u);
    // Read as each batch arrives: 1200, then 700 and 200. A batch leaves the saved queue only
    // after its acceptance and before the next goes out, so a crash between the two repeats no
    // more than one batch.
    EXPECT_EQ(storedAtEachBatch, (std::vector<qsizetype>{1200, 700, 200}));
    EXPECT_TRUE(sync->queued().empty());
    // An emptied queue takes its key with it; no empty list is left in the preferences.
    EXPECT_FALSE(preferences->contains(KsTurnedOffSync::queueKeyOf(source)));
    // Then the pull: 1,200 changes since revision 0, over pages of 100, land in the store.
    EXPECT_EQ(state.pulls, 12);
    EXPECT_EQ(preferences->getInt(KsTurnedOffSync::revKeyOf(source)), 1200);
    EXPECT_EQ(TurnedOff::storedIn(*preferences).size(), 1200);
}

TEST_F(KsTurnedOffSyncTest, ARefusedOperationIsDroppedAloneWhetherOrNotTheRefusalNamesIt) {
    kstest::LogCapture log;
    skipHandOver();
    queueChanges(10);
    // The id contains a random part, so it has to be read from the saved queue. Index 3 is also
    // the place the refusal names.
    const QString fourth = [this] {
        const Json queue = Json::parse(preferences->getString(KsTurnedOffSync::queueKeyOf(source))->toStdString());
        return QString::fromStdString(queue[3]["id"].get<std::string>());
    }();
    state.refused = {fourth};
    auto sync = started();
    EXPECT_EQ(state.accepted.size(), 9);
    EXPECT_FALSE(state.accepted.contains(fourth));
    EXPECT_EQ(state.batches.size(), 2u); // the refused batch, then the other nine
    EXPECT_TRUE(log.contains(QStringLiteral("turned off, an operation the home server refuses, dropped: Operation 3 has no valid key.")));
    EXPECT_TRUE(sync->queued().empty());

    // A refusal that does not say which operation it is: the batch goes again one by one, and
    // only the refused one is lost (not the whole batch).
    state.accepted.clear();
    state.batches.clear();
    state.namePlace = false;
    // Refuses by key, since the ids of these changes do not exist until changed() queues them.
    state.refusedKeys = {(KsTurnedOffSync::encoded(source) + QStringLiteral("~track~m2")).toStdString()};
    QList<TurnedOffChange> more;
    for (int i = 0; i < 6; ++i) more.append(trackChange(source, QStringLiteral("m%1").arg(i)));
    sync->changed(more);
    ASSERT_TRUE(runUntil([&] { return sync->queued().empty() && state.accepted.size() == 5; }));
    // One batch of six is refused without a place, then six batches of one follow: seven in all.
    ASSERT_EQ(state.batches.size(), 7u);
    EXPECT_EQ(state.batches[0].size(), 6u);
    for (size_t i = 1; i < 7; ++i) EXPECT_EQ(state.batches[i].size(), 1u);
    // batches[0] is the whole batch, so batches[1] holds m0, batches[2] m1 and batches[3] the
    // refused m2.
    EXPECT_FALSE(state.accepted.contains(QString::fromStdString(state.batches[3][0]["id"].get<std::string>())));
    EXPECT_TRUE(log.contains(QStringLiteral("turned off, an operation the home server refuses, dropped: An operation has no valid key.")));
}

TEST_F(KsTurnedOffSyncTest, OtherFailuresKeepEveryOperationForTheNextRun) {
    kstest::LogCapture log;
    skipHandOver();
    queueChanges(3);
    state.unavailable = true;
    // start() still completes when the server answers 503; the failure shows in the log and in the
    // queue that stays.
    auto sync = started();
    EXPECT_EQ(sync->queued().size(), 3u);
    EXPECT_EQ(storedQueue(), 3);
    EXPECT_EQ(state.pulls, 0); // nothing is pulled before this computer's changes are in
    EXPECT_TRUE(log.contains(QStringLiteral("turned off, to the home server: Busy.")));
    state.unavailable = false;
    runTask(sync->sync());
    EXPECT_TRUE(sync->queued().empty());
    EXPECT_EQ(state.accepted.size(), 3);
    // Three accepted operations fit into one page, so one request fetches them.
    EXPECT_EQ(state.pulls, 1);
}

TEST_F(KsTurnedOffSyncTest, TheQueueSurvivesARestartAndTheHandOverHappensOnce) {
    // Two items turned off here before this server was ever home.
    store.applyRemote({trackChange(QStringLiteral("ksserver:other"), QStringLiteral("x1")),
                       trackChange(QStringLiteral("local"), QStringLiteral("l1"))});
    // Stays set for the whole block, so that neither the hand-over nor the new change can leave
    // the queue before the restart.
    state.unavailable = true;
    {
        auto sync = started();
        sync->changed({trackChange(source, QStringLiteral("t9"))});
        runUntil([&] { return state.batches.size() >= 2; });
        ASSERT_EQ(sync->queued().size(), 2u); // the hand-over of the server item and the change; local never
        // Handed-over items carry the time 0, while a change made during the run carries a real
        // time.
        EXPECT_EQ(sync->queued()[0]["at"], 0);
        EXPECT_NE(sync->queued()[1]["at"], 0);
        sync->stop();
    }
    // The second Preferences reads the same file, so everything has to be on disk before it opens.
    ASSERT_TRUE(preferences->flush());
    Preferences reopened(path);
    EXPECT_EQ(Json::parse(reopened.getString(KsTurnedOffSync::queueKeyOf(source))->toStdString()).size(), 2u);
    state.unavailable = false;
    state.batches.clear();
    TurnedOff again(&reopened);
    KsTurnedOffSync sync(*backend, again, reopened);
    runTask(sync.start());
    // The hand-over flag was saved along with the queue. Were it lost, the item x1 would be queued
    // a second time and the batch would hold three operations.
    ASSERT_EQ(state.batches.size(), 1u);
    EXPECT_EQ(state.batches[0].size(), 2u); // no second hand-over
    EXPECT_EQ(state.batches[0][0]["key"], "ksserver%3Aother~track~x1");
}

TEST_F(KsTurnedOffSyncTest, OnlyOtherDevicesEventsAndReopeningsCauseAPull) {
    skipHandOver();
    auto sync = started();
    // Events sent before the socket is open would reach nobody. The count of 1 below also shows
    // that the first opening adds no pull to the one made by start().
    ASSERT_TRUE(runUntil([this] { return server.tls().openSockets() == 1; }));
    EXPECT_EQ(state.pulls, 1);
    // This very device's change, then a reset: only the reset pulls (the socket keeps the order).
    server.tls().sendText(R"({"kind":"state.changed","family":"turned-off","device":"d7"})");
    server.tls().sendText(R"({"kind":"state.changed","family":"other","device":"d9"})");
    server.tls().sendText(R"({"kind":"reset"})");
    ASSERT_TRUE(runUntil([this] { return state.pulls == 2; }));
    // Another device's change pulls what it did.
    state.log.push_back(Json{{"key", (KsTurnedOffSync::encoded(source) + QStringLiteral("~album~al1")).toStdString()},
                             {"value", Json{{"k", "album"}, {"i", "al1"}, {"n", "First"}}}, {"rev", ++state.rev}});
    // Sent after the log entry is in place, because the pull it causes reads the log.
    server.tls().sendText(R"({"kind":"state.changed","family":"turned-off","device":"d9"})");
    ASSERT_TRUE(runUntil([this] { return state.pulls == 3; }));
    // The server counts a pull when the request arrives, before its answer is applied, so the
    // store needs a wait of its own.
    ASSERT_TRUE(runUntil([this] { return TurnedOff::storedIn(*preferences).size() == 1; }));
    // A lost socket that opens again is one more pull.
    server.tls().dropSockets();
    // The longer limit leaves time for the client to notice the loss and connect again.
    ASSERT_TRUE(runUntil([this] { return state.pulls == 4; }, std::chrono::seconds(20)));
    sync->stop();
    server.tls().sendText(R"({"kind":"reset"})");
    runTask(backend->changeMark()); // a round trip for anything still under way
    EXPECT_EQ(state.pulls, 4);
}

TEST_F(KsTurnedOffSyncTest, CallsDuringAPassMakeExactlyOneMorePass) {
    skipHandOver();
    auto sync = started();
    const int before = state.pulls;
    auto first = sync->sync();
    // Started: the pass waits for its answer now; these three join one pass after it.
    sync->changed({trackChange(source, QStringLiteral("a"))});
    sync->changed({trackChange(source, QStringLiteral("b"))});
    // Two changes and this call arrive while the first pass is running. They share a single pass,
    // so the total is before + 2 and not before + 4.
    runTask(sync->sync());
    runTask(std::move(first));
    ASSERT_TRUE(runUntil([&] { return state.pulls == before + 2 && sync->queued().empty(); }));
    // The round trip gives a surplus pass time to reach the server, where it would raise the
    // count.
    runTask(backend->changeMark());
    EXPECT_EQ(state.pulls, before + 2);
}

TEST_F(KsTurnedOffSyncTest, TheHomeIsTheOwnersServerAndChangesWaitForIt) {
    auto guest = std::make_unique<FakeKsServer>();
    guest->setFeatures({"accounts", "events", "state-turned-off"});
    // Anything but the owner's role will do for the comparison below; it has to be set before the
    // backend loads.
    guest->role = QStringLiteral("member");
    guest->makeLibrary(1);
    guest->serveLibrary();
    auto guestBackend = std::make_unique<KsServerBackend>(guest->key(), std::nullopt, guest->address(), true, guest->token, &relay);
    runTask(guestBackend->load());
    // The same server and token as backend, but load() is never called on it, so it cannot serve
    // as home.
    auto unfit = std::make_unique<KsServerBackend>(server.key(), std::nullopt, server.address(), true, server.token, &relay);
    // Null entries are passed over, and the owner's server wins although the member's stands
    // before it. The next line shows that a member's server is taken when there is no other.
    EXPECT_EQ(KsHome::of({nullptr, unfit.get(), guestBackend.get(), backend.get()}), backend.get());
    EXPECT_EQ(KsHome::of({guestBackend.get(), nullptr}), guestBackend.get());
    EXPECT_EQ(KsHome::of({unfit.get()}), nullptr); // not signed in

    skipHandOver();
    QList<ks::MusicBackend*> connected{guestBackend.get(), backend.get()};
    app::SourceIds ids;
    // Maps the short prefixes used in item ids to their sources: "ks~t1" is track t1 of the
    // server, "lo~f1" a local file.
    ids[QStringLiteral("lo")] = QStringLiteral("local");
    ids[QStringLiteral("ks")] = source;
    store.useBackend(ids, false);
    // The list is captured by reference, so the test changes what is connected by assigning to it;
    // home.update() then makes KsHome look again.
    KsHome home([&connected] { return connected; }, store, *preferences);
    EXPECT_EQ(home.home(), backend.get());
    // The home is remembered by its source. This is how a change made while nothing is connected
    // still finds its queue.
    EXPECT_EQ(preferences->getString(QString::fromLatin1(KsHome::homeKey)), source);
    ASSERT_TRUE(runUntil([this] { return state.pulls == 1; }));

    // A change of a server track goes out at once; one of a local track never.
    app::OffItem track{ks::ItemKind::track, QStringLiteral("ks~t1"), QStringLiteral("Song 1"), std::nullopt, std::nullopt};
    app::OffItem local{ks::ItemKind::track, QStringLiteral("lo~f1"), QStringLiteral("File"), std::nullopt, std::nullopt};
    store.set({track, local}, true);
    // Both items are set in one call, yet only one operation is accepted: the local one was never
    // queued.
    ASSERT_TRUE(runUntil([&] { return state.accepted.size() == 1 && home.sync()->queued().empty(); }));
    EXPECT_EQ(state.batches.back()[0]["key"], (KsTurnedOffSync::encoded(source) + QStringLiteral("~track~t1")).toStdString());

    // Without a connected home the change waits in the last home's queue.
    connected = {};
    home.update();
    EXPECT_EQ(home.sync(), nullptr);
    store.set({track}, false);
    EXPECT_EQ(storedQueue(), 1);
    EXPECT_EQ(Json::parse(preferences->getString(KsTurnedOffSync::queueKeyOf(source))->toStdString())[0]["op"], "delete");
    connected = {backend.get()};
    home.update();
    // accepted keeps counting from before, so 2 means the earlier put and the delete that waited.
    ASSERT_TRUE(runUntil([this] { return state.accepted.size() == 2 && storedQueue() == 0; }));
}

// The child of the test below: keeps saving a growing queue until it is killed.
TEST(KsTurnedOffQueueChild, DISABLED_SavesUntilKilled) {
    // The DISABLED_ prefix keeps this endless loop out of normal runs. The variable is a second
    // guard for a run that includes disabled tests.
    const QString path = qEnvironmentVariable("KS_QUEUE_CHILD_FILE");
    if (path.isEmpty()) GTEST_SKIP() << "run by KsTurnedOffQueue only";
    Preferences preferences(path);
    const QString source = QStringLiteral("ksserver:child");
    for (int pass = 0;; ++pass) {
        // A queue that grows to 100 rounds of 50 operations, then starts anew.
        const int round = pass % 100;
        // Also runs on the very first pass, which clears what an earlier child left in the same
        // file, so that the queue again begins with r0-0.
        if (round == 0) runTask(preferences.remove(KsTurnedOffSync::queueKeyOf(source)));
        QList<TurnedOffChange> changes;
        for (int i = 0; i < 50; ++i) changes.append(trackChange(source, QStringLiteral("r%1-%2").arg(round).arg(i)));
        KsTurnedOffSync::queue(preferences, source, changes);
        // By now four rounds, 200 operations, are queued, and the flush puts them on disk before
        // the line is printed.
        if (pass == 3) {
            preferences.flush();
            std::fputs("saving\n", stdout);
            // Output to a pipe is buffered, and a killed process never flushes it, so the line
            // must be pushed out here.
            std::fflush(stdout);
        }
        // The loop never returns to an event loop, so pending events are handled here.
        QCoreApplication::processEvents();
    }
}

TEST(KsTurnedOffQueue, AKillDuringASaveLeavesTheLastWholeQueue) {
    kstest::TempAppSupport support;
    // All three runs share this file, so the second and third child start from what a killed one
    // left behind.
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    int queuesRead = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KS_QUEUE_CHILD_FILE"), path);
        child.setProcessEnvironment(environment);
        // Starts this same test program again, narrowed to the one disabled test.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=KsTurnedOffQueueChild.DISABLED_SavesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10'000));
        ASSERT_TRUE(runUntil([&child] { return child.canReadLine() || child.waitForReadyRead(100); }, std::chrono::seconds(30)));
        // Let it write a while longer, then end it without warning.
        runUntil([] { return false; }, std::chrono::milliseconds(100 * (run + 1)));
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10'000));

        // The file is whole: never set aside as unreadable, and its queue a list of whole rounds.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad")));
        const Preferences after(path);
        // Checked again because opening the file is what could set it aside: the first check
        // covers the child's opening, this one the opening just above.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad")));
        const auto text = after.getString(KsTurnedOffSync::queueKeyOf(QStringLiteral("ksserver:child")));
        if (!text) continue; // killed just as a new queue began: the empty queue, whole too
        ++queuesRead;
        // With exceptions turned off, broken text gives a discarded value that is no array, so the
        // next line reports it as a test failure.
        const Json queue = Json::parse(text->toStdString(), nullptr, false);
        ASSERT_TRUE(queue.is_array());
        // Each call of queue() adds 50 operations, so any other remainder would mean a round was
        // saved in part. The loop then checks order as well: place 120 must hold r2-20.
        EXPECT_EQ(queue.size() % 50, 0u);
        for (size_t i = 0; i < queue.size(); ++i)
            EXPECT_EQ(queue[i]["key"], "ksserver%3Achild~track~r" + std::to_string(i / 50) + "-" + std::to_string(i % 50))
                << "after run " << run;
    }
    // Runs without a saved queue are skipped above; if all three were, nothing would have been
    // checked.
    EXPECT_GT(queuesRead, 0);
}

} // namespace
