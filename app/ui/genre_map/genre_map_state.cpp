/*
 * Turns pointer, wheel and key input into goals for a camera over a star scene, and advances that
 * camera in frames until it rests. Star indices in the selection, hover and linger refer to
 * whatever scene() returns, which is the dived system's scene if there is one and the genre scene
 * otherwise, so they are cleared or looked up again when the scene changes. Input ends in touch(),
 * which zeroes the idle time and starts the frame ticker; once nothing moves, tick() hands over to
 * a slower timer through settle(). Dives and surfacing pass through shiftTo(), whose stored action
 * swaps the scene between the fade out and the fade in. The changed signal refreshes texts and
 * panels, while frame only asks for a repaint.
 */
#include "app/ui/genre_map/genre_map_state.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/turned_off.h"
#include "app/ui/fx/models/library_services.h"
#include "app/ui/fx/models/record_maps.h"
#include "app/ui/genre_map/genre_map_handle.h"
#include "app/ui/genre_map/star_cursor.h"
#include "app/ui/library/common/library_page.h"
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/listings/genres_page.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

#include <QGuiApplication>

#include <cmath>
#include <deque>

namespace app {

using genre_map::Projection;
using genre_map::Scene;
using genre_map::System;

namespace {

// scene() returns a reference, so the empty case needs an object that outlives the call.
const Scene& noScene() {
    static const Scene none;
    return none;
}

// The count entry exists only when a count is passed: the artist panel gives one for its other
// genres, while the genre panel leaves it out for neighbours.
QVariantMap chip(int genre, const ks::GenreNode& node, std::optional<int> count = std::nullopt) {
    QVariantMap map{{QStringLiteral("genre"), genre},
                    {QStringLiteral("name"), node.name},
                    {QStringLiteral("color"), genre_map::genreColor(node)}};
    if (count) map.insert(QStringLiteral("count"), *count);
    return map;
}

} // namespace

GenreMapState::GenreMapState(QObject* parent) : QObject(parent), clock_(&ks::Clock::system()) {
    // Under a plain QCoreApplication the cast gives null, and resumed_ then keeps its initial
    // true.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // An inactive application counts as resumed, so a window that merely lost the focus keeps
        // drifting; the hidden and suspended states stop the ambient timer.
        resumed_ = app->applicationState() == Qt::ApplicationActive || app->applicationState() == Qt::ApplicationInactive;
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            setResumed(state == Qt::ApplicationActive || state == Qt::ApplicationInactive);
        });
    }
    // The star pictures are rendered once per process, after the view's first frame.
    std::weak_ptr<bool> alive = alive_;
    // The queued call runs from the event loop, after the constructor has returned, so creating
    // the object does not wait for the rendering.
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            genre_map::StarSprites::get();
            setSpritesReady(true);
        },
        Qt::QueuedConnection);
}

void GenreMapState::setSpritesReady(bool ready) {
    spritesReady_ = ready;
    notify();
}

// The scene, glow, camera and labels go in as addresses, not copies, so the input has to be used
// before setData, a dive or a surface replaces the scene.
genre_map::MapPainter::Input GenreMapState::paintInput() {
    genre_map::MapPainter::Input input;
    input.scene = &scene();
    input.sprites = spritesReady_;
    input.camera = &camera_;
    input.fade = fade_;
    input.hover = hover_;
    input.selected = selected_;
    input.glow = &glow_.of(scene());
    input.labels = &labels_;
    input.font = genre_map::MapPainter::baseFont();
    input.still = still_;
    input.top = topInset_;
    input.artistShown = artistShown();
    return input;
}

GenreMapState::~GenreMapState() {
    *alive_ = false;
    // The flag is cleared before the timers stop, so a callback that still gets through returns
    // before it touches members.
    stopAmbient();
    stopLinger();
}

// Null goes back to the system clock. The pointer is borrowed, so a given clock must outlive its
// use here.
void GenreMapState::setClock(ks::Clock* clock) { clock_ = clock ? clock : &ks::Clock::system(); }

// The page is kept as a QPointer to QObject, because the header only forward-declares LibraryPage.
// It reads as null once the page is destroyed.
LibraryPage* GenreMapState::page() const { return qobject_cast<LibraryPage*>(page_.data()); }

void GenreMapState::setPage(LibraryPage* page) {
    if (page_ == page) return;
    // Without this disconnect the previous page's changes would go on refreshing the map.
    if (LibraryPage* old = this->page(); old && old->stores().turnedOff) disconnect(old->stores().turnedOff, nullptr, this, nullptr);
    page_ = page;
    // A cover dims as soon as its album is turned off.
    if (page && page->stores().turnedOff) connect(page->stores().turnedOff, &TurnedOff::changed, this, &GenreMapState::changed);
    Q_EMIT pageChanged();
    Q_EMIT changed();
}

// A handle may come before its data: what it holds is taken at once, and again whenever it reports
// a change. Setting a null handle leaves the data already shown in place.
void GenreMapState::setMapData(GenreMapHandle* handle) {
    if (handle_ == handle) return;
    if (handle_) disconnect(handle_, nullptr, this, nullptr);
    handle_ = handle;
    if (handle_)
        connect(handle_, &GenreMapHandle::changed, this, [this] {
            if (handle_ && handle_->data()) setData(handle_->data());
        });
    if (handle_ && handle_->data()) setData(handle_->data());
    Q_EMIT dataChanged();
}

