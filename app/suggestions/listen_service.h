#pragma once

#include "app/artwork/music_brainz_releases.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace app {

// The music services that a suggested album can be listened to on, in the order they are offered.
enum class ListenService { spotify, tidal, appleMusic, youtubeMusic };

const QList<ListenService>& listenServices();
QString labelOf(ListenService service);
QString toString(ListenService service);
std::optional<ListenService> listenServiceFromString(const QString& name);

// Where the listening services answer: the host every link is built to, and the hosts whose
// links are taken as album links.
struct ListenHosts {
    QString spotify = QStringLiteral("open.spotify.com");
    QString tidal = QStringLiteral("listen.tidal.com");
    QList<QString> tidalLinks = {QStringLiteral("tidal.com"), QStringLiteral("www.tidal.com"),
                                 QStringLiteral("listen.tidal.com")};
    QString appleMusic = QStringLiteral("music.apple.com");
    QList<QString> appleLinks = {QStringLiteral("music.apple.com"), QStringLiteral("itunes.apple.com")};
    QString youTubeMusic = QStringLiteral("music.youtube.com");
    QList<QString> youTubeLinks = {QStringLiteral("music.youtube.com"), QStringLiteral("www.youtube.com"),
                                   QStringLiteral("youtube.com")};

    static const ListenHosts& standard();
};

// The service's search page for a text.
QUrl searchPageOf(ListenService service, const QString& query);
// The service's own album page for a link that MusicBrainz keeps, or none when the link is not
// an album link of that service.
std::optional<QUrl> albumPageOf(ListenService service, const QString& link);

// The album page of each service that one of the links leads to: the link of the earliest dated
// release wins, a release without a date never replaces one with a date, and equal dates keep
// the first.
QMap<ListenService, QUrl> albumPages(const QList<ReleaseLink>& links);

} // namespace app
