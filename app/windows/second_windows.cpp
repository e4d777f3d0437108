/*
 * Turns the second-window feature on and keeps the list of open windows in step with the row model
 * that a view draws from. Enabling asks the owner maker for a window owner, and a failure there is
 * reported and leaves the feature off. Each change to the list goes through one setter, which
 * stores the new list, updates the model and then signals.
 */
#include "app/windows/second_windows.h"

#include "app/windows/second_window.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"

#include <QQmlEngine>
#include <QtGlobal>

#include <algorithm>

namespace app {

int OpenSecondWindowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant OpenSecondWindowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || role != windowRole) return {};
    return QVariant::fromValue<QObject*>(rows_.at(index.row()));
}

QHash<int, QByteArray> OpenSecondWindowsModel::roleNames() const { return {{windowRole, "window"}}; }

void OpenSecondWindowsModel::follow(const QList<SecondWindow*>& windows) {
    // Going from the last row to the first keeps the rows still to be checked in place: removing
    // row 2 of 4 moves only row 3, which was already looked at.
    for (int row = int(rows_.size()) - 1; row >= 0; --row) {
        if (windows.contains(rows_.at(row))) continue;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    }
    for (SecondWindow* window : windows) {
        // A window already listed keeps its row, so the order of the rows is the order of arrival.
        if (rows_.contains(window)) continue;
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.append(window);
        endInsertRows();
    }
}

SecondWindows::SecondWindows(QQmlEngine* engine, ks::Clock& clock, QObject* parent)
    : SecondWindows(
          [engine = QPointer<QQmlEngine>(engine)]() -> std::unique_ptr<SecondWindowOwner> {
              // The engine is held weakly until the feature is turned on, so an engine destroyed
              // before then ends as a reported failure in enable.
              if (!engine) throw ks::Error(QStringLiteral("There is no UI engine to open windows in."));
              return std::make_unique<QuickWindowOwner>(*engine);
          },
          clock, parent) {}

SecondWindows::SecondWindows(OwnerMaker makeOwner, ks::Clock& clock, QObject* parent)
    : QObject(parent), makeOwner_(std::move(makeOwner)), clock_(clock) {}

SecondWindows::~SecondWindows() {
    // The windows still open go with their owner.
    const QList<std::shared_ptr<SecondWindow>> windows = std::exchange(open_, {});
    // The rows are cleared while the local list still keeps the windows alive; that list is then
    // released before the members, the owner among them, are destroyed.
    model_.follow({});
}

QCoro::Task<bool> SecondWindows::enable() {
    if (enabled_) co_return true;
    if (qEnvironmentVariable(switchVariable) == QStringLiteral("off")) co_return false;
    try {
        owner_ = makeOwner_();
        if (!owner_) throw ks::Error(QStringLiteral("No window owner was made."));
        enabled_ = true;
        Q_EMIT enabledChanged();
    } catch (...) {
        owner_.reset();
        report(QStringLiteral("enable"), std::current_exception());
    }
    co_return enabled_;
}

void SecondWindows::report(const QString& what, std::exception_ptr error) {
    ks::debugLog(QStringLiteral("Second windows: ") + what + QStringLiteral(" failed: ") + ks::messageOf(error));
    if (reporter) reporter(what, error, {});
}

void SecondWindows::setOpen(QList<std::shared_ptr<SecondWindow>> windows) {
    open_ = std::move(windows);
    QList<SecondWindow*> rows;
    for (const auto& window : open_) rows.append(window.get());
    model_.follow(rows);
    Q_EMIT openChanged();
}

void SecondWindows::add(std::shared_ptr<SecondWindow> window) {
    QList<std::shared_ptr<SecondWindow>> windows = open_;
    windows.append(std::move(window));
    setOpen(std::move(windows));
}

void SecondWindows::remove(const SecondWindow* window) {
    const auto listed = [window](const std::shared_ptr<SecondWindow>& w) { return w.get() == window; };
    // An unlisted window returns here, so openChanged is not emitted for a list that stays the
    // same.
    if (std::none_of(open_.begin(), open_.end(), listed)) return;
    QList<std::shared_ptr<SecondWindow>> windows = open_;
    windows.removeIf(listed);
    setOpen(std::move(windows));
}

} // namespace app
