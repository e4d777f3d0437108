/*
 * Passes web addresses to the desktop's URL handler; for others it logs the scheme, not the whole
 * address, and answers false.
 */
#include "app/ui/library/common/web_links.h"

#include "app/suggestions/suggestion.h"
#include "ks_core/base/log.h"

#include <QDesktopServices>

namespace app {

bool openWebAddress(const QUrl& address) {
    if (!isWebAddress(address)) {
        ks::debugLog(QStringLiteral("an address that is not on the web was not opened (scheme \"%1\")").arg(address.scheme()));
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace app
