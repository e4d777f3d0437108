/*
 * Drives one plug-in view from three inputs: layouts, changes in the presets library and frame
 * ticks. The first layout creates the view and later ones resize it; a library change goes through
 * onPresets to loadCurrent, which reads the file on a worker thread and hands the bytes to the
 * view. Each tick sets the clock that the reveal and auto-next are measured against, and sends
 * samples when no send is pending; a finished send checks for failures the view reports late. A
 * failed preset moves the library on, which comes back in as another change. Coroutines hold the
 * shared alive flag, since they may resume after this object has gone, while disposed_ covers the
 * time when it is closed but still exists.
 */
#include "app/visualizer/milkdrop/milkdrop_view_model.h"

#include "app/crash/text_scrubber.h"
#include "app/scopeview/scopeview.h"
#include "app/visualizer/analysis/track_pcm.h"
#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/method_call.h"
#include "ks_core/base/picked_file.h"

#include <QCoroFuture>
#include <QEasingCurve>
#include <QPointF>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

using std::chrono::microseconds;

// A preset file is a text of a few kilobytes; anything far larger is not one.
constexpr qint64 presetFileLimit = 4 * 1024 * 1024;

// The failure of reading a preset file, told apart from the plug-in's failures.
class PresetFileUnreadable : public ks::Error {
public:
    using ks::Error::Error;
};

// A preset file's bytes, or why they could not be read (a worker's failure does not cross a
// QFuture unless it is a QException, so it comes back as a value).
struct PresetFileRead {
    QByteArray bytes;
    QString error;
};

// Runs on a worker thread. An empty error means success; loadCurrent turns a filled one back into
// an exception on the UI thread.
PresetFileRead readPresetFile(const QString& path) {
    // A preset is a file the user may have put into the folder: a pipe of that name is refused
    // unopened rather than holding the reader.
    try {
        return {ks::readPickedFile(path, presetFileLimit), {}};
    } catch (const ks::Error& failure) {
        return {{}, failure.message()};
    }
}

// Takes ownership, so the view lives in the coroutine until its disposal ends, even if the view
// model is destroyed meanwhile.
QCoro::Task<void> disposeScopeview(std::unique_ptr<Scopeview> view) {
    co_await view->dispose();
}

// Rounds, then clears the lowest bit: 721.4 becomes 721, then 720. A side of 0 becomes 2.
double evenTextureSide(double side) {
    const long rounded = std::lround(side);
    return double(std::max(2L, rounded & ~1L));
}

double revealClamp(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// A cubic curve from (0, 0) to (1, 1) with the two given control points. Progress outside 0 to 1
// is held at the ends, which lets callers pass values such as v / 0.2 unchecked.
double revealBezier(double x1, double y1, double x2, double y2, double t) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(revealClamp(t));
}

double revealEaseOut(double t) {
    return revealBezier(0, 0, 0.58, 1, t);
}

} // namespace

const QString MilkdropViewModel::notAvailable = QStringLiteral("MilkDrop is not available on this system yet.");

MilkdropViewModel::MilkdropViewModel(QObject* parent) : QObject(parent) {
    resizeTimer_.setSingleShot(true);
    resizeTimer_.setInterval(resizeDelayMs);
    connect(&resizeTimer_, &QTimer::timeout, this, [this] {
        // The view may have been disposed of between the last layout and the timer's end.
        if (!view_ || disposed_ || !wanted_) return;
        ++resizesSent_;
        lastResize_ = *wanted_;
        ks::runDetached(view_->resize(wanted_->width(), wanted_->height()), QStringLiteral("milkdrop: "));
    });
}

MilkdropViewModel::~MilkdropViewModel() {
    // Disposal comes before the alive flag is cleared, while the members it uses still exist.
    // Coroutines that wake later see the flag and leave without touching this object.
    if (!disposed_) dispose();
    *alive_ = false;
}

QSize MilkdropViewModel::pixels(QSizeF size, double ratio) {
    const double pw = std::max(0.0, size.width() * ratio);
    const double ph = std::max(0.0, size.height() * ratio);
    const double area = std::max(pw * ph, 1.0);
    // The root spreads the reduction over both sides: 1920 x 1080 is 2,073,600 pixels, the scale
    // is 2/3 and the result 1280 x 720. The area is held at 1 or more so that an empty view does
    // not divide by zero.
    const double scale = std::min(1.0, std::sqrt(pixelBudget / area));
    return QSize(int(evenTextureSide(pw * scale)), int(evenTextureSide(ph * scale)));
}

