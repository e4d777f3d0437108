#include "app/scrobble/scrobble_hosts.h"

namespace app {

ScrobbleHosts ScrobbleHosts::ofThisBuild() {
    ScrobbleHosts hosts;
    hosts.lastFmService = QUrl(QStringLiteral(KS_LASTFM_SERVICE));
    hosts.lastFmSite = QUrl(QStringLiteral(KS_LASTFM_SITE));
    hosts.listenBrainzApi = QUrl(QStringLiteral(KS_LISTENBRAINZ_API));
    hosts.listenBrainzSite = QUrl(QStringLiteral(KS_LISTENBRAINZ_SITE));
    hosts.listenBrainzSuggestionToken = QStringLiteral(KS_LISTENBRAINZ_SUGGESTION_TOKEN).trimmed();
    return hosts;
}

} // namespace app
