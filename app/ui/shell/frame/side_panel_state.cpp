/*
 * Tracks which side panel is chosen, whether it is pinned, how far the floating one has slid in,
 * and the visualizer. The slide runs from 0, out of view, to 1, in place; the animation and the
 * direct jumps both pass through setSlideValue(), which emits the signals. Pinning comes from the
 * layout once one is set, and from the settings before that.
 */
#include "app/ui/shell/frame/side_panel_state.h"

#include "app/state/app_settings.h"

#include "ks_core/base/detached_task.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QTimer>

namespace app {

SidePanelState::SidePanelState(QObject* parent) : QObject(parent) {
    animation_.setDuration(slideMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setSlideValue(value.toDouble()); });
}

SidePanelState::~SidePanelState() = default;

void SidePanelState::setSettings(AppSettings* settings) {
    // Drops the old connections first, so setting the same object again does not make stateChanged
    // fire twice for one change.
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) connect(settings_, &AppSettings::changed, this, &SidePanelState::stateChanged);
    Q_EMIT stateChanged();
}

void SidePanelState::setLayout(bool pins, bool fits) {
    // True only when pinning begins, from unset or false; later width changes in a pinned layout
    // do not count.
    const bool arrivesPinning = pins && layoutPins_ != true;
    layoutPins_ = pins;
    fits_ = fits;
    Q_EMIT stateChanged();
    // The pinned card takes over from a floating one left out; after the frame, like the layout.
    if (arrivesPinning && slide_ != 0)
        QTimer::singleShot(0, this, [this] {
            // The layout may have stopped pinning before this runs; the floating panel then stays
            // out.
            if (layoutPins_ == true) setSlide(0);
        });
}

void SidePanelState::setCompactShown(bool shown) {
    if (compactShown_ == shown) return;
    compactShown_ = shown;
    Q_EMIT stateChanged();
}

QString SidePanelState::slotName() const {
    switch (slot_) {
    case Slot::lyrics: return QStringLiteral("lyrics");
    case Slot::history: return QStringLiteral("history");
    case Slot::queue: break;
    }
    return QStringLiteral("queue");
}

double SidePanelState::eased() const {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(slide_);
}

double SidePanelState::rightMargin() const {
    // Fully in, the margin is 8. Fully out, it is -(floatingWidth + 8), which puts the panel's
    // left edge 8 past the right border.
    return 8 - (1 - eased()) * (floatingWidth + 16);
}

bool SidePanelState::pinned() const {
    if (layoutPins_) return *layoutPins_;
    return settings_ && settings_->queuePinned();
}

bool SidePanelState::lyricsShownIn(std::optional<bool> layoutPins) const {
    if (compactShown_ || slot_ != Slot::lyrics) return false;
    // A caller can ask about a layout other than the current one by passing its pinning; with none
    // given, the current state answers.
    if (layoutPins ? *layoutPins : pinned()) return true;
    return queueOpen();
}

void SidePanelState::setSlot(Slot slot) {
    if (slot_ == slot) return;
    slot_ = slot;
    Q_EMIT slotChanged();
    Q_EMIT stateChanged();
}

void SidePanelState::toggleSlot(Slot slot) {
    const bool pinnedNow = pinned();
    // While it slides, where it is heading counts: a second click on a panel still coming in
    // takes it out again, whatever part of the way it has come.
    const bool out = sliding() ? animation_.endValue().toDouble() > 0.5 : queueOpen();
    // Must be worked out before setSlot(), after which the slot would always match. Asking for
    // another slot while the panel is out therefore switches the content and leaves the panel out.
    const bool shown = slot == slot_ && (pinnedNow || out);
    setSlot(slot);
    if (!pinnedNow) {
        slideTo(shown ? 0 : 1);
    } else if (shown) {
        // Closing a pinned panel means unpinning it; the slide goes to 0 as well, so that it does
        // not stay on as a floating one.
        if (settings_) ks::runDetached(settings_->setQueuePinned(false), QStringLiteral("queue pin: "));
        setSlide(0);
    }
}

void SidePanelState::toggleLyrics(bool byKey) {
    // Read before the toggle changes what is shown: only a key press that opens the lyrics asks
    // for the focus, not one that closes them.
    lyricsByKey_ = byKey && !lyricsShown();
    toggleSlot(Slot::lyrics);
}

bool SidePanelState::takeLyricsFocus() {
    // The request is good for one reading.
    const bool take = lyricsByKey_;
    lyricsByKey_ = false;
    return take;
}

void SidePanelState::setPinned(bool pinned) {
    if (settings_) ks::runDetached(settings_->setQueuePinned(pinned), QStringLiteral("queue pin: "));
    // An unpinned panel stays in view as the floating one.
    setSlide(pinned ? 0 : 1);
    Q_EMIT stateChanged();
}

void SidePanelState::slideTo(double target) {
    animation_.stop();
    if (slide_ == target) return;
    // Starts from where the panel is now, so a reversal halfway does not jump.
    animation_.setStartValue(slide_);
    animation_.setEndValue(target);
    animation_.start();
}

void SidePanelState::setSlide(double value) {
    // A running animation would overwrite the value at its next step.
    animation_.stop();
    setSlideValue(value);
}

void SidePanelState::setSlideValue(double value) {
    if (slide_ == value) return;
    const bool lyricsBefore = lyricsShown();
    slide_ = value;
    Q_EMIT slideChanged();
    // The slide changes at each animation step, but stateChanged goes out only when the step turns
    // the lyrics shown or hidden.
    if (lyricsShown() != lyricsBefore) Q_EMIT stateChanged();
}

void SidePanelState::toggleVisualizer() {
    toggleVisualizerWith(QGuiApplication::queryKeyboardModifiers());
}

void SidePanelState::toggleVisualizerWith(Qt::KeyboardModifiers held) {
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if ((held & all) == all) {
        // With all three keys held, a visualizer already showing without its own scene stays open
        // and switches to it; only a forced one closes.
        const bool forcedNow = visualizerShown_ && ownScene_;
        visualizerShown_ = !forcedNow;
        ownScene_ = !forcedNow;
    } else {
        visualizerShown_ = !visualizerShown_;
        ownScene_ = false;
    }
    Q_EMIT visualizerChanged();
}

void SidePanelState::closeVisualizer() {
    if (!visualizerShown_) return;
    visualizerShown_ = false;
    Q_EMIT visualizerChanged();
}

} // namespace app