double MilkdropViewModel::readFrom(std::optional<double> readUpTo, double t) {
    // After a read up to 10.00, t = 10.02 reads from 10.00. A jump to 12.00 or back to 5.00 falls
    // through and reads only the last 1/60 s.
    if (readUpTo && t >= *readUpTo && t <= *readUpTo + longestGap) return *readUpTo;
    return t - 1.0 / 60;
}

void MilkdropViewModel::setPresets(MilkdropPresets* presets) {
    if (presets_ == presets) return;
    disconnect(presetsConnection_);
    presets_ = presets;
    // Before start the library is only remembered, and start makes the connection itself.
    // Afterwards a new library's current preset is taken up at once.
    if (started_ && presets_ && !disposed_) {
        presetsConnection_ = connect(presets_, &MilkdropPresets::changed, this, &MilkdropViewModel::onPresets);
        onPresets();
    }
    Q_EMIT presetsChanged();
}

void MilkdropViewModel::setAutoNext(bool on) {
    if (autoNext_ == on) return;
    autoNext_ = on;
    // The 30 seconds count from the moment it is turned on.
    if (on) loadedAt_ = now_;
    Q_EMIT autoNextChanged();
}

void MilkdropViewModel::setPlayer(PlayerService* player) {
    if (player_ == player) return;
    player_ = player;
    Q_EMIT playerChanged();
}

QObject* MilkdropViewModel::messenger() const {
    return messenger_.data();
}

void MilkdropViewModel::setMessenger(QObject* messenger) {
    // An object of another type counts as no messenger. The value is read only when the view is
    // created, so a later change does not reach an existing view.
    auto* typed = qobject_cast<ks::ChannelMessenger*>(messenger);
    if (messenger_ == typed) return;
    messenger_ = typed;
    Q_EMIT messengerChanged();
}

void MilkdropViewModel::setReduceMotion(bool on) {
    if (reduceMotion_ == on) return;
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
    // The opacities, the blur and pictureShown all depend on reveal, which this setting changes.
    Q_EMIT shownChanged();
}

qint64 MilkdropViewModel::textureId() const {
    return view_ ? view_->id() : -1;
}

// Progress of the fade-in from 0 to 1: 800 ms after its start gives 0.5. With reduced motion it
// jumps to 1 as soon as the reveal starts.
double MilkdropViewModel::reveal() const {
    if (!revealStart_) return 0;
    if (reduceMotion_) return 1;
    return revealClamp(double((now_ - *revealStart_).count()) / double(microseconds(revealLength).count()));
}

bool MilkdropViewModel::pictureShown() const {
    return view_ && !message_ && reveal() > 0;
}

double MilkdropViewModel::blur() const {
    const double v = reveal();
    // Full blur of 28 holds for the first fifth of the reveal, then eases down to 0. Remainders of
    // 0.1 or less become exactly 0.
    const double e = v < 0.2 ? 0 : revealBezier(0.645, 0.045, 0.355, 1, (v - 0.2) / 0.8);
    const double sigma = 28 * (1 - e);
    return sigma > 0.1 ? sigma : 0;
}

double MilkdropViewModel::coverOpacity() const {
    const double v = reveal();
    // The cover is gone at 0.6 of the reveal, 960 ms in; the loading sign below goes sooner, at
    // 0.2 or 320 ms.
    return v < 1 ? 1 - revealEaseOut(v / 0.6) : 0;
}

double MilkdropViewModel::loadingOpacity() const {
    const double v = reveal();
    return v < 1 ? 1 - revealEaseOut(v / 0.2) : 0;
}

void MilkdropViewModel::start() {
    if (started_ || disposed_) return;
    started_ = true;
    if (presets_) {
        presetsConnection_ = connect(presets_, &MilkdropPresets::changed, this, &MilkdropViewModel::onPresets);
        if (presets_->ready()) {
            // Put off to the event loop, so the first pick and the signals it causes come after
            // start has returned.
            QTimer::singleShot(0, this, [this] {
                if (!disposed_ && presets_) presets_->shuffle();
            });
        } else {
            // The pointer is a parameter and not a capture, because the coroutine outlives this
            // lambda, while its parameters are kept in its own frame.
            const auto first = [](QPointer<MilkdropViewModel> self) -> QCoro::Task<void> {
                co_await self->presets_->load();
                if (self && !self->disposed_ && self->presets_) self->presets_->shuffle();
            };
            ks::runDetached(first(this), QStringLiteral("milkdrop presets: "));
        }
    }
}

void MilkdropViewModel::layout(double width, double height, double ratio) {
    if (disposed_) return;
    want(pixels(QSizeF(width, height), ratio));
}

