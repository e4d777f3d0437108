/*
 * Reads an archive from memory in two passes: the first counts the entries for the progress total,
 * the second writes them through PresetFolderFiles. prepare ties a worker and its thread together,
 * begin starts the thread, and runOnThread does the run and then stops the thread's event loop. An
 * entry that is refused or fails to be written is logged and the run goes on, while an archive
 * that cannot be read ends it. Either way the run closes with the ended signal.
 */
#include "app/visualizer/milkdrop/preset_unpacker.h"

#include "app/visualizer/milkdrop/preset_folder_files.h"
#include "ks_core/base/error.h"

#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>

namespace app {
namespace {

using PresetArchive = std::unique_ptr<archive, int (*)(archive*)>;

// The reader works on the given bytes in place, so they must outlive it. Its deleter frees it on
// the throwing paths too.
PresetArchive openPresetArchive(const QByteArray& bytes) {
    PresetArchive reader(archive_read_new(), archive_read_free);
    if (!reader) throw ks::Error(QStringLiteral("The archive reader could not start."));
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        throw ks::Error(QString::fromUtf8(archive_error_string(reader.get())));
    return reader;
}

// Calls `take` with each entry that is not a folder, in archive order; throws when the archive
// cannot be read.
void eachArchiveFile(const QByteArray& bytes, const std::function<void(archive*, archive_entry*)>& take) {
    // A reader only moves forward, so each pass over the archive opens a new one.
    PresetArchive reader = openPresetArchive(bytes);
    archive_entry* entry = nullptr;
    for (;;) {
        // Moving to the next header skips data left unread, which lets the counting pass ignore
        // the contents.
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) return;
        // libarchive's failures lie below ARCHIVE_WARN; an entry that comes with a mere warning is
        // still handed on.
        if (status < ARCHIVE_WARN) throw ks::Error(QString::fromUtf8(archive_error_string(reader.get())));
        // Folder entries are not needed, since PresetFolderFiles::write makes the folders a file
        // lies in.
        if (archive_entry_filetype(entry) == AE_IFDIR) continue;
        take(reader.get(), entry);
    }
}

// The UTF-8 form is null when the name cannot be converted; the raw bytes are then read in the
// local encoding. With neither, the name is empty and partsOf refuses it.
QString archiveEntryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    const char* raw = archive_entry_pathname(entry);
    return raw ? QString::fromLocal8Bit(raw) : QString();
}

// The kind of an entry that is not written, or none for a regular file.
const char* skippedEntryKind(archive_entry* entry) {
    // Asked before the type, because a hard link entry can carry the type of a regular file.
    if (archive_entry_hardlink(entry)) return "a hard link";
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return nullptr;
    case AE_IFLNK: return "a link";
    case AE_IFCHR:
    case AE_IFBLK: return "a device";
    case AE_IFIFO: return "a pipe";
    case AE_IFSOCK: return "a socket";
    default: return "not a file";
    }
}

} // namespace

PresetUnpacker::PresetUnpacker(QByteArray archive, QString folder) : archive_(std::move(archive)), folder_(std::move(folder)) {}

PresetUnpacker* PresetUnpacker::prepare(QByteArray archive, QString folder) {
    // Made without a parent, as moveToThread does not move an object that has one.
    auto* worker = new PresetUnpacker(std::move(archive), std::move(folder));
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("milkdrop presets"));
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &PresetUnpacker::runOnThread);
    // The deletions form a chain: the finished thread deletes the worker, and the worker's
    // destruction then has the thread object deleted. The thread object must outlast the worker
    // that lives on it.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(worker, &QObject::destroyed, thread, &QObject::deleteLater);
    return worker;
}

void PresetUnpacker::begin() {
    // Needs a worker from prepare, for which thread() is the new thread and not the caller's own.
    thread()->start();
}

void PresetUnpacker::runOnThread() {
    run();
    // Ends the event loop, so that finished is emitted and the deletions connected in prepare take
    // place.
    QThread::currentThread()->quit();
}

void PresetUnpacker::run() {
    try {
        // Inside the try, so a missing presets folder is also reported through ended.
        const PresetFolderFiles files(folder_);
        int total = 0;
        eachArchiveFile(archive_, [&](archive*, archive_entry*) { ++total; });
        Q_EMIT progress(0, total);
        int handled = 0;
        // Cleared for an entry that is too large or fails to be written; a refused name, a skipped
        // kind or a file already there leaves it true.
        bool complete = true;
        QByteArray bytes;
        eachArchiveFile(archive_, [&](archive* reader, archive_entry* entry) {
            const QString name = archiveEntryName(entry);
            const auto parts = PresetFolderFiles::partsOf(name);
            if (!parts) {
                Q_EMIT logged(QStringLiteral("milkdrop presets: skipped \"%1\", which leads outside the presets folder").arg(name));
            } else if (const char* kind = skippedEntryKind(entry)) {
                Q_EMIT logged(QStringLiteral("milkdrop presets: skipped \"%1\", which is %2").arg(name, QLatin1String(kind)));
            } else if (archive_entry_size(entry) > entryLimit) {
                Q_EMIT logged(QStringLiteral("milkdrop presets: skipped \"%1\", which is too large").arg(name));
                complete = false;
            } else {
                bytes.resize(qsizetype(archive_entry_size(entry)));
                qsizetype filled = 0;
                // A read may give fewer bytes than asked, so reading goes on until the size from
                // the header is reached or the data ends.
                while (filled < bytes.size()) {
                    const la_ssize_t read = archive_read_data(reader, bytes.data() + filled, size_t(bytes.size() - filled));
                    // Thrown outside the inner try, so damaged archive data ends the whole run and
                    // not just this entry.
                    if (read < 0) throw ks::Error(QString::fromUtf8(archive_error_string(reader)));
                    if (read == 0) break;
                    filled += qsizetype(read);
                }
                bytes.truncate(filled);
                // Keeps a file system failure to this one entry.
                try {
                    if (files.write(*parts, bytes, false) == PresetFolderFiles::Outcome::outside)
                        Q_EMIT logged(QStringLiteral("milkdrop presets: skipped \"%1\", which leads outside the presets folder").arg(name));
                } catch (const ks::Error& error) {
                    Q_EMIT logged(QStringLiteral("milkdrop presets: ") + error.message());
                    complete = false;
                }
            }
            ++handled;
            // With 120 entries this reports at 50, 100 and 120; skipped entries count as handled.
            if (handled % reportEvery == 0 || handled == total) Q_EMIT progress(handled, total);
        });
        Q_EMIT ended(QString(), complete);
    } catch (const std::exception& failure) {
        // Files written before the failure stay in the folder.
        Q_EMIT ended(ks::messageOf(failure), false);
    }
}

} // namespace app
