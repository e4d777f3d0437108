/*
 * Keeps the bound actions as a list of id and action pairs, with at most one entry per id. Binding
 * and unbinding edit that list and then signal the change. Queries, runs and listings look the id
 * up anew, because a pointer to a found action does not survive an edit.
 */
#include "app/commands/command_runner.h"

#include "app/commands/app_command.h"

namespace app {

CommandRunner::CommandRunner(QObject* parent) : QObject(parent) {}

void CommandRunner::bind(const Actions& actions) {
    for (const auto& [id, action] : actions) {
        bool replaced = false;
        for (auto& bound : actions_)
            if (bound.first == id) {
                bound.second = action;
                replaced = true;
            }
        if (!replaced) actions_.append({id, action});
    }
    Q_EMIT bindingsChanged();
}

void CommandRunner::unbind(const QStringList& ids) {
    actions_.removeIf([&ids](const auto& bound) { return ids.contains(bound.first); });
    // Sent once per call, also when none of the ids was bound.
    Q_EMIT bindingsChanged();
}

const CommandAction* CommandRunner::find(const QString& id) const {
    for (const auto& bound : actions_)
        if (bound.first == id) return &bound.second;
    return nullptr;
}

bool CommandRunner::isBound(const QString& id) const {
    return find(id) != nullptr;
}

bool CommandRunner::canRun(const QString& id) const {
    const CommandAction* action = find(id);
    if (!action) return false;
    // An empty canRun means there is no test; calling it would throw std::bad_function_call.
    return !action->canRun || action->canRun();
}

bool CommandRunner::run(const QString& id) {
    if (!canRun(id)) return false;
    // A copy: the action may bind or unbind while it runs.
    const std::function<void()> action = find(id)->run;
    // An action with an empty run function does nothing here, yet still counts as run.
    if (action) action();
    return true;
}

QList<ListedCommand> CommandRunner::listed() const {
    QList<ListedCommand> list;
    for (const AppCommand& command : appCommands())
        if (isBound(command.id)) list.append(ListedCommand{command.id, canRun(command.id)});
    return list;
}

} // namespace app
