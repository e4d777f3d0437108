#include "tests/playback/player_fixture.h"

#include "app/playback/queue_persistence.h"
#include "app/state/preferences.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <nlohmann/json.hpp>

namespace kstest {
namespace {

using nlohmann::ordered_json;
using app::QueuePersistence;

void persistenceSpin() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

ordered_json parsed(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

class QueueStateTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        clock_ = &fake_;
        prefsPath_ = QDir(dir_.path()).filePath(QStringLiteral("preferences.json"));
        prefs_ = std::make_unique<app::Preferences>(prefsPath_);
    }
    void TearDown() override {
        persistence_.reset();
        PlayerTest::TearDown();
    }

    QueuePersistence& persistence() {
        if (!persistence_) persistence_ = std::make_unique<QueuePersistence>(service(), *prefs_, fake_);
        return *persistence_;
    }
    std::optional<ordered_json> stored() {
        const std::optional<QString> text = prefs_->getString(QueuePersistence::key);
        if (!text) return std::nullopt;
        return parsed(*text);
    }
    void store(const ordered_json& state) { run(prefs_->setString(QueuePersistence::key, QString::fromStdString(state.dump()))); }

    // A fresh run of the program over the same preferences file.
    void restart() {
        persistence_.reset();
        runTask(service_->dispose());
        service_.reset();
        // Gone first: its writes still under way end in the file before the next run reads it.
        prefs_.reset();
        prefs_ = std::make_unique<app::Preferences>(prefsPath_);
    }

    ks::Track openedTrack(const QString& raw, int seconds = 20) {
        ks::Track t = track(raw, QStringLiteral("a1"), QStringLiteral("r1"), seconds);
        t.id = app::CombinedBackend::tag(app::openedTag, raw);
        t.albumId.reset();
        t.artistId.reset();
        return t;
    }

    // A stored state of the tracks, as the writer makes it, for the reader's cases.
    ordered_json stateOf(const QList<ks::Track>& list) {
        ordered_json state = ordered_json::object();
        state["source"] = "folders";
        state["sources"] = {{"f", "folders"}, {"o", "opened"}};
        state["label"] = "Album";
        state["thumb"] = "th1";
        state["index"] = 0;
        state["positionMs"] = 0;
        state["endless"] = false;
        state["endlessLibraries"] = nullptr;
        state["shuffle"] = false;
        state["repeat"] = "off";
        ordered_json entries = ordered_json::array();
        for (const ks::Track& t : list) {
            ordered_json entry = ordered_json::object();
            entry["track"] = t.toSavedJson();
            entry["explicit"] = false;
            entries.push_back(entry);
        }
        state["entries"] = entries;
        return state;
    }

