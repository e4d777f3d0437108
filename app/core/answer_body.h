#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace app {

// The most bytes an answer may hold, by the kind of request: far above what a real server sends
// for it, so that only a broken or hostile server reaches them.
struct AnswerLimit {
    // A read of library items: a page, or a whole list such as every artist or a long playlist.
    static constexpr qint64 readBytes = qint64(128) << 20;
    // Everything else: a sign-in, a probe, a change and what confirms it.
    static constexpr qint64 exchangeBytes = qint64(16) << 20;
};

// Takes a reply's body as it arrives, so that the reply itself holds little of it, up to a limit:
// once the body passes it, or the answer says beforehand that it will, nothing more is read, the
// reply is aborted and what came is let go. Made on the reply's thread right after the request is
// sent (in the same turn of its event loop), and asked for the body once the reply has finished.
class AnswerBody : public QObject {
public:
    AnswerBody(QNetworkReply& reply, qint64 limitBytes);

    // The whole body. Fails with UnreadableAnswer ("it is larger than 128 MB") when the answer
    // went past the limit; asked before anything else is made of the reply, since the abort ends
    // it as a cancelled request.
    QByteArray take();

private:
    void readArrived();
    void stop();

    QNetworkReply& reply_;
    qint64 limitBytes_;
    QByteArray body_;
    bool overLimit_ = false;
};

// Sends a request whose answer an AnswerBody takes: a GET without a body goes as a plain GET, whose
// reply holds no more than its read-buffer size from its first byte on.
QNetworkReply* sendForAnswer(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& method,
                             const QByteArray& body);

} // namespace app
