/*
 * Turns the controller's state into cached values that the panel's bindings read, and passes the
 * user's actions back to the controller. The loop is closed by signals: an action calls the
 * controller, its changed signal runs refresh(), and refresh() rebuilds the cache, steers the tray
 * animation and emits changed and footerChanged. setController() must come first, since before it
 * the getters give neutral values and most actions do nothing. Steps that change several things
 * hold a Batch, so that one refresh follows them all. closed() ends the panel for good: the
 * analyzers stop following and refresh() no longer reads the controller.
 */
#include "app/eq/ui/panel/eq_panel.h"

#include "app/commands/shell_keys.h"
#include "app/eq/eq_controller.h"
#include "app/eq/eq_curves.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/playback/player_service.h"
#include "app/start/store_tree.h"

#include "ks_core/base/clock.h"

#include <QEasingCurve>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace app {

// Both makers are read once per panel, in setController(), so setting them later does not affect a
// panel that already has its controller.
EqPanelAnalyzer::Maker EqPanelState::spectrumMaker;
EqPanelAnalyzer::Maker EqPanelState::meterMaker;

bool EqPanelState::ready() const { return eq_ != nullptr; }
EqController* EqPanelState::eq() const { return eq_; }

// The idle analyzers keep spectrum_ and meter_ non-null from the start, so spectrum(), over() and
// closed() can dereference them without a check.
EqPanelState::EqPanelState(QObject* parent)
    : QObject(parent), spectrum_(std::make_unique<EqPanelAnalyzer>()), meter_(std::make_unique<EqPanelAnalyzer>()) {
    // The animation itself stays linear, so its value times trayMs is its time; driveTray() relies
    // on that, and trayOut() adds the easing.
    tray_.setStartValue(0.0);
    tray_.setEndValue(1.0);
    tray_.setDuration(trayMs);
    connect(&tray_, &QVariantAnimation::valueChanged, this, [this] { Q_EMIT trayChanged(); });
    // The last valueChanged arrives while the animation still counts as running. trayShown() turns
    // false only once it has stopped, so the end needs a signal of its own.
    connect(&tray_, &QVariantAnimation::finished, this, &EqPanelState::trayChanged);
}

EqPanelState::~EqPanelState() {
    closed();
}

QObject* EqPanelState::stores() const { return stores_; }

// An object that is not a StoreTree leaves stores_ null, so a later call with the right one still
// works.
void EqPanelState::setStores(QObject* stores) {
    if (stores_ || !stores) return;
    stores_ = qobject_cast<StoreTree*>(stores);
    if (!stores_) return;
    Q_EMIT storesChanged();
    setController(stores_->reachAs<EqController>("EqController"), stores_->reachAs<PlayerService>("PlayerService"));
}

// Only the first controller is taken. The analyzers are replaced before their signal is connected,
// because a connection to the idle one would die with it. Without a player the idle ones stay.
void EqPanelState::setController(EqController* controller, PlayerService* player) {
    if (eq_ || !controller) return;
    eq_ = controller;
    player_ = player;
    if (player_) {
        if (spectrumMaker) spectrum_ = spectrumMaker(*player_, *eq_);
        if (meterMaker) meter_ = meterMaker(*player_, *eq_);
    }
    connect(spectrum_.get(), &EqPanelAnalyzer::overChanged, this, &EqPanelState::footerChanged);
    connect(eq_, &EqController::changed, this, &EqPanelState::refresh);
    // As first shown: band 0 selected when there is one, and the tray open at once when wanted.
    if (!eq_->editedBands().isEmpty()) selected_ = 0;
    // The refresh has to come before the tray is placed: trayWanted() reads values it sets. It may
    // also start the opening animation, which the stop and the jump to 0 or 220 ms then cut short.
    refresh();
    tray_.stop();
    trayForward_ = true;
    tray_.setCurrentTime(trayWanted() ? trayMs : 0);
    Q_EMIT trayChanged();
}

void EqPanelState::setInWindow(bool inWindow) {
    if (inWindow_ == inWindow) return;
    inWindow_ = inWindow;
    Q_EMIT inputsChanged();
}

