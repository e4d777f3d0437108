/*
 * Checks where secrets end up under two conditions: with no secret service to talk to, where they
 * go to a JSON file closed to other users, and with a keyring on a private session bus, where they
 * must not reach that file. The first group drives the store inside the test process through a
 * fixture whose bus address leads nowhere. The second group starts a probe program per step, so
 * what a later probe reads has survived the process that wrote it. Between probes the tests look
 * at the disk directly, at file modes, leftover files and clear text.
 */
#include "platform/linux/desktop_secret_store.h"
#include "platform/linux/secrets_file.h"
#include "tests/support/private_session_bus.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QThread>

#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/stat.h>

using kstest::runTask;
using platform::DesktopSecretStore;
using platform::SecretsFile;

namespace {

// Gives 0 when the path cannot be examined, so a file that does not exist fails a comparison with
// 0600 instead of passing it. The mask drops the file type bits and keeps the permission, set-id
// and sticky bits.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// A file that cannot be opened reads as empty, the same as an empty one. A check that some text is
// absent therefore also passes when the file is gone.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The old state is taken in the initialisers, before the body overwrites it. The name is kept
    // as a pointer, not copied, so it has to outlive the object; a string literal does.
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        // An unset variable and one set to nothing both read as an empty value. The flag tells
        // them apart, so an unset variable is unset again rather than left empty.
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Sets the process's file mode mask for the life of the object.
class ScopedUmask {
public:
    // The mask belongs to the whole process and can be learnt only by setting it, so the one call
    // both installs the new mask and yields the old one for the destructor.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

// The order of the members matters. The folder comes first because the path and the bus address
// are built from it, and the variable is set before the store is constructed. Destruction runs
// backwards: the store goes first, then the environment is restored, then the folder is deleted.
struct Store {
    QTemporaryDir dir;
    // The folder "support" is not made here. A test that plants a file by hand has to make it
    // first, while a test that writes through the store relies on the store to do so.
    QString path = dir.filePath(QStringLiteral("support/secrets.json"));
    QStringList log;
    QStringList notices;
    // No session bus at all: the test process never reaches a real one.
    ScopedVariable bus{"DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")))};
    DesktopSecretStore store{QStringLiteral("Kestrand"), path, [this](const QString& line) { log.append(line); }};

    Store() {
        // Connected once the store exists, so a notice emitted from the store's own constructor
        // would not be recorded. Log lines have no such gap, since the callback is handed to that
        // constructor.
        QObject::connect(&store, &platform::SecretStore::unprotected, [this](const QString& notice) { notices.append(notice); });
    }
};

} // namespace

TEST(SecretsWithoutASecretService, secretsRoundTripThroughAFileOnlyTheUserCanRead) {
    Store s;
    // With a mask of 0 the system removes no permission bits from new files, so the 0600 checked
    // below has to come from the code that writes the file and not from the environment of the
    // test.
    const ScopedUmask permissive(0);
    EXPECT_EQ(runTask(s.store.read(QStringLiteral("plex.token"))), std::nullopt);
    EXPECT_FALSE(QFile::exists(s.path));
    EXPECT_TRUE(s.notices.isEmpty()); // nothing is stored yet

    // The accented letter and the quotes have to survive encoding and JSON escaping on the way to
    // the file and back. The next value is itself JSON text and has to return as the same string,
    // not as a nested object.
    runTask(s.store.write(QStringLiteral("plex.token"), QStringLiteral("tok-\u00e9-\"1\"")));
    runTask(s.store.write(QStringLiteral("server.s"), QStringLiteral(R"({"password":"hunter2"})")));
    EXPECT_EQ(s.store.usesSecretService(), false);
    EXPECT_EQ(modeOf(s.path), mode_t(0600));
    EXPECT_FALSE(QFile::exists(s.path + QStringLiteral(".tmp")));
    EXPECT_EQ(runTask(s.store.read(QStringLiteral("plex.token"))), QStringLiteral("tok-\u00e9-\"1\""));

    // Another store over the same file reads what the first one wrote.
    SecretsFile reread(s.path, [](const QString&) {});
    EXPECT_EQ(reread.read(QStringLiteral("server.s")), QStringLiteral(R"({"password":"hunter2"})"));

    runTask(s.store.remove(QStringLiteral("plex.token")));
    runTask(s.store.remove(QStringLiteral("never.there"))); // removing an absent key succeeds
    EXPECT_EQ(runTask(s.store.read(QStringLiteral("plex.token"))), std::nullopt);
    EXPECT_FALSE(contentOf(s.path).contains("tok-"));

    // One notice for the whole life of the store, and no secret in any log line.
    EXPECT_EQ(s.notices, QStringList{DesktopSecretStore::unprotectedNotice()});
    for (const QString& line : s.log) {
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
        EXPECT_FALSE(line.contains(QStringLiteral("tok-")));
    }
}

