#pragma once

#include <QString>

#include <functional>

namespace app {

// Gives the application-support folder, or an empty text when there is none.
using SupportFolder = std::function<QString()>;

// The platform's per-user folder for application data.
QString applicationSupportFolder();

// Renames a file that could not be understood to its name with ".bad" appended, replacing an
// older such file, so that it is kept for a person to look at and never read again.
void setAsideAsBad(const QString& path);

} // namespace app
