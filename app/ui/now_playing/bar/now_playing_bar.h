#pragma once

#include "app/state/settings_enums.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;
class AppState;
class CastController;
class EqController;
class LibraryFilter;
class LibraryView;
class PlayerService;
class RatingsStore;
class StoreTree;

// Which controls the player bar's width leaves room for. The equalizer allowance E and the
// speaker allowance C widen the full side width F = 352 + E + C and the minimum side width
// M = 168 + E; the centre takes 400 to 620 px and shrinks towards 320 px before the sides go
// below M. As the window narrows full mode ends first, then the volume slider and the stars
// leave, then the centre narrows, and the equalizer button leaves last.
struct NowPlayingBarLayout {
    enum class Equalizer { none, buttonOff, buttonOn };

    double eqAllowance = 0;   // E
    double castAllowance = 0; // C
    double fullSide = 0;      // F
    double minSide = 0;       // M
    double centre = 0;
    double side = 0;          // S, each side block
    bool full = false;        // the lyrics, speaker and full-screen buttons show
    bool eqButton = false;
    bool roomForStars = false;
    double slider = 0;        // the volume slider's width; 0 shows the mute button alone
    double gap = 0;           // between the transport buttons

    static NowPlayingBarLayout of(double width, Equalizer equalizer, bool castAllowed);
};

// The player bar at the foot of the main window (`NowPlayingBarModel`): what it shows of the
// playing track or book, which controls its width leaves room for, and its links and menu. It
// reads the player, the library, the settings, the equalizer and cast controllers and the
// ratings from the store tree and tells the view only when something it shows changed. UI
// thread only.
class NowPlayingBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QObject* view READ view WRITE setView NOTIFY storesChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    // What the controls read.
    Q_PROPERTY(QObject* service READ service NOTIFY storesChanged)
    Q_PROPERTY(QObject* settings READ settings NOTIFY storesChanged)
    Q_PROPERTY(QObject* appState READ appState NOTIFY storesChanged)
    Q_PROPERTY(QObject* filter READ filter NOTIFY storesChanged)
    Q_PROPERTY(QObject* castController READ castController NOTIFY storesChanged)
    Q_PROPERTY(bool hasEqualizer READ hasEqualizer NOTIFY storesChanged)
    // The layout at the width.
    Q_PROPERTY(double centreWidth READ centreWidth NOTIFY layoutChanged)
    Q_PROPERTY(double sideWidth READ sideWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool fullMode READ fullMode NOTIFY layoutChanged)
    Q_PROPERTY(bool eqButtonShown READ eqButtonShown NOTIFY layoutChanged)
    Q_PROPERTY(bool starsShown READ starsShown NOTIFY layoutChanged)
    Q_PROPERTY(double sliderWidth READ sliderWidth NOTIFY layoutChanged)
    Q_PROPERTY(double transportGap READ transportGap NOTIFY layoutChanged)
    Q_PROPERTY(bool lyricsShown READ lyricsShown NOTIFY layoutChanged)
    Q_PROPERTY(bool speakersShown READ speakersShown NOTIFY layoutChanged)
    Q_PROPERTY(bool fullscreenShown READ fullscreenShown NOTIFY layoutChanged)
    Q_PROPERTY(bool volumeShown READ volumeShown NOTIFY layoutChanged)
    Q_PROPERTY(bool shuffleShown READ shuffleShown NOTIFY layoutChanged)
    Q_PROPERTY(bool repeatShown READ repeatShown NOTIFY layoutChanged)
    Q_PROPERTY(bool visualizerShown READ visualizerShown NOTIFY layoutChanged)
    // What plays.
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(bool book READ book NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString albumTitle READ albumTitle NOTIFY changed)
    Q_PROPERTY(bool hasAlbumLink READ hasAlbumLink NOTIFY changed)
    // "book", "credits", "idle", or empty for no second line.
    Q_PROPERTY(QString secondLine READ secondLine NOTIFY changed)
    Q_PROPERTY(QString bookLine READ bookLine NOTIFY changed)
    Q_PROPERTY(QString creditsKey READ creditsKey NOTIFY changed)
    Q_PROPERTY(QVariantMap track READ track NOTIFY changed)
    Q_PROPERTY(QString trackId READ trackId NOTIFY changed)
    Q_PROPERTY(double rating READ rating NOTIFY changed)
    Q_PROPERTY(QString coverAddress READ coverAddress NOTIFY changed)
    Q_PROPERTY(QVariant coverDecodeWidth READ coverDecodeWidth NOTIFY changed)
    Q_PROPERTY(int queueCount READ queueCount NOTIFY changed)
    Q_PROPERTY(bool formatShown READ formatShown NOTIFY changed)
    Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY changed)
    Q_PROPERTY(QString lyricsTip READ lyricsTip NOTIFY changed)
    Q_PROPERTY(QString queueTip READ queueTip NOTIFY changed)

