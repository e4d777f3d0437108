/*
 * Puts the program into the desktop's list of openers for audio files, or takes it out, through
 * platform::DesktopEntries. apply() answers false both when there was nothing to do and when the
 * write failed; only the failure leaves a debug line.
 */
#include "app/shell/file_manager_entries.h"

#include "app/links/audio_arguments.h"
#include "app/shell/installed_copy.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "platform/desktop_entries.h"

namespace app {

FileManagerEntries::FileManagerEntries(platform::DesktopEntries& desktop, QString program)
    : desktop_(desktop), program_(std::move(program)) {}

bool FileManagerEntries::available() const { return isInstalledCopy(program_); }

QCoro::Task<bool> FileManagerEntries::apply(bool on, bool atLaunch) {
    // atLaunch is true by default, so a caller reacting to a changed setting must pass false, or
    // switching off removes nothing.
    if (!available() || (atLaunch && !on)) co_return false;
    try {
        QCoro::Task<void> written = desktop_.offerForFiles(program_, on);
        co_await std::move(written);
    } catch (...) {
        ks::debugLog(QStringLiteral("[open with] the file manager entries could not be written: ") +
                     ks::messageOf(std::current_exception()));
        co_return false;
    }
    ks::debugLog(QStringLiteral("[open with] %1 the file manager entry for %2 types")
                     .arg(on ? QStringLiteral("wrote") : QStringLiteral("removed"))
                     .arg(fileManagerExtensions().size()));
    co_return true;
}

} // namespace app
