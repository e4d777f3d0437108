#pragma once

#include "app/suggestions/suggestion_finder.h"
#include "app/suggestions/web_json.h"

#include <QHash>
#include <QUrl>

namespace app {

// The previews of the iTunes Search API: the album found by the artist's name and the album's
// title, with its tracks, their 30-second clips, its year and its Apple Music page; without an
// album title, the artist's popular tracks. Answers are kept per folded artist and album.
class ItunesPreviews final : public ApplePreviews {
    Q_OBJECT

public:
    // Where the service answers (tests point it at a server of their own), and the User-Agent.
    explicit ItunesPreviews(QUrl host = QUrl(QStringLiteral("https://itunes.apple.com")),
                            QString userAgent = QStringLiteral("Kestrand/dev (https://kestrand.example)"),
                            QObject* parent = nullptr);
    ~ItunesPreviews() override;

    static constexpr int popularTracks = 10;

    QCoro::Task<std::optional<AlbumListing>> listing(QString artist, std::optional<QString> album) override;

private:
    QCoro::Task<std::optional<AlbumListing>> albumListing(QString artist, QString album);
    QCoro::Task<std::optional<AlbumListing>> popularListing(QString artist);

    QUrl host_;
    WebJson web_;
    QHash<QString, std::optional<AlbumListing>> kept_;
};

} // namespace app
