#include "app/state/secret_store.h"

#include "app/start/app_info.h"
#include "platform/linux/desktop_secret_store.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/signal_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using app::SecretStore;
using kstest::runTask;
using kstest::runUntil;

namespace {

// No session bus at all, so the store keeps its secrets in the file of last resort.
class NoSessionBus {
public:
    explicit NoSessionBus(const QString& folder) : old_(qgetenv("DBUS_SESSION_BUS_ADDRESS")), had_(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus")));
    }
    ~NoSessionBus() {
        if (had_) qputenv("DBUS_SESSION_BUS_ADDRESS", old_);
        else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    QByteArray old_;
    bool had_;
};

struct FileStore {
    QTemporaryDir dir;
    NoSessionBus bus{dir.path()};
    QString path = dir.filePath(QStringLiteral("secrets.json"));
    QStringList notices;
    std::unique_ptr<SecretStore> store = make();

    std::unique_ptr<SecretStore> make() {
        return std::make_unique<SecretStore>(std::make_unique<platform::DesktopSecretStore>(
            QStringLiteral("Kestrand"), path, [](const QString&) {}));
    }
    void sinkNotices() {
        store->setNoticeSink([this](const QString& notice) { notices.append(notice); });
    }
};

// A protected store kept as one whole object that each write reads, changes and writes back
// with a pause between, as an encrypted file is: writes that overlap undo each other.
class WholeObjectStore : public platform::SecretStore {
public:
    QHash<QString, QString> stored;
    int overlaps = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QHash<QString, QString> copy = stored;
        co_await ks::Clock::system().sleep(1);
        if (!copy.contains(key)) co_return std::nullopt;
        co_return copy.value(key);
    }
    QCoro::Task<void> write(QString key, std::optional<QString> value) override {
        if (busy_) ++overlaps;
        busy_ = true;
        QHash<QString, QString> copy = stored;
        co_await ks::Clock::system().sleep(1);
        if (value) copy.insert(key, *value);
        else copy.remove(key);
        stored = copy;
        busy_ = false;
    }

private:
    bool busy_ = false;
};

// A protected store that refuses every operation, as a keyring without its default collection
// refuses a write, or that answers none until released.
class RefusingStore : public platform::SecretStore {
public:
    static inline const QString refusal =
        QStringLiteral("The secret store failed: Object does not exist at path \u201c/org/freedesktop/secrets/collection/login\u201d.");
    bool silent = false;
    ks::OneShot released;
    QStringList answered;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await answer(key);
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString key, std::optional<QString>) override { co_await answer(key); }

private:
    QCoro::Task<void> answer(QString key) {
        if (silent && !released.signalled()) co_await ks::nextSignal(&released, &ks::OneShot::fired);
        answered.append(key);
        if (!silent) throw platform::SecretStoreError(refusal);
    }
};

nlohmann::json fileJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

} // namespace

TEST(SecretStore, keysRoundTripAndAbsentKeysReadAsNone) {
    FileStore s;
    EXPECT_EQ(runTask(s.store->read(app::secret_keys::plexToken)), std::nullopt);
    runTask(s.store->remove(QStringLiteral("never.there")));
    runTask(s.store->set(app::secret_keys::serverKey(QStringLiteral("s2")), QStringLiteral(R"({"password":"p\u00e9"})")));
    runTask(s.store->set(app::secret_keys::serverKey(QStringLiteral("s3")), QStringLiteral(R"({"token":"t"})")));
    runTask(s.store->remove(app::secret_keys::serverKey(QStringLiteral("s2"))));
    // Another store over the same file sees only what is left.
    std::unique_ptr<SecretStore> again = s.make();
    EXPECT_EQ(runTask(again->read(QStringLiteral("server.s2"))), std::nullopt);
    EXPECT_EQ(runTask(again->read(QStringLiteral("server.s3"))), QStringLiteral(R"({"token":"t"})"));
    EXPECT_EQ(app::secret_keys::shareKey(QStringLiteral("//NAS/Music")), QStringLiteral("share.//nas/music"));
}

TEST(SecretStore, fiftyWritesStartedTogetherAreAllKeptAndRunInTheOrderAsked) {
    FileStore s;
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 50; ++i)
        writes.push_back(s.store->set(QStringLiteral("key.%1").arg(i), QStringLiteral("value %1").arg(i)));
    // Writes of one key in a row: the last one asked for is the one that stays.
    for (int i = 0; i < 5; ++i) writes.push_back(s.store->set(QStringLiteral("same"), QStringLiteral("v%1").arg(i)));
    auto afterAll = s.store->read(QStringLiteral("same"));
    for (auto& write : writes) runTask(std::move(write));
    EXPECT_EQ(runTask(std::move(afterAll)), QStringLiteral("v4"));

    const nlohmann::json stored = fileJson(s.path);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.size(), 51u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(stored.value("key." + std::to_string(i), ""), "value " + std::to_string(i));
}

