/*
 * Prepares the presets folder and builds the sorted list of presets in it. `load` starts a
 * detached scan and lets its callers wait for the end. The scan finds the folder, unpacks the
 * shipped archive, writes the own presets and then lists the files on a worker, so the list
 * includes what the earlier steps wrote. A marker file holding a SHA-1 digest lets either writing
 * step be skipped while its input is unchanged. The object may be destroyed during a wait, so a
 * QPointer is checked before members are used again.
 */
#include "app/visualizer/milkdrop/milkdrop_presets.h"

#include "app/core/lyrics/support_folder.h"
#include "app/state/app_settings.h"
#include "app/visualizer/milkdrop/preset_folder_files.h"
#include "app/visualizer/milkdrop/preset_unpacker.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/signal_wait.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

namespace app {
namespace {

using namespace std::chrono_literals;

// The longest the unpacking of the shipped collection may take.
constexpr auto presetUnpackLimit = std::chrono::milliseconds(10min);
// The longest a caller of `load` waits for the scan.
constexpr auto presetScanLimit = std::chrono::milliseconds(15min);

// An unreadable marker gives an empty string, which matches no digest, so the step it guards runs
// again. Trimming lets a trailing line break pass.
QString presetMarkerText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

void writePresetMarker(const QString& folder, const char* name, const QString& digest) {
    PresetFolderFiles(folder).write({QString::fromLatin1(name)}, digest.toUtf8(), true);
}

// The worker hands its result back in this: a missing folder becomes a text in `error` with an
// empty list, not an exception.
struct PresetListing {
    QList<MilkdropPreset> presets;
    QString error;
};

// Every ".milk" file below the folder (in any letter case), links not followed, the transition
// folder of the collection left out.
PresetListing listPresetFiles(const QString& folder) {
    PresetListing listing;
    const QDir root(folder);
    if (!root.exists()) {
        listing.error = QStringLiteral("The presets folder \"%1\" is not there.").arg(folder);
        return listing;
    }
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".milk"), Qt::CaseInsensitive)) continue;
        const QString relative = root.relativeFilePath(path);
        // Tested from the start of the relative path, so a folder of that name deeper down is
        // still listed.
        if (relative.startsWith(QLatin1String(MilkdropPresets::transitionFolder))) continue;
        listing.presets.append(MilkdropPreset{path, relative});
    }
    // Ordered by file name alone, ignoring case and group; presets with equal names keep the order
    // in which the folder walk met them.
    std::stable_sort(listing.presets.begin(), listing.presets.end(), [](const MilkdropPreset& a, const MilkdropPreset& b) {
        return a.name().toLower() < b.name().toLower();
    });
    return listing;
}

// The path is taken by value because callers pass temporaries and a coroutine keeps only its own
// copy.
QCoro::Task<std::optional<QByteArray>> presetResourceBytes(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return file.readAll();
}

} // namespace

// "Kestrand/Kestrand - Lock.milk" gives "Kestrand - Lock". A dot in first place does not count as
// an extension, so ".milk" stays whole.
QString MilkdropPreset::name() const {
    const QString last = relative.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? last.left(dot) : last;
}

QString MilkdropPreset::group() const {
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

MilkdropPresets::Loaders MilkdropPresets::defaultLoaders() {
    Loaders loaders;
    loaders.folder = []() -> QCoro::Task<std::optional<QString>> {
        const QString support = applicationSupportFolder();
        if (support.isEmpty()) co_return std::nullopt;
        co_return support + QLatin1Char('/') + QLatin1String(folderName);
    };
    loaders.shippedArchive = []() { return presetResourceBytes(QString::fromLatin1(shippedAsset)); };
    loaders.ownPresets = []() -> QCoro::Task<QList<std::pair<QString, QByteArray>>> {
        QList<std::pair<QString, QByteArray>> own;
        for (const char* asset : {ownAsset}) {
            const QString path = QString::fromLatin1(asset);
            std::optional<QByteArray> bytes = co_await presetResourceBytes(path);
            // The key is the relative path the preset will get in the presets folder; an asset
            // that cannot be opened is left out.
            if (bytes) own.append({QStringLiteral("Kestrand/") + QFileInfo(path).fileName(), *bytes});
        }
        co_return own;
    };
    return loaders;
}

MilkdropPresets::MilkdropPresets(AppSettings* settings, QObject* parent)
    : MilkdropPresets(settings, defaultLoaders(), parent) {}

MilkdropPresets::MilkdropPresets(AppSettings* settings, Loaders loaders, QObject* parent)
    : QObject(parent), settings_(settings), loaders_(std::move(loaders)), generator_(QRandomGenerator::securelySeeded()) {}

MilkdropPresets::~MilkdropPresets() = default;

// Empty until a scan has found the folder.
std::optional<QString> MilkdropPresets::textures() const {
    if (!folder_) return std::nullopt;
    return *folder_ + QLatin1Char('/') + QLatin1String(texturesName);
}

// Calls made during a scan share it. `import` clears both flags to force a new one. The wait's
// result is ignored, so this also returns normally when the limit passes.
QCoro::Task<void> MilkdropPresets::load() {
    if (!scanStarted_) {
        scanStarted_ = true;
        scanDone_ = false;
        ks::runDetached(scan(), QStringLiteral("milkdrop presets: "));
    }
    // Looked at after the start: a scan that ended without suspending has already emitted
    // `scanEnded`, and waiting for it would last until the limit.
    if (scanDone_) co_return;
    auto ended = ks::nextSignal(this, &MilkdropPresets::scanEnded, presetScanLimit);
    co_await ended;
}

QCoro::Task<void> MilkdropPresets::scan() {
    QPointer<MilkdropPresets> self(this);
    try {
        const std::optional<QString> folder = co_await loaders_.folder();
        if (!self) co_return;
        if (!folder) throw ks::Error(QStringLiteral("There is no application-support folder."));
        folder_ = folder;
        if (!QDir().mkpath(*textures()))
            throw ks::Error(QStringLiteral("Could not create the folder \"%1\".").arg(*textures()));
        co_await unpackShipped(*folder);
        if (!self) co_return;
        // Caught separately so that a failure with the own presets still leaves the listing to
        // run.
        try {
            co_await writeOwn(*folder);
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("milkdrop own presets: ") + ks::messageOf(failure));
        }
        if (!self) co_return;
        // The worker gets its own copy of the path and never touches this object, which may go
        // meanwhile.
        const QString listed = *folder;
        QFuture<PresetListing> listing = QtConcurrent::run([listed] { return listPresetFiles(listed); });
        PresetListing found = co_await listing;
        if (!self) co_return;
        all_ = std::move(found.presets);
        if (!found.error.isEmpty()) ks::debugLog(QStringLiteral("milkdrop presets: ") + found.error);
    } catch (const std::exception& failure) {
        if (!self) co_return;
        ks::debugLog(QStringLiteral("milkdrop presets: ") + ks::messageOf(failure));
    }
    // Reached after a failure too, so waiting callers are released. The flags are set before the
    // signals because a slot may call `load` again.
    ready_ = true;
    scanDone_ = true;
    Q_EMIT changed();
    Q_EMIT scanEnded();
}

