/*
 * Turns the action names that QML passes into detached PlayActions calls and builds the play menu
 * from the same state. The context, loader and label are fixed at construction, while the public
 * members are read at each call, so a page can still set them after making the target. A name that
 * matches no action is dropped without a message.
 */
#include "app/ui/library/common/play_target.h"

#include "app/ui/fx/menus/fx_menu_script.h"
#include "ks_core/base/detached_task.h"

#include <QJSEngine>

namespace app {

PlayTarget::PlayTarget(LibraryContext context, TrackLoader load, QString label, QObject* parent)
    : QObject(parent), context_(std::move(context)), load_(std::move(load)), label_(std::move(label)) {}

std::optional<PlayAction> PlayTarget::actionNamed(const QString& name) {
    // The enum's own text carries its scope, so "shuffle" is compared as "PlayAction.shuffle"; the
    // match is case-sensitive.
    for (PlayAction action : allPlayActions())
        if (toString(action) == QStringLiteral("PlayAction.") + name) return action;
    return std::nullopt;
}

void PlayTarget::run(const QString& action) {
    const std::optional<PlayAction> named = actionNamed(action);
    if (!named) return;
    ks::runDetached(PlayActions::run(context_, *named, load_, label_, picked, thumb, contextId), QStringLiteral("play action failed: "));
}

void PlayTarget::startRadio() {
    if (!radio) return;
    ks::runDetached(PlayActions::startRadio(context_, *radio), QStringLiteral("radio start failed: "));
}

QList<FxMenuEntry> PlayTarget::menuEntries(const QStringList& actions) const {
    PlayEntries options;
    if (!actions.isEmpty()) {
        // The defaults give way to the named actions in the caller's order; unknown names are
        // skipped.
        options.actions.clear();
        for (const QString& name : actions)
            if (const std::optional<PlayAction> action = actionNamed(name)) options.actions.append(*action);
    }
    options.picked = picked;
    options.thumb = thumb;
    options.contextId = contextId;
    options.extra = menuExtra;
    options.tail = menuTail;
    return PlayActions::entries(context_, label_, load_, options);
}

QJSValue PlayTarget::menu(const QStringList& actions) {
    QJSEngine* engine = qjsEngine(this);
    if (!engine) return QJSValue();
    return FxMenuScript::toScript(*engine, menuEntries(actions));
}

} // namespace app