TEST(SecretStore, writesOverAWholeObjectStoreNeverOverlapSoNoneIsLost) {
    auto owned = std::make_unique<WholeObjectStore>();
    WholeObjectStore& inner = *owned;
    SecretStore store(std::move(owned));
    std::vector<QCoro::Task<void>> writes;
    for (int i = 0; i < 50; ++i) writes.push_back(store.set(QStringLiteral("k%1").arg(i), QStringLiteral("%1").arg(i)));
    writes.push_back(store.remove(QStringLiteral("k7")));
    for (auto& write : writes) runTask(std::move(write));
    EXPECT_EQ(inner.overlaps, 0);
    EXPECT_EQ(inner.stored.size(), 49);
    EXPECT_FALSE(inner.stored.contains(QStringLiteral("k7")));
    EXPECT_EQ(inner.stored.value(QStringLiteral("k49")), QStringLiteral("49"));
}

TEST(SecretStore, anUnreadableFileIsSetAsideWithOneNoticeAndTheNextWriteStartsAfresh) {
    FileStore s;
    {
        QFile file(s.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x01\x02 torn {\"server.s\": \"pa");
    }
    // Said before anyone listens: the notice waits for its sink.
    EXPECT_EQ(runTask(s.store->read(QStringLiteral("server.s"))), std::nullopt);
    EXPECT_TRUE(s.notices.isEmpty());
    s.sinkNotices();
    ASSERT_EQ(s.notices.size(), 1);
    EXPECT_EQ(s.notices[0], platform::DesktopSecretStore::setAsideNotice(QStringLiteral("secrets.json.bad")));
    EXPECT_TRUE(QFile::exists(s.path + QStringLiteral(".bad")));

    runTask(s.store->set(QStringLiteral("plex.token"), QStringLiteral("fresh")));
    EXPECT_EQ(fileJson(s.path), nlohmann::json({{"plex.token", "fresh"}}));
    EXPECT_EQ(runTask(s.store->read(QStringLiteral("server.s"))), std::nullopt);
    // The unprotected notice follows the stored sign-in; the set-aside one is not said again.
    EXPECT_EQ(s.notices.size(), 2);
    EXPECT_EQ(s.notices.count(platform::DesktopSecretStore::setAsideNotice(QStringLiteral("secrets.json.bad"))), 1);
}

TEST(SecretStore, aFailingStoreIsToldOnceAndAStepOfTheStartWaitsForItOnlyToItsLimit) {
    auto owned = std::make_unique<RefusingStore>();
    RefusingStore& inner = *owned;
    SecretStore store(std::move(owned));
    QStringList notices;

    // Every failure reaches its caller; the notice is one, kept until a sink comes.
    EXPECT_THROW(runTask(store.read(QStringLiteral("plex.clientId"))), platform::SecretStoreError);
    EXPECT_THROW(runTask(store.set(QStringLiteral("plex.clientId"), QStringLiteral("id"))), platform::SecretStoreError);
    store.setNoticeSink([&notices](const QString& notice) { notices.append(notice); });
    EXPECT_THROW(runTask(store.remove(QStringLiteral("plex.token"))), platform::SecretStoreError);
    EXPECT_EQ(notices, QStringList{SecretStore::failureNotice(RefusingStore::refusal)});

    // A store that does not answer: the step gives up at its limit, and what was asked after it
    // still runs in its turn once the store answers.
    inner.silent = true;
    kstest::FakeClock clock;
    std::optional<QString> failure;
    [](SecretStore& store, kstest::FakeClock& clock, std::optional<QString>& failure) -> QCoro::Task<void> {
        try {
            co_await store.readWithin(QStringLiteral("server.s"), SecretStore::startLimitMs, clock);
        } catch (const platform::SecretStoreError& error) {
            failure = error.message();
        }
    }(store, clock, failure);
    bool laterDone = false;
    [](SecretStore& store, bool& done) -> QCoro::Task<void> {
        co_await store.set(QStringLiteral("server.s2"), QStringLiteral("x"));
        done = true;
    }(store, laterDone);
    clock.advance(SecretStore::startLimitMs - 1);
    EXPECT_EQ(failure, std::nullopt);
    clock.advance(1);
    ASSERT_TRUE(runUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("The secret store did not answer within 5 seconds."));
    EXPECT_EQ(inner.answered.size(), 3); // the silent store has answered nothing yet
    inner.released.signal();
    ASSERT_TRUE(runUntil([&] { return laterDone; }));
    EXPECT_EQ(inner.answered, (QStringList{"plex.clientId", "plex.clientId", "plex.token", "server.s", "server.s2"}));
    EXPECT_EQ(notices.size(), 1); // told once for the life of the store
}

TEST(AppInfo, theVersionTextShowsTheBuildNumberOnlyWhenItSaysMore) {
    struct Case {
        std::optional<app::PackageInfo> info;
        QString shown;
    };
    const Case cases[] = {
        {std::nullopt, QString()},
        {app::PackageInfo{QStringLiteral("1.2.0"), QString()}, QStringLiteral("1.2.0")},
        {app::PackageInfo{QStringLiteral("1.2.0"), QStringLiteral("1.2.0")}, QStringLiteral("1.2.0")},
        {app::PackageInfo{QStringLiteral("1.2.0"), QStringLiteral("417")}, QStringLiteral("1.2.0 (417)")},
    };
    for (const Case& c : cases) EXPECT_EQ(app::AppInfo::versionOf(c.info), c.shown);

    runTask(app::AppInfo::load());
    ASSERT_TRUE(app::AppInfo::info());
    EXPECT_EQ(app::AppInfo::info()->version, QStringLiteral("0.1.0")); // the project's version
    EXPECT_EQ(app::AppInfo::plainVersion(), QStringLiteral("0.1.0"));
}