void EqPanelState::setGrow(QSizeF grow) {
    if (grow_ == grow) return;
    grow_ = grow;
    Q_EMIT inputsChanged();
    refresh();
}

void EqPanelState::setCanPop(bool canPop) {
    if (canPop_ == canPop) return;
    canPop_ = canPop;
    Q_EMIT inputsChanged();
}

void EqPanelState::setPlot(QQuickItem* plot) {
    if (plot_ == plot) return;
    plot_ = plot;
    Q_EMIT plotChanged();
}

void EqPanelState::setPopupShowing(bool showing) {
    if (popupShowing_ == showing) return;
    popupShowing_ = showing;
    refresh();
}

// Refresh --------------------------------------------------------------------------------------

void EqPanelState::refresh() {
    // Inside a Batch a refresh is only noted. The outermost Batch runs it when it ends, so
    // listeners don't see a half-made change.
    if (holding_ > 0) {
        pending_ = true;
        return;
    }
    // Without a controller, or after closing, the signals still go out but the cached values stay
    // as they were.
    if (!eq_ || closed_) {
        Q_EMIT changed();
        Q_EMIT footerChanged();
        return;
    }
    const EqProfile& profile = eq_->editedProfile();
    bands_ = eq_->editedBands();
    const int n = int(bands_.size());
    // A selection past the end moves to the last band: with band index 4 selected and 3 bands left
    // it becomes 2, and with no bands it becomes none.
    if (selected_ && *selected_ >= n) selected_ = n > 0 ? std::optional<int>(n - 1) : std::nullopt;
    // While there are bands one is selected, so select(-1) ends up at band 0 after its refresh.
    if (!selected_ && n > 0) selected_ = 0;
    if (focusedGraphic_ && *focusedGraphic_ >= n) focusedGraphic_.reset();

    const bool wish = eq_->spectrumBefore() || eq_->spectrumAfter();
    // spectrumWanted_ starts empty and so differs from either wish, which makes the first refresh
    // pass the wish on even when it is false.
    if (wish != spectrumWanted_) {
        spectrumWanted_ = wish;
        afterFrame([this, wish] { spectrum_->follow(wish); });
    }

    correctionLayer_ = eq_->layer() == EqLayer::correction;
    parametric_ = eq_->view() == EqView::parametric;
    points_ = eq_->showsPoints();
    count_ = eq_->graphicCount();
    // The bands themselves outrank the stored count: if that says 10 but the bands form a 15-band
    // set, count_ becomes 15 and the sliders show.
    for (int size : {10, 15, 31}) {
        if (isGraphicSet(bands_, size)) {
            count_ = size;
            break;
        }
    }
    // Exactly one of points_, showSliders_ and blocked_ is true after this; blocked_ means the
    // view wants sliders but the bands form no graphic set.
    showSliders_ = !points_ && isGraphicSet(bands_, count_);
    blocked_ = !points_ && !showSliders_;
    live_ = eq_->on() && !eq_->bypassHeld() && !eq_->editingAnother();
    modified_ = eq_->isModified();
    preamp_ = eq_->preampDb();
    // A solo index counts only if it addresses a band of the edited list, whereas soloIndex()
    // gives the controller's value unchecked.
    soloOn_ = eq_->solo() && *eq_->solo() >= 0 && *eq_->solo() < n;
    corrModified_ = eq_->correctionModified();
    meterOn_ = !correctionLayer_;
    // The correction layer requires a profile that has a correction. bands_ then holds the
    // correction's own bands, so the profile's bands are passed to the curve model separately.
    if (correctionLayer_) {
        saved_ = profile.correction()->saved;
        curves_ = EqCurveModel::of(bands_, profile.correction(), profile.bands());
    } else {
        saved_ = eq_->presetBands(profile.preset());
        curves_ = EqCurveModel::of(bands_, profile.correction());
    }
    // Runs after the view, the layer and the selection are settled, as trayWanted() depends on all
    // three. The signals come last so that readers find a complete state.
    driveTray(trayWanted());
    Q_EMIT changed();
    Q_EMIT footerChanged();
}