    FakeClock fake_;
    QString prefsPath_;
    std::unique_ptr<app::Preferences> prefs_;
    std::unique_ptr<QueuePersistence> persistence_;
};

// An audiobook that plays, so that the music queue waits parked.
class PlayingBook final : public app::AudiobookPort {
public:
    bool loaded() const override { return true; }
    bool loading() const override { return false; }
    QCoro::Task<bool> backToQueue() override { co_return false; }
    QCoro::Task<void> resume() override { co_return; }
    void playerStateChanged() override {}
    void tellPlace() override {}
    void tellPaused(ks::Duration, std::optional<int>) override {}
};

TEST_F(QueueStateTest, TheGoldenStateIsWrittenAndReadBack) {
    // The music queue parked behind an audiobook: its second entry at 61.5 s.
    QList<ks::Track> list{track("a", "a1", "r1", 70), track("b", "a1", "r1", 70), openedTrack("c")};
    PlayingBook book;
    service().setAudiobook(&book);
    app::PlayerService::Parked parked;
    for (const ks::Track& t : list) {
        auto entry = std::make_shared<app::QueueEntry>();
        entry->id = app::QueueEntry::takeId();
        entry->track = t;
        entry->from = QStringLiteral("Album");
        entry->fromThumb = QStringLiteral("th1");
        parked.entries.append(entry);
    }
    parked.index = 1;
    parked.position = std::chrono::milliseconds(61'500);
    parked.backend = combined_.get();
    service().parked() = parked;
    run(persistence().saveNow());

    ordered_json golden = ordered_json::object();
    golden["source"] = combined_->sourceId().toStdString();
    golden["sources"] = {{"f", "folders"}, {"o", "opened"}};
    golden["label"] = "Album";
    golden["thumb"] = "th1";
    golden["index"] = 1;
    golden["positionMs"] = 61500;
    golden["endless"] = false;
    golden["endlessLibraries"] = nullptr;
    golden["shuffle"] = false;
    golden["repeat"] = "off";
    golden["entries"] = ordered_json::array();
    for (const ks::Track& t : list)
        golden["entries"].push_back({{"track", t.toSavedJson()}, {"explicit", false}, {"from", "Album"}, {"fromThumb", "th1"}});
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->dump(2), golden.dump(2));

    // Read back while the book still plays: the queue is parked as it was.
    restart();
    service().setAudiobook(&book);
    EXPECT_TRUE(run(persistence().restoreFor(combined_.get())));
    ASSERT_TRUE(service().parked());
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(service().parked()->index, 1);
    EXPECT_EQ(service().parked()->position, std::chrono::milliseconds(61'500));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Album"));
    EXPECT_EQ(service().contextThumb(), QStringLiteral("th1"));
    EXPECT_FALSE(service().player().currentIndex()) << "the book keeps the player";
    service().setAudiobook(nullptr);
}

// An entry's context id is stored beside its label and comes back with it; a stored queue
// without ids (an older one) gives its entries none.
TEST_F(QueueStateTest, ContextIdsAreKeptWithTheQueue) {
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Calm", {}, std::nullopt, std::nullopt,
                              std::nullopt, app::playlistContextId("p1")));
    ASSERT_TRUE(settlesAt(0));
    run(persistence().saveNow());
    ASSERT_TRUE(stored());
    EXPECT_EQ((*stored())["entries"][0]["fromId"], "playlist:p1");

    restart();
    EXPECT_TRUE(run(persistence().restoreFor(combined_.get())));
    EXPECT_EQ(service().contextLabel(), "Calm");
    EXPECT_EQ(service().contextId(), app::playlistContextId("p1"));

    restart();
    ordered_json state = stateOf(tracks({"a", "b"}));
    state["entries"][0]["from"] = "Calm";
    store(state);
    EXPECT_TRUE(run(persistence().restoreFor(combined_.get())));
    EXPECT_EQ(service().contextLabel(), "Calm");
    EXPECT_FALSE(service().contextId());
}

TEST_F(QueueStateTest, AStoredRadioIsMadeAgainAndKeptWithTheQueue) {
    ordered_json state = stateOf({track("a"), track("b")});
    ks::RadioSeed seed = ks::RadioSeed::genre(QStringLiteral("Jazz"));
    state["endless"] = true;
    state["radio"] = seed.toJson();
    state["radioLabel"] = "Late jazz";
    store(state);
    EXPECT_TRUE(run(persistence().restoreFor(combined_.get())));
    ASSERT_TRUE(service().radio());
    EXPECT_EQ(service().radio()->seed(), seed);
    EXPECT_EQ(service().radio()->label(), "Late jazz");
    EXPECT_TRUE(service().radio()->pool().isEmpty()) << "a restored mix starts anew";

    run(persistence().saveNow());
    ASSERT_TRUE(stored());
    EXPECT_EQ((*stored())["radio"], seed.toJson());
    EXPECT_EQ((*stored())["radioLabel"], "Late jazz");

    // Any other play ends the radio, and the stored queue no longer names one.
    run(service().playContext(combined_.get(), {track("c")}, "Album", {}));
    EXPECT_FALSE(service().radio());
    run(persistence().saveNow());
    EXPECT_FALSE(stored()->contains("radio"));
}

TEST_F(QueueStateTest, StoredSourcesMustStillApply) {
    const ks::Track f = track("a");
    const ks::Track o = openedTrack("b");
    struct Case {
        const char* what;
        std::function<void(ordered_json&)> change;
        QList<ks::Track> tracks;
        bool applies;
    };
    ks::Track bare = f;
    bare.id = QStringLiteral("a");
    ks::Track leading = f;
    leading.id = QStringLiteral("~a");
    ks::Track unknown = f;
    unknown.id = QStringLiteral("zz~a");
    const std::vector<Case> cases{
        {"the same sources", [](ordered_json&) {}, {f, o}, true},
        {"no tracks", [](ordered_json&) {}, {}, true},
        {"another source id for a prefix", [](ordered_json& s) { s["sources"]["f"] = "folders-2"; }, {f, o}, false},
        {"a prefix not stored", [](ordered_json& s) { s["sources"].erase("o"); }, {f, o}, false},
        {"no sources member", [](ordered_json& s) { s.erase("sources"); }, {}, false},
        {"sources not an object", [](ordered_json& s) { s["sources"] = "f"; }, {f}, false},
        {"an id without a prefix", [](ordered_json&) {}, {bare}, false},
        {"an id starting with the separator", [](ordered_json&) {}, {leading}, false},
        {"a prefix no present source has", [](ordered_json& s) { s["sources"]["zz"] = "zz"; }, {unknown}, false},
    };
    for (const Case& c : cases) {
        ordered_json state = stateOf({});
        c.change(state);
        EXPECT_EQ(QueuePersistence::stillApplies(state, combined_.get(), c.tracks), c.applies) << c.what;
    }
}

TEST_F(QueueStateTest, AQueueFromSourcesThatChangedIsNotRestoredAndStaysStored) {
    ordered_json state = stateOf(tracks({"a", "b"}));
    state["sources"]["f"] = "folders-before";
    store(state);
    EXPECT_FALSE(run(persistence().restoreFor(combined_.get())));
    EXPECT_FALSE(service().hasQueue());
    ASSERT_TRUE(stored());
    EXPECT_EQ(*stored(), state);
}

TEST_F(QueueStateTest, TheIndexIsClampedAndAPlacePastTheEndStartsAtZero) {
    struct Case {
        qint64 index;
        qint64 positionMs;
        int expectedIndex;
        bool atZero;
    };
    const std::vector<Case> cases{{9, 5000, 2, false}, {-4, 5000, 0, false}, {1, 20'000, 1, true}, {1, 25'000, 1, true}};
    for (const Case& c : cases) {
        ordered_json state = stateOf(tracks({"a", "b", "c"}));
        state["index"] = c.index;
        state["positionMs"] = c.positionMs;
        store(state);
        ASSERT_TRUE(run(persistence().restoreFor(combined_.get()))) << c.index;
        EXPECT_TRUE(settlesAt(c.expectedIndex)) << c.index;
        if (c.atZero) {
            EXPECT_LT(service().positionNow(), std::chrono::seconds(1)) << c.positionMs;
            EXPECT_FALSE(service().restoredAt());
        } else {
            EXPECT_TRUE(runUntil([&] { return service().positionNow() >= std::chrono::milliseconds(4900); }));
        }
        restart();
    }
}

TEST_F(QueueStateTest, OldQueuesGetTheLabelForContextEntriesAndModesFallBack) {
    ordered_json state = stateOf(tracks({"a", "b"}));
    state["entries"][1]["explicit"] = true;
    state["repeat"] = "sometimes";
    state["shuffle"] = true;
    store(state);
    ASSERT_TRUE(run(persistence().restoreFor(combined_.get())));
    const QList<app::QueueEntryPtr> entries = service().entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->from, QStringLiteral("Album"));
    EXPECT_EQ(entries[0]->fromThumb, QStringLiteral("th1"));
    EXPECT_FALSE(entries[1]->from);
    EXPECT_FALSE(entries[1]->fromThumb);
    EXPECT_EQ(service().repeat(), app::RepeatMode::off);
    EXPECT_TRUE(service().shuffled());
    EXPECT_EQ(service().contextTracks().size(), 1) << "explicit entries are not the context";

