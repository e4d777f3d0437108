// The file manager's entry and the login entry as the program applies them, over temporary XDG
// folders and the desktop's own tools.
#include "app/links/audio_arguments.h"
#include "app/shell/file_manager_entries.h"
#include "app/shell/launch_at_login.h"
#include "platform/desktop_entries.h"
#include "platform/linux/desktop_entry_text.h"

#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using kstest::runTask;

// Points both XDG folders into a temporary folder and lays out two empty program files, one as
// installed and one as built. Each test gets a fixture of its own, so what it finds there was
// written by that test.
struct Desktop : ::testing::Test {
    QTemporaryDir dir;
    // Read in the member initialisers, which run before the constructor body overwrites both
    // variables.
    QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    kstest::LogCapture log;
    // A copy as the install rules lay it out, and one in a build tree.
    QString installed = dir.filePath(QStringLiteral("prefix/bin/kestrand"));
    QString built = dir.filePath(QStringLiteral("build/kestrand"));

    Desktop() {
        // Set before any test body runs, so DesktopEntries::system(), which the tests call there,
        // already meets the temporary folders.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        touch(installed);
        // The marker lies under the prefix of the installed copy. The built copy gets none, and
        // the tests expect available() to tell the two apart.
        touch(dir.filePath(QStringLiteral("prefix/share/kestrand/installed")));
        touch(built);
    }
    ~Desktop() override {
        qputenv("XDG_DATA_HOME", dataBefore);
        qputenv("XDG_CONFIG_HOME", configBefore);
    }
    // The parent folders are made first because QFile does not create them. Opening with WriteOnly
    // also empties a file that is already there.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString entry() const { return dir.filePath(QStringLiteral("data/applications/kestrand.desktop")); }
    QString loginEntry() const { return dir.filePath(QStringLiteral("config/autostart/kestrand.desktop")); }
    // Looks one level deep only: data/applications/kestrand.desktop would show up as
    // "applications". That is enough to tell whether anything was written, and a folder that was
    // never made adds nothing.
    QStringList everythingWritten() const {
        QStringList found;
        for (const QString& folder : {QStringLiteral("data"), QStringLiteral("config")})
            for (const QFileInfo& each : QDir(dir.filePath(folder)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
                found << each.fileName();
        return found;
    }
};

} // namespace

TEST_F(Desktop, aCopyThatIsNotInstalledWritesNothingWhateverTheSettings) {
    app::FileManagerEntries entries(platform::DesktopEntries::system(), built);
    app::LaunchAtLogin login(platform::DesktopEntries::system(), built);
    EXPECT_FALSE(entries.available());
    EXPECT_FALSE(login.available());
    // An empty program path counts as not installed.
    EXPECT_FALSE(app::FileManagerEntries(platform::DesktopEntries::system(), QString()).available());
    // Runs on and off at launch first, then on and off as a change, so a single write in any of
    // the four combinations would still be there for the check after the loop.
    for (const bool atLaunch : {true, false})
        for (const bool on : {true, false}) {
            EXPECT_FALSE(runTask(entries.apply(on, atLaunch)));
            EXPECT_FALSE(login.apply(on, atLaunch));
        }
    EXPECT_TRUE(everythingWritten().isEmpty()) << everythingWritten().join(u' ').toStdString();
}

TEST_F(Desktop, anInstalledCopyWritesItsEntriesAndRemovesThemOnlyOnAChange) {
    app::FileManagerEntries entries(platform::DesktopEntries::system(), installed);
    app::LaunchAtLogin login(platform::DesktopEntries::system(), installed);
    ASSERT_TRUE(entries.available());
    ASSERT_TRUE(login.available());

    // At launch "off" touches nothing, not even an entry left from before.
    touch(entry());
    touch(loginEntry());
    // With no second argument apply counts as called at launch; the calls further down pass false
    // for a change of the setting.
    EXPECT_FALSE(runTask(entries.apply(false)));
    EXPECT_FALSE(login.apply(false));
    // A written entry would have a size above 0, so this shows that neither touched file was
    // filled.
    EXPECT_EQ(QFileInfo(entry()).size(), 0);
    EXPECT_EQ(QFileInfo(loginEntry()).size(), 0);

    // Turning on does write at launch, here over the empty files left from the step before, and
    // true reports that something was done.
    EXPECT_TRUE(runTask(entries.apply(true)));
    EXPECT_TRUE(login.apply(true));
    QFile written(entry());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The quotes keep a path with spaces one argument, and %F is the desktop entry code for a list
    // of files.
    EXPECT_TRUE(written.readAll().contains("Exec=\"" + installed.toUtf8() + "\" %F"));
    // The number is part of the logged text, so a change in the offered types has to be followed
    // here and in the removal line below.
    EXPECT_TRUE(log.contains(QStringLiteral("[open with] wrote the file manager entry for 13 types"))) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[startup] wrote the launch at startup entry")));

    // The same "off" that was ignored at launch now removes the entries, because atLaunch is
    // false.
    EXPECT_TRUE(runTask(entries.apply(false, false)));
    EXPECT_TRUE(login.apply(false, false));
    EXPECT_FALSE(QFileInfo::exists(entry()));
    EXPECT_FALSE(QFileInfo::exists(loginEntry()));
    EXPECT_TRUE(log.contains(QStringLiteral("[open with] removed the file manager entry for 13 types")));
    EXPECT_TRUE(log.contains(QStringLiteral("[startup] removed the launch at startup entry")));
}

TEST_F(Desktop, anEntryThatCannotBeWrittenEndsInADebugLine) {
    // Files stand where the two folders should be made.
    touch(dir.filePath(QStringLiteral("data/applications")));
    // A plain file in the folder's place makes the write fail for a root user too, which taking
    // away write permission would not do.
    touch(dir.filePath(QStringLiteral("config/autostart")));
    app::FileManagerEntries entries(platform::DesktopEntries::system(), installed);
    app::LaunchAtLogin login(platform::DesktopEntries::system(), installed);
    // A failure returns false just as "nothing to do" does, so only the log line checked below
    // tells the two apart.
    EXPECT_FALSE(runTask(entries.apply(true)));
    EXPECT_FALSE(login.apply(true));
    // Only the text up to the colon is compared; the reason after it is left open.
    EXPECT_TRUE(log.contains(QStringLiteral("[open with] the file manager entries could not be written: "))) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[startup] the launch at startup entry could not be written: ")));
}

TEST(DesktopEntry, offersTheProgramForTheTypeOfEachAudioExtension) {
    // MultilineOption lets ^ and $ match at every line of the entry; without it they would match
    // only at the ends of the whole text.
    const QRegularExpression line(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch found = line.match(platform::shippedDesktopEntry());
    ASSERT_TRUE(found.hasMatch());
    // A list that ends in a semicolon leaves an empty last part, which would fail the validity
    // check at the end as a type without a name.
    const QStringList offered = found.captured(1).split(u';', Qt::SkipEmptyParts);
    const QMimeDatabase types;
    // Keeps the loop below from passing on an empty list.
    ASSERT_EQ(app::fileManagerExtensions().size(), 13);
    for (const QString& extension : app::fileManagerExtensions()) {
        // MatchExtension goes by the file name alone, so no song file has to exist.
        const QMimeType type = types.mimeTypeForFile(QStringLiteral("song.") + extension, QMimeDatabase::MatchExtension);
        EXPECT_TRUE(offered.contains(type.name())) << extension.toStdString() << " is " << type.name().toStdString();
    }
    // The other direction: a misspelt type in the entry is unknown to the database and fails here.
    // Types beyond those of the extensions are allowed as long as they are known.
    for (const QString& name : offered) EXPECT_TRUE(types.mimeTypeForName(name).isValid()) << name.toStdString();
}

TEST(LaunchedAtLogin, isTheArgumentOrTheEnvironmentSetToOne) {
    const QByteArray before = qgetenv("KESTRAND_AT_LOGIN");
    struct Case {
        const char* what;
        QStringList arguments;
        const char* environment; // unset when null
        bool atLogin;
    };
    const QList<Case> cases{
        {"nothing", {QStringLiteral("song.flac")}, nullptr, false},
        {"the argument among others", {QStringLiteral("song.flac"), QStringLiteral("--at-login"), QStringLiteral("-x")}, nullptr, true},
        {"a longer argument", {QStringLiteral("--at-login=1")}, nullptr, false},
        {"the environment set to 1", {}, "1", true},
        {"the environment set to true", {}, "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set or cleared for every case, so neither the caller's environment nor the case before
        // can decide the result.
        if (c.environment) qputenv("KESTRAND_AT_LOGIN", c.environment);
        else qunsetenv("KESTRAND_AT_LOGIN");
        EXPECT_EQ(app::launchedAtLogin(c.arguments), c.atLogin);
    }
    // qgetenv gives a null array for a variable that was not set, so unset is restored as unset
    // and not as empty.
    if (before.isNull()) qunsetenv("KESTRAND_AT_LOGIN");
    else qputenv("KESTRAND_AT_LOGIN", before);
}
