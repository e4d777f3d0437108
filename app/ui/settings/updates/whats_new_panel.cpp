/*
 * Prepares release notes for QML from two sources: the shipped changelog, read once the event loop
 * runs, and a fetched one that takes its place when it arrives. The updater's changes decide when
 * to fetch, and its app version decides the badges. Both lists pass through the same filter and
 * sort, so the release list, the "earlier" state and the empty state agree. The changed signal
 * tells QML to read them again.
 */
#include "app/ui/settings/updates/whats_new_panel.h"

#include "app/start/store_tree.h"
#include "app/updates/updater.h"
#include "app/updates/version_order.h"

#include <QCoroTask>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

QVariantMap blockMap(const BodyBlock& block) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block))
        return {{QStringLiteral("kind"), QStringLiteral("paragraph")}, {QStringLiteral("text"), paragraph->text}};
    // Whatever is not a paragraph must be bullets; std::get would throw on another alternative.
    return {{QStringLiteral("kind"), QStringLiteral("bullets")},
            {QStringLiteral("items"), std::get<Bullets>(block).items}};
}

QVariantMap noteMap(const ReleaseNote& note) {
    const ReleaseBadge badge = noteBadge(note.type);
    QVariantList blocks;
    // A note without a body keeps an empty block list and gets the lighter title weight below.
    if (note.body)
        for (const BodyBlock& block : bodyBlocks(*note.body)) blocks.append(blockMap(block));
    return {{QStringLiteral("badge"), badge.text},
            {QStringLiteral("tone"), badge.tone},
            {QStringLiteral("title"), note.title},
            {QStringLiteral("weight"), note.body ? 600 : 500},
            {QStringLiteral("blocks"), blocks}};
}

bool updatePending(UpdateState state) {
    return state == UpdateState::available || state == UpdateState::downloading || state == UpdateState::downloaded;
}

// The pointers and the callback are taken by value because the coroutine outlives the call that
// starts it. The updater must be set on entry, as it is used before the first suspension.
QCoro::Task<void> fetching(QPointer<WhatsNewModel> model, QPointer<Updater> updater,
                           std::function<void(QList<ReleaseEntry>)> arrived) {
    std::optional<QList<ReleaseEntry>> entries;
    try {
        QCoro::Task<std::optional<QList<ReleaseEntry>>> asking = updater->fetchChangelog();
        entries = co_await std::move(asking);
    } catch (...) {
        // A changelog that cannot be had leaves the shipped notes.
    }
    // The model may have been destroyed during the wait, and the callback uses it unchecked. An
    // empty optional leaves the earlier entries in place, but an empty list counts as an answer.
    if (model && entries) arrived(*entries);
}

} // namespace

QList<ReleaseEntry> whatsNewEntries(const std::optional<QList<ReleaseEntry>>& fetched,
                                    const std::optional<QList<ReleaseEntry>>& shipped) {
    // The lists are never merged: a fetched list wins even when it is empty.
    QList<ReleaseEntry> entries = fetched ? *fetched : shipped.value_or(QList<ReleaseEntry>());
    entries.removeIf([](const ReleaseEntry& entry) { return entry.notes.isEmpty(); });
    // Newest version first; entries that compare equal keep their order from the changelog.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ReleaseEntry& a, const ReleaseEntry& b) { return compareVersions(a.version, b.version) > 0; });
    return entries;
}

bool monthFirstIn(const QLocale& locale) { return locale.territory() == QLocale::UnitedStates; }

std::optional<ReleaseBadge> releaseBadge(const QString& version, const QString& running) {
    if (version == running) return ReleaseBadge{QStringLiteral("Your version"), QStringLiteral("accent"), true};
    // With no running version known, no release can be called not installed. Releases older than
    // the running one get no badge.
    if (!running.isEmpty() && isNewer(version, running))
        return ReleaseBadge{QStringLiteral("Not installed yet"), QStringLiteral("neutral"), false};
    return std::nullopt;
}