    // Entries with origins keep theirs, none staying none.
    restart();
    state["entries"][0]["from"] = "Mix";
    state["repeat"] = "one";
    store(state);
    ASSERT_TRUE(run(persistence().restoreFor(combined_.get())));
    EXPECT_EQ(service().entries()[0]->from, QStringLiteral("Mix"));
    EXPECT_FALSE(service().entries()[0]->fromThumb);
    EXPECT_FALSE(service().entries()[1]->from);
    EXPECT_EQ(service().repeat(), app::RepeatMode::one);
    EXPECT_EQ(service().player().nextIndex(), service().player().currentIndex()) << "loop one on the player";
}

TEST_F(QueueStateTest, AnUnreadableStateIsLoggedAndSetAside) {
    struct Case {
        const char* what;
        std::function<void()> store;
    };
    const std::vector<Case> cases{
        {"not JSON", [&] { run(prefs_->setString(QueuePersistence::key, QStringLiteral("{\"entries\": ["))); }},
        {"a mistyped member", [&] {
             ordered_json state = stateOf(tracks({"a"}));
             state["shuffle"] = "yes";
             store(state);
         }},
        {"entries missing", [&] {
             ordered_json state = stateOf(tracks({"a"}));
             state.erase("entries");
             store(state);
         }},
        {"not a text", [&] { run(prefs_->setInt(QueuePersistence::key, 7)); }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        c.store();
        EXPECT_FALSE(run(persistence().restoreFor(combined_.get()))) << c.what;
        EXPECT_TRUE(log.contains(QStringLiteral("queue restore failed: "))) << c.what;
        EXPECT_FALSE(prefs_->contains(QueuePersistence::key)) << c.what;
        EXPECT_TRUE(prefs_->contains(QueuePersistence::key + QStringLiteral(".bad"))) << c.what;
        EXPECT_FALSE(service().hasQueue()) << c.what;
    }
}

TEST_F(QueueStateTest, WritesFollowTheServiceAfterQuietAndWhilePlaying) {
    persistence().attach();
    run(service().playContext(combined_.get(), tracks({"a", "b"}), "Album", {}));
    persistenceSpin();
    fake_.advance(700);
    persistenceSpin();
    EXPECT_FALSE(stored()) << "not before 800 ms of quiet";
    fake_.advance(100);
    ASSERT_TRUE(runUntil([&] { return stored().has_value(); }));
    EXPECT_EQ((*stored())["entries"].size(), 2u);

    // While playing the place is written every 5 s.
    ASSERT_TRUE(runUntil([&] { return service().positionNow() >= std::chrono::milliseconds(300); }));
    fake_.advance(5000);
    EXPECT_TRUE(runUntil([&] { return (*stored())["positionMs"].get<qint64>() > 0; }));
}

TEST_F(QueueStateTest, SavesAskedForWhileOneRunsEndWithTheNewestStateInTheFile) {
    QList<ks::Track> many;
    for (int i = 0; i < 300; ++i) many.append(track(QStringLiteral("m%1").arg(i), "a1", "r1", 1));
    run(service().playContext(combined_.get(), many, "Album", {}));
    service().clearOnPlay = [] { return true; };

    // Each save is started while the one before is still being made or written; the last one
    // asked for holds the queue as it ended, and only its state may be what stays stored.
    std::vector<QCoro::Task<void>> saves;
    saves.push_back(persistence().saveNow());
    run(service().playContext(combined_.get(), tracks({"x", "y"}), "Album", {}));
    saves.push_back(persistence().saveNow());
    run(service().addToQueue(combined_.get(), {track("z")}, {}));
    saves.push_back(persistence().saveNow());
    for (QCoro::Task<void>& save : saves) run(std::move(save));

    const QStringList expected{"x", "y", "z"};
    const auto idsOf = [](const ordered_json& state) {
        QStringList ids;
        for (const ordered_json& entry : state["entries"])
            ids.append(QString::fromStdString(entry["track"]["id"].get<std::string>()).section(QLatin1Char('~'), 1));
        return ids;
    };
    ASSERT_TRUE(stored());
    EXPECT_EQ(idsOf(*stored()), expected);
    // saveNow ends once the state is in the file, not only in memory.
    const std::optional<QString> onDisk = app::Preferences(prefsPath_).getString(QueuePersistence::key);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(idsOf(parsed(*onDisk)), expected);

    // Nothing written later brings an older state back.
    persistenceSpin();
    EXPECT_EQ(idsOf(*stored()), expected);
}

TEST_F(QueueStateTest, AQueueInAPreferencesFileOfTheEarlierFormIsRestored) {
    // The whole file as it has always been written: one indented object, the queue a JSON text.
    const ordered_json state = stateOf(tracks({"a", "b", "c"}));
    ordered_json file = ordered_json::object();
    file["queue.pinned"] = true;
    file[QueuePersistence::key.toStdString()] = state.dump();
    {
        QFile out(prefsPath_);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(file.dump(2)));
    }
    prefs_ = std::make_unique<app::Preferences>(prefsPath_);
    ASSERT_TRUE(run(persistence().restoreFor(combined_.get())));
    EXPECT_EQ(queueIds(), (QStringList{"a", "b", "c"}));

    // Written again, the file keeps that form: the same object, the queue the same text.
    run(persistence().saveNow());
    QFile in(prefsPath_);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const ordered_json reread = ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    EXPECT_EQ(QByteArray::fromStdString(reread.dump(2)), bytes);
    EXPECT_TRUE(reread["queue.pinned"].get<bool>());
    const ordered_json rewritten =
        parsed(QString::fromStdString(reread[QueuePersistence::key.toStdString()].get<std::string>()));
    ASSERT_EQ(rewritten["entries"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rewritten["entries"][i]["track"], state["entries"][i]["track"]);
}

TEST_F(QueueStateTest, ClearingTheQueueStoresTheEmptyQueue) {
    // An empty service at start-up leaves the stored queue alone.
    const ordered_json before = stateOf(tracks({"a"}));
    store(before);
    persistence().attach();
    Q_EMIT service().changed();
    fake_.advance(1000);
    EXPECT_EQ(*stored(), before);

    ASSERT_TRUE(run(persistence().restoreFor(combined_.get())));
    run(service().clearQueue());
    fake_.advance(1000);
    ASSERT_TRUE(runUntil([&] { return stored() && (*stored())["entries"].empty(); }));

    restart();
    persistence().attach();
    EXPECT_FALSE(run(persistence().restoreFor(combined_.get())));
    EXPECT_FALSE(service().hasQueue()) << "the cleared queue does not come back";
}

// ---- killed while editing

const char* const childVariable = "KS_QUEUE_KILL_CHILD";

// The child side: edits the queue without end, each edit saved, until it is killed.
TEST_F(QueueStateTest, KillChild) {
    const QByteArray path = qgetenv(childVariable);
    if (path.isEmpty()) GTEST_SKIP() << "run by QueueStateTest.KilledWhileEditingTheStoredQueueStaysReadable";
    clock_ = &ks::Clock::system();
    app::Preferences prefs(QString::fromLocal8Bit(path));
    QueuePersistence writer(service(), prefs);
    writer.attach();
    service().clearOnPlay = [] { return false; };
    QList<ks::Track> first;
    QList<ks::Track> more;
    for (const char* raw : {"a", "b", "c"}) first.append(track(QString::fromLatin1(raw), "a1", "r1", 2));
    for (const char* raw : {"d", "e", "f", "g"}) more.append(track(QString::fromLatin1(raw), "a1", "r1", 2));
    run(service().playContext(combined_.get(), first, "Album", {}));
    // Stored once before the parent is told, so that even an early kill finds a queue to read.
    run(writer.saveNow());
    // The parent removes this run's files, which a killed process cannot.
    std::printf("editing %s\n", QFile::encodeName(dir_.path()).constData());
    std::fflush(stdout);
    for (int i = 0; i < 100'000; ++i) {
        switch (i % 4) {
        case 0: run(service().addToQueue(combined_.get(), {more[i / 4 % more.size()]}, {})); break;
        case 1: run(service().moveUpcoming(0, 1)); break;
        case 2: run(service().playNext(combined_.get(), {more[(i + 1) % more.size()]}, {})); break;
        default:
            if (service().upcoming().size() > 4) run(service().remove(service().upcoming().last()->id));
            break;
        }
        run(writer.saveNow());
    }
}

TEST_F(QueueStateTest, KilledWhileEditingTheStoredQueueStaysReadable) {
    const QString path = QDir(dir_.path()).filePath(QStringLiteral("killed.json"));
    QRandomGenerator random(25);
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childVariable), path);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QueueStateTest.KillChild")});
        ASSERT_TRUE(child.waitForStarted(10'000));
        QByteArray said;
        const auto told = [&] {
            const qsizetype at = said.indexOf("editing ");
            return at >= 0 && said.indexOf('\n', at) > at;
        };
        // The child is this whole test program starting afresh: on a loaded machine its start
        // alone can take many seconds.
        const QDeadlineTimer startLimit(120'000);
        while (!told() && !startLimit.hasExpired() && child.waitForReadyRead(static_cast<int>(startLimit.remainingTime())))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(told()) << "round " << round << ": " << said.toStdString();
        const qsizetype from = said.indexOf("editing ") + 8;
        const QString childFiles = QString::fromLocal8Bit(said.mid(from, said.indexOf('\n', from) - from));
        // 200 edits take a good part of a second; the kill falls somewhere among them.
        QThread::msleep(random.bounded(20, 600));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10'000));
        if (childFiles.startsWith(QDir::tempPath())) QDir(childFiles).removeRecursively();

        ASSERT_TRUE(QFileInfo::exists(path)) << "round " << round;
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bad"))) << "round " << round;
        app::Preferences reread(path);
        const std::optional<QString> text = reread.getString(QueuePersistence::key);
        ASSERT_TRUE(text) << "round " << round;
        const ordered_json state = parsed(*text);
        ASSERT_TRUE(state.is_object()) << "round " << round;
        ASSERT_TRUE(state["entries"].is_array());
        EXPECT_GE(state["entries"].size(), 3u);
        for (const ordered_json& entry : state["entries"]) EXPECT_TRUE(entry["track"].is_object());
        EXPECT_TRUE(QueuePersistence::stillApplies(state, combined_.get(), {}));
    }
}

} // namespace
} // namespace kstest
