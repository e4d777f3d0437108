#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace app {

// What a bound command does, and whether it can run now (always, without a test).
struct CommandAction {
    std::function<void()> run;
    std::function<bool()> canRun;
};

// A bound command as the remote control lists it.
struct ListedCommand {
    QString id;
    bool enabled = false;
};

// The one registry of command actions by id in the process: the library shell binds its actions
// here while it lives, and the remote control lists and runs them through it. UI thread only.
class CommandRunner : public QObject {
    Q_OBJECT

public:
    using Actions = QList<std::pair<QString, CommandAction>>;

    explicit CommandRunner(QObject* parent = nullptr);

    // Adds the actions, replacing those bound under the same ids.
    void bind(const Actions& actions);
    void unbind(const QStringList& ids);
    bool isBound(const QString& id) const;
    // False when nothing is bound to the id; else the action's test, true without one.
    bool canRun(const QString& id) const;
    // Runs the action when it can run; true when it ran.
    bool run(const QString& id);
    // The bound commands in the order of the command table, each with whether it can run.
    QList<ListedCommand> listed() const;

    // Shows and focuses the main window; set by the shell while it lives.
    void setBringForward(std::function<void()> bringForward) { bringForward_ = std::move(bringForward); }
    const std::function<void()>& bringForward() const { return bringForward_; }

Q_SIGNALS:
    void bindingsChanged();

private:
    const CommandAction* find(const QString& id) const;

    Actions actions_;
    std::function<void()> bringForward_;
};

} // namespace app
