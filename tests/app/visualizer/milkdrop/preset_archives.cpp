/*
 * Builds archives and preset files for tests, and the library that reads them. Archives are
 * written by libarchive straight into memory, including links and device nodes. PresetWorld hands
 * such an archive, or loose presets, to the library through loaders that look at its fields when
 * they run, so a test fills those fields after construction and then calls load(). Preferences,
 * settings and library are built in that order and dropped in reverse, because each uses the one
 * before it.
 */
#include "tests/app/visualizer/milkdrop/preset_archives.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace kstest {

QByteArray presetArchive(const QList<ArchiveEntry>& entries) {
    // This function returns a value, so it can use only EXPECT; an ASSERT needs a void function.
    // After a failed check it therefore runs on to the end.
    archive* writer = archive_write_new();
    archive_write_add_filter_xz(writer);
    archive_write_set_format_pax_restricted(writer);
    // The memory writer cannot grow its buffer: a compressed archive over 64 MiB would fail to
    // write.
    QByteArray buffer(64 * 1024 * 1024, '\0');
    // libarchive keeps the address and updates the count as it writes, so this must live until the
    // writer is closed.
    size_t used = 0;
    EXPECT_EQ(archive_write_open_memory(writer, buffer.data(), size_t(buffer.size()), &used), ARCHIVE_OK);
    for (const ArchiveEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_perm(entry, 0644);
        switch (item.kind) {
        case ArchiveEntry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the header, so it must be set before the header is written.
            archive_entry_set_size(entry, item.bytes.size());
            break;
        case ArchiveEntry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveEntry::Kind::link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.target.toUtf8().constData());
            break;
        case ArchiveEntry::Kind::hardLink:
            // A hard link is a regular file entry that names another path. It gets no size and no
            // data, even if the test filled in `bytes`.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.target.toUtf8().constData());
            break;
        case ArchiveEntry::Kind::device:
            // Only a record in the archive; no device is made on this machine.
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        // Entries of the other kinds consist of their header alone.
        if (item.kind == ArchiveEntry::Kind::file && !item.bytes.isEmpty())
            archive_write_data(writer, item.bytes.constData(), size_t(item.bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes out what the XZ filter still holds and the end of the archive. `used` is
    // final only after this, so the cut to size has to come later.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(qsizetype(used));
    return buffer;
}

QList<ArchiveEntry> tinyPresets(int count, const QString& folder) {
    QList<ArchiveEntry> entries;
    // Four digits keep the names in number order: p0002 comes before p0010. The number is added to
    // the text of the zoom, so that 12 gives "zoom=1.012" and the contents differ too.
    for (int i = 0; i < count; ++i)
        entries.append({QStringLiteral("%1/p%2.milk").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                        QByteArray("[preset00]\nzoom=1.0") + QByteArray::number(i) + '\n'});
    return entries;
}

PresetWorld::PresetWorld() { restart(); }

PresetWorld::~PresetWorld() {
    // The library holds a raw pointer to the settings, so it goes before them; the flush then
    // writes what was still to be saved.
    presets.reset();
    if (preferences) preferences->flush();
}

// The constructor comes through here as well, with all three pointers still null.
void PresetWorld::restart() {
    presets.reset();
    settings.reset();
    // The old preferences must be on disk before new ones are opened on the same file, or the
    // restarted program would miss the last changes.
    if (preferences) EXPECT_TRUE(preferences->flush());
    preferences = std::make_unique<app::Preferences>(preferencesFile);
    settings = std::make_unique<app::AppSettings>();
    settings->load(*preferences);
    app::MilkdropPresets::Loaders loaders;
    // The folder is copied into its loader, while the archive and the own presets are read through
    // `this` at the time of the call. The world must therefore stay where it is as long as the
    // library lives.
    const QString at = folder;
    loaders.folder = [at]() -> QCoro::Task<std::optional<QString>> { co_return at; };
    loaders.shippedArchive = [this]() -> QCoro::Task<std::optional<QByteArray>> { co_return archive; };
    loaders.ownPresets = [this]() -> QCoro::Task<QList<std::pair<QString, QByteArray>>> { co_return own; };
    presets = std::make_unique<app::MilkdropPresets>(settings.get(), std::move(loaders));
    progress.clear();
    // The library is its own context object, so the connection ends with it and each restart
    // connects the new one.
    QObject::connect(presets.get(), &app::MilkdropPresets::changed, presets.get(), [this] {
        if (!presets->unpacking()) return;
        const std::pair<int, int> now{presets->unpacked(), presets->toUnpack()};
        // A change that leaves both numbers as they were adds nothing, so the list holds distinct
        // steps.
        if (progress.isEmpty() || progress.last() != now) progress.append(now);
    });
}

void PresetWorld::load() {
    runTask(presets->load(), std::chrono::seconds(120));
}

QStringList PresetWorld::relatives() const {
    QStringList names;
    for (const app::MilkdropPreset& preset : presets->all()) names.append(preset.relative);
    return names;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failure ends only this function, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace kstest
