#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace ks {

// The text of bytes that are valid UTF-8 as a whole, or none when any sequence is not.
std::optional<QString> strictUtf8Text(const QByteArray& bytes);

} // namespace ks
