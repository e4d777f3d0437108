/*
 * Backs three menus of the equalizer panel with values worked out on each read from the panel
 * state and its controller. Each state object relays the panel's change signal as its own, so the
 * menu's bindings read everything again after an edit. Actions run the other way, into the
 * controller or the panel, and several end by closing the menu. Only the presets menu keeps state
 * of its own: a name being entered, a preset being renamed and the last deletion.
 */
#include "app/eq/ui/menus/eq_panel_menus.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "app/eq/ui/eq_tokens.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace app {

EqPresetsMenuState::EqPresetsMenuState(QObject* parent) : QObject(parent) {}

void EqPresetsMenuState::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    // Without this the former panel's changes would still be relayed here. panel_ is a QPointer
    // and turns null when the panel is destroyed, after which the getters give their answers for
    // no panel.
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &EqPanelState::changed, this, &EqPresetsMenuState::changed);
    Q_EMIT panelStateChanged();
    Q_EMIT changed();
}

EqController* EqPresetsMenuState::eq() const { return panel_ ? panel_->eq() : nullptr; }

QString EqPresetsMenuState::current() const {
    const EqController* controller = eq();
    return controller ? controller->editedProfile().preset() : QString();
}

QVariantList EqPresetsMenuState::yours() const {
    const EqController* controller = eq();
    if (!controller) return {};
    const QString now = current();
    QVariantList rows;
    for (const auto& [name, bands] : controller->userPresets()) {
        const qsizetype n = bands.size();
        rows.append(QVariantMap{
            {QStringLiteral("name"), name},
            {QStringLiteral("count"), QString::number(n) + (n == 1 ? QStringLiteral(" band") : QStringLiteral(" bands"))},
            {QStringLiteral("current"), name == now},
            {QStringLiteral("renaming"), renaming_ && *renaming_ == name},
        });
    }
    return rows;
}

QVariantList EqPresetsMenuState::builtIn() const {
    const EqController* controller = eq();
    if (!controller) return {};
    const QString now = current();
    // When the current name belongs to a user preset, no built-in row is marked, even one of the
    // same name.
    const bool user = controller->isUserPreset(now);
    QVariantList rows;
    for (const QString& name : EqController::builtInPresetNames())
        rows.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("current"), !user && name == now}});
    return rows;
}

bool EqPresetsMenuState::emptyNoteShown() const {
    const EqController* controller = eq();
    // Starting a new name hides the note although the list is still empty.
    return controller && controller->userPresets().isEmpty() && !newPresetName_;
}

bool EqPresetsMenuState::canRevert() const {
    const EqController* controller = eq();
    // The preset must still be known to the controller, or there would be no bands to go back to.
    return controller && controller->isModified() && controller->presetBands(current()).has_value();
}

bool EqPresetsMenuState::canSave() const {
    const EqController* controller = eq();
    return controller && controller->isUserPreset(current()) && controller->isModified();
}

QString EqPresetsMenuState::saveTip() const {
    if (!EqController::builtInPresetNames().contains(current())) return {};
    return QStringLiteral("Presets that came with the app can't be saved over. Save as new keeps your changes.");
}

QString EqPresetsMenuState::deletedNote() const {
    return deleted_ ? QStringLiteral("Deleted \u201C") + deleted_->name + QStringLiteral("\u201D") : QString();
}

QString EqPresetsMenuState::newName(const EqController& eq) {
    // Gaps are filled first: with "My preset 1" and "My preset 3" taken, the result is "My preset
    // 2".
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("My preset ") + QString::number(n);
        if (!eq.presetBands(name)) return name;
    }
}

void EqPresetsMenuState::choose(const QString& name) {
    EqController* controller = eq();
    if (!controller) return;
    controller->applyPreset(name);
    // The bands are read after applyPreset(), so the test sees what the chosen preset left. panel_
    // needs no check of its own below, because eq() returns a controller only through a panel.
    const bool none = controller->isUserPreset(name) && controller->editedBands().isEmpty();
    panel_->select(none ? -1 : 0);
    panel_->closeMenu();
}

void EqPresetsMenuState::startNew() {
    const EqController* controller = eq();
    if (!controller) return;
    // The stored name is both the suggestion and the flag: while it has a value, naming() is true.
    newPresetName_ = newName(*controller);
    Q_EMIT changed();
}

bool EqPresetsMenuState::saveNamed(const QString& given) {
    EqController* controller = eq();
    const QString name = given.trimmed();
    // A blank name or a missing controller gives true with nothing saved and newPresetName_
    // untouched, so true means "not refused" rather than "saved".
    if (!controller || name.isEmpty()) return true;
    if (EqController::builtInPresetNames().contains(name)) return false;
    controller->savePreset(name);
    newPresetName_.reset();
    Q_EMIT changed();
    return true;
}

void EqPresetsMenuState::cancelNew() {
    if (!newPresetName_) return;
    newPresetName_.reset();
    Q_EMIT changed();
}

