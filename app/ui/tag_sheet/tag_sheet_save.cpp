/*
 * Saves a session: the cover first, then each grouped edit of the model's plan, one after another.
 * The steps share one Run that gathers counts, ids to refresh and failures, from which the closing
 * result and message are made. A failed cover ends the save before any track is written, while a
 * failed track edit is retried track by track and the others go on. Each stored edit is committed
 * to the model at once, so after a partial failure the unwritten edits are still pending.
 */
#include "app/ui/tag_sheet/tag_sheet_save.h"

#include "app/core/combined/combined_backend.h"
#include "ks_core/base/error.h"

namespace app {

namespace {

struct Run {
    // Shared ownership keeps the session alive while the coroutines are suspended.
    std::shared_ptr<TagSheetSession> session;
    TagSheetSave::Hooks hooks;
    int total = 0;
    int done = 0;
    bool wrote = false;
    QSet<QString> refresh;
    QList<std::pair<QString, QString>> failures; // display name, error

    // Without a hook the sheet counts as shown.
    bool shown() const { return !hooks.shown || hooks.shown(); }

    QString nameOf(const QString& id) const {
        for (const SheetRow& row : session->model().loadedRows()) {
            if (row.id != id) continue;
            const QString file = row.fileName();
            return file.isEmpty() ? TagSheetSave::fallbackName(row) : file;
        }
        return id;
    }
};

// The edit is taken by value so that it lives in the coroutine frame across suspensions. run is a
// reference and has to outlive the task, which holds because TagSheetSave::run awaits each one.
QCoro::Task<void> writeOne(Run& run, ks::MetadataEdit edit) {
    std::exception_ptr failure;
    try {
        QCoro::Task<void> writing = run.session->library().updateMetadata(edit);
        co_await std::move(writing);
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is kept and the retries
        // start after it.
        failure = std::current_exception();
    }
    if (failure) {
        if (edit.ids.size() < 2) {
            const QString id = edit.ids.value(0);
            run.failures.append({run.nameOf(id), ks::messageOf(failure)});
            co_return;
        }
        // Keeps one failing track from holding back its group: three ids become three single
        // writes. A single id ends in the branch above, so the recursion goes one level deep.
        for (const QString& id : edit.ids) {
            ks::MetadataEdit single = edit;
            single.ids = {id};
            QCoro::Task<void> retrying = writeOne(run, std::move(single));
            co_await std::move(retrying);
        }
        co_return;
    }
    run.session->model().commit(QSet<QString>(edit.ids.begin(), edit.ids.end()));
    ks::MetadataFieldSet fields;
    for (const auto& entry : edit.fields) fields.insert(entry.first);
    for (const QString& id : savedOnSource(run.session->library(), ks::ItemKind::track, edit.ids, fields))
        run.refresh.insert(id);
    run.wrote = true;
    run.done += static_cast<int>(edit.ids.size());
    if (run.shown() && run.hooks.progress)
        run.hooks.progress(QStringLiteral("Writing\u2026 %1 of %2").arg(run.done).arg(run.total));
}

} // namespace

QString toString(TagSheetEnd end) {
    switch (end) {
    case TagSheetEnd::saved: return QStringLiteral("saved");
    case TagSheetEnd::closed: return QStringLiteral("closed");
    case TagSheetEnd::popOut: return QStringLiteral("popOut");
    case TagSheetEnd::popIn: return QStringLiteral("popIn");
    }
    return {};
}

std::optional<TagSheetEnd> tagSheetEndFromString(const QString& name) {
    // Names are matched through toString, so each is spelled once; a new enumerator has to join
    // this list to be recognized.
    for (TagSheetEnd end : {TagSheetEnd::saved, TagSheetEnd::closed, TagSheetEnd::popOut, TagSheetEnd::popIn})
        if (toString(end) == name) return end;
    return std::nullopt;
}

QCoro::Task<TagSheetSave::Result> TagSheetSave::run(std::shared_ptr<TagSheetSession> session, Hooks hooks) {
    const QList<ks::MetadataEdit> plan = session->model().plan();
    if (plan.isEmpty() && !session->artChanged()) co_return Result{TagSheetEnd::closed, {}};
    Run run{session, std::move(hooks)};
    // Counted before the first write, since each commit empties edits and lowers changedRows.
    run.total = session->model().changedRows();
    if (session->artChanged()) {
        std::exception_ptr failure;
        try {
            QCoro::Task<void> cover = writeArt(session, session->artRemoved() ? std::nullopt : session->newArt());
            co_await std::move(cover);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            co_return Result{TagSheetEnd::closed,
                             QStringLiteral("Could not set the cover: %1").arg(ks::messageOf(failure))};
        run.wrote = true;
        for (const SheetAlbum& album : session->artItems()) run.refresh.insert(album.albumId);
        // The cover is stored by now, so both settings are reset before the tracks are written and
        // a track failure does not leave them set.
        if (run.shown()) {
            session->setNewArt(std::nullopt);
            session->setArtRemoved(false);
        }
    }
    for (const ks::MetadataEdit& edit : plan) {
        QCoro::Task<void> writing = writeOne(run, edit);
        co_await std::move(writing);
    }
    // Runs once at the end, also when some tracks failed, provided something was stored.
    if (run.wrote && run.hooks.edited) run.hooks.edited(run.refresh);
    if (run.failures.isEmpty()) co_return Result{TagSheetEnd::saved, {}};
    // With two of five tracks failed this reads "2 of 5 tracks could not be written (the rest were
    // saved).", followed by the name and error of the first failure only.
    QString message = QStringLiteral("%1 of %2 %3 could not be written")
                          .arg(run.failures.size())
                          .arg(run.total)
                          .arg(run.total == 1 ? QStringLiteral("track") : QStringLiteral("tracks"));
    if (run.done >= 1) message += QStringLiteral(" (the rest were saved)");
    message += QStringLiteral(". %1: %2").arg(run.failures.first().first, run.failures.first().second);
    co_return Result{TagSheetEnd::closed, message};
}

// Makes one edit per library with all its album ids. Missing bytes stand for removing the cover.
QCoro::Task<void> TagSheetSave::writeArt(std::shared_ptr<TagSheetSession> session, std::optional<QByteArray> bytes) {
    QList<ks::ArtworkEdit> groups;
    for (const SheetAlbum& album : session->artItems()) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ks::ArtworkEdit& edit) { return edit.libraryId == album.library.id; });
        if (group == groups.end()) {
            groups.append(ks::ArtworkEdit{ks::ItemKind::album, {}, album.library.id, bytes});
            // append can move the elements and invalidate the iterator, so it is taken anew.
            group = groups.end() - 1;
        }
        group->ids.append(album.albumId);
    }
    for (const ks::ArtworkEdit& edit : groups) {
        QCoro::Task<void> writing = session->library().updateArtwork(edit);
        co_await std::move(writing);
    }
}