// Swaps in new data while keeping the place in the map. Indices belong to the old graph, so the
// dived genre is remembered by key and the selected star by label, both read before data_ is
// replaced, and then looked up in the new scenes. Null or the same data changes nothing.
void GenreMapState::setData(std::shared_ptr<GenreMapData> data) {
    if (!data || data == data_) return;
    std::optional<QString> divedKey;
    std::optional<QString> selectedLabel;
    if (data_ && system_) divedKey = data_->graph().nodes()[system_->genre].key;
    if (selected_ && *selected_ < scene().count()) selectedLabel = scene().labels[*selected_];
    data_ = std::move(data);
    genres_ = std::make_shared<Scene>(Scene::genres(data_->graph()));
    labels_.clear();
    // A shift under way is dropped along with its action, which would otherwise build a system
    // from the old data. The fade goes back to 1, since no later step would finish it.
    shift_.reset();
    fade_ = 1;
    hover_.reset();
    cursorMarker_.reset();
    stopLinger();
    system_.reset();
    // If the key is gone from the new graph, system_ stays null and the map falls back to the
    // genre scene.
    if (divedKey) {
        const QList<ks::GenreNode>& nodes = data_->graph().nodes();
        for (int g = 0; g < nodes.size(); ++g)
            if (nodes[g].key == *divedKey) {
                system_ = std::make_shared<System>(System::build(*data_, g));
                break;
            }
    }
    selected_.reset();
    // This has to follow the rebuilding of the system, because scene() decides which labels are
    // searched. A label that is not found leaves nothing selected.
    if (selectedLabel) {
        const Scene& shown = scene();
        for (int i = 0; i < shown.count(); ++i)
            if (shown.labels[i] == *selectedLabel) {
                // The sun is the centre of a system and cannot be selected, here as in selectStar.
                if (shown.sun != i) selected_ = i;
                break;
            }
    }
    // The same star may sit elsewhere in the new scene, so the camera is aimed at its new
    // position, or at the origin without a selection.
    if (selected_) camera_.aim(scene().xs[*selected_], scene().ys[*selected_], scene().zs[*selected_]);
    else camera_.aim(0, 0, 0);
    Q_EMIT changed();
    notify();
    wake();
}

void GenreMapState::setTopInset(double top) {
    if (top == topInset_) return;
    topInset_ = top;
    notify();
}

void GenreMapState::setStill(bool still) {
    if (still == still_) return;
    still_ = still;
    if (still_) camera_.jump();
    labels_.clear();
    Q_EMIT changed();
    // With still on, waking gives a single tick, which repaints and turns the ticker off again.
    if (tickerOn_) wake();
    else stopAmbient();
}

// Turning this off ends both frame sources, and wake() and settle() refuse to start one until it
// is on again.
void GenreMapState::setTickerOn(bool on) {
    if (on == tickerOn_) return;
    tickerOn_ = on;
    Q_EMIT changed();
    if (tickerOn_) wake();
    else {
        stopAmbient();
        setTicking(false);
    }
}

// Resuming does not reset the idle time, so a map that had already reached 45 seconds stays at
// rest until the next input.
void GenreMapState::setResumed(bool resumed) {
    if (resumed == resumed_) return;
    resumed_ = resumed;
    if (resumed_) settle();
    else stopAmbient();
}

const Scene& GenreMapState::scene() const {
    if (system_) return system_->scene;
    return genres_ ? *genres_ : noScene();
}

bool GenreMapState::empty() const { return scene().empty(); }

// The star just left keeps the glow for the linger time before the selection gets it back, so
// crossing the gap between two stars does not make the glow jump to the selection and back.
std::optional<int> GenreMapState::glowFocus() const {
    if (hover_) return hover_;
    if (linger_) return linger_;
    return selected_;
}

Projection GenreMapState::projection() const { return Projection(scene(), camera_, size_, topInset_); }

// The frame loop.

void GenreMapState::setTicking(bool on) {
    if (on == ticking_) return;
    ticking_ = on;
    Q_EMIT tickingChanged();
}

void GenreMapState::tick(double elapsed) {
    // A lastTick_ of 0 marks the first frame after a wake, which counts as 1/60 s. Later steps are
    // held between 0 and 0.05 s, so a stall of 0.2 s moves the map by 0.05 s instead of making it
    // leap.
    const double dt = lastTick_ == 0 ? 1.0 / 60 : std::clamp(elapsed - lastTick_, 0.0, 0.05);
    lastTick_ = elapsed;
    if (!still_) {
        const bool moving = advance(dt);
        notify();
        // A drag keeps the ticker on even when nothing moves. Otherwise ticking must be turned off
        // before settle(), which returns at once while ticking_ is set.
        if (!moving && !dragging_) {
            setTicking(false);
            settle();
        }
    } else {
        // Without animation the glow is stepped with no time value and the camera jumps to its
        // goal, so one frame shows the final state and the ticker can stop.
        glow_.step(scene(), glowFocus(), std::nullopt);
        camera_.jump();
        notify();
        setTicking(false);
    }
}

