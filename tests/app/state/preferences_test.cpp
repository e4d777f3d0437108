/*
 * Preferences keeps its values in memory and passes changes to a writer that works on a thread of
 * its own; the task a setter returns ends when its write has succeeded or failed. Most tests open
 * a second Preferences on the same path to see what really reached the file. They cover the types
 * of values, files that are broken or cannot be opened, failed and queued writes, and the writing
 * still due when the store is destroyed. The last test drives the writer directly to see on which
 * thread old values are freed.
 */
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/state/preferences_writer.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QDir>
#include <QFile>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using app::AppSettings;
using app::Preferences;
using kstest::failureOf;
using kstest::runTask;

namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes are on disk when this returns, since the QFile closes at the end of the function. A
// failed ASSERT here leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// While it lives, the calling thread lacks the rights that let root open any file, so that a file
// without read permission cannot be opened here either (without them it changes nothing).
class WithoutReadAnyFile {
public:
    WithoutReadAnyFile() {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Only the effective set is lowered. The permitted set stays as it was, which is what lets
        // the destructor raise the rights again. Both capabilities have numbers below 32 and so
        // lie in the first of the two data blocks.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, lowered);
    }
    ~WithoutReadAnyFile() { syscall(SYS_capset, &header_, saved_); }
    // A copy would restore the rights when it ended, while the original still counted on them
    // being lowered.
    WithoutReadAnyFile(const WithoutReadAnyFile&) = delete;
    WithoutReadAnyFile& operator=(const WithoutReadAnyFile&) = delete;

private:
    // Process id 0 stands for the calling thread; other threads keep their rights.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

} // namespace

TEST(Preferences, typedValuesComeBackFromTheFileAndOtherTypesReadAsAbsent) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    {
        Preferences preferences(path);
        runTask(preferences.setBool(QStringLiteral("b"), true));
        // This is 2^53 + 1, the first whole number a double cannot hold. Had it passed through a
        // double, it would come back as 9007199254740992.
        runTask(preferences.setInt(QStringLiteral("i"), 9007199254740993LL));
        runTask(preferences.setDouble(QStringLiteral("d"), 0.0));
        runTask(preferences.setString(QStringLiteral("s"), QStringLiteral("Gr\u00fc\u00dfe \"x\"")));
        runTask(preferences.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString()}));
        // When a setter's task has ended, the temporary file has already taken the place of the
        // real one.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    }
    Preferences reopened(path);
    // The keys come back in the order they were set, not sorted.
    EXPECT_EQ(reopened.keys(), (QStringList{"b", "i", "d", "s", "l"}));
    EXPECT_EQ(reopened.getBool(QStringLiteral("b")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("i")), 9007199254740993LL);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("d")), 0.0);
    EXPECT_TRUE(contentOf(path).contains("\"d\": 0.0")); // a double stays a double in the file
    EXPECT_EQ(reopened.getString(QStringLiteral("s")), QStringLiteral("Gr\u00fc\u00dfe \"x\""));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("a"), QString()}));

    // A reader of another type gets nothing, so the setting's default applies.
    EXPECT_EQ(reopened.getBool(QStringLiteral("s")), std::nullopt);
    EXPECT_EQ(reopened.getInt(QStringLiteral("d")), std::nullopt);
    EXPECT_EQ(reopened.getString(QStringLiteral("l")), std::nullopt);
    // A plain string is not turned into a list of one entry.
    EXPECT_EQ(reopened.getStringList(QStringLiteral("s")), std::nullopt);
    // Both sides round to 9007199254740992 here, so they compare equal although the exact integer
    // is lost.
    EXPECT_EQ(reopened.getDouble(QStringLiteral("i")), 9007199254740993.0); // an integer reads as a double
    EXPECT_EQ(reopened.getBool(QStringLiteral("missing")), std::nullopt);

    runTask(reopened.remove(QStringLiteral("b")));
    EXPECT_FALSE(Preferences(path).contains(QStringLiteral("b")));
}

