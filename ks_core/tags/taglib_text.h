/*
 * Converts text between Qt and TagLib through UTF-8, named explicitly in both directions because
 * TagLib defaults to Latin-1, which cannot hold most characters.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

namespace ks {

inline TagLib::String toTagLib(const QString& text) { return TagLib::String(text.toStdString(), TagLib::String::UTF8); }

inline TagLib::StringList toTagLib(const QStringList& texts) {
    TagLib::StringList list;
    for (const QString& text : texts) list.append(toTagLib(text));
    return list;
}

inline QString fromTagLib(const TagLib::String& text) { return QString::fromStdString(text.to8Bit(true)); }

} // namespace ks