// Gives, for example, "3 changes in 2 tracks and a new cover". Without text changes the cover
// phrase comes back alone, so the caller has to know that something was changed.
QString TagSheetSave::discardSummary(const TagSheetSession& session) {
    const TagSheetModel& model = session.model();
    const QString cover = session.artRemoved() ? QStringLiteral("a removed cover") : QStringLiteral("a new cover");
    if (!model.hasChanges()) return cover;
    const int cells = model.changedCells();
    const int rows = model.changedRows();
    QString summary = QStringLiteral("%1 %2 in %3 %4")
                          .arg(cells)
                          .arg(cells == 1 ? QStringLiteral("change") : QStringLiteral("changes"))
                          .arg(rows)
                          .arg(rows == 1 ? QStringLiteral("track") : QStringLiteral("tracks"));
    if (session.artChanged()) summary += QStringLiteral(" and ") + cover;
    return summary;
}

QString TagSheetSave::newCoverMessage(const TagSheetSession& session) {
    const qsizetype albums = session.artItems().size();
    if (albums > 1) return QStringLiteral("New cover for %1 albums, saved with your changes.").arg(albums);
    return QStringLiteral("New cover, saved with your changes.");
}

// Uses the loaded title, not a pending one, and the id when that title is empty.
QString TagSheetSave::fallbackName(const SheetRow& row) {
    const QString title = row.loaded.value(SheetColumn::title);
    return title.isEmpty() ? row.id : title;
}

} // namespace app
