// The desktop entries over temporary XDG folders, checked with the desktop's own tools: the
// validator, the media-type cache and GLib's launcher reading the Exec line back.
#include "platform/linux/desktop_entry_text.h"
#include "platform/linux/xdg_desktop_entries.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

using kstest::runTask;
using kstest::runUntil;

// A file that cannot be opened reads as empty bytes, so a missing file shows up in the callers'
// comparisons and searches and not as an error of its own.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders as needed and makes the script executable for its owner. ASSERT_TRUE
// needs a void function and leaves only this helper, so the calling test goes on after a failure
// here.
void writeScript(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    // Closed before anyone runs it: the text has to be on disk, and Linux refuses to execute a
    // file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What a tool of the desktop says about a file; its exit code first.
std::pair<int, QString> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Both streams come back as one text, so a complaint on stderr ends up in the test's failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20'000)) {
        // The second wait reaps the killed process, so the QProcess is not destroyed while its
        // child still runs. The -1 differs from the 0 the callers ask for.
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("timed out")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

struct XdgFolders : ::testing::Test {
    QTemporaryDir dir;
    // Both values are read while the members are initialised, before the constructor body replaces
    // the variables. A variable that was not set comes back as an empty one, which the XDG rules
    // treat like an unset one.
    QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");

    // The variables are changed for the whole process, so the tools started by run() inherit them
    // and look into the same temporary folders.
    XdgFolders() {
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    }
    ~XdgFolders() override {
        qputenv("XDG_DATA_HOME", dataBefore);
        qputenv("XDG_CONFIG_HOME", configBefore);
    }
    QString entry() const { return dir.filePath(QStringLiteral("data/applications/kestrand.desktop")); }
    QString loginEntry() const { return dir.filePath(QStringLiteral("config/autostart/kestrand.desktop")); }
    // A program that writes its arguments, one a line, beside the test's folder.
    QString program(const QString& folder) {
        // The blank in the file name means that each test using this helper needs a correctly
        // quoted Exec line, whatever folder it passes.
        const QString path = dir.filePath(folder + QStringLiteral("/kest rand"));
        // With no arguments printf still writes one empty line, so the file is never left at size
        // 0 after a run; launch() drops that line and returns an empty list.
        writeScript(path, "printf '%s\\n' \"$@\" > \"$KS_ARGUMENTS_FILE\"");
        return path;
    }
    // GLib's launcher runs the entry with the files; the arguments the program got.
    QStringList launch(const QString& entryFile, const QStringList& files) {
        const QString written = dir.filePath(QStringLiteral("arguments"));
        // Without this a second launch in one test could read the arguments of the first, since
        // the wait below only asks for a file with content.
        QFile::remove(written);
        qputenv("KS_ARGUMENTS_FILE", written.toUtf8());
        const auto [code, output] = run(QStringLiteral("gio"), QStringList{QStringLiteral("launch"), entryFile} + files);
        EXPECT_EQ(code, 0) << output.toStdString();
        // The launched program runs on its own after gio has returned, so its file is waited for.
        // When it never appears the empty list makes the caller's comparison fail, unless that
        // caller expects no arguments.
        if (code != 0 || !runUntil([&] { return QFileInfo(written).size() > 0; })) return {};
        return QString::fromUtf8(readAll(written)).split(u'\n', Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(DesktopEntryText, theShippedEntryIsValidAndItsExecArgumentsReadBack) {
    QTemporaryDir dir;
    const QString shipped = dir.filePath(QStringLiteral("kestrand.desktop"));
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(platform::shippedDesktopEntry().toUtf8());
    file.close();
    const auto [code, output] = run(QStringLiteral("desktop-file-validate"), {shipped});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();

    // The reading rules: string escapes first, then the quoting, then "%%".
    const auto readBack = [](const QString& written) {
        QString unescaped;
        for (qsizetype i = 0; i < written.size(); ++i) {
            // A backslash that ends the text has nothing to escape and is kept. Of four
            // backslashes in the written text this pass leaves two, and the quoting pass below
            // leaves one.
            if (written[i] == u'\\' && i + 1 < written.size()) {
                const QChar next = written[++i];
                unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next;
            } else {
                unescaped += written[i];
            }
        }
        EXPECT_TRUE(unescaped.startsWith(u'"') && unescaped.endsWith(u'"')) << unescaped.toStdString();
        QString text;
        // Starts at 1 and stops before the last character to leave out the enclosing quotes. Both
        // escapes skip their first character and take the next one as it is, so "%%" gives "%" and
        // "\$" gives "$".
        for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
            if (unescaped[i] == u'\\') ++i;
            else if (unescaped[i] == u'%') ++i;
            text += unescaped[i];
        }
        return text;
    };
    // A plain path, one with the characters that quoting and field codes treat specially, and one
    // with a tab and a line break, which need the string escapes.
    for (const QString& path : {QStringLiteral("/opt/kestrand/bin/kestrand"), QStringLiteral("/home/j/my \"best\" 100% $HOME \\ `x`/kestrand"),
                                QStringLiteral("/tmp/tab\there/new\nline/kestrand")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(readBack(platform::execArgument(path)), path);
    }
}

TEST_F(XdgFolders, theFileManagersEntryNamesTheProgramAndIsInTheMediaTypeCache) {
    // Blanks, quotes, "$", a backslash and backquotes in the program's path. (GLib will not load
    // an entry whose program path holds "%", so that one is only read back above.)
    const QString folder = QStringLiteral(R"(my "music" $HOME \ `player`)");
    const QString kestrand = program(folder);
    platform::XdgDesktopEntries entries;
    runTask(entries.offerForFiles(kestrand, true));

    const auto [code, output] = run(QStringLiteral("desktop-file-validate"), {entry()});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();
    const QString cache = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("data/applications/mimeinfo.cache"))));
    // The folder is new and holds a single entry, so each media type lists just that one file name
    // after the equals sign.
    EXPECT_TRUE(cache.contains(QStringLiteral("audio/flac=kestrand.desktop;"))) << cache.toStdString();
    EXPECT_TRUE(cache.contains(QStringLiteral("audio/x-ms-wma=kestrand.desktop;"))) << cache.toStdString();
    // No temporary file may stay beside the finished entry.
    EXPECT_FALSE(QFileInfo::exists(entry() + QStringLiteral(".tmp")));

    const QString song = dir.filePath(QStringLiteral("two words.flac"));
    const QString other = dir.filePath(QStringLiteral("it's \"loud\".mp3"));
    // Blanks, an apostrophe and double quotes must neither split nor change a file name: two files
    // in, two arguments out, in the same order.
    EXPECT_EQ(launch(entry(), {song, other}), (QStringList{song, other}));

    // Off removes it and the cache forgets it; off again finds nothing to do.
    runTask(entries.offerForFiles(kestrand, false));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_FALSE(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("data/applications/mimeinfo.cache")))).contains(QStringLiteral("kestrand")));
    // The command "false" exits with 1. If it were run, the task would throw the DesktopEntryError
    // that the failing updater below shows, and this test would fail.
    platform::XdgDesktopEntries failingUpdater(QStringLiteral("false"));
    runTask(failingUpdater.offerForFiles(kestrand, false)); // no entry: the cache is not touched
}

