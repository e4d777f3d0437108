// The hand-over between instances over local sockets: one socket per running instance in a
// folder of this user's runtime folder (mode 0700) named after the user and the program file.
#include "platform/instance_hand_over.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The tag of the question "what is the state of your window?".
constexpr quint32 stateTag = 0x4B535354; // "KSST"
constexpr int headerSize = 8;            // tag and payload length, big-endian
// Counts the flag byte too, so stateReply leaves 4095 bytes for the title; the asking side refuses
// a longer reply.
constexpr qint64 stateReplyLimit = 4'096;
// Runs from the moment the conversation starts and is not extended by further requests.
constexpr int conversationLimitMs = 5'000;

// One bit each, written by stateReply and read by windowOf, so they can be combined: in the tray
// and minimised is 2 + 8 = 10.
enum WindowFlag : quint8 { quittingFlag = 1, inTrayFlag = 2, visibleFlag = 4, minimisedFlag = 8 };

// A processId of 0 means this process. The result is empty when the link cannot be read, for
// instance because the process has ended.
QString programFileOf(qint64 processId) {
    const QString link = processId == 0 ? QStringLiteral("/proc/self/exe") : QStringLiteral("/proc/%1/exe").arg(processId);
    return QFileInfo(link).symLinkTarget();
}

// The kernel supplies these values for the connection, so they do not depend on anything the peer
// sends.
std::optional<ucred> peerCredentials(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials;
}

// A payload of 3 bytes gives 11: four of tag, the length 00 00 00 03, then the payload.
QByteArray frame(quint32 tag, const QByteArray& payload) {
    QByteArray bytes(headerSize, Qt::Uninitialized);
    qToBigEndian(tag, bytes.data());
    qToBigEndian(quint32(payload.size()), bytes.data() + 4);
    return bytes + payload;
}

// Carries no tag, unlike a request: replies come in the order of the requests. A one-byte answer
// takes 5 bytes.
QByteArray replyFrame(const QByteArray& payload) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

// One request and its reply on a connected socket, within the deadline.
std::optional<QByteArray> exchange(QLocalSocket& socket, quint32 tag, const QByteArray& payload, qint64 replyLimit,
                                   const QDeadlineTimer& deadline) {
    socket.write(frame(tag, payload));
    // Each wait gets only what is left of the one deadline, so a peer that takes the bytes in
    // small pieces cannot stretch the total time.
    while (socket.bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime()))) return std::nullopt;
    QByteArray received;
    auto readMore = [&] {
        if (socket.bytesAvailable() == 0 &&
            (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))))
            return false;
        received += socket.readAll();
        return true;
    };
    while (received.size() < 4)
        if (!readMore()) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    // Checked as soon as the length is known, so an oversized reply is refused without waiting for
    // its body.
    if (length > replyLimit) return std::nullopt;
    while (received.size() < 4 + qsizetype(length))
        if (!readMore()) return std::nullopt;
    return received.mid(4, length);
}

bool connectTo(QLocalSocket& socket, const QString& address, const QDeadlineTimer& deadline) {
    socket.connectToServer(address);
    if (socket.state() != QLocalSocket::ConnectedState &&
        !socket.waitForConnected(int(std::max<qint64>(0, deadline.remainingTime()))))
        return false;
    // The listener must be this user's process of this same program file.
    const auto peer = peerCredentials(socket.socketDescriptor());
    if (!peer || peer->uid != ::getuid()) return false;
    const QString ownProgram = programFileOf(0);
    // Two unreadable links would both give an empty name and compare equal, hence the test that
    // the own name is not empty.
    return !ownProgram.isEmpty() && programFileOf(peer->pid) == ownProgram;
}

// The reverse of stateReply: a first byte of 6 (2 + 4) followed by "Notes" is a visible window,
// also in the tray, titled Notes. A reply without even the flag byte is no window.
std::optional<InstanceWindow> windowOf(const QByteArray& reply) {
    if (reply.isEmpty()) return std::nullopt;
    const auto flags = quint8(reply.at(0));
    InstanceWindow window;
    window.title = QString::fromUtf8(reply.mid(1));
    window.quitting = flags & quittingFlag;
    window.inTray = flags & inTrayFlag;
    window.visible = flags & visibleFlag;
    window.minimised = flags & minimisedFlag;
    return window;
}

