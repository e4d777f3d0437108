#pragma once

#include "app/artwork/artwork_search.h"
#include "ks_core/models/artwork_candidate.h"
#include "ks_core/models/item_kind.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class ArtworkFinder;

// The picture the artwork picker downloaded, with the offer it came from (its credit line goes
// with the picture).
struct PickedArtwork {
    QByteArray bytes;
    ks::ArtworkCandidate candidate;
};

// What the picker looks for: album covers (kind album), else pictures of the artist, wide ones
// with `background`.
struct ArtworkPickRequest {
    QString artist;
    ks::ItemKind kind = ks::ItemKind::album;
    std::optional<QString> album;
    bool background = false;
};

// The artwork picker over the artwork finder: the two fields, one search followed at a time, its
// offers as tiles with their pixel sizes, the results' messages, the chosen offer and its
// download. While "artwork.online" is off it searches nothing and offers to turn it on. Once
// closed it changes nothing and follows no search.
class ArtworkPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The artwork picker makes its model.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(bool forAlbum READ forAlbum CONSTANT)
    Q_PROPERTY(bool background READ background CONSTANT)
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString offHelp READ offHelp NOTIFY changed)
    Q_PROPERTY(QString backgroundReason READ backgroundReason NOTIFY changed)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY changed)
    Q_PROPERTY(QString album READ album WRITE setAlbum NOTIFY changed)
    Q_PROPERTY(bool canSearch READ canSearch NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(bool showsSearching READ showsSearching NOTIFY changed)
    Q_PROPERTY(QString searchingNames READ searchingNames NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool offersRetry READ offersRetry NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(bool footerIsError READ footerIsError NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(bool canUse READ canUse NOTIFY changed)
    Q_PROPERTY(QString useLabel READ useLabel NOTIFY changed)
    Q_PROPERTY(int tileWidth READ tileWidth CONSTANT)
    Q_PROPERTY(int thumbWidth READ thumbWidth CONSTANT)

public:
    // The finder's part the picker uses; `spotifyAvailable` tells whether a browser for the
    // Spotify searches was found.
    struct Finder {
        std::function<std::unique_ptr<ArtworkSearch>(std::optional<QString> album, QString artist)> search;
        std::function<std::unique_ptr<ArtworkSearch>(QString artist)> searchBackgrounds;
        std::function<QCoro::Task<QByteArray>(ks::ArtworkCandidate)> download;
        std::function<QCoro::Task<std::optional<QSize>>(ks::ArtworkCandidate)> sizeOf;
        std::function<bool()> spotifyAvailable;
        QString userAgent;
    };

    static Finder finderOf(ArtworkFinder& finder);
    static QString dialogFile();
    // Opens the picker with `show` and answers the downloaded picture, or none when it was closed
    // without one.
    static QCoro::Task<std::optional<PickedArtwork>> show(Finder finder, AppSettings& settings,
                                                          std::function<QCoro::Task<QVariant>(QString, QVariantMap)> show,
                                                          ArtworkPickRequest request);

    // Searches at once when online search is on.
    ArtworkPickerModel(Finder finder, AppSettings& settings, ArtworkPickRequest request, QObject* parent = nullptr);
    ~ArtworkPickerModel() override;

    // "Find a background" or "Find artwork".
    QString title() const;
    // "Wide photos of <artist>", "Album covers for <album>" or "Photos of <artist>".
    QString subtitle() const;
    bool forAlbum() const { return request_.kind == ks::ItemKind::album; }
    bool background() const { return request_.background; }
    bool online() const;
    QString offHelp() const;
    // Why no background can be searched for; empty when one can, and always without the flag.
    QString backgroundReason() const;
    QString artist() const { return artist_; }
    QString album() const { return album_; }
    void setArtist(const QString& text);
    void setAlbum(const QString& text);
    bool canSearch() const;
    bool running() const { return search_ && !search_->done(); }
    bool started() const { return search_ != nullptr; }
    // {provider, thumb, detail, credit, size, chosen, accessible} for each offer found so far.
    QVariantList tiles() const;
    bool showsSearching() const { return running(); }
    QString searchingNames() const;
    // The results' message once the search ended with nothing; empty otherwise.
    QString message() const;
    bool offersRetry() const;
    QString footerText() const;
    bool footerIsError() const { return downloadError_.has_value(); }
    bool downloading() const { return downloading_; }
    bool canUse() const { return chosenCandidate_.has_value() && !downloading_ && !closed_; }
    QString useLabel() const;
    int tileWidth() const { return request_.background ? 260 : 146; }
    int thumbWidth() const { return request_.background ? 520 : 300; }
    QString userAgent() const { return finder_.userAgent; }

    // The chosen picture, once downloaded.
    const std::optional<PickedArtwork>& picked() const { return picked_; }

    Q_INVOKABLE void search();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void use();
    Q_INVOKABLE void turnOn();
    // The dialog went away: the search stops and nothing changes after.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();
    // The picture is downloaded: the dialog closes.
    void finished();

private:
    QCoro::Task<void> downloading(ks::ArtworkCandidate candidate);
    QCoro::Task<void> turningOn();
    QCoro::Task<void> sizing(ks::ArtworkCandidate candidate);
    void dropSearch();
    void askSizes();

    Finder finder_;
    QPointer<AppSettings> settings_;
    ArtworkPickRequest request_;
    QString artist_;
    QString album_;
    std::unique_ptr<ArtworkSearch> search_;
    QString label_;
    std::optional<ks::ArtworkCandidate> chosenCandidate_;
    bool downloading_ = false;
    std::optional<QString> downloadError_;
    std::optional<PickedArtwork> picked_;
    // Per full picture address: none while asked, then the size or an empty one.
    QHash<QString, std::optional<QSize>> sizes_;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
