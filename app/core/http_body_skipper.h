#pragma once

#include "app/core/http_request_head.h"

#include <QByteArray>

namespace app {

// Follows the body of one request as its bytes arrive, without keeping it: by its content length,
// or by the chunks of a chunked transfer, and only up to a limit on the body's size. A server that
// has no use for the body reads it to its end this way before it answers.
class HttpBodySkipper {
public:
    enum class State { waiting, done, tooLarge, malformed };
    // The longest line of the chunked framing (a chunk's size, a trailer).
    static constexpr qsizetype longestLine = 4 * 1024;

    HttpBodySkipper(const HttpRequestHead& head, qint64 limitBytes);

    // Takes the next bytes of the body; once the state is no longer `waiting`, further bytes are
    // ignored (what follows the body belongs to no request this reader knows of).
    State add(const QByteArray& bytes);
    State state() const { return state_; }
    // The body's bytes seen so far, without the chunked framing.
    qint64 bodyBytes() const { return body_; }

private:
    enum class Part { sizeLine, data, dataEnd, trailers };

    State addChunked(const QByteArray& bytes);
    State sizeLineRead(const QByteArray& line);

    qint64 limit_;
    State state_ = State::waiting;
    bool chunked_ = false;
    qint64 left_ = 0; // bytes of the body (or of the current chunk) still to come
    qint64 body_ = 0;
    Part part_ = Part::sizeLine;
    QByteArray line_;
};

} // namespace app
