#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace platform {

// A browser started in the background, driven over its DevTools pipe: it reads NUL-ended messages
// from the program and writes NUL-ended messages back. It is bound to the program's life, so that
// it never outlives it, and runs at a lower priority.
class BrowserProcess : public QObject {
    Q_OBJECT

public:
    // The longest message taken from the browser; a longer one ends the pipe.
    static constexpr qsizetype longestMessage = qsizetype(64) << 20;

    using QObject::QObject;
    ~BrowserProcess() override = default;

    virtual qint64 processId() const = 0;
    virtual bool running() const = 0;
    // Sends one message (without its NUL); false when the pipe is gone.
    virtual bool send(const QByteArray& message) = 0;
    // Ends the process at once.
    virtual void kill() = 0;
    // Closes the program's ends of the pipe.
    virtual void closePipe() = 0;

    // Starts `program` with `arguments`, no shell, the program's environment and working folder.
    // Fails with BrowserStartError carrying the system's message.
    static std::unique_ptr<BrowserProcess> start(const QString& program, const QStringList& arguments);

Q_SIGNALS:
    void messageReceived(const QByteArray& message);
    // The browser's end of the pipe closed, or a message went past the longest allowed.
    void pipeClosed();
    void exited();
};

class BrowserStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide facilities around hidden browsers: liveness of processes, who runs the
// program, and folders that only the user can reach.
namespace browser_host {

qint64 ownProcessId();
// Whether a process with that id exists, also when it is another user's.
bool alive(qint64 processId);
// Whether the program runs with the system administrator's rights, where a browser's sandbox
// does not start.
bool runsAsAdministrator();
// A folder of the user's own for short-lived files: the runtime folder, else the cache folder.
QString privateRoot();
// Makes `path` (its parent must exist) or finds it, and answers whether it is a real folder (not
// a link) of this user that only this user can reach (mode 0700).
bool ensurePrivateFolder(const QString& path);
// Makes a new folder inside `parent` named `prefix` and a unique ending, mode 0700; empty on failure.
QString makeUniqueFolder(const QString& parent, const QString& prefix);
// Removes a folder and what it holds, without following links (a link is removed as a link).
// False when something could not be removed.
bool removeTree(const QString& path);
// The folders directly inside `path`, links left out.
QStringList foldersIn(const QString& path);

} // namespace browser_host

} // namespace platform
