/*
 * Turns the form's rules into a list of picked tracks, in one go for a small library and in a
 * coroutine for a large one. Form changes come in through `showNow` or, delayed, `showSoon`; both
 * end in `show`, which stores the rules and evaluates them. The library comes in through
 * `takeSnapshot`, which evaluates the rules stored last. `lastKey_` ties these paths together: it
 * skips rules that have not changed and drops a sliced pick that newer rules have overtaken.
 */
#include "app/ui/smart_editor/smart_preview.h"

#include "app/core/combined/combined_backend.h"
#include "app/smart/smart_playlists.h"
#include "ks_core/base/detached_task.h"

namespace app {

SmartPreview::SmartPreview(CombinedBackend* backend, SmartPlaylists* smart, std::optional<QString> home, QString from,
                           std::function<SmartRules()> current, ks::Clock& clock, QObject* parent)
    : QObject(parent), backend_(backend), smart_(smart), home_(std::move(home)), from_(std::move(from)),
      current_(std::move(current)), debounce_(clock.makeTimer()) {
    // Nothing can be evaluated before a snapshot arrives, but `fromLine` already needs the rules.
    shown_ = current_ ? current_() : SmartRules{};
    debounce_->onTimeout = [this] {
        if (disposed_) return;
        show(current_ ? current_() : SmartRules{});
    };
}

SmartPreview::~SmartPreview() {
    *alive_ = false;
    debounce_->stop();
}

void SmartPreview::takeSnapshot(const SmartSnapshot& snapshot) {
    if (disposed_) return;
    snapshot_ = snapshot;
    evaluate();
    Q_EMIT changed();
}

void SmartPreview::showNow() {
    if (disposed_) return;
    // A waiting debounce would only show the same rules again.
    debounce_->stop();
    show(current_ ? current_() : SmartRules{});
}

void SmartPreview::showSoon() {
    if (disposed_) return;
    debounce_->start(debounceMs);
}

void SmartPreview::dispose() {
    disposed_ = true;
    debounce_->stop();
}

void SmartPreview::show(const SmartRules& rules) {
    shown_ = rules;
    evaluate();
    Q_EMIT changed();
}

SmartPreview::State SmartPreview::state() const {
    if (snapshot_ && !snapshot_->library) return State::failed;
    // `ready_` stays true after the first finished pick, so a recount keeps the old result instead
    // of going back to counting.
    return snapshot_ && ready_ ? State::ready : State::counting;
}

void SmartPreview::evaluate() {
    if (!snapshot_ || !snapshot_->library || !backend_ || !smart_) return;
    const SmartRules effective = shown_.effective();
    const QString key = QString::fromStdString(effective.toJson().dump());
    if (lastKey_ == key) return;
    lastKey_ = key;
    ++evaluations_;
    const SmartLibrary& library = *snapshot_->library;
    if (library.tracks.size() > slicedAbove) {
        ks::runDetached(pickInSlices(effective, key), QStringLiteral("smart preview not counted: "));
        return;
    }
    picked_ = smart_->pick(*backend_, effective, library.albums, home_, library.tracks);
    ready_ = true;
}

QCoro::Task<void> SmartPreview::pickInSlices(SmartRules effective, QString key) {
    // Both pointers are copied before the first suspension, because the preview may be gone when
    // the pick ends.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<int> running = running_;
    ++*running;
    // A copy, so that the lists outlast the suspension whatever happens to `snapshot_`.
    const SmartLibrary library = *snapshot_->library;
    const QList<ks::Track> noCurrent;
    QCoro::Task<QList<ks::Track>> picking =
        smart_->pickInSlices(*backend_, std::move(effective), library.albums, library.tracks, noCurrent, home_);
    QList<ks::Track> picked;
    try {
        picked = co_await std::move(picking);
    } catch (...) {
        // A failed pick leaves the column as it was.
        --*running;
        co_return;
    }
    // Goes through the local pointer, as no member may be touched until `*alive` has been tested.
    --*running;
    // Only the pick of the latest shown rules, while the editor is still there, counts.
    if (!*alive || disposed_ || lastKey_ != key) co_return;
    picked_ = std::move(picked);
    ready_ = true;
    Q_EMIT changed();
}

QString SmartPreview::countWord() const {
    return picked_.size() == 1 ? QStringLiteral("track matches") : QStringLiteral("tracks match");
}

QString SmartPreview::fromLine() const {
    QStringList parts{from_, labelOf(shown_.sort).toLower()};
    if (shown_.limit) parts.append(QStringLiteral("at most ") + thousands(*shown_.limit));
    return parts.join(QStringLiteral(" · "));
}

QString SmartPreview::moreText() const {
    // With 7 picked tracks this is 7 - 5 = 2; with 5 or fewer it is 0 and the text stays empty.
    const qsizetype rest = picked_.size() - std::min(picked_.size(), sampleLines);
    return rest > 0 ? QStringLiteral("+ ") + thousands(rest) + QStringLiteral(" more") : QString();
}

QString SmartPreview::thousands(qint64 n) {
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    // Works from the right: "12345" gets its comma at 2, then `at` is -1 and the loop ends. The
    // sign is left off until the end, or "-123" would become "-,123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return negative ? QStringLiteral("-") + digits : digits;
}

} // namespace app
