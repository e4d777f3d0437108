#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>
#include <utility>

namespace app {

// The head of one HTTP/1.x request, as the small servers of this app (the cast file host, the
// loopback relay) read it off a socket.
struct HttpRequestHead {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, values trimmed

    QByteArray header(const QByteArray& name) const;
    bool has(const QByteArray& name) const;

    // Nothing for a head that is not a request line followed by "name: value" lines.
    static std::optional<HttpRequestHead> parse(const QByteArray& head);
};

// Gathers a request head from the bytes of a socket as they arrive.
class HttpHeadReader {
public:
    enum class State { waiting, read, malformed, tooLarge };
    static constexpr qsizetype longestHead = 16 * 1024;

    // Adds bytes; once the state is no longer `waiting`, further bytes are ignored.
    State add(const QByteArray& bytes);
    State state() const { return state_; }
    const HttpRequestHead& head() const { return head_; }
    // What came after the head in the bytes added so far: the start of the request's body.
    QByteArray takeRest() { return std::exchange(rest_, {}); }

private:
    QByteArray buffer_;
    QByteArray rest_;
    HttpRequestHead head_;
    State state_ = State::waiting;
};

// The reason phrase of a status these servers answer with.
QByteArray httpReasonFor(int status);

} // namespace app
