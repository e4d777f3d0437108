#pragma once

#include <QByteArray>
#include <QString>

namespace ks {

// The text of UTF-16 code units in the given byte order. A last odd byte is dropped; surrogates
// that do not pair stay as they are.
QString utf16Text(const QByteArray& bytes, bool bigEndian);

} // namespace ks