void MilkdropViewModel::want(QSize size) {
    if (wanted_ == size) return;
    wanted_ = size;
    // A running timer starts over with each new size, so only the last one is sent. While the view
    // is still being created the size is only noted, and startView compares it afterwards.
    if (view_) {
        resizeTimer_.start();
    } else if (!starting_) {
        ks::runDetached(startView(), QStringLiteral("milkdrop: "));
    }
}

QCoro::Task<void> MilkdropViewModel::startView() {
    // Set before the first wait, so that another layout in the meantime does not create a second
    // view.
    starting_ = true;
    const std::shared_ptr<bool> alive = alive_;
    const QSize size = wanted_.value_or(QSize(2, 2));
    try {
        if (presets_) {
            co_await presets_->load();
            if (!*alive) co_return;
        }
        const std::optional<QString> textures = presets_ ? presets_->textures() : std::nullopt;
        std::unique_ptr<Scopeview> made = co_await Scopeview::create(messenger_.data(), size.width(), size.height(), textures);
        // The view arrived too late to be used, but it exists in the plug-in and still has to be
        // disposed of.
        if (!*alive || disposed_) {
            ks::runDetached(disposeScopeview(std::move(made)), QStringLiteral("milkdrop: "));
            if (*alive) starting_ = false;
            co_return;
        }
        view_ = std::move(made);
        Q_EMIT shownChanged();
        // A layout during creation found no view and started no timer, so its size is sent here.
        if (wanted_ && *wanted_ != size) {
            ++resizesSent_;
            lastResize_ = *wanted_;
            ks::runDetached(view_->resize(wanted_->width(), wanted_->height()), QStringLiteral("milkdrop: "));
        }
        // Library changes before this point were ignored by loadCurrent for lack of a view. What
        // it throws ends in the handlers below as well.
        co_await loadCurrent();
    } catch (const ks::MissingPlugin&) {
        if (*alive && !disposed_) fail(notAvailable);
    } catch (const std::exception& failure) {
        if (*alive && !disposed_) fail(QStringLiteral("MilkDrop could not start: ") + ks::messageOf(failure));
    }
    if (*alive) starting_ = false;
}

void MilkdropViewModel::fail(const QString& text) {
    message_ = text;
    Q_EMIT shownChanged();
}

void MilkdropViewModel::onPresets() {
    if (disposed_) return;
    Q_EMIT shownChanged();
    // The library also signals things other than a new preset; loadCurrent returns at once when
    // the current one is already shown.
    ks::runDetached(loadCurrent(), QStringLiteral("milkdrop: "));
}

QCoro::Task<void> MilkdropViewModel::loadCurrent() {
    // One load at a time. A change that comes during a load is not lost: the check at the end of
    // this method picks it up.
    if (!view_ || !presets_ || loading_) co_return;
    const std::optional<MilkdropPreset> current = presets_->current();
    if (!current || current == shown_) co_return;
    loading_ = true;
    // Set before the file is read, so further signals for the same preset do not load it again.
    shown_ = current;
    const std::shared_ptr<bool> alive = alive_;
    try {
        const QString path = current->path;
        QFuture<PresetFileRead> reading = QtConcurrent::run([path] { return readPresetFile(path); });
        const PresetFileRead read = co_await reading;
        if (!*alive) co_return;
        if (!read.error.isEmpty()) throw PresetFileUnreadable(read.error);
        const QByteArray& bytes = read.bytes;
        if (disposed_ || !view_) {
            loading_ = false;
            co_return;
        }
        // The flag passed is false for the first load and for the one after a failure, and true
        // otherwise.
        const qint64 ticket = co_await view_->loadPreset(bytes, !cutNext_);
        if (!*alive) co_return;
        // Having a ticket does not mean the preset runs. checkStatus compares it with what the
        // view reports later.
        pendingTicket_ = ticket;
        cutNext_ = false;
        loadedAt_ = now_;
    } catch (const PresetFileUnreadable& failure) {
        if (!*alive) co_return;
        ks::debugLog(QStringLiteral("milkdrop preset: ") + failure.message());
        if (presets_) {
            presets_->failed(*current);
            cutNext_ = true;
            // The change signal re-enters loadCurrent, which returns because loading_ is still
            // set; the check at the end then loads the new preset. If none could be picked,
            // current still equals shown_ and the loading stops.
            presets_->next();
        }
    } catch (...) {
        // Without this, one failure would block every later load.
        if (*alive) loading_ = false;
        throw;
    }
    loading_ = false;
    if (!disposed_ && presets_ && presets_->current() != shown_) co_await loadCurrent();
}

