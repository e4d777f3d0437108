#pragma once

#include "app/artwork/artwork_http.h"
#include "app/artwork/artwork_search.h"
#include "app/artwork/artwork_services.h"
#include "app/artwork/hidden_browser.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// A failure of the Spotify part worth a report: the pages sent nothing in time.
class SpotifyArtError : public ArtworkSourceError {
public:
    explicit SpotifyArtError(const QString& message) : ArtworkSourceError(QStringLiteral("Spotify"), message) {}
    QString text() const override { return QStringLiteral("SpotifyArtError: ") + message(); }
};

// One picture of an answer at one size.
struct PictureSource {
    QUrl url;
    qint64 w = 0;
    qint64 h = 0;
};

struct SpotifyAlbum {
    QString name;
    std::optional<QString> year;
    QUrl biggest;
    QUrl thumb;
};

struct SpotifyArtist {
    QString id;
    QString name;
    std::optional<ks::ArtworkCandidate> avatar;
};

// The Spotify part of the artwork search: pages of the web player opened in the hidden browser,
// read from the JSON answers they receive from the service, for album covers, artist photos and
// artist header pictures. Used on the UI thread only.
class SpotifyArt {
public:
    static constexpr qint64 idleMs = 180'000;
    static constexpr int headTimeoutMs = 8'000;

    using Accept = std::function<bool(const nlohmann::json& answer)>;
    using Fetch = std::function<QCoro::Task<std::optional<nlohmann::json>>(QUrl page, Accept accept,
                                                                           std::shared_ptr<ArtworkStop> stop)>;

    // `browser` says where its folders go and which program it runs; the blocked requests, the
    // idle time and the pages' host are this part's.
    SpotifyArt(ArtworkServices services, HiddenBrowserSettings browser, ks::Clock& clock);
    ~SpotifyArt();

    // A browser is installed and may start here.
    bool available() { return browser_->available() && browser_->mayStart(); }
    QCoro::Task<void> warm() { return browser_->warm(); }
    QCoro::Task<ArtworkCandidates> albumCovers(QString artist, QString album, std::shared_ptr<ArtworkStop> stop);
    QCoro::Task<ArtworkCandidates> artistPhotos(QString artist, std::shared_ptr<ArtworkStop> stop);
    // The photos whose caption ends with " · Header".
    QCoro::Task<ArtworkCandidates> artistHeaders(QString artist, std::shared_ptr<ArtworkStop> stop);
    void close();

    HiddenBrowser& browser() { return *browser_; }
    // The steps that tests replace: how a page's answer is had, and whether a picture exists.
    Fetch fetch;
    std::function<QCoro::Task<bool>(QUrl picture)> exists;

    // The requests the hidden browser does not make for these pages.
    static QStringList blockedUrls(const ArtworkServices& services);
    // The origins the hidden browser may reach for these pages: the web player's own, its
    // interface's and the page hosts; only the web player's own while it is on this computer.
    static QStringList reachable(const ArtworkServices& services);
    // Whether a response to a request for `address` may be an answer: one of the interface's,
    // from the web player's own host or the interface's.
    static bool answersFrom(const ArtworkServices& services, const QUrl& address);

    // Readers of decoded answers.
    static std::optional<QList<nlohmann::json>> albumItems(const nlohmann::json& answer);
    static std::optional<QList<nlohmann::json>> artistItems(const nlohmann::json& answer);
    static QList<SpotifyAlbum> albumHits(const nlohmann::json& answer, const QString& album, const QString& artist);
    static QList<SpotifyArtist> artistHits(const nlohmann::json& answer, const QString& artist);
    static std::optional<nlohmann::json> overviewOf(const nlohmann::json& answer, const QString& artistId);
    static ArtworkCandidates profilePhotos(const nlohmann::json& overview, const QString& name);
    // The large form of a cover's address on the image host, when its name is of the cover form.
    static std::optional<QUrl> largeCover(const QUrl& address, const QUrl& imageHost);
    static QList<PictureSource> sources(const nlohmann::json* list);

private:
    QCoro::Task<std::optional<nlohmann::json>> fromBrowser(QUrl page, Accept accept, std::shared_ptr<ArtworkStop> stop);
    QCoro::Task<bool> head(QUrl picture);
    QCoro::Task<ks::ArtworkCandidate> coverOf(SpotifyAlbum hit);
    QUrl searchPage(const QString& query, const QString& kind) const;

    ArtworkServices services_;
    std::unique_ptr<HiddenBrowser> browser_;
    ArtworkHttp http_;
};

} // namespace app
