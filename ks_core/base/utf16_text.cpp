/*
 * Joins each pair of bytes into one code unit: 20 AC is U+20AC in big-endian order and U+AC20 in
 * little-endian.
 */
#include "ks_core/base/utf16_text.h"

namespace ks {

QString utf16Text(const QByteArray& bytes, bool bigEndian) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = quint8(bytes[i]);
        const auto second = quint8(bytes[i + 1]);
        text.append(QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first)));
    }
    return text;
}

} // namespace ks
