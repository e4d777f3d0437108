/*
 * Finds where a request body ends by counting its bytes. The constructor picks the way from the
 * head and may already settle the state. After that, add() counts a body of known length down, or
 * walks the chunked framing from size line to data to the line end after it, until a chunk of size
 * 0 leads to the trailers and an empty line. Any state other than waiting is final.
 */
#include "app/core/http_body_skipper.h"

#include <algorithm>
#include <utility>

namespace app {
namespace {

// A whole number of decimal digits, none other; -1 for anything else (or one past 18 digits).
qint64 decimalLength(const QByteArray& text) {
    // Eighteen digits stay below 10^18, so the sum below cannot overflow a qint64.
    if (text.isEmpty() || text.size() > 18) return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A chunk's size: hexadecimal digits, none other; -1 for anything else (or one past 15 digits).
qint64 chunkSize(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 15) return -1;
    qint64 value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

HttpBodySkipper::HttpBodySkipper(const HttpRequestHead& head, qint64 limitBytes) : limit_(limitBytes) {
    const QByteArray coding = head.header("transfer-encoding").trimmed().toLower();
    // A transfer coding decides alone: a content length next to it is not looked at. "gzip,
    // chunked" is followed, "chunked, gzip" is malformed.
    if (head.has("transfer-encoding")) {
        // Only a body whose last coding is chunked has an end that can be found.
        chunked_ = coding.split(',').last().trimmed() == "chunked";
        if (!chunked_) state_ = State::malformed;
        return;
    }
    if (!head.has("content-length")) {
        state_ = State::done;
        return;
    }
    const qint64 length = decimalLength(head.header("content-length"));
    if (length < 0) state_ = State::malformed;
    else if (length > limit_) state_ = State::tooLarge;
    else if (length == 0) state_ = State::done;
    left_ = std::max<qint64>(length, 0);
}

HttpBodySkipper::State HttpBodySkipper::add(const QByteArray& bytes) {
    if (state_ != State::waiting || bytes.isEmpty()) return state_;
    if (chunked_) return addChunked(bytes);
    const qint64 taken = std::min<qint64>(left_, bytes.size());
    left_ -= taken;
    body_ += taken;
    if (left_ == 0) state_ = State::done;
    return state_;
}

HttpBodySkipper::State HttpBodySkipper::addChunked(const QByteArray& bytes) {
    qsizetype at = 0;
    while (at < bytes.size() && state_ == State::waiting) {
        if (part_ == Part::data) {
            const qint64 taken = std::min<qint64>(left_, bytes.size() - at);
            at += taken;
            left_ -= taken;
            if (left_ == 0) part_ = Part::dataEnd;
            continue;
        }
        const qsizetype end = bytes.indexOf('\n', at);
        // A line may be split over two calls, so its start waits in line_: "1" and then "a\r\n"
        // give the size 1a, which is 26.
        line_ += bytes.mid(at, end < 0 ? -1 : end - at);
        if (line_.size() > longestLine) return state_ = State::malformed;
        if (end < 0) break;
        at = end + 1;
        QByteArray line = std::exchange(line_, {});
        if (line.endsWith('\r')) line.chop(1);
        switch (part_) {
        case Part::sizeLine:
            sizeLineRead(line);
            break;
        case Part::dataEnd:
            // Only a line break may follow a chunk's data; other bytes mean that the data and the
            // announced size do not agree.
            if (!line.isEmpty()) return state_ = State::malformed;
            part_ = Part::sizeLine;
            break;
        case Part::trailers:
            if (line.isEmpty()) state_ = State::done;
            break;
        case Part::data:
            break;
        }
    }
    return state_;
}

HttpBodySkipper::State HttpBodySkipper::sizeLineRead(const QByteArray& line) {
    const qsizetype extension = line.indexOf(';');
    const qint64 size = chunkSize((extension < 0 ? line : line.left(extension)).trimmed());
    if (size < 0) return state_ = State::malformed;
    if (size == 0) {
        part_ = Part::trailers;
        return state_;
    }
    // The whole chunk is counted as soon as its size is known, so with a limit of 10, chunks of 6
    // and 5 bytes stop at the second size line, before its data.
    body_ += size;
    if (body_ > limit_) return state_ = State::tooLarge;
    left_ = size;
    part_ = Part::data;
    return state_;
}

} // namespace app
