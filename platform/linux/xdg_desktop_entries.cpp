/*
 * Writes and removes the program's desktop entries for file opening and for login. Both switches
 * share the file helpers, which report failures by throwing DesktopEntryError. A change to the
 * file-opening entry is followed by a run of the database updater, awaited as a coroutine, while
 * the login entry needs no such run. A failing updater therefore reports its error after the entry
 * has already changed, and that change stays.
 */
#include "platform/linux/xdg_desktop_entries.h"

#include "platform/linux/desktop_entry_text.h"

#include <QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace platform {
namespace {

// Writes the text through a ".tmp" sibling that then replaces the file.
void writeEntryFile(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw DesktopEntryError(QStringLiteral("The folder of %1 could not be made.").arg(path));
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    const QByteArray bytes = text.toUtf8();
    // The flush brings write errors, such as a full disk, to light while the old entry is still
    // untouched. The reason is read before close(), which can clear it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        // Both values go into one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        throw DesktopEntryError(QStringLiteral("%1 could not be written: %2.").arg(path, reason));
    }
    file.close();
    // std::rename puts the new file over an existing one in a single step, whereas QFile::rename
    // refuses when the target exists. The sibling name keeps both on one file system, which rename
    // needs.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw DesktopEntryError(QStringLiteral("%1 could not be replaced.").arg(path));
    }
}

void removeEntryFile(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DesktopEntryError(QStringLiteral("%1 could not be removed.").arg(path));
}

// The entry that an installed copy put beside its program ("<prefix>/share/applications").
QString installedEntryOf(const QString& program) {
    // For "/usr/bin/kestrand" this gives "/usr/bin/../share/applications/kestrand.desktop",
    // cleaned to "/usr/share/applications/kestrand.desktop".
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/../share/applications/") +
                           QLatin1String(XdgDesktopEntries::entryName));
}

bool sameFile(const QString& a, const QString& b) {
    // Canonical paths resolve symbolic links, so two routes to one file compare equal. A missing
    // file yields an empty path, and the check keeps two missing files from counting as the same.
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

} // namespace

XdgDesktopEntries::XdgDesktopEntries(QString databaseUpdater, std::chrono::milliseconds updateLimit)
    : databaseUpdater_(std::move(databaseUpdater)), updateLimit_(updateLimit) {}

QString XdgDesktopEntries::applicationsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
}

QString XdgDesktopEntries::autostartFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QCoro::Task<void> XdgDesktopEntries::offerForFiles(QString program, bool on) {
    const QString folder = applicationsFolder();
    const QString path = folder + u'/' + QLatin1String(entryName);
    // A copy installed into this very folder (a prefix of ~/.local) is the entry itself: it is
    // neither overwritten nor removed.
    if (sameFile(path, installedEntryOf(program))) co_return;
    if (on) {
        // "%F" is the field code that the launcher replaces with the chosen files. It is appended
        // after execArgument has handled the program's path, so it stays a field code.
        const QString exec = execArgument(program) + QStringLiteral(" %F");
        writeEntryFile(path, desktopEntryWith(shippedDesktopEntry(), exec, true));
    } else {
        // With no entry to remove nothing changes, so the updater is not started.
        if (!QFileInfo::exists(path)) co_return;
        removeEntryFile(path);
    }
    co_await updateDatabase(folder);
}

void XdgDesktopEntries::startAtLogin(const QString& program, bool on) {
    const QString path = autostartFolder() + u'/' + QLatin1String(entryName);
    if (on) writeEntryFile(path, desktopEntryWith(shippedDesktopEntry(), execArgument(program) + QStringLiteral(" --at-login"), false));
    else removeEntryFile(path);
}

// The folder is taken by value so that it lives in the coroutine's frame across the waits and is
// still there for the error text.
QCoro::Task<void> XdgDesktopEntries::updateDatabase(QString folder) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(databaseUpdater_);
    process->setArguments({folder});
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    auto waiting = qCoro(*process);
    // Starting and finishing each get the full limit: with the default of 10,000 ms the two waits
    // can take up to 20 seconds together.
    const bool started = co_await waiting.waitForStarted(updateLimit_);
    if (!started)
        throw DesktopEntryError(QStringLiteral("%1 could not be started: %2.").arg(databaseUpdater_, process->errorString()));
    const bool finished = co_await waiting.waitForFinished(updateLimit_);
    if (!finished) {
        process->kill();
        // Blocks for at most a second so that the killed process can end before the QProcess is
        // destroyed.
        process->waitForFinished(1000);
        throw DesktopEntryError(QStringLiteral("%1 did not finish within %2 seconds and was ended.")
                                    .arg(databaseUpdater_)
                                    .arg(updateLimit_.count() / 1000.0));
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        // At most 4096 bytes of error output reach the message.
        const QString errors = QString::fromUtf8(process->readAllStandardError().left(4096)).trimmed();
        throw DesktopEntryError(QStringLiteral("%1 %2 failed with exit code %3: %4")
                                    .arg(databaseUpdater_, folder)
                                    .arg(process->exitCode())
                                    .arg(errors.isEmpty() ? QStringLiteral("no message") : errors));
    }
}

DesktopEntries& DesktopEntries::system() {
    static XdgDesktopEntries entries;
    return entries;
}

} // namespace platform
