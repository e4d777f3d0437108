// The rotation of the presets library and the user's marks on presets.
#include "app/state/app_settings.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

#include <algorithm>

namespace app {
namespace {

// The relative path is the key under which marks and folder places are kept, so the calls into the
// settings store take these names and not the presets.
QStringList relativesOf(const QList<MilkdropPreset>& presets) {
    QStringList names;
    names.reserve(presets.size());
    for (const MilkdropPreset& preset : presets) names.append(preset.relative);
    return names;
}

} // namespace

// Gives none while nothing has been shown yet: position_ starts at -1 with an empty history.
std::optional<MilkdropPreset> MilkdropPresets::current() const {
    if (position_ < 0 || position_ >= history_.size()) return std::nullopt;
    return history_.at(position_);
}

QString MilkdropPresets::currentName() const {
    const auto shown = current();
    return shown ? shown->name() : QString();
}

// The one way a new preset enters the history. No preset in means no preset out, with the history
// untouched and no signal sent.
std::optional<MilkdropPreset> MilkdropPresets::go(std::optional<MilkdropPreset> preset) {
    if (!preset) return std::nullopt;
    // Entries ahead of the position are dropped, as in a browser: with five entries at position 2,
    // indexes 3 and 4 go and the new one lands at 3. At position -1 this erases from the very
    // start.
    history_.erase(history_.begin() + (position_ + 1), history_.end());
    history_.append(*preset);
    // Only one entry is added per call, so removing one is enough to hold the limit. The position
    // is computed after it, since the removal shifts every index down: 201 entries become 200 and
    // the position is 199.
    if (history_.size() > historyLimit) history_.removeFirst();
    position_ = int(history_.size()) - 1;
    Q_EMIT changed();
    return preset;
}

MilkdropPreset MilkdropPresets::select(const MilkdropPreset& preset) {
    // The dereference holds because go gives none only when it is handed none.
    return *go(preset);
}

std::optional<MilkdropPreset> MilkdropPresets::next() {
    // Only at the newest entry is a new preset picked; after previous, the entries ahead are
    // walked again first. When pick finds nothing, the position stays and changed is not sent.
    if (history_.isEmpty() || position_ >= history_.size() - 1) return go(pick());
    ++position_;
    Q_EMIT changed();
    return history_.at(position_);
}

std::optional<MilkdropPreset> MilkdropPresets::previous() {
    if (position_ <= 0) return std::nullopt;
    --position_;
    Q_EMIT changed();
    return history_.at(position_);
}

std::optional<MilkdropPreset> MilkdropPresets::shuffle() {
    // Taken and cleared in one step, so a remembered preset is tried by one shuffle at most. If it
    // is not in the library or is hidden, the random pick takes over.
    const std::optional<QString> wanted = std::exchange(startWith_, std::nullopt);
    if (wanted) {
        const auto found = std::find_if(all_.cbegin(), all_.cend(), [&](const MilkdropPreset& p) { return p.relative == *wanted; });
        if (found != all_.cend() && !isHidden(*found)) return go(*found);
    }
    return go(pick());
}

std::optional<MilkdropPreset> MilkdropPresets::pick() {
    const QStringList hidden = settings_->milkdropHidden();
    const QSet<QString> hiddenSet(hidden.cbegin(), hidden.cend());
    QList<MilkdropPreset> candidates;
    for (const MilkdropPreset& preset : all_) {
        if (!hiddenSet.contains(preset.relative) && !broken_.contains(preset.relative)) candidates.append(preset);
    }
    if (candidates.isEmpty()) return std::nullopt;
    const qsizetype n = candidates.size();
    // Half the candidates at most count as recent, so some always remain to pick from. Ten
    // candidates and a history of 50 bar the last 5 entries; 200 candidates and a history of 100
    // bar 30; a single candidate bars none and may repeat.
    const qsizetype recentCount = std::min<qsizetype>({n / 2, qsizetype(recentLimit), history_.size()});
    QSet<QString> recent;
    for (qsizetype i = history_.size() - recentCount; i < history_.size(); ++i) recent.insert(history_.at(i).relative);
    QList<MilkdropPreset> fresh;
    for (const MilkdropPreset& preset : candidates) {
        if (!recent.contains(preset.relative)) fresh.append(preset);
    }
    const QList<MilkdropPreset>& from = fresh.isEmpty() ? candidates : fresh;
    return from.at(qsizetype(generator_.bounded(quint64(from.size()))));
}

// The entry stays in the history, so previous can still come back to it; only pick looks at this
// set.
void MilkdropPresets::failed(const MilkdropPreset& preset) {
    broken_.insert(preset.relative);
}

bool MilkdropPresets::isFavorite(const MilkdropPreset& preset) const {
    return settings_->milkdropFavorites().contains(preset.relative);
}

bool MilkdropPresets::isHidden(const MilkdropPreset& preset) const {
    return settings_->milkdropHidden().contains(preset.relative);
}

QCoro::Task<void> MilkdropPresets::setFavorites(QList<MilkdropPreset> presets, bool on) {
    const QStringList names = relativesOf(presets);
    QPointer<MilkdropPresets> self(this);
    if (!on) {
        // The folder places go first. If storing them throws, the favourite marks are left as they
        // were.
        co_await storeFolders(settings_->milkdropFolders().forget(names));
        // This object may have been destroyed during the wait, and settings_ is one of its
        // members.
        if (!self) co_return;
    }
    co_await settings_->setMilkdropFavorites(names, on);
}

QCoro::Task<void> MilkdropPresets::setFavorite(MilkdropPreset preset, bool on) {
    QList<MilkdropPreset> one{preset};
    co_await setFavorites(std::move(one), on);
}

QCoro::Task<void> MilkdropPresets::setHiddenAll(QList<MilkdropPreset> presets, bool hidden) {
    const QStringList names = relativesOf(presets);
    QPointer<MilkdropPresets> self(this);
    co_await settings_->setMilkdropHiddenAll(names, hidden);
    if (!self || !hidden) co_return;
    // Read after the wait, because the rotation may have moved on while the marks were being
    // stored.
    const std::optional<MilkdropPreset> shown = current();
    if (!shown || !names.contains(shown->relative)) co_return;
    // Past the hidden ones when the user had stepped back: the entries ahead may be hidden too.
    const QStringList nowHidden = settings_->milkdropHidden();
    const QSet<QString> hiddenSet(nowHidden.cbegin(), nowHidden.cend());
    // With A, B, C, D in the history, position 0 and A and B hidden, this lands on C at position
    // 2. The history itself is not cut, unlike in go.
    for (int i = position_ + 1; i < history_.size(); ++i) {
        if (hiddenSet.contains(history_.at(i).relative)) continue;
        position_ = i;
        Q_EMIT changed();
        co_return;
    }
    // Everything ahead is hidden, so go may drop it. With no candidate left, the hidden preset
    // stays current.
    go(pick());
}

QCoro::Task<void> MilkdropPresets::setHidden(MilkdropPreset preset) {
    QList<MilkdropPreset> one{preset};
    co_await setHiddenAll(std::move(one), true);
}

QCoro::Task<void> MilkdropPresets::moveToFolder(QList<MilkdropPreset> presets, std::optional<QString> folderId) {
    // The folder methods share this pattern: take the stored folders as a value, derive a changed
    // value and hand that to storeFolders.
    co_await storeFolders(settings_->milkdropFolders().movePresets(relativesOf(presets), folderId));
}

QCoro::Task<void> MilkdropPresets::moveFolder(QString folderId, std::optional<QString> parent) {
    co_await storeFolders(settings_->milkdropFolders().moveFolder(folderId, parent));
}

QCoro::Task<void> MilkdropPresets::setFolderOpen(QString folderId, bool open) {
    co_await storeFolders(settings_->milkdropFolders().setOpen(folderId, open));
}

QCoro::Task<void> MilkdropPresets::deleteFolder(QString folderId) {
    co_await storeFolders(settings_->milkdropFolders().remove(folderId));
}

QCoro::Task<void> MilkdropPresets::renameFolder(QString folderId, QString name) {
    co_await storeFolders(settings_->milkdropFolders().rename(folderId, name));
}

QString MilkdropPresets::newFolder(QList<MilkdropPreset> presets, std::optional<QString> parent) {
    PresetFolders folders = settings_->milkdropFolders();
    std::optional<QString> opening = parent;
    // Opens the parent, then each folder above it. The step bound ends the walk even if the
    // parents form a loop, and an unknown id ends it early.
    for (size_t step = 0; opening && step < folders.folders().size(); ++step) {
        const auto found = folders.folders().find(*opening);
        if (found == folders.folders().end()) break;
        // Copied before folders is assigned anew, which would leave found pointing into the
        // replaced value.
        const std::optional<QString> above = found->second.parent;
        folders = folders.setOpen(*opening, true);
        opening = above;
    }
    auto [added, id] = folders.add(parent);
    PresetFolders placed = added.movePresets(relativesOf(presets), id);
    // The opened folders, the new folder and its presets are stored as one value, so no half-made
    // state is written. The caller gets the id without waiting for the store.
    ks::runDetached(storeFolders(std::move(placed)), QStringLiteral("milkdrop presets: "));
    return id;
}

} // namespace app