void EqPresetsMenuState::startRename(const QString& name) {
    renaming_ = name;
    Q_EMIT changed();
}

void EqPresetsMenuState::rename(const QString& from, const QString& to) {
    if (EqController* controller = eq()) controller->renamePreset(from, to);
    // Renaming ends whatever the controller made of the request.
    renaming_.reset();
    Q_EMIT changed();
}

void EqPresetsMenuState::cancelRename() {
    if (!renaming_) return;
    renaming_.reset();
    Q_EMIT changed();
}

void EqPresetsMenuState::remove(const QString& name) {
    EqController* controller = eq();
    if (!controller || !controller->isUserPreset(name)) return;
    // The bands and the place must be collected before deletePreset(), since they are read from
    // the controller's list. The place counts the presets ahead of the match: removing the third
    // of three gives 2.
    Deleted gone{name, {}, 0};
    for (const auto& [kept, bands] : controller->userPresets()) {
        if (kept == name) {
            gone.bands = bands;
            break;
        }
        ++gone.place;
    }
    // A rename in progress on this preset would otherwise go on naming one that is gone.
    if (renaming_ && *renaming_ == name) renaming_.reset();
    // Only the latest deletion is held, so a second one replaces the first. It is stored before
    // the controller is called, so that a change relayed during the call already finds the note.
    deleted_ = std::move(gone);
    controller->deletePreset(name);
    Q_EMIT changed();
}

void EqPresetsMenuState::undoDelete() {
    if (!deleted_) return;
    // The record is taken out before the controller is called, so a repeated undo finds nothing
    // and returns.
    const Deleted gone = *std::exchange(deleted_, std::nullopt);
    if (EqController* controller = eq()) controller->restorePreset(gone.name, gone.bands, gone.place);
    Q_EMIT changed();
}

void EqPresetsMenuState::revert() {
    // revert() and save() test their own conditions again, so a call that comes after the state
    // has moved on does nothing. Neither emits changed() itself, as no member of this object
    // alters.
    if (EqController* controller = eq(); controller && canRevert()) controller->revert();
}

void EqPresetsMenuState::save() {
    if (EqController* controller = eq(); controller && canSave()) controller->savePreset(current());
}

EqOutputsMenuState::EqOutputsMenuState(QObject* parent) : QObject(parent) {}

void EqOutputsMenuState::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &EqPanelState::changed, this, &EqOutputsMenuState::changed);
    Q_EMIT panelStateChanged();
    Q_EMIT changed();
}

QString EqOutputsMenuState::detailOf(const EqController& eq, const EqOutput& output) {
    const EqProfile& profile = eq.profileFor(output.id);
    const std::optional<QList<EqBand>> preset = eq.presetBands(profile.preset());
    // A preset name the controller does not know counts as modified, as there are no bands to
    // compare with. The empty case must be tested first, because the comparison dereferences the
    // optional.
    const bool modified = !preset || *preset != profile.bands();
    QStringList parts{eqOutputKindText(output.kind), profile.preset() + (modified ? QStringLiteral(", modified") : QString())};
    if (profile.correction()) parts << QStringLiteral("Correction: ") + profile.correction()->model;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QVariantList EqOutputsMenuState::rows() const {
    const EqController* eq = panel_ ? panel_->eq() : nullptr;
    if (!eq) return {};
    QVariantList rows;
    for (const EqOutput& output : eq->outputs()) {
        // The edited output and the one in use are compared separately, so a row may carry either
        // mark, both or neither.
        const bool editing = output.id == eq->editing().id;
        // The word is used again in the longer label: an output named "Speakers" gets "Edit" and
        // "Edit Speakers profile".
        const QString button = editing ? QStringLiteral("Editing") : QStringLiteral("Edit");
        rows.append(QVariantMap{
            {QStringLiteral("id"), output.id},
            {QStringLiteral("name"), output.name},
            {QStringLiteral("glyph"), eqOutputGlyph(output.kind)},
            {QStringLiteral("inUse"), output.id == eq->inUse().id},
            {QStringLiteral("editing"), editing},
            {QStringLiteral("detail"), detailOf(*eq, output)},
            {QStringLiteral("button"), button},
            {QStringLiteral("buttonLabel"), button + QLatin1Char(' ') + output.name + QStringLiteral(" profile")},
        });
    }
    return rows;
}

void EqOutputsMenuState::edit(const QString& outputId) {
    EqController* eq = panel_ ? panel_->eq() : nullptr;
    if (!eq) return;
    if (outputId != eq->editing().id) eq->editOutput(outputId);
    panel_->closeMenu();
}

EqShapeMenuState::EqShapeMenuState(QObject* parent) : QObject(parent) {}

void EqShapeMenuState::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) {
        connect(panel_, &EqPanelState::changed, this, &EqShapeMenuState::changed);
        // The other two menus relay changed() alone. This one also reads the panel's shape band,
        // plot size and range, and relays inputsChanged() too.
        connect(panel_, &EqPanelState::inputsChanged, this, &EqShapeMenuState::changed);
    }
    Q_EMIT panelStateChanged();
    Q_EMIT changed();
}

