#include "app/ui/settings/panels/command_row_view.h"

#include "app/commands/app_command.h"
#include "app/state/app_settings.h"
#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

#include <QKeyEvent>

namespace app {

CommandRowModel::CommandRowModel(QObject* parent) : QObject(parent) {}

void CommandRowModel::setCommandId(const QString& id) {
    if (id == commandId_) return;
    commandId_ = id;
    recording_ = false;
    pending_.reset();
    Q_EMIT changed();
}

void CommandRowModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setSettings(tree ? qobject_cast<AppSettings*>(tree->reach(QStringLiteral("AppSettings"))) : nullptr);
}

void CommandRowModel::setSettings(AppSettings* settings) {
    if (settings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) connect(settings_, &AppSettings::changed, this, &CommandRowModel::changed);
    Q_EMIT changed();
}

const AppCommand* CommandRowModel::command() const {
    return isCommandId(commandId_) ? &commandById(commandId_) : nullptr;
}

QStringList CommandRowModel::keys() const {
    const AppCommand* own = command();
    if (!own) return {};
    return keysOf(*own, settings_ ? settings_->keymap() : Keymap{});
}

QString CommandRowModel::label() const {
    const AppCommand* own = command();
    return own ? own->label : QString();
}

QString CommandRowModel::cellText() const {
    if (recording_) return QStringLiteral("Press keys\u2026");
    const QStringList all = keys();
    if (all.isEmpty()) return QStringLiteral("Not assigned");
    return comboText(all.first());
}

bool CommandRowModel::keyShown() const { return !recording_ && !keys().isEmpty(); }

int CommandRowModel::moreKeys() const {
    if (recording_) return 0;
    return std::max(0, int(keys().size()) - 1);
}

QString CommandRowModel::tooltip() const {
    const QStringList all = keys();
    if (recording_ || all.size() < 2) return {};
    QStringList texts;
    for (const QString& combo : all) texts.append(comboText(combo));
    return texts.join(QStringLiteral(", "));
}

QString CommandRowModel::accessibleLabel() const {
    QString text = cellText();
    if (moreKeys() > 0) text += QStringLiteral(" +") + QString::number(moreKeys());
    return QStringLiteral("Keyboard shortcut for ") + label() + QStringLiteral(": ") + text;
}

QString CommandRowModel::belowText() const {
    if (recording_) return QStringLiteral("Press a key or combination. Esc cancels, Backspace clears.");
    if (pending_ && isCommandId(pending_->holderId))
        return comboText(pending_->combo) + QStringLiteral(" is already assigned to ") + commandById(pending_->holderId).label +
               QStringLiteral(".");
    return {};
}

bool CommandRowModel::modified() const { return settings_ && settings_->keymap().contains(commandId_); }

QString CommandRowModel::resetTip() const {
    const AppCommand* own = command();
    if (!own || own->defaultKeys.isEmpty()) return QStringLiteral("Reset to Not assigned");
    return QStringLiteral("Reset to ") + comboText(own->defaultKeys.first());
}

void CommandRowModel::toggle() {
    if (recording_) {
        stop();
        return;
    }
    pending_.reset();
    recording_ = true;
    Q_EMIT changed();
    Q_EMIT focusWanted();
}

void CommandRowModel::stop() {
    recording_ = false;
    Q_EMIT changed();
    Q_EMIT focusReleased();
}

bool CommandRowModel::key(int qtKey, int modifiers, bool press, bool autoRepeat) {
    const auto mods = Qt::KeyboardModifiers(modifiers);
    const bool plain = (mods & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (pending_ && press && qtKey == Qt::Key_Escape && plain) {
        pending_.reset();
        Q_EMIT changed();
        Q_EMIT focusReleased();
        return true;
    }
    if (!recording_) return false;
    // While recording every event stays here, so that no command runs meanwhile.
    if (!press || autoRepeat || !command() || !settings_) return true;
    const QKeyEvent event(QEvent::KeyPress, qtKey, mods);
    const std::optional<QString> combo = comboOf(event);
    if (!combo) return true;
    if (*combo == QLatin1String("Escape")) {
        stop();
    } else if (*combo == QLatin1String("Backspace") || *combo == QLatin1String("Delete")) {
        stop();
        save(settings_->setKeymap(clearCombos(settings_->keymap(), commandId_)));
    } else if (*combo != QLatin1String("Tab") && *combo != QLatin1String("Shift+Tab")) {
        recorded(*combo);
    }
    return true;
}

void CommandRowModel::recorded(const QString& combo) {
    const AppCommand* holder = commandFor(combo, settings_->keymap());
    if (holder && holder->id == commandId_) {
        stop();
        return;
    }
    if (!holder) {
        stop();
        save(settings_->setKeymap(assignCombo(settings_->keymap(), commandId_, combo)));
        return;
    }
    // The focus stays, so that Escape can cancel.
    recording_ = false;
    pending_ = Pending{combo, holder->id};
    Q_EMIT changed();
}

void CommandRowModel::focusLost() {
    if (!recording_) return;
    recording_ = false;
    Q_EMIT changed();
}

void CommandRowModel::replace() {
    if (!pending_ || !settings_) return;
    const QString combo = pending_->combo;
    pending_.reset();
    Q_EMIT changed();
    Q_EMIT focusReleased();
    save(settings_->setKeymap(assignCombo(settings_->keymap(), commandId_, combo)));
}

void CommandRowModel::cancel() {
    if (!pending_) return;
    pending_.reset();
    Q_EMIT changed();
}

void CommandRowModel::reset() {
    if (!settings_ || !settings_->keymap().contains(commandId_)) return;
    Keymap keymap;
    for (const auto& [id, combos] : settings_->keymap())
        if (id != commandId_) keymap[id] = combos;
    save(settings_->setKeymap(std::move(keymap)));
}

void CommandRowModel::save(QCoro::Task<void> write) {
    ks::runDetached(std::move(write), QStringLiteral("settings: the shortcuts could not be saved: "));
}

} // namespace app
