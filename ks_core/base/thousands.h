#pragma once

#include <QString>

namespace ks {

// A whole number in decimal with "," before each group of three digits counted from the right:
// 0, 999, 1,000, 1,234,567 (and -1,000).
QString thousands(qint64 number);

} // namespace ks