// One step shared by both frame sources. The result tells whether the camera, a shift or the glow
// is still moving, which is what decides between ticker and timer.
bool GenreMapState::advance(double dt) {
    idle_ += dt;
    camera_.clock += dt;
    if (shift_) {
        shift_->elapsed += dt;
        if (shift_->leaving) {
            // Leaving fades from 1 to 0 over 0.55 s, so 0.275 s in the fade is 0.5. Arriving then
            // counts from 0 again, over 0.7 s.
            fade_ = 1 - std::clamp(shift_->elapsed / leaveSeconds, 0.0, 1.0);
            if (shift_->elapsed >= leaveSeconds) {
                // The action is copied and the shift set to arriving before the call, because the
                // action emits changed, and a listener that calls setData would reset shift_ and
                // destroy a function still running.
                const std::function<void()> action = shift_->action;
                shift_->leaving = false;
                shift_->elapsed = 0;
                if (action) action();
            }
        } else {
            fade_ = std::clamp(shift_->elapsed / arriveSeconds, 0.0, 1.0);
            if (shift_->elapsed >= arriveSeconds) {
                shift_.reset();
                fade_ = 1;
            }
        }
    }
    const bool glowMoving = glow_.step(scene(), glowFocus(), dt);
    // The map drifts only between 2.5 and 45 s after the last input, and not while a star is
    // hovered, a drag is on or a shift runs.
    if (!shift_ && !dragging_ && !hover_ && idle_ > driftAfter && idle_ < idleStop) camera_.turn(driftSpeed * dt);
    const bool cameraMoving = camera_.step(dt);
    return cameraMoving || shift_ || glowMoving;
}

// Starts the slow timer once the ticker is off. Nothing starts for an empty scene, in still mode,
// while hidden or suspended, or after 45 s without input, so the map then costs no frames.
void GenreMapState::settle() {
    if (ticking_ || ambient_) return;
    if (empty() || still_ || !tickerOn_ || !resumed_) return;
    if (idle_ >= idleStop) return;
    ambient_ = clock_->makeTimer();
    ambient_->setRepeating(true);
    ambientStartMs_ = clock_->monotonicMs();
    ambientTicks_ = 0;
    std::weak_ptr<bool> alive = alive_;
    ambient_->onTimeout = [this, alive] {
        if (alive.expired() || !*alive.lock()) return;
        ambientFired();
    };
    ambient_->start(ambientMs);
}

void GenreMapState::ambientFired() {
    // Whole periods since the timer started, taken from the clock rather than from the number of
    // firings, so that late or merged firings do not slow the drift.
    const qint64 ticks = (clock_->monotonicMs() - ambientStartMs_) / ambientMs;
    // If 10 periods were counted and the clock now stands at 429 ms, that makes 13, and the step
    // is 3 × 33 ms = 0.099 s. An early firing counts as one period, and a long gap is cut to 0.1
    // s.
    const double dt = std::min(double(std::max<qint64>(1, ticks - ambientTicks_)) * ambientMs / 1000.0, 0.1);
    ambientTicks_ = std::max(ticks, ambientTicks_ + 1);
    const bool moving = advance(dt);
    notify();
    // Anything more than the drift goes back to the frame ticker, and wake() stops this timer on
    // the way.
    if (moving) wake();
    else if (idle_ >= idleStop) stopAmbient();
}

void GenreMapState::stopAmbient() {
    if (!ambient_) return;
    ambient_->stop();
    ambient_.reset();
}

// The ambient timer stops first, so that the two sources do not both advance the map.
void GenreMapState::wake() {
    if (empty() || !tickerOn_) return;
    stopAmbient();
    if (!ticking_) {
        // Makes the next tick count as a first frame, instead of measuring the whole pause since
        // the last run.
        lastTick_ = 0;
        setTicking(true);
    }
}

void GenreMapState::touch() {
    idle_ = 0;
    wake();
}

void GenreMapState::stopLinger() {
    if (lingerTimer_) lingerTimer_->stop();
    lingerTimer_.reset();
    linger_.reset();
}

// Navigation.

void GenreMapState::zoom(double factor) {
    // Only the goal changes, and the camera follows in later steps. A factor above 1 moves away
    // and one below 1 moves closer, within the camera's limits.
    camera_.distanceGoal = std::clamp(camera_.distanceGoal * factor, genre_map::Camera::minDistance,
                                      genre_map::Camera::maxDistance);
    if (still_) {
        camera_.jump();
        notify();
    }
    touch();
}

void GenreMapState::setHover(std::optional<int> star) {
    // The sun does not react to the pointer, so being over it counts as being over nothing.
    if (star && scene().sun == *star) star.reset();
    if (star == hover_) return;
    stopLinger();
    // Only leaving a star for empty space starts a linger. Going straight to another star moves
    // the glow at once.
    if (!star && hover_) {
        linger_ = hover_;
        lingerTimer_ = clock_->makeTimer();
        std::weak_ptr<bool> alive = alive_;
        lingerTimer_->onTimeout = [this, alive] {
            if (alive.expired() || !*alive.lock()) return;
            linger_.reset();
            // The focus has just changed without any input, so frames are needed to move the glow,
            // and the ticker may be off by now.
            touch();
        };
        lingerTimer_->start(lingerMs);
    }
    hover_ = star;
    Q_EMIT changed();
    touch();
}

