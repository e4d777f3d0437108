#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;

namespace platform {

// What a running instance tells about its main window.
struct InstanceWindow {
    QString title;
    bool quitting = false;
    bool inTray = false;
    bool visible = false;
    bool minimised = false;
};

// A running instance of this same program, started by this same user.
struct RunningInstance {
    QString address;
    qint64 processId = 0;
    InstanceWindow window;
};

// How a launch of the program reaches the instances that already run: each instance listens in a
// folder that only this user can enter, named after the user and the program's own path, so that
// another installed copy is never reached. A message is a tag and a payload; the instance answers
// whether it took it.
class InstanceHandOver {
public:
    // The instances that run now, the longest-running first, each with the state of its window.
    // An instance that does not answer within the time-out, that runs as another user or from
    // another program file is left out. This process itself is never listed.
    static QList<RunningInstance> runningInstances(std::chrono::milliseconds timeoutEach);

    // Sends the message; true only when the instance answered within the time-out that it took it.
    static bool send(const RunningInstance& instance, quint32 tag, const QByteArray& payload,
                     std::chrono::milliseconds timeout);

    // The folder the instances listen in, made when missing; empty when no folder can be used
    // safely: one that is not a folder, not this user's or open to others is never used, and then
    // no instance is found and none listens.
    static QString folder();
};

// The listening side of the hand-over in a running instance. Only peers of this same user are
// heard; a message larger than the payload limit, or one that does not arrive whole within 5 s,
// is refused and its connection closed.
class InstanceMailbox : public QObject {
    Q_OBJECT

public:
    using WindowState = std::function<InstanceWindow()>;
    // Whether the message was taken.
    using Receiver = std::function<bool(quint32 tag, const QByteArray& payload)>;
    // The user id of the process at the other end of a connected socket; none when unknown.
    using PeerUser = std::function<std::optional<quint32>(qintptr socketDescriptor)>;

    InstanceMailbox(WindowState windowState, Receiver receiver, qsizetype payloadLimit, QObject* parent = nullptr);
    ~InstanceMailbox() override;

    // Starts listening; false when it cannot (told by refused()).
    bool listen();
    void close();
    QString address() const;

    // Tells the user of a peer; the default reads the socket's credentials.
    void setPeerUser(PeerUser peerUser);

Q_SIGNALS:
    // A connection or message that was not heard, or a failure to listen, as a line for the log.
    void refused(const QString& line);

private:
    void accept();

    WindowState windowState_;
    Receiver receiver_;
    qsizetype payloadLimit_;
    PeerUser peerUser_;
    QLocalServer* server_ = nullptr;
};

} // namespace platform
