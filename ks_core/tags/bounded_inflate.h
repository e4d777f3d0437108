#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace ks {

// The most bytes that one compressed tag frame may inflate to, and that the compressed frames of
// one tag may inflate to together. A frame beyond it is kept as it stands but not read: a few
// hundred kilobytes of hostile zlib data would otherwise cost gigabytes.
constexpr qsizetype maxInflatedTagBytes = 16 * 1024 * 1024;

// Whether `bytes` start as a zlib stream does (a deflate method byte and the check on the first two
// bytes); a stream that does not is refused by the two functions below without inflating.
bool startsAsZlibStream(QByteArrayView bytes);

// The zlib stream at the start of `compressed` inflated, or nothing when it is broken or would
// inflate to more than `limit` bytes. Stops as soon as the limit is passed, so the cost is bounded
// by the limit, whatever the stream claims. Bytes after the end of the stream are ignored.
std::optional<QByteArray> inflateAtMost(QByteArrayView compressed, qsizetype limit);

// The number of bytes the zlib stream inflates to, counted without keeping them; nothing when it
// is broken or passes `limit`. `worked` is told how many bytes were inflated either way.
std::optional<qsizetype> inflatedSizeAtMost(QByteArrayView compressed, qsizetype limit, qsizetype& worked);

} // namespace ks