// Nothing can be hit during a shift, since an index found now would belong to a scene about to be
// replaced.
std::optional<int> GenreMapState::hitAt(QPointF point) const {
    if (size_.width() <= 0 || size_.height() <= 0 || empty() || shift_) return std::nullopt;
    return projection().hit(point);
}

// Flies the camera to the given point and distance while the scene fades, then lets advance() run
// the action that swaps the scene. A call during a running shift is ignored, so actions never
// overlap.
void GenreMapState::shiftTo(std::function<void()> action, double x, double y, double z, double distance) {
    if (shift_) return;
    if (onShift) onShift();
    Q_EMIT shifted();
    // These indices belong to the scene being left, so they go before the action can replace it.
    hover_.reset();
    cursorMarker_.reset();
    selected_.reset();
    stopLinger();
    Q_EMIT changed();
    // Without animation the swap happens within this call, and neither a fade nor a Shift is set
    // up.
    if (still_) {
        action();
        camera_.jump();
        notify();
        return;
    }
    camera_.aim(x, y, z);
    camera_.distanceGoal = distance;
    camera_.spin = 0;
    shift_ = Shift{std::move(action), 0, true};
    touch();
}

void GenreMapState::dive(int genre, double x, double y, double z) {
    if (!data_) return;
    // The action runs up to half a second later, so it holds its own share of the data that the
    // genre index refers to.
    std::shared_ptr<GenreMapData> data = data_;
    shiftTo(
        [this, data, genre] {
            system_ = std::make_shared<System>(System::build(*data, genre));
            labels_.clear();
            // The final 3.1 is also the distance goal selectStar sets when nothing is selected, so
            // closing an artist returns to this view.
            camera_.place(0, 0, 0, 9, 3.1);
            Q_EMIT changed();
        },
        x, y, z, 0.6);
    Q_EMIT focusRequested();
}

void GenreMapState::surface() {
    if (!system_ || shift_) return;
    // Copied now, because the action resets system_ before it uses the index.
    const int genre = system_->genre;
    shiftTo(
        [this, genre] {
            system_.reset();
            // Stars of the genre scene are numbered like the graph's nodes, so the genre index can
            // be selected directly, and the map surfaces on the genre it came from.
            selected_ = genre;
            labels_.clear();
            camera_.place(genres_->xs[genre], genres_->ys[genre], genres_->zs[genre], 0.7, 2.4);
            Q_EMIT changed();
        },
        0, 0, 0, 6);
}

// Each press goes back one level: first the selection, then the system. False in the overview lets
// the key do something else.
bool GenreMapState::escape() {
    if (empty()) return false;
    // The panel that held the focus may go with the selection: the map keeps the keys.
    if (selected_ || system_) Q_EMIT focusRequested();
    if (selected_) {
        selectStar(std::nullopt);
        return true;
    }
    if (system_) {
        surface();
        return true;
    }
    return false;
}

// An arrow counts as used even when there is nowhere to go or a shift is running, so it does not
// reach another control.
bool GenreMapState::moveCursor(int key) {
    if (!genre_map::StarCursor::isArrow(key)) return false;
    if (empty() || shift_) return true;
    const Projection seen = projection();
    // The strip under the top inset is left out, so the cursor does not go to stars covered there.
    const QRectF view(0, topInset_, size_.width(), size_.height() - topInset_);
    const std::optional<int> sun = scene().sun;
    const int stars = int(seen.p.size());
    // The current marker or star counts only while it is projected into view. If the map has
    // turned it away, the arrow starts afresh from the selection.
    const bool onMarker = cursorMarker_ && *cursorMarker_ < seen.markers.size() && seen.markers[*cursorMarker_];
    const bool current = hover_ && *hover_ < stars && seen.shown(*hover_);
    // Markers are numbered after the stars: with 40 stars, marker 2 is 42, and a result of 42
    // becomes marker 2 again below.
    const std::optional<int> to =
        onMarker  ? genre_map::StarCursor::stepWithMarkers(seen, view, stars + *cursorMarker_, key, sun)
        : current ? genre_map::StarCursor::stepWithMarkers(seen, view, *hover_, key, sun)
                  : genre_map::StarCursor::start(seen, view, selected_, sun);
    if (!to) return true;
    // The cursor is on either a marker or a star, so setting one clears the other.
    if (*to >= stars) {
        cursorMarker_ = *to - stars;
        setHover(std::nullopt);
    } else {
        cursorMarker_.reset();
        setHover(to);
    }
    // Going from marker to marker leaves the hover unchanged and setHover returns early, so the
    // ring needs its own repaint.
    notify();
    return true;
}

