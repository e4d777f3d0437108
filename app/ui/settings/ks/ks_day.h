#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// The date of every date in the people screens: "5 Mar 2026", the day without a leading zero and
// English month names whatever the system's language. The time is taken as it is given.
QString ksDay(const QDateTime& time);

} // namespace app