TEST_F(XdgFolders, theLoginEntryStartsTheProgramAtLogin) {
    const QString kestrand = program(QStringLiteral("it's here"));
    platform::XdgDesktopEntries entries;
    entries.startAtLogin(kestrand, true);
    const auto [code, output] = run(QStringLiteral("desktop-file-validate"), {loginEntry()});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_FALSE(readAll(loginEntry()).contains("MimeType"));
    // Launched without files, the program must get its one fixed argument and nothing left over
    // from a file placeholder.
    EXPECT_EQ(launch(loginEntry(), {}), QStringList{QStringLiteral("--at-login")});
    entries.startAtLogin(kestrand, false);
    EXPECT_FALSE(QFileInfo::exists(loginEntry()));
    entries.startAtLogin(kestrand, false); // nothing there: nothing to do
}

TEST_F(XdgFolders, aHangingCacheUpdateIsEndedAndAFailingOneReported) {
    const QString kestrand = program(QStringLiteral("bin"));
    const QString pidFile = dir.filePath(QStringLiteral("updater.pid"));
    const QString hanging = dir.filePath(QStringLiteral("hanging-updater"));
    // The exec replaces the shell by sleep under the same process id, so the id in the file is
    // that of the process that hangs, not of a parent that may end before it.
    writeScript(hanging, "echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 60");
    // The 300 ms limit is what the error message below gives as 0.3 seconds.
    platform::XdgDesktopEntries entries(hanging, std::chrono::milliseconds(300));
    QElapsedTimer took;
    took.start();
    try {
        runTask(entries.offerForFiles(kestrand, true));
        ADD_FAILURE() << "the hanging update was waited for";
    } catch (const platform::DesktopEntryError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("did not finish within 0.3 seconds and was ended"))) << error.message().toStdString();
    }
    // Far below the script's 60 s of sleep, yet with room for a slow machine above the 300 ms
    // limit.
    EXPECT_LT(took.elapsed(), 5000);
    const int pid = QString::fromUtf8(readAll(pidFile)).trimmed().toInt();
    // An empty or missing file converts to 0, and kill() with process id 0 addresses the test's
    // own process group, so the check below would tell nothing about the updater.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process exists
    // until it is reaped, hence the wait.
    EXPECT_TRUE(runUntil([pid] { return ::kill(pid, 0) != 0; })) << "the updater still runs";
    EXPECT_TRUE(QFileInfo::exists(entry())); // the entry itself was written

    const QString failing = dir.filePath(QStringLiteral("failing-updater"));
    writeScript(failing, "echo 'cannot read the folder' >&2; exit 3");
    platform::XdgDesktopEntries refused(failing);
    try {
        runTask(refused.offerForFiles(kestrand, true));
        ADD_FAILURE() << "the failing update was not reported";
    } catch (const platform::DesktopEntryError& error) {
        // The message must carry both the exit code and what the updater wrote to stderr.
        EXPECT_TRUE(error.message().contains(QStringLiteral("failed with exit code 3: cannot read the folder"))) << error.message().toStdString();
    }
}