bool GenreMapState::pickCursor() {
    if (empty() || shift_) return false;
    if (cursorMarker_ && *cursorMarker_ < scene().markers.size()) {
        const genre_map::Marker m = scene().markers[*cursorMarker_];
        cursorMarker_.reset();
        // Forgetting the last click keeps a key press from becoming the first half of a double
        // click.
        lastTap_.reset();
        dive(m.genre, m.x, m.y, m.z);
        return true;
    }
    if (!hover_) return false;
    lastTap_.reset();
    selectStar(hover_);
    return true;
}

QRectF GenreMapState::markerRing() const {
    if (!cursorMarker_ || shift_ || empty()) return {};
    return projection().markerBox(scene(), *cursorMarker_).value_or(QRectF());
}

void GenreMapState::setSize(double width, double height) {
    const QSizeF next(width, height);
    if (next == size_) return;
    size_ = next;
    notify();
}

// An index out of range or the sun clears the selection, so callers may pass any hit or number.
void GenreMapState::selectStar(std::optional<int> star) {
    if (star && (*star < 0 || *star >= scene().count())) star.reset();
    if (star && scene().sun == *star) star.reset();
    selected_ = star;
    Q_EMIT changed();
    if (star) {
        camera_.aim(scene().xs[*star], scene().ys[*star], scene().zs[*star]);
        // Selecting may bring the camera closer but never pushes it back: a goal of 3.1 becomes
        // 2.4, while 1.5 stays.
        camera_.distanceGoal = std::min(camera_.distanceGoal, 2.4);
    } else {
        camera_.aim(0, 0, 0);
        camera_.distanceGoal = 3.1;
    }
    if (still_) {
        camera_.jump();
        notify();
    }
    touch();
}

// A negative number stands for no star, which spares QML an optional.
void GenreMapState::select(int star) { selectStar(star < 0 ? std::nullopt : std::optional<int>(star)); }

void GenreMapState::tap(double x, double y) {
    if (shift_ || empty()) return;
    Q_EMIT focusRequested();
    const QPointF point(x, y);
    const Projection seen = projection();
    // Rim markers are tested before stars, so a marker lying over a star wins, and one click on it
    // dives.
    if (const std::optional<int> marker = seen.hitMarker(scene(), point)) {
        const genre_map::Marker& m = scene().markers[*marker];
        dive(m.genre, m.x, m.y, m.z);
        return;
    }
    const qint64 now = clock_->monotonicMs();
    const std::optional<int> hit = seen.hit(point);
    const QPointF gap = point - lastTapPos_;
    // The first click selects its star and sets the camera moving, so the second may find empty
    // space where the star was; a miss therefore still counts, but another star does not. A second
    // click 250 ms later and 3 by 4 pixels off is 5 pixels away, within both limits, and dives.
    // Inside a system there is nothing to dive into this way.
    if (lastTap_ && (!hit || hit == lastTap_) && !system_ && now - lastTapAt_ < doubleClickMs &&
        std::hypot(gap.x(), gap.y()) < doubleClickRoom) {
        const int genre = *lastTap_;
        lastTap_.reset();
        dive(genre, genres_->xs[genre], genres_->ys[genre], genres_->zs[genre]);
        return;
    }
    // A miss stores no star, so it cannot begin a double click, and selectStar then closes the
    // open selection.
    lastTap_ = hit;
    lastTapAt_ = now;
    lastTapPos_ = point;
    selectStar(hit);
}

// The pointer takes over from the keyboard's current star or marker.
void GenreMapState::hoverAt(double x, double y) {
    dropCursorMarker();
    setHover(hitAt(QPointF(x, y)));
}

void GenreMapState::leave() {
    dropCursorMarker();
    setHover(std::nullopt);
}

void GenreMapState::dropCursorMarker() {
    if (!cursorMarker_) return;
    cursorMarker_.reset();
    notify();
}

void GenreMapState::wheel(double deltaY) {
    if (empty()) return;
    // The exponential makes equal scrolls scale equally at any distance, and opposite ones cancel
    // out. A delta of 100 gives exp(0.12), about 1.13 times the distance.
    zoom(std::exp(deltaY * 0.0012));
}

void GenreMapState::dragStart() {
    if (empty()) return;
    // The pinch scale is measured from the start of the gesture, so each update divides this base
    // rather than the latest goal, which would compound the zoom.
    pinchBase_ = camera_.distanceGoal;
    camera_.spin = 0;
    dragging_ = true;
    Q_EMIT changed();
    touch();
}

void GenreMapState::dragUpdate(double dx, double dy, double scale, int pointers) {
    if (empty()) return;
    // A plain drag with one pointer and scale 1 leaves the distance alone. A pinch to scale 2 from
    // a base of 3.1 asks for 1.55.
    if (pointers > 1 || scale != 1)
        camera_.distanceGoal = std::clamp(pinchBase_ / scale, genre_map::Camera::minDistance,
                                          genre_map::Camera::maxDistance);
    camera_.yawGoal -= dx * 0.008;
    camera_.pitchGoal =
        std::clamp(camera_.pitchGoal - dy * 0.008, -genre_map::Camera::maxPitch, genre_map::Camera::maxPitch);
    // The current angles are set equal to the goals, so the map follows the pointer without easing
    // behind it.
    camera_.yaw = camera_.yawGoal;
    camera_.pitch = camera_.pitchGoal;
    touch();
}