QCoro::Task<void> MilkdropPresets::unpackShipped(QString folder) {
    QPointer<MilkdropPresets> self(this);
    std::optional<QByteArray> archive = co_await loaders_.shippedArchive();
    if (!self || !archive) co_return;
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(*archive, QCryptographicHash::Sha1).toHex());
    const QString marker = folder + QLatin1Char('/') + QLatin1String(shippedMarker);
    // With a matching marker the files themselves are not looked at, so presets deleted since then
    // do not come back until the archive changes.
    if (QFileInfo::exists(marker) && presetMarkerText(marker) == digest) co_return;

    unpacking_ = true;
    unpacked_ = 0;
    toUnpack_ = 0;
    Q_EMIT changed();
    PresetUnpacker* worker = PresetUnpacker::prepare(std::move(*archive), folder);
    connect(worker, &PresetUnpacker::progress, this, [this](int handled, int total) {
        unpacked_ = handled;
        toUnpack_ = total;
        Q_EMIT changed();
    });
    connect(worker, &PresetUnpacker::logged, this, [](const QString& line) { ks::debugLog(line); });
    // Queued to this thread, so that the end arrives after the wait below has begun.
    connect(worker, &PresetUnpacker::ended, this, &MilkdropPresets::unpackEnded, Qt::QueuedConnection);
    worker->begin();
    auto ending = ks::nextSignal(this, &MilkdropPresets::unpackEnded, presetUnpackLimit);
    const std::optional<std::tuple<QString, bool>> ended = co_await ending;
    if (!self) co_return;
    // Cleared before the throws below, so a time-out or an error does not leave the unpacking
    // shown as running.
    unpacking_ = false;
    if (!ended) throw ks::Error(QStringLiteral("unpacking presets: it did not end in time."));
    const auto& [error, complete] = *ended;
    if (!error.isEmpty()) throw ks::Error(QStringLiteral("unpacking presets: ") + error);
    // With an entry not written, the next start tries again; files written stay.
    if (complete) writePresetMarker(folder, shippedMarker, digest);
}

QCoro::Task<void> MilkdropPresets::writeOwn(QString folder) {
    QPointer<MilkdropPresets> self(this);
    const QList<std::pair<QString, QByteArray>> own = co_await loaders_.ownPresets();
    if (!self || own.isEmpty()) co_return;
    // Sorted for the digest only, which then does not depend on the loader's order; the writing
    // below keeps that order.
    QList<std::pair<QString, QByteArray>> sorted = own;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto& [key, bytes] : sorted) {
        hash.addData(key.toUtf8());
        // The zero bytes mark where key and content end: without them, "a" with "bc" and "ab" with
        // "c" would both hash "abc".
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(bytes);
        hash.addData(QByteArrayView("\0", 1));
    }
    const QString digest = QString::fromLatin1(hash.result().toHex());
    const QString marker = folder + QLatin1Char('/') + QLatin1String(ownMarker);
    // Remembered before the marker is written below, to tell a first run from a changed set.
    const bool markerWas = QFileInfo::exists(marker);
    if (markerWas && presetMarkerText(marker) == digest) co_return;

    const PresetFolderFiles files(folder);
    QStringList written;
    for (const auto& [key, bytes] : own) {
        const auto parts = PresetFolderFiles::partsOf(key);
        if (!parts || files.write(*parts, bytes, true) != PresetFolderFiles::Outcome::written) continue;
        written.append(key);
    }
    writePresetMarker(folder, ownMarker, digest);
    // Favorites and the starting preset are set on a first run only; later changes to the set
    // rewrite the files and leave the user's choices alone.
    if (markerWas || written.isEmpty()) co_return;
    for (const QString& key : written) {
        QStringList one{key};
        co_await settings_->setMilkdropFavorites(std::move(one), true);
        if (!self) co_return;
    }
    startWith_ = written.first();
}

QCoro::Task<void> MilkdropPresets::storeFolders(PresetFolders folders) {
    co_await settings_->setMilkdropFolders(std::move(folders));
}

} // namespace app
