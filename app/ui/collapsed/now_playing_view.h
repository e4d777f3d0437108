#pragma once

#include <QJSValue>
#include "app/ui/collapsed/now_playing_stores.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
class AppState;
class LibraryView;
class PlayerService;
class RatingsStore;
class StoreTree;

// Where the compact now-playing view puts its parts. The view keeps 20 px free on the left, top
// and right and 12 px at the bottom. A view that is a pane of its own and tall enough shows the
// queue under the cover; otherwise the cover, titles, scrubber and transport are centred.
struct NowPlayingViewLayout {
    // The height of the parts that are not the cover or the queue, margins included.
    static constexpr double fixedParts = 238;
    static constexpr double minimumQueue = 170;
    static constexpr double minimumCover = 200;
    static constexpr double queueShare = 0.42;

    double content = 0;      // the width of the parts: W - 40
    bool queueShown = false; // the queue layout
    double cover = 0;        // the cover's side

    // Whether a view of that size leaves the queue its least height under a cover of its least
    // side: h - 238 - min(w - 40, 200) >= 170.
    static bool queueFits(QSizeF size);
    // `centredBlock` is the height of the titles, scrubber and transport block of the centred
    // layout with its spacing; the cover takes what the block leaves.
    static NowPlayingViewLayout of(QSizeF size, bool standalone, double centredBlock);
};

// The transport row's sizes for the width it may use: larger buttons from 236 px on, and gaps
// that share what the five buttons leave, at most 12 px each.
struct CompactTransportSizes {
    static constexpr double largeFrom = 236;

    double size = 0;     // the side buttons
    double glyph = 0;
    double play = 0;     // the play button
    double gap = 0;

    static CompactTransportSizes forWidth(double width);
};

// The compact player's large now-playing view (`NowPlayingView`): what plays (a track, a book,
// or nothing), its cover, title lines and album link, and where the parts go for the view's size.
// It reads the player, the library, the settings and the ratings from the store tree and tells
// the view only when something it shows changed. UI thread only.
class NowPlayingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY storesChanged)
    Q_PROPERTY(QObject* service READ service NOTIFY storesChanged)
    Q_PROPERTY(QObject* settings READ settings NOTIFY storesChanged)
    // The layout for the view's size.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool standalone READ standalone WRITE setStandalone NOTIFY layoutChanged)
    Q_PROPERTY(double centredBlock READ centredBlock WRITE setCentredBlock NOTIFY layoutChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool queueShown READ queueShown NOTIFY layoutChanged)
    Q_PROPERTY(double coverSide READ coverSide NOTIFY layoutChanged)
    Q_PROPERTY(double transportSize READ transportSize NOTIFY layoutChanged)
    Q_PROPERTY(double transportGlyph READ transportGlyph NOTIFY layoutChanged)
    Q_PROPERTY(double transportPlay READ transportPlay NOTIFY layoutChanged)
    Q_PROPERTY(double transportGap READ transportGap NOTIFY layoutChanged)
    // What plays.
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(bool book READ book NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString author READ author NOTIFY changed)
    Q_PROPERTY(QString chapterTitle READ chapterTitle NOTIFY changed)
    Q_PROPERTY(QString albumLine READ albumLine NOTIFY changed)
    Q_PROPERTY(QVariantMap track READ track NOTIFY changed)
    Q_PROPERTY(QString trackId READ trackId NOTIFY changed)
    Q_PROPERTY(bool hasAlbumLink READ hasAlbumLink NOTIFY changed)
    Q_PROPERTY(QVariantMap albumLink READ albumLink NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(bool starsShown READ starsShown NOTIFY changed)
    Q_PROPERTY(bool formatShown READ formatShown NOTIFY changed)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY changed)
    Q_PROPERTY(QString idleText READ idleLine CONSTANT)

public:
    static constexpr int coverSize = 600; // asked of the sources
    static QString nothingPlaying() { return QStringLiteral("Nothing playing"); }
    static QString idleLine() { return QStringLiteral("Press play for a shuffle of everything"); }
    // The album title (when not blank) and the year (when known), joined with " · ".
    static QString albumLineOf(const QString& albumTitle, std::optional<qint64> year);

    explicit NowPlayingViewModel(QObject* parent = nullptr);
    ~NowPlayingViewModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* view() const;
    void setView(QObject* view);
    QObject* service() const;
    QObject* settings() const;

    double width() const { return size_.width(); }
    void setWidth(double width);
    double height() const { return size_.height(); }
    void setHeight(double height);
    bool standalone() const { return standalone_; }
    void setStandalone(bool standalone);
    double centredBlock() const { return centredBlock_; }
    void setCentredBlock(double height);
    const NowPlayingViewLayout& layout() const { return layout_; }
    double contentWidth() const { return layout_.content; }
    bool queueShown() const { return layout_.queueShown; }
    double coverSide() const { return layout_.cover; }
    double transportSize() const { return transport_.size; }
    double transportGlyph() const { return transport_.glyph; }
    double transportPlay() const { return transport_.play; }
    double transportGap() const { return transport_.gap; }

    bool hasTrack() const { return shown_.trackId.has_value(); }
    bool book() const { return shown_.book; }
    QString title() const { return shown_.title; }
    QString author() const { return shown_.author; }
    QString chapterTitle() const { return shown_.chapterTitle; }
    QString albumLine() const { return shown_.albumLine; }
    QVariantMap track() const { return shown_.track; }
    QString trackId() const { return shown_.trackId.value_or(QString()); }
    bool hasAlbumLink() const { return !shown_.albumLink.isEmpty(); }
    QVariantMap albumLink() const { return shown_.albumLink; }
    double rating() const { return shown_.rating; }
    bool starsShown() const { return hasTrack() && !shown_.book && shown_.starsSetting; }
    bool formatShown() const { return hasTrack() && shown_.formatSetting; }
    QString coverAddress() const { return shown_.cover; }

    Q_INVOKABLE static bool queueFits(double width, double height) {
        return NowPlayingViewLayout::queueFits(QSizeF(width, height));
    }
    // Calls `onArtist` with the credited artist ({name, id}) once the library has found it.
    Q_INVOKABLE void openArtist(const QJSValue& onArtist, const QVariantMap& ref);

Q_SIGNALS:
    void storesChanged();
    void layoutChanged();
    void changed();

private Q_SLOTS:
    void storeChanged();

private:
    struct Shown {
        std::optional<QString> trackId;
        bool book = false;
        QString title;
        QString author;
        QString chapterTitle;
        QString albumLine;
        QVariantMap track;
        QVariantMap albumLink;
        bool opened = false;
        double rating = 0;
        QString cover;
        bool formatSetting = true;
        bool starsSetting = true;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    Shown read() const;
    void refresh();
    void relayout();

    QPointer<StoreTree> stores_;
    QPointer<LibraryView> view_;
    NowPlayingStores now_;
    QSizeF size_;
    bool standalone_ = false;
    double centredBlock_ = 0;
    NowPlayingViewLayout layout_;
    CompactTransportSizes transport_;
    Shown shown_;
};

} // namespace app