TEST(Preferences, aBrokenFileIsMovedToBadAndTheDefaultsApplyWhileTheProgramGoesOn) {
    struct Case {
        const char* what;
        QByteArray content;
    };
    // Each content is unusable in its own way: cut off, valid JSON but no object, no bytes at all,
    // and not text. The last one begins with a zero byte, so its length has to be given.
    const Case cases[] = {
        {"not JSON", R"({"queue.pinned": tru)"},
        {"a JSON list", R"(["queue.pinned", true])"},
        {"empty", ""},
        {"binary", QByteArray("\x00\xff\xfe{", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kstest::TempAppSupport support;
        kstest::LogCapture log;
        const QString path = support.filePath(QStringLiteral("preferences.json"));
        // An earlier .bad file is already there, so the move has to replace it.
        writeFile(path + QStringLiteral(".bad"), "an older bad file");
        writeFile(path, c.content);

        Preferences preferences(path);
        EXPECT_TRUE(preferences.keys().isEmpty());
        // The broken file is gone and no new one is made until a setting changes.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(contentOf(path + QStringLiteral(".bad")), c.content);
        EXPECT_TRUE(log.contains(QStringLiteral("preferences unreadable, moved to preferences.json.bad")));

        AppSettings settings;
        settings.load(preferences);
        // These are the defaults, as the store is empty. They include one that is true and a port
        // number, so a mere false or zero would not pass.
        EXPECT_FALSE(settings.queuePinned());
        EXPECT_TRUE(settings.analyzerOpen());
        EXPECT_EQ(settings.remotePort(), 47812);

        runTask(settings.setQueuePinned(true));
        EXPECT_EQ(Preferences(path).getBool(QStringLiteral("queue.pinned")), true);
        EXPECT_EQ(contentOf(path + QStringLiteral(".bad")), c.content); // the set-aside file is left alone
    }
}

TEST(Preferences, aFileThatCannotBeOpenedIsNeverWrittenOverAndThatIsSaidOnce) {
    kstest::TempAppSupport support;
    kstest::LogCapture log;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    // Valid content, so the only trouble is opening the file. It must stay in place and not be
    // moved to .bad.
    const QByteArray stored = R"({"queue.pinned": true, "servers": "[{\"serverId\": \"s1\"}]"})";
    writeFile(path, stored);
    // No permission at all, not even for the owner. Root could still open the file, which is why
    // the store is made below with those rights lowered.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));

    // An optional lets the store be made inside the block with lowered rights and live on after
    // it.
    std::optional<Preferences> preferences;
    {
        const WithoutReadAnyFile withoutRights;
        // The constructor reads the file on this thread, so lowered rights are needed only here.
        // The later refusals thus come from the failed read and not from the rights at the time of
        // writing.
        preferences.emplace(path);
    }
    EXPECT_TRUE(preferences->keys().isEmpty());

    // Each change is refused for the file and kept in memory for the session.
    const QString failure = failureOf(preferences->setBool(QStringLiteral("queue.pinned"), false));
    EXPECT_TRUE(failure.contains(QStringLiteral("could not be read, so it is not written over"))) << failure.toStdString();
    EXPECT_FALSE(failureOf(preferences->setInt(QStringLiteral("later"), 5)).isEmpty());
    EXPECT_FALSE(failureOf(preferences->setString(QStringLiteral("servers"), QStringLiteral("[]"))).isEmpty());
    EXPECT_EQ(preferences->getBool(QStringLiteral("queue.pinned")), false);
    EXPECT_EQ(preferences->getInt(QStringLiteral("later")), 5);
    // The refused changes were never queued, so there is nothing left to write.
    EXPECT_TRUE(preferences->flush());
    // Destroyed before the file is looked at, so that a write on the way out would show up below.
    preferences.reset();

    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(contentOf(path), stored);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad")));
    // Three changes were refused, yet the log has one line about it.
    EXPECT_EQ(log.lines().filter(QStringLiteral("preferences not read")).size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(Preferences(path).getBool(QStringLiteral("queue.pinned")), true);
}

TEST(Preferences, aFailedWriteFailsTheTaskKeepsMemoryAndTheNextWriteCarriesIt) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    Preferences preferences(path);
    runTask(preferences.setBool(QStringLiteral("kept"), true));

    // A folder in the file's place makes the final replace fail.
    QFile::remove(path);
    // mkpath makes a folder at the file's own path with another folder inside, and a file cannot
    // be renamed over that.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocker")));
    EXPECT_FALSE(failureOf(preferences.setInt(QStringLiteral("later"), 5)).isEmpty());
    EXPECT_EQ(preferences.getInt(QStringLiteral("later")), 5);
    // The temporary file is cleared away after a failure as well.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    ASSERT_TRUE(QDir(path).removeRecursively());
    // A write carries the whole state and not just the changed key, so this one also brings
    // "later" into the file.
    runTask(preferences.setBool(QStringLiteral("again"), false));
    const Preferences reopened(path);
    EXPECT_EQ(reopened.getBool(QStringLiteral("kept")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("later")), 5);
}

TEST(Preferences, writesThatQueueUpWhileOneRunsAllEndAndTheFileHoldsTheLastState) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    Preferences preferences(path);
    // A large value makes each write take a while, so the later ones queue up behind it.
    runTask(preferences.setUtf8String(QStringLiteral("large"), std::string(4 << 20, 'x')));
    // The tasks are collected rather than awaited one by one; otherwise no write would ever queue
    // behind another.
    std::vector<QCoro::Task<void>> writes;
    for (int i = 1; i <= 50; ++i) writes.push_back(preferences.setInt(QStringLiteral("n"), i));
    writes.push_back(preferences.setUtf8String(QStringLiteral("large"), "small now"));
    // Every task has to end, also those whose value a later write has already replaced.
    for (QCoro::Task<void>& write : writes) runTask(std::move(write));

    const Preferences reopened(path);
    // "large" keeps its first place although it was set again after "n".
    EXPECT_EQ(reopened.keys(), (QStringList{"large", "n"}));
    EXPECT_EQ(reopened.getInt(QStringLiteral("n")), 50);
    EXPECT_EQ(reopened.getString(QStringLiteral("large")), QStringLiteral("small now"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    // The file is the indented object it has always been.
    EXPECT_EQ(contentOf(path), QByteArray("{\n  \"large\": \"small now\",\n  \"n\": 50\n}"));
}

TEST(Preferences, aWriteNobodyWaitsForIsInTheFileOnceTheStoreIsGone) {
    kstest::TempAppSupport support;
    const QString path = support.filePath(QStringLiteral("preferences.json"));
    {
        Preferences preferences(path);
        // The large value keeps the writer busy, so the next change is likely still waiting when
        // the block ends. The destructor has to see both through.
        preferences.setUtf8String(QStringLiteral("large"), std::string(4 << 20, 'y'));
        preferences.setBool(QStringLiteral("last"), true);
    }
    const Preferences reopened(path);
    EXPECT_EQ(reopened.getBool(QStringLiteral("last")), true);
    EXPECT_EQ(reopened.getString(QStringLiteral("large"))->size(), 4 << 20);
}

TEST(PreferencesWriter, valuesLetGoOfByTheCallerEndOnTheWritingThreadUnlessStillHeld) {
    kstest::TempAppSupport support;
    app::PreferencesWriter writer(support.filePath(QStringLiteral("preferences.json")));
    std::thread::id lastHold;
    bool ended = false;
    // Serves as the deleter of a shared value, so it runs on whichever thread lets go of the last
    // hold and notes that thread.
    const auto recorded = [&](const nlohmann::ordered_json* json) {
        lastHold = std::this_thread::get_id();
        ended = true;
        delete json;
    };
    app::PreferencesWriter::Value replaced(new nlohmann::ordered_json(std::string(1 << 20, 'z')), recorded);
    app::PreferencesWriter::Values values{{"kept", std::make_shared<const nlohmann::ordered_json>(1)}};
    // The value is moved into the list and the list into write, so the test keeps no hold. A copy
    // left here would keep the value alive past the writer's release.
    std::vector<app::PreferencesWriter::Value> dropped{std::move(replaced)};
    QFuture<void> written = writer.write(values, std::move(dropped));
    // Wraps the future in a coroutine because runTask takes a task. The future is a parameter and
    // not a capture, so it lives in the coroutine's frame.
    runTask([](QFuture<void> future) -> QCoro::Task<void> { co_await future; }(written));
    // The end of the write alone is not enough to go by: ended and lastHold are looked at only
    // after the flush.
    ASSERT_TRUE(writer.flush(std::chrono::seconds(5)));
    ASSERT_TRUE(ended);
    // A large value is costly to free, and this way the caller's thread is spared that work.
    EXPECT_NE(lastHold, std::this_thread::get_id());

    // A value still held here is only let go of by the writer's hold, not freed.
    ended = false;
    auto held = std::make_shared<const nlohmann::ordered_json>(2);
    written = writer.write(values, {held});
    runTask([](QFuture<void> future) -> QCoro::Task<void> { co_await future; }(written));
    ASSERT_TRUE(writer.flush(std::chrono::seconds(5)));
    // The list given to write held a second reference. It is back to one, so the writer has let go
    // and the value is still whole.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(*held, 2);
}