void GenreMapState::dragEnd(double velocityX) {
    if (empty()) return;
    // Lets the map spin on after the release, using the same 0.008 per pixel as the drag and 0.35
    // of the speed: 1000 pixels a second gives -2.8. Still mode gets no spin.
    if (!still_) camera_.spin = -velocityX * 0.008 * 0.35;
    dragging_ = false;
    Q_EMIT changed();
    touch();
}

// What the overlays say.

QString GenreMapState::count(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("S"));
}

// The panel methods lean on this order: "genre" implies data, a selection and no system, and
// "artist" implies data, a selection and a system, so they read those members without further
// checks.
QString GenreMapState::mode() const {
    if (!data_) return QStringLiteral("loading");
    if (data_->graph().nodes().isEmpty()) return QStringLiteral("empty");
    if (system_) return selected_ ? QStringLiteral("artist") : QStringLiteral("system");
    return selected_ ? QStringLiteral("genre") : QStringLiteral("overview");
}

QStringList GenreMapState::hint() const {
    if (!data_) return {};
    if (system_) {
        QStringList lines{QStringLiteral("CLICK AN ARTIST  ·  CLICK A GENRE ON THE RIM TO JUMP"),
                          QStringLiteral("ESC TO SURFACE")};
        if (const int n = system_->hidden; n > 0)
            lines.append(QString::number(n) + QStringLiteral(" SMALLER ") +
                         (n == 1 ? QStringLiteral("ARTIST") : QStringLiteral("ARTISTS")) + QStringLiteral(" NOT CHARTED"));
        return lines;
    }
    QStringList lines{QStringLiteral("DRAG TO TURN  ·  SCROLL TO ZOOM"),
                      QStringLiteral("CLICK A GENRE  ·  DOUBLE-CLICK TO DIVE IN")};
    if (const int n = data_->graph().hiddenGenres(); n > 0)
        lines.append(QString::number(n) + QStringLiteral(" SMALLER ") +
                     (n == 1 ? QStringLiteral("GENRE") : QStringLiteral("GENRES")) + QStringLiteral(" NOT CHARTED"));
    return lines;
}

QString GenreMapState::accessibleLabel() const {
    if (!data_) return {};
    if (system_) return QStringLiteral("Artists in ") + data_->graph().nodes()[system_->genre].name;
    return QStringLiteral("Map of %1 genres").arg(data_->graph().nodes().size());
}

QString GenreMapState::cursor() const {
    if (dragging_) return QStringLiteral("grabbing");
    if (hover_) return QStringLiteral("pointing");
    return QStringLiteral("open");
}

QString GenreMapState::divedName() const {
    return system_ && data_ ? data_->graph().nodes()[system_->genre].name.toUpper() : QString();
}

QColor GenreMapState::divedColor() const {
    return system_ && data_ ? genre_map::genreColor(data_->graph().nodes()[system_->genre]) : QColor();
}

// Built from indices, for example "genre|12" or "artist|12|3", so choosing another star in the
// same mode also changes the key.
QString GenreMapState::panelKey() const {
    const QString m = mode();
    if (m == QLatin1String("genre")) return QStringLiteral("genre|%1").arg(*selected_);
    if (m == QLatin1String("artist")) return QStringLiteral("artist|%1|%2").arg(system_->genre).arg(*selected_);
    if (m == QLatin1String("system")) return QStringLiteral("system|%1").arg(system_->genre);
    return m;
}

QVariantMap GenreMapState::genrePanel() const {
    if (mode() != QLatin1String("genre")) return {};
    const int g = *selected_;
    const ks::GenreGraph& graph = data_->graph();
    const ks::GenreNode& node = graph.nodes()[g];
    const QList<int> cluster = data_->clusterOf(g);
    const QList<ks::GenreNeighbour>& neighbours = graph.neighbours(g);
    QVariantList nearby;
    for (int i = 0; i < std::min<int>(8, int(neighbours.size())); ++i)
        nearby.append(chip(neighbours[i].node, graph.nodes()[neighbours[i].node]));
    // A genre alone in its cluster is worded as having none, and the play button then names the
    // genre, in line with clusterLabel.
    const bool inCluster = cluster.size() >= 2;
    return {{QStringLiteral("genre"), g},
            {QStringLiteral("color"), genre_map::genreColor(node)},
            {QStringLiteral("clusterLine"), inCluster ? data_->clusterName(g).toUpper() + QStringLiteral(" CLUSTER  ·  ") +
                                                            QString::number(cluster.size()) + QStringLiteral(" GENRES")
                                                      : QStringLiteral("NO CLUSTER")},
            {QStringLiteral("title"), node.name},
            {QStringLiteral("counts"), count(node.albums, QStringLiteral("ALBUM")) + QStringLiteral("  ·  ") +
                                           count(node.artists, QStringLiteral("ARTIST")) + QStringLiteral("  ·  ") +
                                           count(neighbours.size(), QStringLiteral("LINK"))},
            {QStringLiteral("nearby"), nearby},
            {QStringLiteral("playLabel"), inCluster ? QStringLiteral("Play cluster") : QStringLiteral("Play genre")}};
}

