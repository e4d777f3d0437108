#pragma once

#include <QString>
#include <QUrl>

namespace app {

// Where the scrobble services answer, as full base addresses, and the ListenBrainz token that
// the suggestions use when the user has none: settings of the build, which tests replace with
// servers of their own.
struct ScrobbleHosts {
    QUrl lastFmService;   // the web service; requests go to "/2.0/" under it
    QUrl lastFmSite;      // the web site, for the allow page and the API account page
    QUrl listenBrainzApi; // the API; requests go to "/1/..." under it
    QUrl listenBrainzSite;
    // Never sent by the scrobbler, which refuses it as a user's token. Empty unless the build
    // names one; no token ships with the program.
    QString listenBrainzSuggestionToken;

    static ScrobbleHosts ofThisBuild();
};

} // namespace app
