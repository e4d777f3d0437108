/*
 * Matches a range header against one strict pattern and turns it into inclusive positions, without
 * checking that they lie in the file.
 */
#include "app/cast/cast_byte_range.h"

#include <QRegularExpression>

namespace app {

std::optional<CastByteRange> castByteRangeOf(const QByteArray& header, qint64 size) {
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(header));
    if (!match.hasMatch()) return std::nullopt;
    const QString first = match.captured(1);
    const QString second = match.captured(2);
    if (first.isEmpty() && second.isEmpty()) return std::nullopt;
    bool fits = true;
    if (!first.isEmpty()) {
        const qint64 start = first.toLongLong(&fits);
        if (!fits) return CastByteRange{size, size - 1}; // beyond any file: unsatisfiable
        qint64 end = size - 1;
        // The end is cut to the last byte: "bytes=0-999" of 500 bytes gives 0 to 499.
        if (!second.isEmpty()) {
            const qint64 asked = second.toLongLong(&fits);
            if (fits) end = std::min(asked, size - 1);
        }
        return CastByteRange{start, end};
    }
    // Without a start the number counts from the end: "bytes=-100" of 500 bytes gives 400 to 499.
    const qint64 suffix = second.toLongLong(&fits);
    const qint64 start = fits ? std::max<qint64>(0, size - suffix) : 0;
    return CastByteRange{start, size - 1};
}

} // namespace app