QByteArray stateReply(const InstanceWindow& window) {
    quint8 flags = 0;
    if (window.quitting) flags |= quittingFlag;
    if (window.inTray) flags |= inTrayFlag;
    if (window.visible) flags |= visibleFlag;
    if (window.minimised) flags |= minimisedFlag;
    return QByteArray(1, char(flags)) + window.title.toUtf8().left(stateReplyLimit - 1);
}

// One connected peer of the mailbox: reads its requests and answers each, until it goes or its
// time is up.
class Conversation : public QObject {
public:
    Conversation(QLocalSocket* socket, const InstanceMailbox::WindowState& windowState,
                 const InstanceMailbox::Receiver& receiver, qsizetype payloadLimit, InstanceMailbox* mailbox)
        : QObject(mailbox), mailbox_(mailbox), socket_(socket), windowState_(windowState), receiver_(receiver),
          payloadLimit_(payloadLimit) {
        // Takes the socket over from the QLocalServer that created it; otherwise
        // InstanceMailbox::close, which deletes the server, would delete the socket under a
        // running conversation.
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, &Conversation::read);
        connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(conversationLimitMs, this, [this] { end(); });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // here.
        read();
    }

private:
    void read() {
        buffer_ += socket_->readAll();
        // One readyRead may bring part of a request or several at once. Whole ones are answered in
        // turn, and a remainder stays in buffer_ for the next call.
        while (buffer_.size() >= headerSize) {
            const quint32 tag = qFromBigEndian<quint32>(buffer_.constData());
            const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + 4);
            // Judged from the header alone, before the payload has to be there. The zero byte sent
            // back makes send return false on the other side.
            if (length > quint64(payloadLimit_)) {
                Q_EMIT mailbox_->refused(QStringLiteral("hand-over: refused a message of %1 bytes").arg(length));
                socket_->write(replyFrame(QByteArray(1, '\0')));
                end();
                return;
            }
            if (buffer_.size() < headerSize + qsizetype(length)) return;
            const QByteArray payload = buffer_.mid(headerSize, length);
            // Removed before the callbacks run, so a nested call of read would not handle the same
            // request again. With a length of 5, 13 bytes go.
            buffer_.remove(0, headerSize + length);
            // This tag is answered here and never reaches the receiver, so a message for the
            // receiver must use another one.
            if (tag == stateTag) {
                socket_->write(replyFrame(stateReply(windowState_())));
            } else {
                const bool taken = receiver_(tag, payload);
                socket_->write(replyFrame(QByteArray(1, taken ? '\1' : '\0')));
            }
        }
    }

    void end() {
        socket_->disconnectFromServer();
        // The disconnected signal may ask for deletion as well; a repeated deleteLater has no
        // further effect.
        deleteLater();
    }

    InstanceMailbox* mailbox_;
    QLocalSocket* socket_;
    // This and receiver_ refer to the mailbox's own members and are not copies, so they must not
    // be called once the mailbox is gone.
    const InstanceMailbox::WindowState& windowState_;
    const InstanceMailbox::Receiver& receiver_;
    qsizetype payloadLimit_;
    QByteArray buffer_;
};

} // namespace

// Listener and sender each compute this path, so both must arrive at the same name. For user 1000
// it is kestrand-1000- and 16 hex digits, the first 8 bytes of the hash of the program's path.
// Empty when there is no usable folder.
QString InstanceHandOver::folder() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir()) base = QDir::tempPath();
    const QString program = programFileOf(0);
    if (program.isEmpty()) return {};
    const QByteArray hash = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString path = QDir(base).filePath(QStringLiteral("kestrand-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
    const QByteArray native = QFile::encodeName(path);
    // An existing folder is the normal case from the second start on, but the name may also have
    // been made by someone else, so it still has to pass the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
    // Only a real folder of this user that no one else may enter.
    struct stat status{};
    // lstat does not follow a link, so a link in this place is refused. A mode of 0750 is refused
    // too, since 0750 & 077 leaves 050.
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & 077) != 0)
        return {};
    return path;
}