int EqShapeMenuState::band() const {
    if (!panel_) return -1;
    const int index = panel_->shapeBand();
    // The panel's index is checked against the present band count, because bands can be deleted
    // while an index is still held. With three bands, index 3 gives −1, and the actions below then
    // do nothing.
    return index >= 0 && index < panel_->bandCount() ? index : -1;
}

std::optional<EqBand> EqShapeMenuState::current() const {
    const int index = band();
    if (index < 0) return std::nullopt;
    // The caller gets a copy. Altering it has no effect until it is handed to setBand(), which is
    // how the setters below work.
    return panel_->bands()[index];
}

QString EqShapeMenuState::title() const { return QStringLiteral("Band ") + QString::number(band() + 1); }

QVariantList EqShapeMenuState::shapes() const {
    const std::optional<EqBand> now = current();
    QVariantList rows;
    for (EqShape shape : {EqShape::bell, EqShape::lowShelf, EqShape::highShelf, EqShape::tilt, EqShape::lowCut,
                          EqShape::highCut, EqShape::bandPass, EqShape::notch})
        rows.append(QVariantMap{{QStringLiteral("shape"), int(shape)},
                                {QStringLiteral("label"), labelOf(shape)},
                                {QStringLiteral("current"), now && now->shape == shape}});
    return rows;
}

bool EqShapeMenuState::slopeActive() const {
    const std::optional<EqBand> now = current();
    return now && eqIsCut(now->shape);
}

int EqShapeMenuState::slope() const {
    const std::optional<EqBand> now = current();
    return now ? int(now->slope) : 12;
}

QString EqShapeMenuState::soloText() const {
    // Solo on another band still offers to solo this one.
    return panel_ && panel_->soloOn() && panel_->soloIndex() == band() ? QStringLiteral("Stop solo")
                                                                       : QStringLiteral("Solo this band");
}

QString EqShapeMenuState::onText() const {
    const std::optional<EqBand> now = current();
    return now && !now->on ? QStringLiteral("Turn band on") : QStringLiteral("Turn band off");
}

QPointF EqShapeMenuState::placement(const EqBand& band, QSizeF plot, double range) {
    // 224 is the menu's width of 220 and a margin of 4. In a plot 600 wide, a band at x 500 would
    // put the menu at 522 and is held at 376. The inner max keeps the upper limit from falling
    // under 4 in a narrow plot, which std::clamp requires.
    const double x = std::clamp(eqX(band.freq, plot.width()) + 22, 4.0, std::max(4.0, plot.width() - 224));
    const double db = eqHasGain(band.shape) ? band.gain : 0.0;
    // The upper limit of 30 keeps the menu near the top of the plot: a point at y 100 gives 80 and
    // is held at 30.
    const double y = std::clamp(eqY(db, range, plot.height()) - 20, 4.0, 30.0);
    return {x, y};
}

QPointF EqShapeMenuState::at() const {
    const std::optional<EqBand> now = current();
    // Without a band the menu stands at the smallest position placement() can return.
    if (!now) return {4, 4};
    return placement(*now, panel_->plotSize(), panel_->range());
}

void EqShapeMenuState::setShape(int shape) {
    std::optional<EqBand> now = current();
    // The check comes before the cast and relies on bell being the first and notch the last value
    // of the enum.
    if (!now || shape < int(EqShape::bell) || shape > int(EqShape::notch)) return;
    now->shape = EqShape(shape);
    // The menu stays open after a change of shape or slope, while solo, on and off, and delete
    // close it.
    panel_->setBand(band(), *now);
}

void EqShapeMenuState::setSlope(int slope) {
    std::optional<EqBand> now = current();
    // A slope is taken for cut shapes only, the same condition that slopeActive() reports.
    if (!now || !eqIsCut(now->shape)) return;
    now->slope = slope;
    panel_->setBand(band(), *now);
}

void EqShapeMenuState::toggleSolo() {
    const int index = band();
    if (index < 0) return;
    panel_->toggleSolo(index);
    panel_->closeMenu();
}

void EqShapeMenuState::toggleOn() {
    std::optional<EqBand> now = current();
    if (!now) return;
    // The new state is derived from the band as it is at the call, not from the text the menu last
    // showed.
    now->on = !now->on;
    panel_->setBand(band(), *now);
    panel_->closeMenu();
}

void EqShapeMenuState::remove() {
    // Read once, before the deletion: afterwards the same index could address the band that
    // followed.
    const int index = band();
    if (index < 0) return;
    panel_->deleteBand(index);
    panel_->closeMenu();
}

} // namespace app