// In the graphic view the tray is wanted only while the correction layer is edited.
bool EqPanelState::trayWanted() const {
    return eq_ && eq_->trayOpen() && (parametric_ || correctionLayer_) && selected_.has_value();
}

// Compares the wish with where the tray is heading, or where it rests, so repeated refreshes don't
// restart it. A turn keeps its progress: closing at t = 0.5 while opening runs backward from 110
// ms.
void EqPanelState::driveTray(bool wanted) {
    const bool running = tray_.state() == QAbstractAnimation::Running;
    const double t = tray_.currentValue().toDouble();
    const bool forwardOrOpen = running ? trayForward_ : t >= 1;
    if (wanted == forwardOrOpen) return;
    trayForward_ = wanted;
    tray_.stop();
    tray_.setDirection(wanted ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    tray_.start();
    // start() rewinds a stopped animation to the end it starts from, so the saved progress can
    // only be set afterwards.
    tray_.setCurrentTime(int(std::lround(t * trayMs)));
}

// A tray that is folding stays laid out until the animation rests at 0; one without a selected
// band goes at once.
bool EqPanelState::trayShown() const {
    const bool folded = tray_.state() != QAbstractAnimation::Running && tray_.currentValue().toDouble() <= 0;
    return selected_.has_value() && (trayWanted() || !folded);
}

// The curve depends on the direction: at t = 0.5 an opening tray is 0.875 out and a closing one
// 0.125, so both move fast first and slow down towards their end.
double EqPanelState::trayOut() const {
    const double t = std::clamp(tray_.currentValue().toDouble(), 0.0, 1.0);
    return QEasingCurve(trayForward_ ? QEasingCurve::OutCubic : QEasingCurve::InCubic).valueForProgress(t);
}

// Runs the step once after the next drawn frame, or on the next event loop pass when the plot has
// no window. A step that comes due after closing is dropped.
void EqPanelState::afterFrame(std::function<void()> step) {
    QPointer<EqPanelState> self(this);
    const auto run = [self, step] {
        if (self && !self->closed_) step();
    };
    QQuickWindow* window = plot_ ? plot_->window() : nullptr;
    if (!window) {
        QTimer::singleShot(0, this, run);
        return;
    }
    // frameSwapped can be emitted on the render thread, so the queued connection brings the step
    // to this object's thread. The update() below requests a frame, as an idle window might
    // otherwise not draw one.
    connect(window, &QQuickWindow::frameSwapped, this, run, Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
    window->update();
}

void EqPanelState::shown() {
    if (started_) return;
    started_ = true;
    afterFrame([this] { meter_->follow(true); });
}

// Runs once, whether called from outside or first by the destructor.
void EqPanelState::closed() {
    if (closed_) return;
    closed_ = true;
    tray_.stop();
    spectrum_->follow(false);
    meter_->follow(false);
    // A panel that goes while its bypass is held leaves the equalizer heard again, once the
    // work under way is done.
    if (eq_ && eq_->bypassHeld()) {
        QPointer<EqController> eq = eq_;
        // The controller is the timer's context, not the panel, which may already be destroyed
        // when the timer fires.
        QTimer::singleShot(0, eq, [eq] {
            if (eq) eq->holdBypass(false);
        });
    }
}

ks::Clock& EqPanelState::clock() const { return eq_ ? eq_->clock() : ks::Clock::system(); }

std::optional<double> EqPanelState::over() const { return spectrum_->over(); }

// Values of the controller --------------------------------------------------------------------

bool EqPanelState::on() const { return eq_ && eq_->on(); }
bool EqPanelState::bypassHeld() const { return eq_ && eq_->bypassHeld(); }
bool EqPanelState::preampAuto() const { return eq_ && eq_->editedProfile().preampAuto(); }
int EqPanelState::soloIndex() const { return eq_ && eq_->solo() ? *eq_->solo() : -1; }
// Lime marks the total curve as the one being heard; with a band soloed, or the equalizer not
// live, it is grey.
QColor EqPanelState::totalColor() const {
    return live_ && !soloOn_ ? EqColors::standard().lime : EqColors::standard().inactiveGrey;
}
int EqPanelState::scale() const { return eq_ ? eq_->scale() : 12; }
bool EqPanelState::canUndo() const { return eq_ && eq_->canUndo(); }
bool EqPanelState::canRedo() const { return eq_ && eq_->canRedo(); }
bool EqPanelState::hasCorrection() const { return eq_ && eq_->editedProfile().correction().has_value(); }
bool EqPanelState::correctionOn() const { return hasCorrection() && eq_->editedProfile().correction()->on; }
bool EqPanelState::editingAnother() const { return eq_ && eq_->editingAnother(); }

// Header ---------------------------------------------------------------------------------------

namespace {

QString resetName(const EqController& eq, bool correctionLayer) {
    const EqProfile& profile = eq.editedProfile();
    return correctionLayer && profile.correction() ? profile.correction()->model : profile.preset();
}

} // namespace

// A modified preset can be reset only while its saved bands still exist; the correction needs only
// its modified flag.
bool EqPanelState::resetShown() const {
    if (!eq_) return false;
    if (correctionLayer_) return corrModified_;
    return modified_ && eq_->presetBands(eq_->editedProfile().preset()).has_value();
}

QString EqPanelState::resetLabel() const { return eq_ ? QStringLiteral("Reset to ") + resetName(*eq_, correctionLayer_) : QString(); }

QString EqPanelState::resetTip() const {
    return eq_ ? QStringLiteral("Back to ") + resetName(*eq_, correctionLayer_) + QStringLiteral(" as saved") : QString();
}

// Slots ----------------------------------------------------------------------------------------

QString EqPanelState::presetName() const { return eq_ ? eq_->editedProfile().preset() : QString(); }

QColor EqPanelState::presetSwatch() const { return hasCorrection() ? EqColors::standard().mutedGrey : totalColor(); }

QString EqPanelState::presetLabel() const {
    return QStringLiteral("Preset, ") + presetName() + (modified_ ? QStringLiteral(", modified") : QString());
}

QString EqPanelState::correctionText() const {
    if (!hasCorrection()) return QStringLiteral("Pick your headphones");
    const EqCorrection& correction = *eq_->editedProfile().correction();
    return correction.on ? correction.model : correction.model + QStringLiteral(" \u00B7 off");
}

QColor EqPanelState::correctionColour() const {
    const EqColors& c = EqColors::standard();
    if (!hasCorrection()) return c.lightViolet;
    return correctionOn() ? c.nearWhite : c.mutedGrey;
}

QString EqPanelState::correctionLabel() const {
    return QStringLiteral("Correction, ") + correctionText() + (corrModified_ ? QStringLiteral(", modified") : QString());
}

QString EqPanelState::outputGlyph() const {
    return eq_ ? eqOutputGlyph(eq_->editing().kind) : eqOutputGlyph(EqOutputKind::speakers);
}

QString EqPanelState::outputCaption() const {
    return editingAnother() ? QStringLiteral("Editing output") : QStringLiteral("Output in use");
}

QString EqPanelState::outputName() const { return eq_ ? eq_->editing().name : QString(); }

QString EqPanelState::outputLabel() const {
    return outputCaption() + QStringLiteral(", ") + outputName() + QStringLiteral(". Outputs");
}

QString EqPanelState::bannerLead() const { return QStringLiteral("Editing ") + outputName(); }

QString EqPanelState::bannerRest() const {
    return QStringLiteral(". You\u2019re hearing ") + (eq_ ? eq_->inUse().name : QString()) + QStringLiteral(".");
}

// Footer ---------------------------------------------------------------------------------------

QString EqPanelState::trayButtonText() const {
    return selected_ ? QStringLiteral("Band %1").arg(*selected_ + 1) : QStringLiteral("Bands");
}

QString EqPanelState::trayButtonLabel() const {
    return selected_ ? QStringLiteral("Band %1 settings").arg(*selected_ + 1) : QStringLiteral("Band settings");
}

// This is the controller's setting, not what is visible: it can be true in the graphic view while
// trayWanted() is false.
bool EqPanelState::trayOpen() const { return eq_ && eq_->trayOpen(); }

QString EqPanelState::trayTip() const {
    return trayOpen() ? QStringLiteral("Fold the band settings away") : QStringLiteral("Show the band settings");
}

// The bound check matters between a change of selected_ and the next refresh, when bands_ can
// still be the older list.
int EqPanelState::selectedShape() const {
    return selected_ && *selected_ < bands_.size() ? int(bands_[*selected_].shape) : -1;
}

QString EqPanelState::preampText() const { return fmtDb(preamp_); }

QString EqPanelState::preampLabel() const {
    return QStringLiteral("Preamp, ") + fmtDb(preamp_) + QStringLiteral(" dB") +
           (preampAuto() ? QStringLiteral(", set by Auto") : QString()) + QStringLiteral(". Double-click to type");
}

QColor EqPanelState::preampColour() const {
    const EqColors& c = EqColors::standard();
    if (clipShown()) return c.amber;
    return preampAuto() ? c.dimGrey : c.nearWhite;
}

QString EqPanelState::preampTip() const {
    return preampAuto() ? QStringLiteral("Auto raises the level for cuts as far as this track has room, and lowers it "
                                         "just enough that boosts don\u2019t clip. Drag to set it yourself")
                        : QStringLiteral("Drag, or the arrows; a double-click is 0 dB");
}

// With Auto on, the note stays hidden even when the analyzer reports an over.
bool EqPanelState::clipShown() const { return on() && !preampAuto() && over().has_value(); }

QString EqPanelState::clipText() const {
    const std::optional<double> x = over();
    return x ? QStringLiteral("Limited by %1 dB").arg(*x, 0, 'f', 1) : QString();
}

QString EqPanelState::clipTip() const {
    const std::optional<double> x = over();
    if (!x || !eq_) return {};
    // Rounds down to a 0.5 dB step so that the advice covers the whole over: a preamp of -3.0 with
    // 1.2 over gives -4.2, hence -4.5. The 1e-9 keeps a value already on a step from dropping one
    // further through rounding error.
    const double lower = std::floor((eq_->preampDb() - *x) / 0.5 + 1e-9) * 0.5;
    return QStringLiteral("Lower the preamp to ") + fmtDb(lower) + QStringLiteral(" dB or use Auto.");
}

QString EqPanelState::clipAlert() const {
    const std::optional<double> x = over();
    return x ? QStringLiteral("Limiting by %1 dB. ").arg(*x, 0, 'f', 1) + clipTip() : QString();
}

// Actions --------------------------------------------------------------------------------------

void EqPanelState::select(int index) {
    // Any negative index means none. The upper end is left to refresh(), which turns 9 into 3 when
    // there are 4 bands.
    const std::optional<int> wanted = index >= 0 ? std::optional<int>(index) : std::nullopt;
    if (wanted == selected_) return;
    selected_ = wanted;
    refresh();
}

// The selection moves to the band before the removed one: removing index 2 of 5 selects 1,
// removing index 0 keeps 0, and removing the last one left selects none. The Batch keeps refreshes
// from adjusting the old selection meanwhile.
void EqPanelState::deleteBand(int index) {
    if (!eq_) return;
    Batch batch(*this);
    eq_->removeBand(index);
    const int left = int(eq_->editedBands().size());
    selected_ = left > 0 ? std::optional<int>(std::min(std::max(index - 1, 0), left - 1)) : std::nullopt;
    // An open shape menu is tied to a band index, which may name a different band after the
    // removal.
    if (shapeBand_) {
        menu_.clear();
        shapeBand_.reset();
    }
    // The selection and menu were changed directly, so this forces a refresh even if the
    // controller signalled nothing.
    pending_ = true;
}

void EqPanelState::setBand(int index, const EqBand& band) {
    if (eq_) eq_->updateBand(index, band);
}

// A second call for the soloed band ends the solo; a call for another band moves it there.
void EqPanelState::toggleSolo(int index) {
    if (!eq_) return;
    eq_->setSolo(eq_->solo() == index ? std::nullopt : std::optional<int>(index));
}

// Opening a menu for a band also selects that band; without one, an earlier shapeBand_ is cleared.
void EqPanelState::openMenu(const QString& menu, int band) {
    menu_ = menu;
    shapeBand_ = band >= 0 ? std::optional<int>(band) : std::nullopt;
    if (band >= 0) selected_ = band;
    refresh();
}

void EqPanelState::toggleMenu(const QString& menu) {
    if (!menu_.isEmpty() && menu_ == menu) closeMenu();
    else openMenu(menu);
}

void EqPanelState::closeMenu() {
    menu_.clear();
    shapeBand_.reset();
    refresh();
}

// With nothing to undo or redo it returns before touching the menu. Otherwise closing the menu and
// the step itself share one refresh.
void EqPanelState::history(bool undo) {
    if (!eq_ || (undo ? !eq_->canUndo() : !eq_->canRedo())) return;
    Batch batch(*this);
    if (!menu_.isEmpty() || shapeBand_) closeMenu();
    if (undo) eq_->undo();
    else eq_->redo();
}

bool EqPanelState::onKey(int key, int modifiers, bool autoRepeat, QQuickItem* focused) {
    const auto held = Qt::KeyboardModifiers(modifiers);
    const bool ctrl = held & Qt::ControlModifier;
    const bool alt = held & Qt::AltModifier;
    const bool shift = held & Qt::ShiftModifier;
    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. Alt is excluded because AltGr can arrive as
    // Ctrl+Alt. While text is typed the key is left to the field, and otherwise it counts as
    // handled even if there was nothing to undo.
    if (ctrl && !alt && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        if (ShellKeys::isTyping(focused)) return false;
        if (key == Qt::Key_Z && !shift) history(true);
        else history(false);
        return true;
    }
    // Each press closes one layer: a popup keeps the key from going further, then an open menu
    // closes, then the panel asks to close. Auto-repeat is ignored, or holding the key would close
    // the menu and then the panel.
    if (key == Qt::Key_Escape && !autoRepeat) {
        if (popupShowing_) return true;
        if (!menu_.isEmpty()) closeMenu();
        else Q_EMIT closeRequested();
        return true;
    }
    return false;
}

void EqPanelState::focusGraphic(int index, bool focused) {
    if (focused) {
        if (focusedGraphic_ == index) return;
        focusedGraphic_ = index;
    } else {
        // When focus moves from slider 3 to 4, the gain of 4 may arrive before the loss of 3; that
        // late loss must not clear the new focus.
        if (focusedGraphic_ != index) return;
        focusedGraphic_.reset();
    }
    refresh();
}

void EqPanelState::setOn(bool on) {
    if (eq_) eq_->setOn(on);
}

void EqPanelState::holdBypass(bool held) {
    if (eq_) eq_->holdBypass(held);
}

// Any text other than "graphic" selects the parametric view. An open shape menu closes in the same
// refresh.
void EqPanelState::chooseView(const QString& view) {
    if (!eq_) return;
    Batch batch(*this);
    if (menu_ == QLatin1String("shape")) closeMenu();
    eq_->setView(view == QLatin1String("graphic") ? EqView::graphic : EqView::parametric);
}

void EqPanelState::reset() {
    if (!eq_) return;
    Batch batch(*this);
    if (correctionLayer_) eq_->revertCorrection();
    else eq_->revert();
    // If the reverted list is empty, the refresh at the end of the Batch turns this selection into
    // none.
    select(0);
}

void EqPanelState::setPreampAuto(bool automatic) {
    if (eq_) eq_->setPreampAuto(automatic);
}

void EqPanelState::setPreampDb(double db) {
    if (eq_) eq_->setPreampDb(db);
}

// Changes only the controller's setting; the tray moves when the controller's changed signal leads
// to a refresh.
void EqPanelState::toggleTray() {
    if (eq_) eq_->setTrayOpen(!eq_->trayOpen());
}

void EqPanelState::backToOutputInUse() {
    if (eq_) eq_->editOutput(eq_->inUse().id);
}

} // namespace app
