#pragma once

#include <QString>

#include <taglib/tstring.h>

namespace ks {

inline TagLib::String toTagLib(const QString& text) { return TagLib::String(text.toStdString(), TagLib::String::UTF8); }

inline QString fromTagLib(const TagLib::String& text) { return QString::fromStdString(text.to8Bit(true)); }

} // namespace ks