// A copy installed with the prefix of the user's own data folder put its entry where the copy
// would go: that entry is neither overwritten nor removed.
TEST_F(XdgFolders, anEntryInstalledIntoTheUsersFolderIsLeftAlone) {
    // Replaces the data folder set by the fixture, whose destructor still restores the value from
    // before the test.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("prefix/share")).toUtf8());
    const QString kestrand = dir.filePath(QStringLiteral("prefix/bin/kestrand"));
    // The script only has to exist as an executable beside the installed entry's prefix; nothing
    // here launches it.
    writeScript(kestrand, "true");
    const QString installedEntry = dir.filePath(QStringLiteral("prefix/share/applications/kestrand.desktop"));
    QDir().mkpath(QFileInfo(installedEntry).path());
    QFile installed(installedEntry);
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write(platform::shippedDesktopEntry().toUtf8());
    installed.close();
    platform::XdgDesktopEntries entries;
    runTask(entries.offerForFiles(kestrand, true));
    // Compared byte for byte, so a rewritten entry fails even if it would still be valid.
    EXPECT_EQ(readAll(installedEntry), platform::shippedDesktopEntry().toUtf8());
    runTask(entries.offerForFiles(kestrand, false));
    EXPECT_TRUE(QFileInfo::exists(installedEntry));
}