QList<RunningInstance> InstanceHandOver::runningInstances(std::chrono::milliseconds timeoutEach) {
    const QString where = folder();
    if (where.isEmpty()) return {};
    // Sockets are listed only with QDir::System. Time puts the newest first and Reversed turns
    // that round, so the oldest instance comes first.
    QFileInfoList entries = QDir(where).entryInfoList(QDir::System | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    QList<RunningInstance> instances;
    for (const QFileInfo& entry : entries) {
        bool numeric = false;
        const qint64 processId = entry.fileName().toLongLong(&numeric);
        if (!numeric || processId == qint64(::getpid())) continue;
        QLocalSocket socket;
        // A new deadline for each entry: the call blocks, and three silent instances at 200 ms
        // each can take 600 ms in all.
        const QDeadlineTimer deadline(timeoutEach);
        if (!connectTo(socket, entry.filePath(), deadline)) {
            // Nobody listens there any more: the instance ended without removing its socket.
            if (socket.error() == QLocalSocket::ConnectionRefusedError) QFile::remove(entry.filePath());
            continue;
        }
        const auto reply = exchange(socket, stateTag, {}, stateReplyLimit, deadline);
        const auto window = reply ? windowOf(*reply) : std::nullopt;
        // An instance that connects but gives no usable answer in time is left out, and its socket
        // file stays.
        if (!window) continue;
        instances.append(RunningInstance{entry.filePath(), processId, *window});
    }
    return instances;
}

// True only when the receiver answered that it took the message. False after a timeout does not
// prove the opposite, as the message may have arrived and only the reply come too late.
bool InstanceHandOver::send(const RunningInstance& instance, quint32 tag, const QByteArray& payload,
                            std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    if (!connectTo(socket, instance.address, deadline)) return false;
    const auto reply = exchange(socket, tag, payload, 1, deadline);
    return reply && *reply == QByteArray(1, '\1');
}

// By default the peer's user is read from the socket's credentials; setPeerUser replaces that for
// connections accepted afterwards.
InstanceMailbox::InstanceMailbox(WindowState windowState, Receiver receiver, qsizetype payloadLimit, QObject* parent)
    : QObject(parent), windowState_(std::move(windowState)), receiver_(std::move(receiver)), payloadLimit_(payloadLimit),
      peerUser_([](qintptr descriptor) -> std::optional<quint32> {
          const auto credentials = peerCredentials(descriptor);
          if (!credentials) return std::nullopt;
          return quint32(credentials->uid);
      }) {}

InstanceMailbox::~InstanceMailbox() { close(); }

bool InstanceMailbox::listen() {
    // A second call starts afresh instead of leaving two servers behind.
    close();
    const QString where = InstanceHandOver::folder();
    if (where.isEmpty()) return false;
    const QString address = QDir(where).filePath(QString::number(::getpid()));
    QLocalServer::removeServer(address); // a socket left by an earlier process with this id
    server_ = new QLocalServer(this);
    // Has to be set before listen, which creates the socket file with these permissions.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(address)) {
        Q_EMIT refused(QStringLiteral("hand-over: cannot listen at %1: %2").arg(address, server_->errorString()));
        // server_ is null before the object is deleted, so close and address treat the mailbox as
        // not listening.
        delete std::exchange(server_, nullptr);
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceMailbox::accept);
    return true;
}

void InstanceMailbox::close() {
    if (!server_) return;
    server_->close(); // removes the socket file
    delete std::exchange(server_, nullptr);
}

QString InstanceMailbox::address() const { return server_ ? server_->fullServerName() : QString(); }

void InstanceMailbox::setPeerUser(PeerUser peerUser) { peerUser_ = std::move(peerUser); }

void InstanceMailbox::accept() {
    // Takes every connection that is waiting, as several may have come by the time this runs.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const auto user = peerUser_(socket->socketDescriptor());
        if (!user || *user != quint32(::getuid())) {
            Q_EMIT refused(QStringLiteral("hand-over: refused a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // No pointer is kept: the mailbox owns the conversation as its parent, and the
        // conversation deletes itself when the peer goes or its time is up.
        new Conversation(socket, windowState_, receiver_, payloadLimit_, this);
    }
}

} // namespace platform
