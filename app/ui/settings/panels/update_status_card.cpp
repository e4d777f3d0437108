/*
 * Turns the updater's state and the settings into the card's words, tone and button. look()
 * gathers the facts afresh and passes them to updateCardLook(), which depends on nothing but its
 * arguments; the getters for badge, tone, line and button each build the whole look again. Signals
 * from either source are passed on as changed(). press() chooses its command from the updater's
 * state at that moment, so its cases must stay in step with the button texts chosen here.
 */
#include "app/ui/settings/panels/update_status_card.h"

#include "app/start/store_tree.h"
#include "app/state/app_settings.h"

#include "ks_core/base/detached_task.h"

#include <QTimeZone>

namespace app {

namespace {

// One clock for all models in the process. It is created on first use, so it can be set before any
// model exists; while empty, look() reads the system time.
std::function<QDateTime()>& nowSource() {
    static std::function<QDateTime()> now;
    return now;
}

// Takes 1 to 12, as QDate counts months, so 3 reads names[2], "Mar". A month of 0, which an
// invalid date gives, would read outside the table; checkedAt() rejects invalid times first.
QString monthName(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::fromLatin1(names[month - 1]);
}

} // namespace

QString checkedAt(const std::optional<QDateTime>& at, const QDateTime& now) {
    if (!at || !at->isValid()) return QStringLiteral("Not yet");
    // Both days must be read in one zone. A check at 22:30 UTC on 3 March, with now at UTC+2 on 4
    // March, becomes 00:30 on 4 March and reads "Today, 00:30".
    const QDateTime local = at->toTimeZone(now.timeZone());
    const QString time = local.time().toString(QStringLiteral("HH:mm"));
    const QDate today = now.date();
    if (local.date() == today) return QStringLiteral("Today, ") + time;
    // The calendar day before: a day around a clock change is 23 or 25 hours long.
    if (local.date() == today.addDays(-1)) return QStringLiteral("Yesterday, ") + time;
    // Dates later than today take this form too.
    const QDate date = local.date();
    return QStringLiteral("%1 %2 %3, %4").arg(QString::number(date.day()), monthName(date.month()),
                                                QString::number(date.year()), time);
}

UpdateCardLook updateCardLook(const UpdateCardFacts& facts, const QDateTime& now) {
    QString when = checkedAt(facts.checkedAt, now);
    // Tests the exact text checkedAt() returns, so the two strings must change together; otherwise
    // the line would read "Last checked: Not yet."
    if (when == QStringLiteral("Not yet")) when = QStringLiteral("never");
    const QString lastCheck = QStringLiteral("Last checked: ") + when + QStringLiteral(".");
    const QString check = QStringLiteral("Check for updates");
    switch (facts.state) {
    // Also the look of a card without an updater, since state() then answers dev.
    case UpdateState::dev:
        return {QStringLiteral("Development build"), QStringLiteral("neutral"), false,
                QStringLiteral("Only an installed copy of Kestrand updates itself."), check, QStringLiteral("secondary")};
    case UpdateState::checking:
        // The button keeps its words during a check, while press() ignores it.
        return {QStringLiteral("Checking\u2026"), QStringLiteral("neutral"), false, QStringLiteral("Asking the update server"),
                check, QStringLiteral("secondary")};
    case UpdateState::available:
        // With automatic updates off and a check today, the line reads "Automatic updates are off.
        // Last checked: Today, 14:05."
        return {QStringLiteral("v") + facts.latest + QStringLiteral(" available"), QStringLiteral("accent"), true,
                (facts.autoUpdate ? QString() : QStringLiteral("Automatic updates are off. ")) + lastCheck,
                QStringLiteral("Update now"), QStringLiteral("primary")};
    case UpdateState::downloading:
        // Both values go in at one pass, and the last % has no digit after it, so it stays as
        // text: 1.4.0 at 40 gives "Downloading v1.4.0… 40%".
        return {QStringLiteral("Downloading"), QStringLiteral("neutral"), false,
                QStringLiteral("Downloading v%1\u2026 %2%").arg(facts.latest, QString::number(facts.percent)), QString(),
                QString()};
    case UpdateState::downloaded:
        return {QStringLiteral("v") + facts.latest + QStringLiteral(" ready"), QStringLiteral("ok"), true,
                QStringLiteral("Restart to finish, or it installs next time you quit."), QStringLiteral("Restart to update"),
                QStringLiteral("primary")};
    case UpdateState::error:
        return {QStringLiteral("Couldn\u2019t check"), QStringLiteral("warn"), false,
                QStringLiteral("Couldn\u2019t reach the update server. ") + lastCheck, check, QStringLiteral("secondary")};
    case UpdateState::idle:
    case UpdateState::none:
        break;
    }
    return {QStringLiteral("Up to date"), QStringLiteral("ok"), true, lastCheck, check, QStringLiteral("secondary")};
}

UpdateStatusModel::UpdateStatusModel(QObject* parent) : QObject(parent) {}

void UpdateStatusModel::setNow(std::function<QDateTime()> now) { nowSource() = std::move(now); }

void UpdateStatusModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setParts(tree ? tree->reachAs<Updater>("Updater") : nullptr, tree ? tree->reachAs<AppSettings>("AppSettings") : nullptr);
}

void UpdateStatusModel::setParts(Updater* updater, AppSettings* settings) {
    // Dropping the old connections first also keeps a repeated call with the same objects from
    // connecting them twice. Either part may be null.
    if (updater_) disconnect(updater_, nullptr, this, nullptr);
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    updater_ = updater;
    settings_ = settings;
    if (updater_) connect(updater_, &Updater::changed, this, &UpdateStatusModel::changed);
    if (settings_) connect(settings_, &AppSettings::changed, this, &UpdateStatusModel::changed);
    Q_EMIT changed();
}

UpdateState UpdateStatusModel::state() const { return updater_ ? updater_->state() : UpdateState::dev; }

QString UpdateStatusModel::version() const {
    const QString running = updater_ ? updater_->appVersion() : QString();
    return running.isEmpty() ? QStringLiteral("\u2014") : running;
}

// Gives "Unknown error" when there is no error at all as well, so the text means something only
// while failed() is true.
QString UpdateStatusModel::errorText() const {
    const std::optional<QString> error = updater_ ? updater_->error() : std::nullopt;
    return error && !error->isEmpty() ? *error : QStringLiteral("Unknown error");
}

UpdateCardLook UpdateStatusModel::look() const {
    // A missing part leaves its defaults: without settings, automatic updates count as on and the
    // last check as never.
    UpdateCardFacts facts;
    facts.state = state();
    if (updater_) {
        facts.latest = updater_->version();
        facts.percent = updater_->percent();
    }
    if (settings_) {
        facts.autoUpdate = settings_->autoUpdate();
        facts.checkedAt = settings_->updateCheckedAt();
    }
    const QDateTime now = nowSource() ? nowSource()() : QDateTime::currentDateTime();
    return updateCardLook(facts, now);
}

void UpdateStatusModel::press() {
    if (!updater_) return;
    switch (updater_->state()) {
    case UpdateState::available:
        ks::runDetached(updater_->updateNow(), QStringLiteral("update: "));
        return;
    case UpdateState::downloaded:
        updater_->restartNow();
        return;
    // Work is already under way, so another press starts nothing.
    case UpdateState::downloading:
    case UpdateState::checking:
        return;
    // Covers idle, none, error and dev, the states whose button reads "Check for updates".
    default:
        ks::runDetached(updater_->checkNow(), QStringLiteral("update check: "));
    }
}

} // namespace app