std::optional<GenreArtist> GenreMapState::selectedArtist() const {
    // Star 0 is no artist, and the artists follow from star 1, so star 3 is artists[2]. The upper
    // bound includes size() for the same reason.
    if (!system_ || !selected_ || *selected_ < 1 || *selected_ > system_->artists.size()) return std::nullopt;
    return system_->artists[*selected_ - 1];
}

QVariantMap GenreMapState::artistPanel() const {
    const std::optional<GenreArtist> artist = selectedArtist();
    if (!artist) return {};
    const ks::GenreGraph& graph = data_->graph();
    const int g = system_->genre;
    QVariantList also;
    for (int i = 0; i < std::min<int>(6, int(artist->others.size())); ++i)
        also.append(chip(artist->others[i].first, graph.nodes()[artist->others[i].first], artist->others[i].second));
    QString picture;
    // The picture stays empty without a page or a thumb.
    if (LibraryPage* libraryPage = page(); libraryPage && artist->thumb) picture = libraryPage->picture(artist->thumb, 160);
    // An artist with a share of at least 0.6 is worded as core, and one below that as crossover.
    return {{QStringLiteral("color"), system_->scene.colors[*selected_]},
            {QStringLiteral("kind"), artist->share() >= 0.6 ? QStringLiteral("CORE ARTIST") : QStringLiteral("CROSSOVER ARTIST")},
            {QStringLiteral("title"), artist->name},
            {QStringLiteral("counts"), count(artist->albums.size(), QStringLiteral("ALBUM")) + QStringLiteral(" IN ") +
                                           graph.nodes()[g].name.toUpper() + QStringLiteral("  ·  ") +
                                           QString::number(artist->total) + QStringLiteral(" IN ALL")},
            {QStringLiteral("picture"), picture},
            {QStringLiteral("alsoIn"), also},
            {QStringLiteral("canOpen"), artist->artistId.has_value()}};
}

QVariantList GenreMapState::covers() const {
    const std::optional<GenreArtist> artist = selectedArtist();
    if (!artist) return {};
    LibraryPage* libraryPage = page();
    const TurnedOff* off = libraryPage ? libraryPage->stores().turnedOff : nullptr;
    QVariantList list;
    for (const ks::Album& album : data_->albumsNewestFirst(*artist)) {
        QString tip = album.title.trimmed().isEmpty() ? QStringLiteral("Unknown album") : album.title;
        if (album.year) tip += QStringLiteral(" · ") + QString::number(*album.year);
        list.append(QVariantMap{{QStringLiteral("album"), albumMap(album)},
                                {QStringLiteral("tip"), tip},
                                {QStringLiteral("picture"), libraryPage ? libraryPage->picture(album.thumb, 200) : QString()},
                                {QStringLiteral("off"), off && off->albumOff(album)}});
    }
    return list;
}

// Columns are rounded to the number that brings the side closest to 80 pixels with gaps of 8, and
// there is at least one. A width of 400 gives 408 / 88 = 4.6, so 5 columns of 73.6; 12 covers then
// take 3 rows and 3 × 73.6 + 16 = 236.8 pixels of height.
QVariantMap GenreMapState::coversLayout(double width, double height, int count) {
    const int columns = std::max(1, int(std::floor((width + 8) / 88 + 0.5)));
    const double side = (width - (columns - 1) * 8) / columns;
    const int rows = (count + columns - 1) / columns;
    const double needed = rows * side + std::max(rows - 1, 0) * 8;
    return {{QStringLiteral("columns"), columns},
            {QStringLiteral("side"), side},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("needed"), needed},
            {QStringLiteral("scrolls"), needed > height}};
}

// Each band is at most half the height, so the two do not overlap. An edge is at 1 when nothing
// lies beyond it, 0.5 with 14 pixels hidden and 0 from 28 on.
QVariantMap GenreMapState::coversFade(double scrolled, double remaining, double height) {
    return {{QStringLiteral("band"), std::min(28.0, height / 2)},
            {QStringLiteral("top"), 1 - std::clamp(scrolled / 28, 0.0, 1.0)},
            {QStringLiteral("bottom"), 1 - std::clamp(remaining / 28, 0.0, 1.0)}};
}

// Actions.

void GenreMapState::selectGenre(int genre) {
    // In a system the star indices mean artists, so a genre index must not be selected there.
    if (!system_) select(genre);
}

void GenreMapState::diveSelected() {
    if (mode() != QLatin1String("genre")) return;
    const int g = *selected_;
    dive(g, genres_->xs[g], genres_->ys[g], genres_->zs[g]);
}

// Dives from one system straight into another, flying towards the genre's rim marker, or towards
// the centre if the rim has none for it.
void GenreMapState::jumpTo(int genre) {
    if (!system_) return;
    for (const genre_map::Marker& marker : system_->scene.markers)
        if (marker.genre == genre) {
            dive(genre, marker.x, marker.y, marker.z);
            return;
        }
    dive(genre, 0, 0, 0);
}

QString GenreMapState::clusterLabel(int genre) const {
    if (data_->clusterOf(genre).size() == 1) return data_->graph().nodes()[genre].name;
    return data_->clusterName(genre) + QStringLiteral(" cluster");
}