void MilkdropViewModel::tick(microseconds elapsed) {
    now_ = elapsed;
    if (!view_ || disposed_) return;
    if (!revealStart_ && now_ >= revealAfter && view_->loaded() != 0) revealStart_ = now_;
    // The extra 20 ms let a tick at 60 frames a second fall past the end, so the bindings also see
    // the finished state.
    if (revealStart_ && now_ - *revealStart_ <= microseconds(revealLength) + microseconds(20'000)) Q_EMIT shownChanged();
    followTrack();
    // Frames are skipped while a send is pending. The samples are not read then either, so the
    // next read starts where the last one ended, if the gap is at most 0.25 s.
    if (!sending_) ks::runDetached(send(samplesNow()), QStringLiteral("milkdrop: "));
    if (autoNext_ && shown_ && presets_ && now_ - loadedAt_ > autoNextAfter) {
        // Reset before the change, or each tick would ask for another preset until the load is
        // done.
        loadedAt_ = now_;
        presets_->next();
    }
}

void MilkdropViewModel::followTrack() {
    const QueueEntryPtr entry = player_ ? player_->currentEntry() : nullptr;
    const std::optional<QString> id = entry ? std::optional<QString>(entry->track.id) : std::nullopt;
    // Also true when nothing plays and nothing is followed, as both are empty.
    if (id == trackId_) return;
    if (pcm_) {
        pcm_->dispose();
        pcm_.reset();
    }
    trackId_.reset();
    readUpTo_.reset();
    // A stream is followed once the player has opened it: until then each tick asks again.
    if (!entry || !player_->readableNow(entry->track)) return;
    // Set before the source is started, so a track whose source fails is not tried again each
    // frame; it is shown with silence.
    trackId_ = id;
    try {
        pcm_ = TrackPcm::start(player_->uriFor(entry->track).toString());
    } catch (const std::exception& failure) {
        // The address may carry a server's token.
        ks::debugLog(QStringLiteral("milkdrop sound: ") + scrub(ks::messageOf(failure)));
    }
}

QList<float> MilkdropViewModel::samplesNow() {
    if (!player_ || !pcm_ || !player_->playing()) {
        // After a pause the next read begins 1/60 s back and not at the old end.
        readUpTo_.reset();
        return QList<float>(silenceFloats, 0.0f);
    }
    // Reads ahead of the player by 80 ms: a position of 10 s gives t = 10.08.
    const double t = double(player_->castable().positionUs() + aheadUs) / 1e6;
    const double from = readFrom(readUpTo_, t);
    const std::vector<float> read = pcm_->read(from, t);
    readUpTo_ = t;
    lastReadFrom_ = from;
    return QList<float>(read.begin(), read.end());
}

QCoro::Task<void> MilkdropViewModel::send(QList<float> samples) {
    sending_ = true;
    ++samplesSent_;
    lastSamples_ = samples;
    const std::shared_ptr<bool> alive = alive_;
    // Kept to tell after the wait whether the same view is still in place.
    Scopeview* view = view_.get();
    try {
        co_await view->addPcm(std::move(samples));
        if (!*alive) co_return;
        sending_ = false;
        if (!disposed_ && view_.get() == view) checkStatus();
    } catch (const std::exception& failure) {
        if (!*alive) co_return;
        sending_ = false;
        // A failed send is only logged; with sending_ cleared, the next tick sends again.
        ks::debugLog(QStringLiteral("milkdrop: ") + ks::messageOf(failure));
    }
}

void MilkdropViewModel::checkStatus() {
    // The first message is kept; later errors do not replace it.
    if (view_->error() && !message_) fail(QStringLiteral("MilkDrop stopped: ") + *view_->error());
    // A failure is reported as the negated ticket: ticket 7 has failed when loaded() is -7.
    // Failures of earlier tickets do not match and are passed over.
    if (shown_ && pendingTicket_ != 0 && view_->loaded() == -pendingTicket_) {
        ks::debugLog(QStringLiteral("milkdrop preset failed: ") + view_->loadError().value_or(QString()));
        pendingTicket_ = 0;
        if (!presets_) return;
        presets_->failed(*shown_);
        cutNext_ = true;
        // Moves on only if the library is still at the failed preset, since the user may have
        // chosen another meanwhile.
        if (presets_->current() == shown_) presets_->next();
    }
}

void MilkdropViewModel::dispose() {
    if (disposed_) return;
    // Set first, so that whatever runs from here on sees the closed state. Later calls do nothing.
    disposed_ = true;
    disconnect(presetsConnection_);
    resizeTimer_.stop();
    // The move leaves view_ empty, so after the signal below textureId gives -1 and pictureShown
    // is false.
    if (view_) ks::runDetached(disposeScopeview(std::move(view_)), QStringLiteral("milkdrop: "));
    if (pcm_) {
        pcm_->dispose();
        pcm_.reset();
    }
    Q_EMIT shownChanged();
}

} // namespace app
