#pragma once

#include <QString>

namespace app {

// The program's User-Agent for outside web services: "Kestrand/<version> ( <contact> )", the
// version as the package information gives it ("dev" while it is unknown) and the maker's
// contact address, a setting of the build.
QString programUserAgent();
QString userAgentFor(const QString& version, const QString& contact);
// The maker's contact address that the User-Agent names.
QString programContact();

} // namespace app