TEST(SecretsWithoutASecretService, aFileOthersCouldReadIsClosedToThemWhenRead) {
    Store s;
    QDir().mkpath(QFileInfo(s.path).absolutePath());
    QFile file(s.path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"remote.token":"abc"})");
    file.close();
    // The mode is set explicitly because the mode of a newly created file depends on the mask the
    // test was started with.
    ASSERT_EQ(::chmod(QFile::encodeName(s.path).constData(), 0644), 0);

    EXPECT_EQ(runTask(s.store.read(QStringLiteral("remote.token"))), QStringLiteral("abc"));
    EXPECT_EQ(modeOf(s.path), mode_t(0600));
    // Nothing was written through the store here, so reading a stored secret from the file is
    // enough to raise the notice.
    EXPECT_EQ(s.notices.size(), 1); // a sign-in was found unprotected
}

TEST(SecretsWithoutASecretService, anUnreadableFileIsSetAsideWithoutQuotingIt) {
    // Three ways to be unusable: text cut off in the middle of a string, valid JSON that is not an
    // object, and an object whose value is a number where a string is needed.
    const QByteArray broken[] = {R"({"server.s": "pass)", R"(["x"])", R"({"server.s": 5})"};
    for (const QByteArray& content : broken) {
        SCOPED_TRACE(content.toStdString());
        Store s;
        QDir().mkpath(QFileInfo(s.path).absolutePath());
        QFile file(s.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ::chmod(QFile::encodeName(s.path).constData(), 0600);

        EXPECT_EQ(runTask(s.store.read(QStringLiteral("server.s"))), std::nullopt);
        // The bytes are kept unchanged under the new name, so the contents are not lost even
        // though the store treats the key as absent.
        EXPECT_EQ(contentOf(s.path + QStringLiteral(".bad")), content);
        EXPECT_EQ(modeOf(s.path + QStringLiteral(".bad")), mode_t(0600));
        ASSERT_EQ(s.log.size(), 1);
        EXPECT_TRUE(s.log[0].startsWith(QStringLiteral("sign-ins file unreadable, moved to secrets.json.bad")));
        // "pass" is the start of the value in the truncated sample. A parser message that quoted
        // the text near the error would put it into the log.
        EXPECT_FALSE(s.log[0].contains(QStringLiteral("pass")));

        // Setting the bad file aside must leave the store usable: the next write creates a good
        // file in its place.
        runTask(s.store.write(QStringLiteral("server.s"), QStringLiteral("new")));
        EXPECT_EQ(runTask(s.store.read(QStringLiteral("server.s"))), QStringLiteral("new"));
    }
}

TEST(SecretsWithoutASecretService, aFailedWriteFailsAndKeepsWhatWasStored) {
    Store s;
    runTask(s.store.write(QStringLiteral("a"), QStringLiteral("1")));
    // A folder in the file's place makes the replace fail.
    QFile::remove(s.path);
    // The folder is given a child so that it is not empty. A file cannot be renamed over a folder,
    // and this one cannot simply be removed to make room either.
    ASSERT_TRUE(QDir().mkpath(s.path + QStringLiteral("/blocker")));
    EXPECT_THROW(runTask(s.store.write(QStringLiteral("b"), QStringLiteral("2"))), platform::SecretStoreError);
    EXPECT_FALSE(QFile::exists(s.path + QStringLiteral(".tmp")));
    // The failed write must not leave its value in memory, or the store would return a secret that
    // is not on disk. The older key is still answered although its file was deleted above, so that
    // value comes from what the store holds in memory.
    EXPECT_EQ(runTask(s.store.read(QStringLiteral("b"))), std::nullopt);
    EXPECT_EQ(runTask(s.store.read(QStringLiteral("a"))), QStringLiteral("1"));
}

TEST(SecretsWithoutASecretService, removingKeysRewritesTheFileAndRemovesItOnceEmpty) {
    Store s;
    const ScopedUmask permissive(0);
    // Works on the file class directly, because this removal takes several keys in one call. The
    // fixture supplies just the folder and the path.
    SecretsFile file(s.path, [](const QString&) {});
    file.write(QStringLiteral("a"), QStringLiteral("1"));
    file.write(QStringLiteral("b"), QStringLiteral("2"));
    file.write(QStringLiteral("c"), QStringLiteral("3"));

    file.remove({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("never.there")});
    EXPECT_EQ(file.keys(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(modeOf(s.path), mode_t(0600));
    EXPECT_FALSE(QFile::exists(s.path + QStringLiteral(".tmp")));
    // A new object has no earlier state, so its keys show what was really written to disk, whereas
    // the check on the first object could be met from memory alone.
    EXPECT_EQ(SecretsFile(s.path, [](const QString&) {}).keys(), QStringList{QStringLiteral("b")});

    file.remove({QStringLiteral("b")});
    EXPECT_FALSE(QFile::exists(s.path));
    EXPECT_TRUE(file.keys().isEmpty());
    file.remove({QStringLiteral("b")}); // nothing left to remove
    EXPECT_FALSE(QFile::exists(s.path));
}

namespace {

// Runs one operation of the store in a child process on the private bus; its printed lines.
QStringList probe(const kstest::PrivateSessionBus& bus, const QString& supportFolder, const QStringList& operation) {
    QProcess child;
    child.setProcessEnvironment(bus.environment());
    child.setProgram(QStringLiteral(KS_SECRET_STORE_PROBE));
    child.setArguments(QStringList{supportFolder} + operation);
    child.start();
    if (!child.waitForFinished(60000)) {
        child.kill();
        // Waits again after the kill so that the child has ended before its process object is
        // destroyed.
        child.waitForFinished();
        return {QStringLiteral("error the probe did not finish")};
    }
    QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed probe gets its error output added as one more line, so a comparison with the
    // expected lines fails and shows the reason.
    if (child.exitCode() != 0) lines.append(QStringLiteral("stderr ") + QString::fromUtf8(child.readAllStandardError()));
    return lines;
}

// Looks for the bytes as they stand, so text stored encrypted or escaped does not match. A folder
// that does not exist gives false as well.
bool anyFileHolds(const QString& folder, const QByteArray& bytes) {
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        if (contentOf(files.next()).contains(bytes)) return true;
    return false;
}

} // namespace

// The test framework builds a new fixture for each test, so each one begins with its own bus and
// an empty support folder, and no secret carries over to the next.
class SecretsInTheSecretService : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine that cannot run a private bus skips the tests instead of failing them. The
        // keyring helper below treats a daemon that will not start in the same way.
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << "no private session bus: " << bus_.failure().toStdString();
    }
    void startKeyring(kstest::PrivateSessionBus::Keyring keyring = kstest::PrivateSessionBus::Keyring::unlockedLogin) {
        const QString failure = bus_.startKeyring(keyring);
        if (!failure.isEmpty()) GTEST_SKIP() << "the keyring daemon cannot run here: " << failure.toStdString();
    }

    kstest::PrivateSessionBus bus_;
    QTemporaryDir support_;
};

TEST_F(SecretsInTheSecretService, secretsRoundTripThroughTheKeyringAndNeverTouchAFile) {
    startKeyring();
    const QString folder = support_.path();
    const QString secret = QStringLiteral(R"({"token":"jf-7f3a\u00e9"})");
    EXPECT_EQ(probe(bus_, folder, {"write", "server.s2", secret, "read", "server.s2", "read", "plex.token"}),
              (QStringList{"ok", "value " + secret, "none", "service yes"}));
    // A second process finds it, and a write replaces it.
    EXPECT_EQ(probe(bus_, folder, {"read", "server.s2", "write", "server.s2", "second", "read", "server.s2"}),
              (QStringList{"value " + secret, "ok", "value second", "service yes"}));

    // Kept by the keyring, encrypted: no file of ours, and the keyring's files hold no clear text.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("secrets.json"))));
    // Makes sure there is a folder to search: without it the two searches below would find nothing
    // and pass without proving anything.
    EXPECT_TRUE(QDir(bus_.keyringFolder()).exists());
    EXPECT_FALSE(anyFileHolds(bus_.keyringFolder(), "second"));
    EXPECT_FALSE(anyFileHolds(bus_.home(), "second"));

    // Removing it, and removing it again, both succeed.
    EXPECT_EQ(probe(bus_, folder, {"remove", "server.s2", "read", "server.s2", "remove", "server.s2"}),
              (QStringList{"ok", "none", "ok", "service yes"}));
}

TEST_F(SecretsInTheSecretService, aBusWithoutTheServiceUsesTheFileWhoseKeysMoveIntoTheServiceOnceItAnswers) {
    const QString folder = support_.path();
    const QString file = QDir(folder).filePath(QStringLiteral("secrets.json"));
    // The bus answers here but nobody offers the service on it. One notice comes before both
    // results, and the second write does not repeat it.
    EXPECT_EQ(probe(bus_, folder, {"write", "server.s", "kept-while-away", "write", "plex.token", "p-4711"}),
              (QStringList{"notice " + DesktopSecretStore::unprotectedNotice(), "ok", "ok", "service no"}));
    EXPECT_EQ(modeOf(file), mode_t(0600));

    startKeyring();
    // The first operation through the service moves every key of the file, which then goes.
    EXPECT_EQ(probe(bus_, folder, {"read", "server.s"}), (QStringList{"value kept-while-away", "service yes"}));
    EXPECT_FALSE(QFile::exists(file));
    // Searches the whole support folder rather than one name, so a temporary or renamed copy left
    // behind by the move would be found too.
    EXPECT_FALSE(anyFileHolds(folder, "kept-while-away"));
    EXPECT_FALSE(anyFileHolds(folder, "p-4711"));
    EXPECT_FALSE(anyFileHolds(bus_.keyringFolder(), "p-4711"));
    // With the file gone, another process finds both in the service.
    EXPECT_EQ(probe(bus_, folder, {"read", "plex.token", "read", "server.s"}),
              (QStringList{"value p-4711", "value kept-while-away", "service yes"}));
}

TEST_F(SecretsInTheSecretService, aKeyOfTheFileReplacesTheServicesOlderCopyWhenItMoves) {
    startKeyring();
    const QString folder = support_.path();
    const QString file = QDir(folder).filePath(QStringLiteral("secrets.json"));
    EXPECT_EQ(probe(bus_, folder, {"write", "plex.token", "older"}), (QStringList{"ok", "service yes"}));
    // As a later session without the service left it: the same key, newer, and one more.
    {
        // The extra scope ends this object before the next probe starts, so two owners do not work
        // on the same file at once.
        SecretsFile later(file, [](const QString&) {});
        later.write(QStringLiteral("plex.token"), QStringLiteral("newer"));
        later.write(QStringLiteral("remote.token"), QStringLiteral("r-1"));
    }
    // A first operation that is a write moves the file too, before it stores its own key.
    EXPECT_EQ(probe(bus_, folder, {"write", "server.s", "x", "read", "plex.token", "read", "remote.token"}),
              (QStringList{"ok", "value newer", "value r-1", "service yes"}));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SecretsInTheSecretService, secretsGoToTheKeyringsDefaultCollectionWhateverItsName) {
    startKeyring(kstest::PrivateSessionBus::Keyring::otherDefault);
    // A skip inside the helper returns from the helper alone, so the body has to stop itself
    // before it expects anything of a keyring that is not running.
    if (HasFatalFailure() || IsSkipped()) return;
    const QString folder = support_.path();
    EXPECT_EQ(probe(bus_, folder, {"write", "remote.token", "r-default-9", "read", "remote.token"}),
              (QStringList{"ok", "value r-default-9", "service yes"}));
    // Kept in that collection (a keyring without a password is plain text); no login keyring was made.
    EXPECT_TRUE(contentOf(QDir(bus_.keyringFolder()).filePath(QStringLiteral("other.keyring"))).contains("r-default-9"));
    EXPECT_FALSE(QFile::exists(QDir(bus_.keyringFolder()).filePath(QStringLiteral("login.keyring"))));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("secrets.json"))));
}

