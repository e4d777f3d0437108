/*
 * Deletes the files behind the chosen tracks once the user confirms, reports the outcome in a
 * toast and offers an undo. run groups the tracks by deleter, awaits the dialog and then works
 * through the groups one at a time, gathering the deleted ids, the first failure and the tasks
 * that may still report a late failure. The deleted ids go to putBack if the user undoes, and the
 * late tasks go to watchLate. Both run detached and can outlast run, so they hold copies and
 * guarded pointers. A source can close during an await, which is why its owner is checked again
 * before its deleter is used.
 */
#include "app/ui/info/file_deletion.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/core/deletes_files.h"
#include "app/ui/shell/frame/toast_host.h"
#include "app/ui/shell/frame/undo_toast.h"
#include "ks_core/base/detached_task.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace app {
namespace {

// The tracks of one deleter, in the order the selection first meets it.
struct DeleteGroup {
    // Guards deleter, which is a plain pointer to the same object seen through another interface.
    // Once owner is null, deleter dangles and must not be called.
    QPointer<ks::MusicBackend> owner;
    DeletesFiles* deleter = nullptr;
    QList<ks::Track> tracks;
};

// What one deleter reported as deleted; undo puts these back.
struct DeletedByOne {
    // Checked by putBack before it touches deleter, since the source may close while the undo
    // toast is up.
    QPointer<ks::MusicBackend> owner;
    DeletesFiles* deleter = nullptr;
    QStringList rawIds;
};

QString quoted(const QString& title) { return QStringLiteral("\"") + title + QStringLiteral("\""); }

// "\"Title\"" for one chosen track, "<m> files" for more.
QString whatWasChosen(const QList<ks::Track>& tracks) {
    return tracks.size() == 1 ? quoted(tracks.first().title) : QStringLiteral("%1 files").arg(tracks.size());
}

std::vector<DeleteGroup> groupsOf(CombinedBackend& combined, const QList<ks::Track>& tracks) {
    std::vector<DeleteGroup> groups;
    for (const ks::Track& track : tracks) {
        DeletesFiles* deleter = FileDeletion::deleterOf(combined, track);
        if (!deleter) continue;
        // Groups are matched by deleter and appended when new, which keeps them in selection
        // order. push_back can move the vector's storage, so the iterator is taken afresh
        // afterwards.
        auto group = std::find_if(groups.begin(), groups.end(), [deleter](const DeleteGroup& g) { return g.deleter == deleter; });
        if (group == groups.end()) {
            groups.push_back({QPointer<ks::MusicBackend>(combined.ownerOf(track.id)), deleter, {}});
            group = std::prev(groups.end());
        }
        group->tracks.append(track);
    }
    return groups;
}

// The host may have been destroyed while a coroutine was suspended; the QPointer is null then and
// the message is dropped.
void showOn(const QPointer<ToastHost>& host, const QString& text) {
    if (host) host->showText(text);
}

// The parameters are taken by value because the coroutine keeps running after its caller has
// returned; references would dangle at the first suspension.
QCoro::Task<void> putBack(std::vector<DeletedByOne> deleted, QPointer<ToastHost> host, std::function<void()> onEdited) {
    qint64 notBack = 0;
    std::optional<QString> failure;
    for (const DeletedByOne& each : deleted) {
        if (!each.owner) {
            // With the source gone none of its files can be restored, so they all count as not
            // back. The loop goes on, as other sources may still manage theirs, and the first
            // reason found is the one shown.
            notBack += each.rawIds.size();
            if (!failure) failure = QStringLiteral("Its source has closed.");
            continue;
        }
        QCoro::Task<std::pair<qint64, std::optional<QString>>> restoring = each.deleter->restoreFiles(each.rawIds);
        const std::pair<qint64, std::optional<QString>> restored = co_await std::move(restoring);
        notBack += restored.first;
        if (!failure && restored.second) failure = restored.second;
    }
    // Stands before the early return so that it also runs when every file came back.
    if (onEdited) onEdited();
    if (notBack <= 0) co_return;
    const QString what = notBack == 1 ? QStringLiteral("a file") : QStringLiteral("%1 files").arg(notBack);
    showOn(host, failure ? QStringLiteral("Could not put back %1: %2").arg(what, *failure)
                         : QStringLiteral("Could not put back %1.").arg(what));
}

// A file that its source could not delete after all is back in the library.
QCoro::Task<void> watchLate(std::shared_ptr<SharedTask<std::optional<QString>>> later, QPointer<ToastHost> host,
                            std::function<void()> onEdited) {
    auto waiting = later->wait(); // named: GCC 12 destroys awaited temporaries twice
    const std::optional<QString> text = co_await std::move(waiting);
    if (!text) co_return;
    if (onEdited) onEdited();
    showOn(host, QStringLiteral("A file couldn't be deleted, so it is back: ") + *text);
}

} // namespace

QString FileDeletion::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/info/DeleteFilesDialog.qml"); }

QVariantMap FileDeletion::Confirmation::properties() const {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("more"), more},
            {QStringLiteral("where"), where},
            {QStringLiteral("confirmLabel"), confirm}};
}

DeletesFiles* FileDeletion::deleterOf(CombinedBackend& combined, const ks::Track& track) {
    // A dynamic_cast of null is null, so a track without an owner and a source that cannot delete
    // files both give no deleter.
    auto* deleter = dynamic_cast<DeletesFiles*>(combined.ownerOf(track.id));
    return deleter && deleter->canDeleteFile(track) ? deleter : nullptr;
}

