/*
 * Decodes in one stateless pass, so a sequence cut off at the end counts as an error too.
 */
#include "ks_core/base/utf8_text.h"

#include <QStringDecoder>

namespace ks {

std::optional<QString> strictUtf8Text(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace ks
