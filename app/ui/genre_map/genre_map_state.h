#pragma once

#include "app/ui/genre_map/genre_map_data.h"
#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/genre_map/genre_scene.h"
#include "app/ui/genre_map/map_camera.h"
#include "app/ui/genre_map/map_painter.h"
#include "app/ui/genre_map/map_projection.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QRectF>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class LibraryPage;

// The view state of the genre map: the scene shown (all genres, or the system of the genre dived
// into), selection and hover, the camera with its glow and transitions, and the frame loop that
// runs on the frame ticker while anything moves, on a 33 ms timer while only the idle drift is
// left, and not at all after 45 s without input. It also words the hints, the breadcrumb and the
// side panels, and runs the map's actions through its library page. UI thread only.
class GenreMapState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_page.h")
    Q_PROPERTY(GenreMapHandle* mapData READ mapData WRITE setMapData NOTIFY dataChanged)
    Q_PROPERTY(LibraryPage* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY frame)
    // The platform asks for no animations.
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY changed)
    // Whether the view is shown, so that its ticker may run.
    Q_PROPERTY(bool tickerOn READ tickerOn WRITE setTickerOn NOTIFY changed)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
    // "loading" (no data yet), "empty", "overview", "genre", "system" or "artist".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QStringList hint READ hint NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    // "grabbing", "pointing" or "open".
    Q_PROPERTY(QString cursor READ cursor NOTIFY changed)
    Q_PROPERTY(QString divedName READ divedName NOTIFY changed)
    Q_PROPERTY(QColor divedColor READ divedColor NOTIFY changed)
    // What the bottom panel describes; another key means another panel, which fades in.
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY changed)
    Q_PROPERTY(QVariantMap genrePanel READ genrePanel NOTIFY changed)
    Q_PROPERTY(QVariantMap artistPanel READ artistPanel NOTIFY changed)
    Q_PROPERTY(QVariantList covers READ covers NOTIFY changed)
    // Where the keyboard's current rim marker is drawn (empty while there is none).
    Q_PROPERTY(QRectF markerRing READ markerRing NOTIFY frame)

