// Deleting the files of tracks from a Plex server the account owns: each delete is held for a
// while, so that it can be undone, and the track is hidden meanwhile.
#include "app/backends/plex/plex_answer.h"
#include "app/backends/plex/plex_backend.h"
#include "app/core/lyrics/shared_task.h"
#include "app/core/shared_outcome.h"

#include <QTimer>

#include <vector>

namespace app {
namespace {

using Outcome = SharedOutcome<std::optional<QString>>;

// The first failure of the holds, in their order, once all have ended.
QCoro::Task<std::optional<QString>> firstFailureOf(std::vector<std::shared_ptr<Outcome>> holds) {
    std::optional<QString> first;
    for (const auto& hold : holds) {
        const std::optional<QString> failure = co_await Outcome::wait(hold);
        if (!first) first = failure;
    }
    co_return first;
}

} // namespace

struct PlexBackend::HeldDelete {
    std::unique_ptr<ks::ClockTimer> timer;
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

bool PlexBackend::canDeleteFile(const ks::Track&) const { return owned_ && mediaDeletionAllowed_; }

QString PlexBackend::deletedFilesGo() const {
    return QStringLiteral("for good from ") + name_ + QStringLiteral(", for every device");
}

QCoro::Task<FilesDeleted> PlexBackend::deleteFiles(QStringList ids, qint64) {
    // Held a second longer than the undo the screens offer, whatever window they name.
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const QString& id : ids) {
        auto hold = std::make_shared<HeldDelete>();
        hold->timer = clock_.makeTimer();
        hold->timer->onTimeout = [this, id] { finishDelete(id); }; // runs on by itself
        hold->timer->start(deleteHoldMs);
        outcomes.push_back(hold->outcome);
        if (const auto earlier = heldDeletes_.find(id); earlier != heldDeletes_.end())
            earlier->second->outcome->finish(std::nullopt); // the new hold takes over
        heldDeletes_[id] = std::move(hold);
        hiddenIds_.insert(id);
    }
    FilesDeleted deleted;
    deleted.ids = ids;
    deleted.later = std::make_shared<SharedTask<std::optional<QString>>>(firstFailureOf(std::move(outcomes)));
    co_return deleted;
}

QCoro::Task<void> PlexBackend::finishDelete(QString id) {
    const auto found = heldDeletes_.find(id);
    if (found == heldDeletes_.end()) co_return;
    const std::shared_ptr<HeldDelete> hold = std::move(found->second);
    heldDeletes_.erase(found);

    const QString name = name_;
    std::optional<int> refused;
    bool unreachable = false;
    bool gone = false;
    try {
        co_await send("DELETE", plex::metadataPath(id));
    } catch (const SourceGone&) {
        gone = true;
    } catch (const PlexRefusal& refusal) {
        if (refusal.status() != 404) refused = refusal.status(); // a file already gone counts as deleted
    } catch (const std::exception&) {
        unreachable = true;
    }
    if (gone) {
        hold->outcome->finish(QStringLiteral("%1 was removed before it answered.").arg(name));
        co_return;
    }
    std::optional<QString> failure;
    if (refused) failure = co_await whyRefused(*refused);
    else if (unreachable) failure = name_ + QStringLiteral(" can't be reached.");
    if (failure) hiddenIds_.remove(id);
    hold->outcome->finish(failure);
}

QCoro::Task<QString> PlexBackend::whyRefused(int status) {
    if (status != 403) co_return QStringLiteral("%1 could not delete it (%2).").arg(name_).arg(status);
    co_await checkMediaDeletion();
    co_return mediaDeletionAllowed_ ? name_ + QStringLiteral(" refused.")
                                    : QStringLiteral("Allow media deletion is off on %1.").arg(name_);
}

QCoro::Task<std::pair<qint64, std::optional<QString>>> PlexBackend::restoreFiles(QStringList ids) {
    qint64 notRestored = 0;
    std::optional<QString> failure;
    for (const QString& id : ids) {
        const auto found = heldDeletes_.find(id);
        if (found == heldDeletes_.end()) {
            ++notRestored;
            if (!failure) failure = QStringLiteral("It has gone from %1.").arg(name_);
            continue;
        }
        const std::shared_ptr<HeldDelete> hold = std::move(found->second);
        heldDeletes_.erase(found);
        hold->timer->stop();
        hiddenIds_.remove(id);
        hold->outcome->finish(std::nullopt);
    }
    co_return std::pair{notRestored, failure};
}

void PlexBackend::dropHeldDeletes() {
    // Holds end with the backend, and their deletes are never sent. Their callers hear of it from
    // the event loop, once the backend is gone.
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const auto& [id, hold] : heldDeletes_) outcomes.push_back(hold->outcome);
    heldDeletes_.clear();
    if (outcomes.empty()) return;
    const QString failure = QStringLiteral("%1 was removed before the file was deleted.").arg(name_);
    QTimer::singleShot(0, [outcomes, failure] {
        for (const auto& outcome : outcomes) outcome->finish(failure);
    });
}

} // namespace app