ReleaseBadge noteBadge(NoteType type) {
    switch (type) {
    case NoteType::breaking: return {QStringLiteral("Heads up"), QStringLiteral("warn")};
    case NoteType::feature: return {QStringLiteral("New"), QStringLiteral("accent")};
    case NoteType::improvement: return {QStringLiteral("Improved"), QStringLiteral("neutral")};
    case NoteType::fix: break;
    }
    return {QStringLiteral("Fixed"), QStringLiteral("ok")};
}

WhatsNewModel::WhatsNewModel(QObject* parent) : QObject(parent) {
    // Read once the panel is up, so that showing it waits for nothing.
    QTimer::singleShot(0, this, &WhatsNewModel::readShipped);
}

WhatsNewModel::~WhatsNewModel() = default;

void WhatsNewModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setUpdater(tree ? tree->reachAs<Updater>("Updater") : nullptr);
}

void WhatsNewModel::setUpdater(Updater* updater) {
    if (updater_) disconnect(updater_, nullptr, this, nullptr);
    updater_ = updater;
    // Forgetting the last answer makes a new updater fetch even when its pending state equals the
    // old one's.
    askedPending_.reset();
    if (updater_) {
        connect(updater_, &Updater::changed, this, &WhatsNewModel::followUpdater);
        followUpdater();
    }
    // Sent without an updater too, since the badges depend on its app version.
    Q_EMIT changed();
}

void WhatsNewModel::setLocale(const QLocale& locale) {
    locale_ = locale;
    Q_EMIT changed();
}

void WhatsNewModel::readShipped() {
    if (shipped_) return;
    shipped_ = loadBundledChangelog();
    Q_EMIT changed();
}

void WhatsNewModel::followUpdater() {
    if (!updater_) return;
    const bool pending = updatePending(updater_->state());
    // An unset value equals neither true nor false, so the first call always fetches. After that,
    // going from available to downloading to downloaded stays pending and asks nothing, while a
    // move into or out of those states fetches again.
    if (askedPending_ == pending) return;
    askedPending_ = pending;
    QPointer<WhatsNewModel> self(this);
    // The fetch runs on its own and calls back only while the model lives, which is why the lambda
    // can use self directly.
    fetching(self, updater_, [self](QList<ReleaseEntry> entries) {
        self->fetched_ = std::move(entries);
        Q_EMIT self->changed();
    });
}

QVariantList WhatsNewModel::releases() const {
    const QList<ReleaseEntry> entries = whatsNewEntries(fetched_, shipped_);
    const QString running = updater_ ? updater_->appVersion() : QString();
    const bool monthFirst = monthFirstIn(locale_);
    QVariantList list;
    // Until expanded, the list stops after newestShown entries, counted after those without notes
    // are dropped.
    for (qsizetype i = 0; i < entries.size() && (expanded_ || i < newestShown); ++i) {
        const ReleaseEntry& entry = entries[i];
        QList<ReleaseNote> notes = entry.notes;
        // Sorts a copy by the numeric order of NoteType, so reordering its enumerators reorders
        // the notes here. Notes of one type keep their written order.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const ReleaseNote& a, const ReleaseNote& b) { return int(a.type) < int(b.type); });
        QVariantList noteMaps;
        for (const ReleaseNote& note : notes) noteMaps.append(noteMap(note));
        const std::optional<ReleaseBadge> badge = releaseBadge(entry.version, running);
        list.append(QVariantMap{{QStringLiteral("version"), entry.version},
                                {QStringLiteral("date"), releaseDate(entry.date, monthFirst)},
                                {QStringLiteral("badge"), badge ? badge->text : QString()},
                                {QStringLiteral("tone"), badge ? badge->tone : QString()},
                                {QStringLiteral("dot"), badge && badge->dot},
                                {QStringLiteral("notes"), noteMaps}});
    }
    return list;
}

bool WhatsNewModel::earlierShown() const {
    // Counts the filtered entries, so releases without notes alone never make this true.
    return !expanded_ && whatsNewEntries(fetched_, shipped_).size() > newestShown;
}

// Stays false until the shipped notes are read, so the empty state does not show while they are
// still to come.
bool WhatsNewModel::noNotes() const { return shipped_ && whatsNewEntries(fetched_, shipped_).isEmpty(); }

void WhatsNewModel::expand() {
    expanded_ = true;
    Q_EMIT changed();
}

} // namespace app