// A service that answers but cannot store is a different case from no service at all: the write
// has to fail, and the secret must not fall back to the clear text file.
TEST_F(SecretsInTheSecretService, aKeyringThatCannotKeepASecretFailsTheWriteWithItsSentenceAndKeepsNothing) {
    using Keyring = kstest::PrivateSessionBus::Keyring;
    struct Case {
        Keyring keyring;
        QString says;
    };
    // Without a desktop the keyring can ask nobody to make a new keyring or to unlock one, as when
    // the user dismisses its prompt.
    for (const Case& each : {Case{Keyring::noLogin, QStringLiteral("/org/freedesktop/secrets/collection/login")},
                             Case{Keyring::lockedLogin, QStringLiteral("locked")}}) {
        SCOPED_TRACE(each.says.toStdString());
        // Each case needs a keyring in a different state, so it gets a bus and a support folder of
        // its own instead of those of the fixture.
        kstest::PrivateSessionBus bus;
        const QString failure = bus.startKeyring(each.keyring);
        if (!failure.isEmpty()) GTEST_SKIP() << "the keyring daemon cannot run here: " << failure.toStdString();
        QTemporaryDir support;
        const QStringList lines = probe(bus, support.path(), {"write", "server.s", "pw-Ochre42", "read", "server.s"});
        // The write fails and ends the probe: nothing after it runs.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(lines.contains(QStringLiteral("ok"))) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("error The secret store failed: "))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(each.says)) << lines[0].toStdString();
        EXPECT_FALSE(anyFileHolds(support.path(), "pw-Ochre42"));
        EXPECT_FALSE(anyFileHolds(bus.home(), "pw-Ochre42"));
    }
}

