/*
 * Collects the bytes of a request until its head is whole, then splits the head into request line
 * and headers. HttpHeadReader::add gathers and bounds the bytes and calls HttpRequestHead::parse
 * once, at the blank line; header() and has() then search the parsed list.
 */
#include "app/core/http_request_head.h"

namespace app {

QByteArray HttpRequestHead::header(const QByteArray& name) const {
    // Names are compared exactly and parse() stores them in lower case, so ask for
    // "content-length"; of repeated headers the first counts.
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

bool HttpRequestHead::has(const QByteArray& name) const {
    for (const auto& pair : headers)
        if (pair.first == name) return true;
    return false;
}

std::optional<HttpRequestHead> HttpRequestHead::parse(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // Two spaces in a row make an empty extra part, so such a request line is refused.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return std::nullopt;
    HttpRequestHead request{first[0], first[1], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return std::nullopt;
        request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

HttpHeadReader::State HttpHeadReader::add(const QByteArray& bytes) {
    if (state_ != State::waiting) return state_;
    buffer_ += bytes;
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    // The limit holds for a head that is whole as well as for one still growing.
    if (end < 0 || end > longestHead) {
        if (buffer_.size() > longestHead) state_ = State::tooLarge;
        return state_;
    }
    std::optional<HttpRequestHead> parsed = HttpRequestHead::parse(buffer_.left(end));
    // What follows the blank line is no longer the head; it is kept in rest_ before the buffer is
    // cleared.
    rest_ = buffer_.mid(end + 4);
    buffer_.clear();
    if (!parsed) return state_ = State::malformed;
    head_ = std::move(*parsed);
    return state_ = State::read;
}

QByteArray httpReasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

} // namespace app
