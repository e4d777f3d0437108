/*
 * Keeps the fetched pieces of a remote file as sorted stretches with gaps between them, and lets a
 * parser read them as if the file were local. A reader clamps each read to the file size and asks
 * the file for a view. When a byte is missing, the file notes the place and the reader throws
 * without having moved. The noted miss stays until it is cleared, so it has to be cleared before
 * another parse can record its own.
 */
#include "ks_core/tags/ranged_file.h"

#include <algorithm>
#include <cstring>

namespace ks {

NotFetched::NotFetched() : Error(QStringLiteral("Bytes not fetched yet")) {}

void RangedFile::refuse(const QString& operation) {
    throw UnsupportedError(QStringLiteral("A ranged file only reads: ") + operation);
}

void RangedFile::add(qint64 start, const QByteArray& bytes) {
    const qint64 end = start + bytes.size();
    // Stretches ending before `start` stay in front; those starting at or before `end` touch.
    qsizetype first = 0;
    while (first < stretches_.size() && stretches_[first].end() < start) ++first;
    // The stretches from first up to but not including last overlap or touch the new bytes and
    // become one. With 0-10 and 20-30 held, adding 10-20 gives first 0 and last 2, and leaves the
    // single stretch 0-30. Because touching stretches merge, a covered range lies inside one
    // stretch, which peek relies on.
    qsizetype last = first;
    while (last < stretches_.size() && stretches_[last].start <= end) ++last;
    if (first == last) {
        stretches_.insert(first, Stretch{start, bytes});
        return;
    }
    const qint64 mergedStart = std::min(start, stretches_[first].start);
    const qint64 mergedEnd = std::max(end, stretches_[last - 1].end());
    // No byte stays uninitialized, since every old stretch copied here overlaps or touches the new
    // bytes.
    QByteArray merged(mergedEnd - mergedStart, Qt::Uninitialized);
    for (qsizetype i = first; i < last; ++i) {
        const Stretch& old = stretches_[i];
        std::memcpy(merged.data() + (old.start - mergedStart), old.bytes.constData(), size_t(old.bytes.size()));
    }
    std::memcpy(merged.data() + (start - mergedStart), bytes.constData(), size_t(bytes.size()));
    stretches_.remove(first, last - first);
    stretches_.insert(first, Stretch{mergedStart, std::move(merged)});
}

std::optional<qint64> RangedFile::firstMissing(qint64 from, qint64 to) const {
    // The cursor is the first offset not yet known to be covered; the search needs the stretches
    // in ascending order. An empty range has nothing missing.
    qint64 cursor = from;
    for (const Stretch& stretch : stretches_) {
        if (stretch.end() <= cursor) continue;
        if (stretch.start > cursor) break;
        if (stretch.end() >= to) return std::nullopt;
        cursor = stretch.end();
    }
    if (cursor < to) return cursor;
    return std::nullopt;
}

std::optional<QByteArrayView> RangedFile::take(qint64 from, qint64 to) {
    if (const auto missing = firstMissing(from, to)) {
        // With 0-100 fetched, a read of 90-150 notes offset 100 and end 150.
        if (!firstMiss_) firstMiss_ = Miss{*missing, to};
        return std::nullopt;
    }
    return peek(from, to);
}

void RangedFile::fill(qint64 from, qint64 to, char byte) {
    to = std::min(to, size_);
    while (const auto missing = firstMissing(from, to)) {
        // Each pass fills one gap, up to the next stretch at most, because add would let the
        // filler overwrite fetched bytes.
        qint64 end = to;
        for (const Stretch& stretch : stretches_) {
            if (stretch.start > *missing) {
                end = std::min(end, stretch.start);
                break;
            }
        }
        add(*missing, QByteArray(end - *missing, byte));
        from = end;
    }
}

std::optional<QByteArrayView> RangedFile::peek(qint64 from, qint64 to) const {
    if (firstMissing(from, to)) return std::nullopt;
    if (from >= to) return QByteArrayView();
    for (const Stretch& stretch : stretches_) {
        if (stretch.start <= from && stretch.end() >= to)
            return QByteArrayView(stretch.bytes.constData() + (from - stretch.start), to - from);
    }
    return std::nullopt; // not reached: a covered range lies inside one stretch
}

std::optional<QByteArrayView> RangedReader::take(qint64 count, qint64& end) const {
    const qint64 size = file_->size();
    // A negative count reads nothing. In a file of 100 bytes, 20 bytes at position 90 end at 100,
    // while a position of 120 gives the empty range 120-120 and so no miss.
    end = position_ + std::max<qint64>(count, 0);
    if (end > size) end = position_ > size ? position_ : size;
    return file_->take(position_, end);
}

QByteArray RangedReader::read(qint64 count) {
    qint64 end = 0;
    const auto bytes = take(count, end);
    if (!bytes) throw NotFetched();
    position_ = end;
    return bytes->toByteArray();
}

qint64 RangedReader::readInto(QByteArray& buffer, qint64 start) {
    qint64 end = 0;
    const auto bytes = take(buffer.size() - start, end);
    if (!bytes) throw NotFetched();
    std::memcpy(buffer.data() + start, bytes->data(), size_t(bytes->size()));
    position_ = end;
    return bytes->size();
}

qint64 RangedReader::length() const { return file_->size(); }

void RangedReader::write(QByteArrayView) { RangedFile::refuse(QStringLiteral("write")); }
void RangedReader::flush() { RangedFile::refuse(QStringLiteral("flush")); }

} // namespace ks