TEST(SecretsWithoutASecretService, aKillDuringWritesLeavesTheOldOrTheNewFileNeverNone) {
    // The probe is given an address where no bus listens, so it writes to the file, the path this
    // test is about.
    QTemporaryDir support;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + support.filePath(QStringLiteral("no-bus")));
    const QString path = QDir(support.path()).filePath(QStringLiteral("secrets.json"));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        {
            // The file of the previous round already contains "n". Were it left in place, the wait
            // below would end at once and the child could be killed before it had written
            // anything.
            QFile::remove(path);
            SecretsFile seed(path, [](const QString&) {});
            seed.write(QStringLiteral("server.s"), QStringLiteral("kept"));
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProgram(QStringLiteral(KS_SECRET_STORE_PROBE));
        // The count is far more than the child is expected to finish, so that it is still writing
        // when the signal comes.
        child.setArguments({support.path(), QStringLiteral("churn"), QStringLiteral("n"), QStringLiteral("1000000")});
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        // Once it writes, kill it at a different moment of its writing each round.
        QElapsedTimer waited;
        waited.start();
        while (!contentOf(path).contains("\"n\"") && waited.elapsed() < 60000) QThread::msleep(5);
        ASSERT_TRUE(contentOf(path).contains("\"n\"")) << "the child never wrote";
        // The delay grows from 3 ms in round 0 to 80 ms in round 7 (3 + 11 * 7), which spreads the
        // kills over different points of a write.
        QThread::msleep(3 + 11 * round);
        // This signal cannot be caught, so the child has no chance to finish a write or clean up.
        // What is on disk is what it had achieved by then.
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
        ASSERT_TRUE(child.waitForFinished(10000));

        const QByteArray bytes = contentOf(path);
        // With exceptions turned off, a half-written or empty file gives a discarded value, which
        // is not an object, and the next check fails and prints the bytes.
        const nlohmann::json stored = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        ASSERT_TRUE(stored.is_object()) << bytes.toStdString();
        // This key was stored before the child started and has to survive its rewrites. If it were
        // gone, the default "" would make the comparison fail.
        EXPECT_EQ(stored.value("server.s", ""), "kept");
        ASSERT_TRUE(stored.contains("n"));
        EXPECT_GT(std::stoll(stored["n"].get<std::string>()), 0);
        EXPECT_EQ(modeOf(path), mode_t(0600));
    }
}
