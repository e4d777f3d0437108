/*
 * Accepts dropped files, runs one import at a time as a coroutine and turns its result or failure
 * into a report for the interface. saving_ is the gate: import sets it before the coroutine starts
 * and the end of the coroutine clears it, and drops in between start nothing. A coroutine or
 * progress call can outlast the object, so both share the alive_ flag and test it before they
 * touch any member. One changed signal serves all the properties, so related fields are set
 * together before it is emitted.
 */
#include "app/visualizer/panel/import_surface.h"

#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/thousands.h"

namespace app {

// Three outcomes: nothing found, something saved or failed, and everything there already. The last
// is reached only when nothing was saved and nothing failed.
ImportReport ImportReport::of(const MilkdropImport& result) {
    const int s = result.saved, a = result.already, f = result.failedCopies;
    if (s + a + f == 0) return {QStringLiteral("No presets found"), QStringLiteral("Drop .milk files, or folders that have them in."), false};
    if (s > 0 || f > 0) {
        QStringList sentences;
        // The originals can go only when every file was copied.
        if (f == 0) sentences.append(QStringLiteral("They are in your presets folder now, so you can remove the originals."));
        else if (s > 0) sentences.append(QStringLiteral("They are in your presets folder now."));
        // With 3 saved, 1 already there and none failed, the title is "Saved 3 presets" and the
        // text says that the originals can be removed and that 1 was there already.
        if (a > 0) sentences.append(ks::thousands(a) + (a == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) + QStringLiteral(" there already."));
        if (f > 0) sentences.append(ks::thousands(f) + QStringLiteral(" could not be copied."));
        // With none saved and 2 failed the title counts 0 presets and the saved mark stays off.
        return {QStringLiteral("Saved ") + ks::thousands(s) + (s == 1 ? QStringLiteral(" preset") : QStringLiteral(" presets")),
                sentences.join(QLatin1Char(' ')), s > 0};
    }
    return {QStringLiteral("Already in your presets"),
            (a == 1 ? QStringLiteral("That preset is") : QStringLiteral("Those presets are")) + QStringLiteral(" in your presets folder already."),
            false};
}

ImportReport ImportReport::failed(const QString& error) {
    return {QStringLiteral("Nothing was added"), error, false};
}

ImportSurfaceState::ImportSurfaceState(QObject* parent) : QObject(parent) {}

// Progress callbacks and coroutines still under way hold their own pointer to this flag and learn
// from it that the object is gone.
ImportSurfaceState::~ImportSurfaceState() { *alive_ = false; }

QObject* ImportSurfaceState::presets() const { return presets_; }

void ImportSurfaceState::setPresets(QObject* presets) {
    // An object of another type casts to null and so clears the library.
    auto* given = qobject_cast<MilkdropPresets*>(presets);
    if (given == presets_) return;
    presets_ = given;
    Q_EMIT changed();
}

void ImportSurfaceState::setHovering(bool on) {
    // While an import runs, files dragged over get no response.
    if (saving_) on = false;
    if (on == hovering_) return;
    hovering_ = on;
    Q_EMIT changed();
}

QString ImportSurfaceState::progressText() const {
    // The total is 0 until the first progress call, so no "0 of 0" is shown.
    if (!saving_ || total_ <= 0) return {};
    return ks::thousands(done_) + QStringLiteral(" of ") + ks::thousands(total_);
}

void ImportSurfaceState::drop(const QList<QUrl>& urls) {
    hovering_ = false;
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (paths.isEmpty() || saving_) {
        // No import starts here, but hovering_ was cleared above and that still has to be
        // announced.
        Q_EMIT changed();
        return;
    }
    import(paths);
}

void ImportSurfaceState::import(const QStringList& paths) {
    if (paths.isEmpty() || saving_ || (!presets_ && !importer_)) return;
    // Set before the signal below, so an import started from a handler of that signal is turned
    // away.
    saving_ = true;
    report_.reset();
    done_ = 0;
    total_ = 0;
    Q_EMIT changed();
    // A local copy, because capturing the member would reach it through `this`, which may be gone
    // by then.
    const std::shared_ptr<bool> alive = alive_;
    std::function<void(int, int)> progress = [this, alive](int done, int total) {
        if (!*alive) return;
        done_ = done;
        total_ = total;
        Q_EMIT changed();
    };
    Importer importer = importer_;
    if (!importer) {
        // The library may be destroyed before the importer runs; the throw below then becomes the
        // failed report.
        QPointer<MilkdropPresets> library = presets_;
        importer = [library](QStringList paths, std::function<void(int, int)> progress) -> QCoro::Task<MilkdropImport> {
            if (!library) throw ks::Error(QStringLiteral("The presets library is gone."));
            QCoro::Task<MilkdropImport> importing = library->import(std::move(paths), std::move(progress));
            co_return co_await std::move(importing);
        };
    }
    // Captures nothing on purpose: parameters live in the coroutine's frame, while captures would
    // live in this local closure, which goes when import returns. The importer is kept in the
    // frame in the same way while its task runs.
    const auto run = [](Importer importer, QStringList paths, std::function<void(int, int)> progress,
                        std::shared_ptr<bool> alive, ImportSurfaceState* self) -> QCoro::Task<void> {
        std::optional<ImportReport> report;
        // Whatever is thrown must be caught here, or saving_ would stay set and no further drop
        // would be taken.
        try {
            QCoro::Task<MilkdropImport> importing = importer(std::move(paths), std::move(progress));
            const MilkdropImport result = co_await std::move(importing);
            report = ImportReport::of(result);
        } catch (...) {
            // A failed import leaves the surface ready for the next drop, with its sentence shown.
            const QString error = ks::messageOf(std::current_exception());
            ks::debugLog(QStringLiteral("milkdrop import: ") + error);
            report = ImportReport::failed(error);
        }
        // The object may have gone during the await, so `self` is not touched before this test.
        if (!*alive) co_return;
        // Both fields change before the one signal, so the interface never sees the import ended
        // without its report.
        self->saving_ = false;
        self->report_ = report;
        Q_EMIT self->changed();
    };
    ks::runDetached(run(std::move(importer), paths, std::move(progress), alive, this), QStringLiteral("milkdrop import: "));
}

void ImportSurfaceState::addMore() {
    if (!report_) return;
    // Only the report goes; the progress numbers are reset by the next import.
    report_.reset();
    Q_EMIT changed();
}

} // namespace app
