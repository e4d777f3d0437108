#pragma once

#include <QString>

namespace app {

// The host of the web app that makes correction files for a headphone model, as the build names
// it; "" when it names none, and the correction menu then shows no link.
QString correctionSiteHost();

} // namespace app