QString GenreMapState::artistLabel(const GenreArtist& artist, int genre) const {
    return artist.name + QStringLiteral(" · ") + data_->graph().nodes()[genre].name;
}

QList<ks::Album> GenreMapState::albumsAt(const QList<int>& indices) const {
    QList<ks::Album> albums;
    for (int i : indices) albums.append(data_->albums()[i]);
    return albums;
}

QCoro::Task<QList<ks::Track>> GenreMapState::tracksOf(std::function<QCoro::Task<QList<ks::Track>>(QString)> load,
                                                      QStringList albumIds) {
    // Tasks wait in album order and are awaited from the front, so the tracks come out in that
    // order even if a later album loads sooner. With 10 albums, 8 loads start at once and each one
    // finished at the front starts the next. An error in an awaited load ends the whole, and no
    // partial list is returned.
    std::deque<QCoro::Task<QList<ks::Track>>> inFlight;
    qsizetype next = 0;
    while (next < albumIds.size() && inFlight.size() < size_t(tracksInFlight)) inFlight.push_back(load(albumIds[next++]));
    QList<ks::Track> tracks;
    while (!inFlight.empty()) {
        QCoro::Task<QList<ks::Track>> first = std::move(inFlight.front());
        inFlight.pop_front();
        const QList<ks::Track> some = co_await std::move(first);
        tracks.append(some);
        if (next < albumIds.size()) inFlight.push_back(load(albumIds[next++]));
    }
    co_return tracks;
}

// The loader keeps album ids and a guarded library pointer, but not this object, so it can run
// after the map is gone.
std::function<QCoro::Task<QList<ks::Track>>()> GenreMapState::loaderOf(QList<ks::Album> albums) const {
    QPointer<CombinedBackend> library = page() ? page()->library() : nullptr;
    QStringList ids;
    for (const ks::Album& album : albums) ids.append(album.id);
    return [library, ids]() -> QCoro::Task<QList<ks::Track>> {
        if (!library) throw ks::Error(QStringLiteral("The library is not open."));
        QPointer<CombinedBackend> source = library;
        std::function<QCoro::Task<QList<ks::Track>>(QString)> load = [source](QString id) -> QCoro::Task<QList<ks::Track>> {
            // Checked again for each album, because later loads start after earlier ones were
            // awaited and the library may have closed meanwhile.
            if (!source) throw ks::Error(QStringLiteral("The library is not open."));
            co_return co_await source->tracksForAlbum(std::move(id));
        };
        co_return co_await tracksOf(std::move(load), ids);
    };
}

void GenreMapState::playCluster() {
    if (mode() != QLatin1String("genre") || !page()) return;
    const int g = *selected_;
    // Detached, so the call does not wait for the tracks. Albums and label are worked out now, and
    // a later change of selection does not affect them.
    ks::runDetached(PlayActions::run(page()->context(), PlayAction::shuffle, loaderOf(data_->clusterAlbums(g)),
                                     clusterLabel(g)),
                    QStringLiteral("genre map: "));
}

void GenreMapState::playArtist() {
    const std::optional<GenreArtist> artist = selectedArtist();
    if (!artist || !page()) return;
    QSet<QString> picked;
    // An artist without an id can still be played; the set is then empty.
    if (artist->artistId) picked.insert(*artist->artistId);
    ks::runDetached(PlayActions::run(page()->context(), PlayAction::play, loaderOf(albumsAt(artist->albums)),
                                     artistLabel(*artist, system_->genre), picked),
                    QStringLiteral("genre map: "));
}

void GenreMapState::openGenre() {
    LibraryPage* libraryPage = page();
    if (mode() != QLatin1String("genre") || !libraryPage || !libraryPage->navigator()) return;
    const ks::GenreNode& node = data_->graph().nodes()[*selected_];
    ks::Genre genre;
    genre.name = node.name;
    genre.libraries = data_->librariesOf(*selected_);
    libraryPage->navigator()->push(genrePage(genre, node.forms));
}

void GenreMapState::openArtist() {
    const std::optional<GenreArtist> artist = selectedArtist();
    // The same condition as canOpen in the artist panel: without an id there is no artist page to
    // open.
    if (!artist || !artist->artistId || !page()) return;
    ks::Artist record;
    record.id = *artist->artistId;
    record.name = artist->name;
    // The display name also serves as the sort name in this record.
    record.sortName = artist->name;
    record.library = artist->library;
    record.thumb = artist->thumb;
    page()->openArtist(record);
}

void GenreMapState::editGenres() {
    const std::optional<GenreArtist> artist = selectedArtist();
    LibraryPage* libraryPage = page();
    if (!artist || !libraryPage) return;
    ItemEditors* editors = libraryPage->context().menu.editors;
    if (!editors) return;
    QStringList known;
    // Lists the names of all genres in the graph, not only those of this artist.
    for (const ks::GenreNode& node : data_->graph().nodes()) known.append(node.name);
    ks::runDetached(editors->editArtistGenres(data_->albumsBy(*artist), artist->name, known),
                    QStringLiteral("genre map: "));
}

} // namespace app
