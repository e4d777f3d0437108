#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace app {

// Where the outside services of the artwork search answer, each as a base address; tests point
// them at servers of their own.
struct ArtworkServices {
    QUrl musicBrainz = QUrl(QStringLiteral("https://musicbrainz.org"));
    QUrl coverArtArchive = QUrl(QStringLiteral("https://coverartarchive.org"));
    QUrl wikidata = QUrl(QStringLiteral("https://www.wikidata.org"));
    // Also how Commons file pages are recognised in MusicBrainz links.
    QUrl commons = QUrl(QStringLiteral("https://commons.wikimedia.org"));
    // The iTunes Search API, and the Apple Music web site whose artist pages are read.
    QUrl appleSearch = QUrl(QStringLiteral("https://itunes.apple.com"));
    QUrl appleMusicWeb = QUrl(QStringLiteral("https://music.apple.com"));
    // The YouTube Music web site, and the end of the host names its covers may come from.
    QUrl youTubeMusic = QUrl(QStringLiteral("https://music.youtube.com"));
    QString youTubeImageHostSuffix = QStringLiteral(".googleusercontent.com");
    // The Spotify web player, the interface its pages take their answers from, and the host of
    // its large covers.
    QUrl spotifyWebPlayer = QUrl(QStringLiteral("https://open.spotify.com"));
    QUrl spotifyApi = QUrl(QStringLiteral("https://api-partner.spotify.com"));
    QUrl spotifyImages = QUrl(QStringLiteral("https://i.scdn.co"));
    // The other hosts the web player's pages may reach over HTTPS ("*." takes every host below a
    // domain); not used while the web player is on this computer.
    QStringList spotifyPageHosts{QStringLiteral("*.spotify.com"), QStringLiteral("*.spotifycdn.com"),
                                 QStringLiteral("*.scdn.co")};

    // The running program's version ("dev" when unknown) and the maker's contact address, both
    // told in the User-Agent of every request.
    QString version;
    QString contact = QStringLiteral("https://kestrand.example");
};

// The address of a path below a base address (the path written percent-encoded), the query's values encoded so that none can change
// the path or add a parameter.
QUrl serviceAddress(const QUrl& base, const QString& path, const QList<std::pair<QString, QString>>& query = {});

} // namespace app