public:
    static QString nothingPlaying() { return QStringLiteral("Nothing playing"); }
    static QString idleLine() { return QStringLiteral("Press play for a shuffle of everything"); }

    explicit NowPlayingBarModel(QObject* parent = nullptr);
    ~NowPlayingBarModel() override;

    QObject* stores() const;
    void setStores(QObject* stores);
    QObject* view() const;
    void setView(QObject* view);
    double width() const { return width_; }
    void setWidth(double width);

    QObject* service() const;
    QObject* settings() const;
    QObject* appState() const;
    QObject* filter() const;
    QObject* castController() const;
    bool hasEqualizer() const { return !eq_.isNull(); }

    const NowPlayingBarLayout& layout() const { return layout_; }
    double centreWidth() const { return layout_.centre; }
    double sideWidth() const { return layout_.side; }
    bool fullMode() const { return layout_.full; }
    bool eqButtonShown() const { return layout_.eqButton; }
    bool starsShown() const;
    double sliderWidth() const { return layout_.slider; }
    double transportGap() const { return layout_.gap; }
    bool lyricsShown() const { return layout_.full && shows(PlaybarButton::lyrics); }
    bool speakersShown() const { return layout_.full && layout_.castAllowance > 0; }
    bool fullscreenShown() const { return layout_.full && shows(PlaybarButton::fullscreen); }
    bool volumeShown() const { return shows(PlaybarButton::volume); }
    bool shuffleShown() const { return shows(PlaybarButton::shuffle); }
    bool repeatShown() const { return shows(PlaybarButton::repeat); }
    bool visualizerShown() const { return shows(PlaybarButton::visualizer); }

    bool hasTrack() const { return shown_.trackId.has_value(); }
    bool book() const { return shown_.book; }
    QString title() const { return shown_.title; }
    QString albumTitle() const { return shown_.albumTitle; }
    bool hasAlbumLink() const { return !shown_.albumLink.isEmpty(); }
    QString secondLine() const;
    QString bookLine() const { return shown_.bookLine; }
    QString creditsKey() const;
    QVariantMap track() const { return shown_.track; }
    QString trackId() const { return shown_.trackId.value_or(QString()); }
    double rating() const { return shown_.rating; }
    QString coverAddress() const { return shown_.cover; }
    QVariant coverDecodeWidth() const;
    int queueCount() const { return shown_.queueCount; }
    bool formatShown() const { return hasTrack() && shown_.formatSetting; }
    bool hasMenu() const { return hasTrack(); }
    QString lyricsTip() const;
    QString queueTip() const;

    // The album link: the album page on the navigator, with the current track selected when
    // `withTrack` (never for a book). Nothing without an album link.
    Q_INVOKABLE void openAlbum(const QJSValue& navigator, bool withTrack);
    // A credited artist of the second line ({name, id}).
    Q_INVOKABLE void openArtist(const QJSValue& navigator, const QVariantMap& ref);
    // The menu of what plays: the book menu while a book plays, else the now-playing menu of the
    // track (empty for nothing).
    Q_INVOKABLE QJSValue menu(const QJSValue& navigator);
    Q_INVOKABLE void rate(double rating);

Q_SIGNALS:
    void storesChanged();
    void layoutChanged();
    void changed();

private Q_SLOTS:
    // A store it reads changed: what it shows is read again.
    void storeChanged();

private:
    struct Shown {
        std::optional<QString> trackId;
        bool book = false;
        QString title;
        QString albumTitle;
        QVariantMap albumLink; // the album map; empty without a link
        QString bookLine;
        QVariantMap track;
        bool opened = false;
        double rating = 0;
        QString cover;
        int queueCount = 0;
        bool formatSetting = true;
        bool starsSetting = true;
        QString keys; // the key map's hints the tips show
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    bool shows(PlaybarButton button) const;
    void listen(QObject* object);
    void refresh();
    void relayout();
    Shown read() const;
    QObject* navigatorOf(const QJSValue& navigator) const;

    QPointer<StoreTree> stores_;
    QPointer<LibraryView> view_;
    QPointer<PlayerService> player_;
    QPointer<AppSettings> settings_;
    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<EqController> eq_;
    QPointer<CastController> cast_;
    QPointer<RatingsStore> ratings_;
    double width_ = 0;
    NowPlayingBarLayout layout_;
    QList<PlaybarButton> hidden_;
    bool hiddenChanged_ = false;
    Shown shown_;
};

} // namespace app