bool FileDeletion::canDeleteAll(CombinedBackend& combined, const QList<ks::Track>& tracks) {
    // The empty check is needed because all_of is true for an empty list.
    return !tracks.isEmpty() && std::all_of(tracks.begin(), tracks.end(), [&combined](const ks::Track& track) {
        return deleterOf(combined, track) != nullptr;
    });
}

FileDeletion::Confirmation FileDeletion::confirmation(const QList<ks::Track>& tracks, const QStringList& places) {
    const qsizetype n = tracks.size();
    Confirmation shown;
    shown.title = n == 1 ? QStringLiteral("Delete this file?") : QStringLiteral("Delete %1 files?").arg(n);
    // With 10 tracks, 8 lines are listed and more reads "and 2 more"; with exactly 8, more stays
    // empty.
    for (qsizetype i = 0; i < std::min<qsizetype>(n, listedFiles); ++i) {
        const ks::Track& track = tracks[i];
        QString line = track.title;
        if (track.file && !track.file->isEmpty()) line += QStringLiteral(" · ") + QFileInfo(*track.file).fileName();
        shown.lines.append(line);
    }
    if (n > listedFiles) shown.more = QStringLiteral("and %1 more").arg(n - listedFiles);
    const QString phrase = places.join(QStringLiteral(", or "));
    shown.where = n == 1 ? QStringLiteral("It goes %1.").arg(phrase) : QStringLiteral("They go %1.").arg(phrase);
    shown.confirm = n == 1 ? QStringLiteral("Delete file") : QStringLiteral("Delete %1 files").arg(n);
    return shown;
}

QCoro::Task<void> FileDeletion::run(Services services, QList<ks::Track> tracks, std::function<void()> onEdited) {
    CombinedBackend* combined = services.library ? services.library() : nullptr;
    // Without a library, tracks or a way to ask, nothing is deleted and nothing is shown. A
    // missing toast host does not stop the deletion, but it leaves no way to undo.
    if (!combined || tracks.isEmpty() || !services.show) co_return;
    const QPointer<ToastHost> host = services.toasts ? services.toasts() : nullptr;
    // The groups are made before the question is asked, and combined is not used after that await;
    // from there on the guarded owners tell which sources still exist.
    std::vector<DeleteGroup> groups = groupsOf(*combined, tracks);
    if (groups.empty()) co_return;

    QStringList places;
    for (const DeleteGroup& group : groups) places.append(group.deleter->deletedFilesGo());
    const QVariantMap properties = confirmation(tracks, places).properties();
    QCoro::Task<QVariant> asking = services.show(dialogFile(), properties);
    const QVariant answer = co_await std::move(asking);
    // A dialog closed without an answer gives an invalid variant, which counts as a refusal just
    // like false.
    if (!answer.isValid() || !answer.toBool()) co_return;

    std::vector<DeletedByOne> deleted;
    qint64 count = 0;
    std::optional<QString> failure;
    QList<std::shared_ptr<SharedTask<std::optional<QString>>>> later;
    std::optional<QString> onlyTitle;
    for (const DeleteGroup& group : groups) {
        if (!group.owner) continue; // the source closed while the question was shown
        QStringList rawIds;
        // Deleters work with raw ids, so the ids they report are compared with ids::raw of each
        // track further down.
        for (const ks::Track& track : group.tracks) rawIds.append(ids::raw(track.id));
        QCoro::Task<FilesDeleted> deleting = group.deleter->deleteFiles(rawIds, undoMs);
        const FilesDeleted outcome = co_await std::move(deleting);
        // A group can report deleted ids and an error together, so the two are handled
        // independently and a partial success can still be undone.
        if (!outcome.ids.isEmpty()) {
            deleted.push_back({group.owner, group.deleter, outcome.ids});
            count += outcome.ids.size();
            // Overwritten by each group that deleted something. That does no harm, because the
            // title is used only when count is 1, and then a single group has set it.
            for (const ks::Track& track : group.tracks)
                if (ids::raw(track.id) == outcome.ids.first()) onlyTitle = track.title;
        }
        if (!failure && outcome.error) failure = outcome.error;
        if (outcome.later) later.append(outcome.later);
    }

    if (count > 0) {
        if (onEdited) onEdited();
        if (host) {
            // If 2 of 3 files went and one failed, the text is "Deleted 2 of 3 files." followed by
            // the first reason. The arguments are filled in by a single arg call, so a percent
            // sign and digit in the reason are not taken for a placeholder.
            QString text;
            if (count == 1 && !failure && onlyTitle) text = QStringLiteral("Deleted ") + quoted(*onlyTitle);
            else if (!failure) text = QStringLiteral("Deleted %1 files").arg(count);
            else text = QStringLiteral("Deleted %1 of %2 files. %3").arg(QString::number(count), QString::number(tracks.size()), *failure);
            // Captures copies, since run has finished by the time the user can press undo. putBack
            // copies them again into its own frame and so does not depend on this closure.
            std::function<void()> undo = [deleted, host, onEdited] {
                ks::runDetached(putBack(deleted, host, onEdited), QStringLiteral("deleted files not put back: "));
            };
            // The toast takes a deadline and not a duration: the host's monotonic clock now plus
            // 8000 ms.
            showUndoToastOn(host.data(), host->clock().monotonicMs() + undoMs, text, std::move(undo));
        }
    } else if (host) {
        const QString what = whatWasChosen(tracks);
        host->showText(failure ? QStringLiteral("Could not delete %1: %2").arg(what, *failure)
                               : QStringLiteral("Could not delete %1.").arg(what));
    }
    // Watched with or without a toast host: a file that comes back is shown again either way.
    for (const auto& each : later)
        ks::runDetached(watchLate(each, host, onEdited), QStringLiteral("late delete failure not watched: "));
}

} // namespace app
