#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace app {

// The bytes a request's "range" header asks of a file of `size` bytes. Only one range of the
// form "bytes=<start>-<end>" counts; anything else (a list of ranges, another unit) is no range,
// and the whole file is sent. The range may be unsatisfiable (start after end, or at or past the
// end of the file); the caller answers 416 then.
struct CastByteRange {
    qint64 start = 0;
    qint64 end = 0;

    bool satisfiableIn(qint64 size) const { return start <= end && start < size; }
    bool operator==(const CastByteRange&) const = default;
};

std::optional<CastByteRange> castByteRangeOf(const QByteArray& header, qint64 size);

} // namespace app
