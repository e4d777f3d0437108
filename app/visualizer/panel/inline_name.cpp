#include "app/visualizer/panel/inline_name.h"

#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "app/visualizer/panel/presets_card.h"
#include "ks_core/base/detached_task.h"

#include <QCoreApplication>
#include <QTimer>

namespace app {

InlineNameState::~InlineNameState() {
    // Removed before it reported: the typed text, once the removal has finished.
    if (!done_) report(card_, library_, folderId_, text_);
}

QObject* InlineNameState::card() const { return card_; }

void InlineNameState::setCard(QObject* card) {
    auto* given = qobject_cast<MilkdropPresetsPanelState*>(card);
    if (given == card_) return;
    card_ = given;
    library_ = given ? given->library() : nullptr;
    Q_EMIT changed();
}

void InlineNameState::finish(const QVariant& value) {
    if (done_) return;
    done_ = true;
    Q_EMIT changed();
    const std::optional<QString> name =
        value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
    report(card_, library_, folderId_, name);
}

void InlineNameState::report(QPointer<MilkdropPresetsPanelState> card, QPointer<MilkdropPresets> library,
                             const QString& folderId, const std::optional<QString>& name) {
    // On the next turn of the event loop: the answer may come while the row, or the whole card,
    // is being taken down, and the card rebuilds its rows on it.
    QTimer::singleShot(0, QCoreApplication::instance(), [card, library, folderId, name] {
        if (card) {
            card->named(folderId, name);
        } else if (library && name) {
            ks::runDetached(library->renameFolder(folderId, *name), QStringLiteral("milkdrop presets: "));
        }
    });
}

} // namespace app
