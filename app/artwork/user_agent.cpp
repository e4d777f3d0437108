/*
 * Builds the User-Agent text; an empty version becomes "dev", and KS_USER_AGENT_CONTACT must be a
 * string literal, because QStringLiteral takes nothing else.
 */
#include "app/artwork/user_agent.h"

#include "app/start/app_info.h"

namespace app {

QString programContact() { return QStringLiteral(KS_USER_AGENT_CONTACT); }

QString userAgentFor(const QString& version, const QString& contact) {
    return QStringLiteral("Kestrand/%1 ( %2 )").arg(version.isEmpty() ? QStringLiteral("dev") : version, contact);
}

QString programUserAgent() { return userAgentFor(AppInfo::plainVersion(), programContact()); }

} // namespace app
