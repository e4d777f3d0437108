#pragma once

#include <QString>

namespace ks {

// A count with its noun: "1 track", "5 tracks", "0 tracks". The noun alone is for lines that set
// the number apart (in another face, say).
QString countText(qint64 count, const QString& one, const QString& many);
QString countWord(qint64 count, const QString& one, const QString& many);

} // namespace ks
