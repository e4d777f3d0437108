#include "app/artwork/user_agent.h"

#include "app/start/app_info.h"

namespace app {

QString programUserAgent() {
    const QString version = AppInfo::plainVersion();
    return QStringLiteral("Kestrand/%1 ( %2 )")
        .arg(version.isEmpty() ? QStringLiteral("dev") : version, QStringLiteral(KS_USER_AGENT_CONTACT));
}

} // namespace app