public:
    static constexpr double idleStop = 45.0;
    static constexpr double driftAfter = 2.5;
    static constexpr double driftSpeed = 0.045;
    static constexpr int ambientMs = 33;
    static constexpr int lingerMs = 150;
    static constexpr int doubleClickMs = 400;
    static constexpr double doubleClickRoom = 16;
    static constexpr int tracksInFlight = 8;
    static constexpr double leaveSeconds = 0.55;
    static constexpr double arriveSeconds = 0.7;

    struct Shift {
        std::function<void()> action;
        double elapsed = 0;
        bool leaving = true;
    };

    explicit GenreMapState(QObject* parent = nullptr);
    ~GenreMapState() override;

    GenreMapHandle* mapData() const { return handle_; }
    void setMapData(GenreMapHandle* handle);
    // The data itself (what the handle holds), for the screen and tests.
    void setData(std::shared_ptr<GenreMapData> data);
    const std::shared_ptr<GenreMapData>& data() const { return data_; }
    LibraryPage* page() const;
    void setPage(LibraryPage* page);
    double topInset() const { return topInset_; }
    void setTopInset(double top);
    bool still() const { return still_; }
    void setStill(bool still);
    bool tickerOn() const { return tickerOn_; }
    void setTickerOn(bool on);
    void setResumed(bool resumed);
    // The time base of double clicks and of the ambient timer; the system clock unless given.
    void setClock(ks::Clock* clock);
    // What a dive or surface does besides: the genres page pulses its backdrop.
    std::function<void()> onShift;

    bool ticking() const { return ticking_; }
    bool ambientRunning() const { return ambient_ != nullptr; }
    QString mode() const;
    QStringList hint() const;
    QString accessibleLabel() const;
    QString cursor() const;
    QString divedName() const;
    QColor divedColor() const;
    QString panelKey() const;
    QVariantMap genrePanel() const;
    QVariantMap artistPanel() const;
    QVariantList covers() const;

    const genre_map::Scene& scene() const;
    const genre_map::Camera& camera() const { return camera_; }
    genre_map::Camera& camera() { return camera_; }
    const genre_map::Glow& glow() const { return glow_; }
    const genre_map::System* system() const { return system_.get(); }
    std::optional<int> selected() const { return selected_; }
    std::optional<int> hover() const { return hover_; }
    std::optional<int> cursorMarker() const { return cursorMarker_; }
    QRectF markerRing() const;
    std::optional<int> glowFocus() const;
    bool shifting() const { return shift_.has_value(); }
    double fade() const { return fade_; }
    double idle() const { return idle_; }
    bool dragging() const { return dragging_; }
    QSizeF size() const { return size_; }
    bool artistShown() const { return system_ && selected_.has_value(); }
    std::optional<GenreArtist> selectedArtist() const;
    genre_map::Projection projection() const;
    // What the painter of one frame needs from the view.
    genre_map::MapPainter::Input paintInput();
    bool spritesReady() const { return spritesReady_; }
    void setSpritesReady(bool ready);
    const genre_map::LabelCache& labels() const { return labels_; }

    // The frame ticker's callback, with the ticker's elapsed time in seconds.
    Q_INVOKABLE void tick(double elapsed);
    // One firing of the ambient timer (the timer calls it; tests may too).
    void ambientFired();
    bool advance(double dt);

    Q_INVOKABLE void setSize(double width, double height);
    Q_INVOKABLE void tap(double x, double y);
    Q_INVOKABLE void hoverAt(double x, double y);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void wheel(double deltaY);
    Q_INVOKABLE void dragStart();
    // The focal point moved by (dx, dy) pixels; `scale` is the pinch scale since the start.
    Q_INVOKABLE void dragUpdate(double dx, double dy, double scale, int pointers);
    Q_INVOKABLE void dragEnd(double velocityX);
    // Escape: true when the map used it.
    Q_INVOKABLE bool escape();
    // The keyboard's current star, drawn as the hovered one, or in a system its current rim
    // marker, drawn with the focus ring: an arrow moves it (StarCursor), the first arrow showing
    // where it starts; Enter picks it as a click on it does (a marker dives into its genre). True
    // when the map used the key.
    Q_INVOKABLE bool moveCursor(int key);
    Q_INVOKABLE bool pickCursor();
    Q_INVOKABLE void select(int star);
    Q_INVOKABLE void close() { selectStar(std::nullopt); }
    Q_INVOKABLE void selectGenre(int genre);
    Q_INVOKABLE void diveSelected();
    Q_INVOKABLE void jumpTo(int genre);
    Q_INVOKABLE void surface();
    Q_INVOKABLE void playCluster();
    Q_INVOKABLE void playArtist();
    Q_INVOKABLE void openGenre();
    Q_INVOKABLE void openArtist();
    Q_INVOKABLE void editGenres();

    void selectStar(std::optional<int> star);
    void zoom(double factor);
    void setHover(std::optional<int> star);
    std::optional<int> hitAt(QPointF point) const;
    void dive(int genre, double x, double y, double z);
    void shiftTo(std::function<void()> action, double x, double y, double z, double distance);

    // The label and albums each action plays.
    QString clusterLabel(int genre) const;
    QString artistLabel(const GenreArtist& artist, int genre) const;
    // The tracks of the albums in album order, with at most `tracksInFlight` loads at once.
    static QCoro::Task<QList<ks::Track>> tracksOf(std::function<QCoro::Task<QList<ks::Track>>(QString)> load,
                                                  QStringList albumIds);
    // Whether a bottom area that wide has room for the artist's covers beside its panel.
    Q_INVOKABLE static bool coversFit(double areaWidth) { return areaWidth - 400 - 16 >= 168; }
    // The covers' grid in an area of w by h for n albums: columns, side, rows, needed (height)
    // and scrolls (the rows need more than h).
    Q_INVOKABLE static QVariantMap coversLayout(double width, double height, int count);
    // The opacity of the covers' top and bottom edges when scrolled that far, with that much left.
    Q_INVOKABLE static QVariantMap coversFade(double scrolled, double remaining, double height);
    // "1 ALBUM", "0 ALBUMS".
    static QString count(qint64 n, const QString& word);

Q_SIGNALS:
    void dataChanged();
    void pageChanged();
    void changed();
    // The camera moved: repaint.
    void frame();
    void tickingChanged();
    // A dive or surface began.
    void shifted();
    // The map wants the keyboard focus (a click on it, a dive).
    void focusRequested();

private:
    void touch();
    void wake();
    void settle();
    void stopAmbient();
    void stopLinger();
    void setTicking(bool on);
    void notify() { Q_EMIT frame(); }
    void dropCursorMarker();
    bool empty() const;
    QPointF starPoint(int star) const;
    QList<ks::Album> albumsAt(const QList<int>& indices) const;
    std::function<QCoro::Task<QList<ks::Track>>()> loaderOf(QList<ks::Album> albums) const;

    std::shared_ptr<GenreMapData> data_;
    QPointer<GenreMapHandle> handle_;
    QPointer<QObject> page_;
    std::shared_ptr<genre_map::Scene> genres_;
    std::shared_ptr<genre_map::System> system_;
    genre_map::Camera camera_;
    genre_map::Glow glow_;
    genre_map::LabelCache labels_;
    bool spritesReady_ = false;
    std::optional<Shift> shift_;
    double fade_ = 1;
    std::optional<int> hover_;
    std::optional<int> cursorMarker_;
    std::optional<int> selected_;
    std::optional<int> linger_;
    std::unique_ptr<ks::ClockTimer> lingerTimer_;
    std::unique_ptr<ks::ClockTimer> ambient_;
    qint64 ambientStartMs_ = 0;
    qint64 ambientTicks_ = 0;
    bool ticking_ = false;
    double lastTick_ = 0;
    double idle_ = 0;
    bool dragging_ = false;
    double pinchBase_ = 3.1;
    bool still_ = false;
    bool tickerOn_ = true;
    bool resumed_ = true;
    QSizeF size_;
    double topInset_ = 0;
    ks::Clock* clock_ = nullptr;
    std::optional<int> lastTap_;
    qint64 lastTapAt_ = 0;
    QPointF lastTapPos_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
