/*
 * Holds the equalizer settings of each known output and carries changes to the sound, the store
 * and the listeners. Edits make a new profile and go through setProfileOf, which records an undo
 * step where asked and ends in changedStep: follow updates the glides, apply sends the chain built
 * from them, then come the save and the signal. Profiles are never changed in place, so the
 * history and the profile map can share them by pointer. Edits go to the output being edited,
 * while the chain comes from the one in use; solo and bypass count just when both are the same.
 */
#include "app/eq/eq_controller.h"

#include "app/eq/eq_curves.h"
#include "app/eq/eq_engine.h"
#include "app/eq/eq_output_watcher.h"
#include "app/eq/eq_presets.h"
#include "app/state/preferences.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/json_fields.h"

#include <algorithm>
#include <cmath>
#include <QRegularExpression>

#include <functional>

namespace app {
namespace {

namespace jf = ks::jsonfields;
using Json = nlohmann::ordered_json;

const QString yours = QStringLiteral("Yours");

bool isCount(qint64 count) { return count == 10 || count == 15 || count == 31; }

QString layerName(EqLayer layer) { return layer == EqLayer::correction ? QStringLiteral("correction") : QStringLiteral("preset"); }

Json bandArray(const QList<EqBand>& bands) {
    Json array = Json::array();
    for (const EqBand& band : bands) array.push_back(band.toJson());
    return array;
}

// Anything but a list of exactly two numbers gives nothing and does not throw, so a damaged window
// position is dropped without marking the settings as unreadable.
std::optional<std::pair<double, double>> numberPair(const Json* value) {
    if (!value || !value->is_array() || value->size() != 2 || !(*value)[0].is_number() || !(*value)[1].is_number())
        return std::nullopt;
    return std::pair{(*value)[0].get<double>(), (*value)[1].get<double>()};
}

// A missing key gives an empty list and items that are not texts are skipped, but a value that is
// no list throws, which load counts as damage.
QStringList textsOf(const Json& root, const char* key) {
    QStringList texts;
    const Json* list = jf::find(root, key);
    if (!list) return texts;
    if (!list->is_array()) throw ks::Error(QStringLiteral("The value of “%1” is not a list.").arg(QLatin1String(key)));
    for (const Json& item : *list)
        if (item.is_string()) texts << jf::textOf(item);
    return texts;
}

} // namespace

// These texts are also stored. When reading, load looks for “graphic” and takes anything else as
// parametric.
QString toString(EqView view) { return view == EqView::graphic ? QStringLiteral("graphic") : QStringLiteral("parametric"); }

EqController::EqController(Preferences& preferences, EqCapabilities capabilities, EqEngine& engine,
                           EqOutputWatcher& watcher, ks::Clock& clock)
    : preferences_(preferences), capabilities_(std::move(capabilities)), engine_(engine), watcher_(&watcher),
      clock_(clock), saveTimer_(clock.makeTimer()), glideTimer_(clock.makeTimer()) {
    saveTimer_->onTimeout = [this] { ks::runDetached(save(), QStringLiteral("the equalizer settings could not be saved: ")); };
    glideTimer_->setRepeating(true);
    glideTimer_->onTimeout = [this] { glideStep(); };
    // The order counts. Stored profiles must be there before rememberOutput, which adds a flat one
    // just where none exists and replaces the stored description of the output with the current
    // one. The glides need their start values from follow before apply builds the first chain.
    load();
    inUse_ = watcher.current();
    rememberOutput(inUse_);
    watching_ = connect(&watcher, &EqOutputWatcher::changed, this, &EqController::outputChanged);
    follow();
    apply();
}

EqController::~EqController() {
    glideTimer_->stop();
    disconnect(watching_);
    // A save still waiting for its timer would be lost, so it starts now. The task runs at once up
    // to its first wait, so toJson has read the members before they are destroyed.
    if (saveTimer_->isActive()) ks::runDetached(save(), QStringLiteral("the equalizer settings could not be saved: "));
}

// Loading ------------------------------------------------------------------------------------

void EqController::load() {
    const std::optional<QString> text = preferences_.getString(QLatin1String(storeKey));
    if (!text) {
        // A value of another type is as damaged as a text that does not parse: kept, not lost.
        if (const std::optional<Json> other = preferences_.value(QLatin1String(storeKey)))
            keepUnreadable(QString::fromStdString(other->dump()), QStringLiteral("not a text"));
        return;
    }
    Json root;
    try {
        root = Json::parse(text->toStdString());
    } catch (const std::exception& failure) {
        keepUnreadable(*text, QString::fromUtf8(failure.what()));
        return;
    }
    if (!root.is_object()) {
        keepUnreadable(*text, QStringLiteral("not an object"));
        return;
    }

    bool complete = true;
    // Each entry is read in a step of its own, so a damaged one costs just itself and the rest
    // still loads. One failure is enough to have the original text kept at the end.
    const auto guarded = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& failure) {
            ks::debugLog(QStringLiteral("part of the equalizer settings could not be read: ") + ks::messageOf(failure));
            complete = false;
        }
    };
    const auto listAt = [&](const char* key) -> const Json* {
        const Json* list = jf::find(root, key);
        return list && list->is_array() ? list : nullptr;
    };

    if (const Json* on = jf::find(root, "on")) on_ = on->is_boolean() && on->get<bool>();
    if (const Json* outputs = listAt("outputs")) {
        for (const Json& item : *outputs) {
            guarded([&] {
                if (!item.is_object()) throw ks::Error(QStringLiteral("An output entry is not an object."));
                const Json* stored = jf::find(item, "output");
                const std::optional<EqOutput> output = stored ? EqOutput::fromJson(*stored) : std::nullopt;
                if (!output) return;
                // The output is noted before its profile is read: if the profile throws, the
                // output stays known and counts as flat.
                known_[output->id] = *output;
                const Json* profile = jf::find(item, "profile");
                if (profile && profile->is_object())
                    profiles_.insert(output->id, std::make_shared<const EqProfile>(EqProfile::fromJson(*profile)));
            });
        }
    }
    if (const Json* presets = listAt("presets")) {
        for (const Json& item : *presets) {
            guarded([&] {
                if (!item.is_object()) throw ks::Error(QStringLiteral("A preset entry is not an object."));
                const Json* name = jf::find(item, "name");
                // A stored preset with a built-in name is skipped, because presetBands looks among
                // the user's presets first and it would hide the built-in one.
                if (!name || !name->is_string() || isBuiltInPreset(jf::textOf(*name))) return;
                QList<EqBand> bands;
                if (const Json* list = jf::optionalArray(item, "bands", "equalizer preset"))
                    for (const Json& band : *list) bands.append(EqBand::fromJson(band));
                userPresets_[jf::textOf(*name)] = EqProfile::fitBands(std::move(bands));
            });
        }
    }
    if (const Json* corrections = listAt("corrections")) {
        for (const Json& item : *corrections) {
            guarded([&] {
                if (std::optional<EqCorrection> correction = EqCorrection::fromJson(item))
                    userCorrections_[correction->model] = std::move(*correction);
            });
        }
    }
    guarded([&] {
        const auto is = [&](const char* key, const Json& wanted) {
            const Json* value = jf::find(root, key);
            return value && *value == wanted;
        };
        view_ = is("view", "graphic") ? EqView::graphic : EqView::parametric;
        const Json* count = jf::find(root, "graphic");
        const std::optional<qint64> graphic = count ? jf::integerOf(*count) : std::nullopt;
        // Just 10, 15 and 31 are valid counts; a stored 20 becomes 10.
        graphicCount_ = graphic && isCount(*graphic) ? int(*graphic) : 10;
        scale_ = is("scale", 24) ? 24 : 12;
        // toJson writes these flags just when they differ from their default, so a missing key has
        // to read as the default: true for the first three, false for the two after them.
        spectrumBefore_ = !is("before", false);
        spectrumAfter_ = !is("after", false);
        playerBarButton_ = !is("button", false);
        poppedOut_ = is("out", true);
        trayOpen_ = is("tray", true);
        if (const auto at = numberPair(jf::find(root, "window"))) windowAt_ = QPointF(at->first, at->second);
        if (const auto grow = numberPair(jf::find(root, "grow")); grow && grow->first >= 0 && grow->second >= 0)
            windowGrow_ = QSizeF(grow->first, grow->second);
        recent_ = textsOf(root, "recent").mid(0, recentLimit);
        pinned_ = textsOf(root, "pinned");
        pinned_.removeDuplicates();
    });
    if (!complete) keepUnreadable(*text, QStringLiteral("some entries"));
}

// The next save overwrites the stored settings with what could be read, so the whole original
// text, not just its damaged part, is copied to a key of its own first.
void EqController::keepUnreadable(const QString& text, const QString& reason) {
    ks::debugLog(QStringLiteral("the equalizer settings could not all be read (%1); kept as %2")
                     .arg(reason, QLatin1String(unreadKey)));
    ks::runDetached(preferences_.setString(QLatin1String(unreadKey), text),
                    QStringLiteral("the unreadable equalizer settings could not be kept: "));
    loadNotice_ = QStringLiteral("Some equalizer settings could not be read, so they were set aside. The rest were "
                                 "loaded.");
}

nlohmann::ordered_json EqController::toJson() const {
    Json out = Json::object();
    out["on"] = on_;
    Json outputs = Json::array();
    for (const auto& [id, output] : known_) {
        Json entry = Json::object();
        entry["output"] = output.toJson();
        // profileFor gives the flat profile where none is stored, so each known output is written
        // with a complete profile.
        entry["profile"] = profileFor(id).toJson();
        outputs.push_back(std::move(entry));
    }
    out["outputs"] = std::move(outputs);
    Json presets = Json::array();
    for (const auto& [name, bands] : userPresets_) {
        Json entry = Json::object();
        entry["name"] = jf::utf8(name);
        entry["bands"] = bandArray(bands);
        presets.push_back(std::move(entry));
    }
    out["presets"] = std::move(presets);
    if (!userCorrections_.empty()) {
        Json corrections = Json::array();
        for (const auto& [name, correction] : userCorrections_) corrections.push_back(correction.toJson());
        out["corrections"] = std::move(corrections);
    }
    out["view"] = jf::utf8(toString(view_));
    out["graphic"] = graphicCount_;
    out["scale"] = scale_;
    if (!spectrumBefore_) out["before"] = false;
    if (!spectrumAfter_) out["after"] = false;
    if (!playerBarButton_) out["button"] = false;
    if (poppedOut_) out["out"] = true;
    if (trayOpen_) out["tray"] = true;
    if (windowAt_) out["window"] = Json::array({windowAt_->x(), windowAt_->y()});
    if (windowGrow_) out["grow"] = Json::array({windowGrow_->width(), windowGrow_->height()});
    const auto texts = [](const QStringList& list) {
        Json array = Json::array();
        for (const QString& text : list) array.push_back(jf::utf8(text));
        return array;
    };
    if (!recent_.isEmpty()) out["recent"] = texts(recent_);
    if (!pinned_.isEmpty()) out["pinned"] = texts(pinned_);
    return out;
}

QCoro::Task<void> EqController::save() {
    // Stopping the timer first keeps a direct call, as from close, from being followed by a second
    // save of the same state.
    saveTimer_->stop();
    co_await preferences_.setUtf8String(QLatin1String(storeKey), toJson().dump());
}

QCoro::Task<void> EqController::close() {
    // The watcher is silenced before the last save, so that no output change can schedule another
    // one after it. As save stops the timer, the destructor then has nothing left to write unless
    // a setting changed since.
    disconnect(watching_);
    if (watcher_) watcher_->dispose();
    co_await save();
}

// Common steps -------------------------------------------------------------------------------

void EqController::scheduleSave() {
    // Each change starts the wait anew, so dragging a band leads to one write, made saveDelayMs
    // after the last movement.
    saveTimer_->stop();
    saveTimer_->start(saveDelayMs);
}

// Building throws for a cut of an unknown slope. The failure ends here: the engine is not called
// and keeps its earlier chain, while the caller still saves and signals the change.
void EqController::apply() {
    try {
        engine_.apply(chain());
    } catch (const std::exception& failure) {
        ks::debugLog(QStringLiteral("the equalizer chain could not be built: ") + ks::messageOf(failure));
    }
}

// follow has to run before apply, since the chain is built from the glide values it sets. Callers
// pass false for state that is not stored: bypass, solo, the edited output and layer, and the
// track's levels.
void EqController::changedStep(bool save) {
    follow();
    apply();
    if (save) scheduleSave();
    Q_EMIT changed();
}

void EqController::rememberOutput(const EqOutput& output) {
    known_[output.id] = output;
    if (!profiles_.contains(output.id)) profiles_.insert(output.id, std::make_shared<const EqProfile>(EqProfile::flat()));
}

void EqController::outputChanged(const EqOutput& output) {
    // A report that changes nothing must not go on, as it would end solo and bypass.
    if (output.id == inUse_.id && output == inUse_) return;
    inUse_ = output;
    rememberOutput(output);
    // From here on the edited output is the one in use, which is expressed by having no id. Solo
    // and bypass belonged to the sound of the earlier output and end with it.
    if (editingId_ == output.id) editingId_.reset();
    solo_.reset();
    bypassHeld_ = false;
    changedStep();
}

EqController::ProfileRef EqController::storedProfile(const QString& outputId) const {
    static const ProfileRef flat = std::make_shared<const EqProfile>(EqProfile::flat());
    return profiles_.value(outputId, flat);
}

// The reference is valid as long as something holds that profile. Derive the new profile from it
// before setProfileOf puts another in its place.
const EqProfile& EqController::profileFor(const QString& outputId) const {
    if (const auto found = profiles_.constFind(outputId); found != profiles_.constEnd()) return **found;
    return EqProfile::flat();
}

bool EqController::same(const ProfileRef& a, const ProfileRef& b) {
    // Comparing pointers settles the common case cheaply; otherwise two profiles are the same when
    // they would be stored as the same text.
    return a == b || a->toJson().dump() == b->toJson().dump();
}

void EqController::clearSoloIfStale() {
    if (solo_ && *solo_ >= editedBands().size()) solo_.reset();
}

void EqController::setBands(QList<EqBand> bands, const std::optional<QString>& merge, std::optional<int> countBefore) {
    const EqProfile& profile = editedProfile();
    // layer() answers correction just when the profile has one, so the optional can be read here
    // without another check.
    if (layer() == EqLayer::correction) {
        // A correction may hold more bands than a preset: it is never cut.
        EqCorrection correction = *profile.correction();
        correction.bands = std::move(bands);
        setProfile(profile.withCorrection(std::move(correction)), merge, countBefore);
    } else {
        setProfile(profile.withBands(EqProfile::fitBands(std::move(bands))), merge, countBefore);
    }
}

void EqController::setProfile(EqProfile profile, const std::optional<QString>& merge, std::optional<int> countBefore,
                              bool step) {
    setProfileOf(editing().id, std::move(profile), merge, countBefore, step);
}

void EqController::setProfileOf(const QString& id, EqProfile profile, const std::optional<QString>& merge,
                                std::optional<int> countBefore, bool step) {
    auto after = std::make_shared<const EqProfile>(std::move(profile));
    // The step has to be recorded before the insert, while storedProfile still gives the earlier
    // profile. Without a countBefore the graphic count is taken as unchanged.
    if (step) recordStep(id, storedProfile(id), after, merge, countBefore.value_or(graphicCount_));
    profiles_.insert(id, std::move(after));
    // Solo is an index into the bands of the output in use and means nothing while another one is
    // edited.
    if (editingAnother()) solo_.reset();
    clearSoloIfStale();
    changedStep();
}

void EqController::recordStep(const QString& outputId, ProfileRef before, ProfileRef after,
                              const std::optional<QString>& merge, int countBefore) {
    std::vector<Step>& steps = undo_[outputId];
    const qint64 now = clock_.monotonicUs();
    // Just the step recorded last can take in another change. Clearing lastStep_, as undo or a
    // switch of output does, therefore ends merging, and so does a step recorded for another
    // output in between.
    if (merge && lastStep_ && !steps.empty() && steps.back().serial == *lastStep_) {
        Step& last = steps.back();
        if (last.merge == merge && last.view == view_ && last.layer == layer() && now - last.atUs < mergeWindowUs) {
            last.after = after;
            last.countAfter = graphicCount_;
            // The window counts from the latest change, not the first, so a long drag stays one
            // step as long as its movements follow each other closely.
            last.atUs = now;
            // A drag that ends where it began leaves no step behind.
            if (same(last.before, after) && last.countBefore == graphicCount_) {
                steps.pop_back();
                lastStep_.reset();
            }
            return;
        }
    }
    if (same(before, after) && countBefore == graphicCount_) return;
    // A new step makes the undone ones unreachable, but just for this output. A change that turns
    // out to be none has returned above and leaves redo as it was.
    redo_.remove(outputId);
    const quint64 serial = nextSerial_++;
    steps.push_back(Step{std::move(before), std::move(after), view_, layer(), countBefore, graphicCount_, merge, now, serial});
    lastStep_ = serial;
    if (steps.size() > size_t(historyLimit)) steps.erase(steps.begin());
}

void EqController::travel(bool back) {
    const QString id = editing().id;
    std::vector<Step>& from = back ? undo_[id] : redo_[id];
    if (from.empty()) return;
    // The step is copied before pop_back destroys it, then moves unchanged to the other history.
    // Undo puts its before profile in place and redo its after profile. View and layer come back
    // too, so the change shows up where it was made.
    Step step = from.back();
    from.pop_back();
    (back ? redo_[id] : undo_[id]).push_back(step);
    // Otherwise the next edit could merge into a step by the serial of one that has been undone.
    lastStep_.reset();
    profiles_.insert(id, back ? step.before : step.after);
    view_ = step.view;
    wantedLayer_ = step.layer;
    graphicCount_ = back ? step.countBefore : step.countAfter;
    clearSoloIfStale();
    changedStep();
}

// View and window state ------------------------------------------------------------------------

void EqController::setView(EqView view) {
    if (view == view_) return;
    view_ = view;
    // recordStep compares the views too, but switching away and back quickly would pass that test
    // and join edits from before and after.
    lastStep_.reset();
    changedStep();
}

void EqController::setScale(int scale) {
    if ((scale != 12 && scale != 24) || scale == scale_) return;
    scale_ = scale;
    changedStep();
}

void EqController::setPlayerBarButton(bool shown) {
    if (shown == playerBarButton_) return;
    playerBarButton_ = shown;
    changedStep();
}

void EqController::setPoppedOut(bool out) {
    if (out == poppedOut_) return;
    poppedOut_ = out;
    changedStep();
}

void EqController::setWindowAt(double x, double y) {
    const QPointF at(x, y);
    if (windowAt_ == at) return;
    windowAt_ = at;
    changedStep();
}

void EqController::setWindowGrow(double width, double height) {
    std::optional<QSizeF> grow;
    // A negative side counts as 0, so 120 by -5 is kept as 120 by 0. When neither side is positive
    // nothing is stored. load accepts just sizes that fit this rule.
    if (width > 0 || height > 0) grow = QSizeF(std::max(width, 0.0), std::max(height, 0.0));
    if (grow == windowGrow_) return;
    windowGrow_ = grow;
    scheduleSave();
}

void EqController::setTrayOpen(bool open) {
    if (open == trayOpen_) return;
    trayOpen_ = open;
    scheduleSave();
    Q_EMIT changed();
}

void EqController::setPinned(const QString& model, bool pinned) {
    if (pinned == pinned_.contains(model)) return;
    if (pinned) pinned_.append(model);
    else pinned_.removeAll(model);
    scheduleSave();
    Q_EMIT changed();
}

// On, bypass and solo --------------------------------------------------------------------------

void EqController::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    if (!on) solo_.reset();
    changedStep();
}

void EqController::toggle() { setOn(!on_); }

void EqController::holdBypass(bool held) {
    // Just the start is refused while another output is edited. The release has to get through, or
    // bypass would stay on.
    if (held && editingAnother()) return;
    if (held == bypassHeld_) return;
    bypassHeld_ = held;
    changedStep(false);
}

void EqController::setSolo(std::optional<int> index) {
    // An index that can't be used ends solo instead of being ignored.
    if (editingAnother() || (index && (*index < 0 || *index >= editedBands().size()))) index.reset();
    if (index == solo_) return;
    solo_ = index;
    changedStep(false);
}

// Outputs and layers -------------------------------------------------------------------------

const EqOutput& EqController::editing() const {
    if (editingId_)
        if (const auto found = known_.find(*editingId_); found != known_.end()) return found->second;
    return inUse_;
}

bool EqController::editingAnother() const { return editingId_ && *editingId_ != inUse_.id; }

QList<EqOutput> EqController::outputs() const {
    QList<EqOutput> list{inUse_};
    for (const auto& [id, output] : known_)
        if (id != inUse_.id) list.append(output);
    return list;
}

void EqController::editOutput(const QString& outputId) {
    // The output in use is stored as no id, so the editor follows along when playback moves to
    // another output.
    const std::optional<QString> wanted = outputId == inUse_.id ? std::nullopt : std::optional<QString>(outputId);
    if (wanted == editingId_) return;
    if (wanted && !known_.contains(*wanted)) return;
    editingId_ = wanted;
    solo_.reset();
    lastStep_.reset();
    changedStep(false);
}

EqLayer EqController::layer() const {
    // The wish for the correction layer outlasts a profile without a correction: the preset layer
    // shows meanwhile, and the correction layer returns with the next profile that has one.
    return wantedLayer_ == EqLayer::correction && editedProfile().correction() ? EqLayer::correction : EqLayer::preset;
}

void EqController::setLayer(EqLayer wanted) {
    if (wanted == layer()) return;
    if (wanted == EqLayer::correction && !editedProfile().correction()) return;
    wantedLayer_ = wanted;
    solo_.reset();
    lastStep_.reset();
    changedStep(false);
}

// The result is a copy. Edits change it and hand it to setBands, which puts it back into the layer
// it came from.
QList<EqBand> EqController::editedBands() const {
    const EqProfile& profile = editedProfile();
    return layer() == EqLayer::correction ? profile.correction()->bands : profile.bands();
}

// Bands ----------------------------------------------------------------------------------------

std::optional<int> EqController::addBand(const EqBand& band) {
    QList<EqBand> bands = editedBands();
    if (bands.size() >= maxEditedBands) return std::nullopt;
    bands.append(band);
    const int index = int(bands.size() - 1);
    setBands(std::move(bands));
    return index;
}

void EqController::updateBand(int index, const EqBand& band) {
    QList<EqBand> bands = editedBands();
    if (index < 0 || index >= bands.size() || bands[index] == band) return;
    bands[index] = band;
    // Updates of one band share a key, such as band/preset/2, so recordStep can fold a drag into
    // one undo step. Another band or layer gives another key.
    setBands(std::move(bands), QStringLiteral("band/%1/%2").arg(layerName(layer())).arg(index));
}

void EqController::removeBand(int index) {
    QList<EqBand> bands = editedBands();
    if (index < 0 || index >= bands.size()) return;
    // The index has to follow its band: with band 3 alone and band 1 removed, solo becomes 2.
    // clearSoloIfStale checks just the range and would not notice that a different band had moved
    // into the place.
    if (solo_ == index) solo_.reset();
    else if (solo_ && *solo_ > index) solo_ = *solo_ - 1;
    bands.removeAt(index);
    setBands(std::move(bands));
}

void EqController::makeGraphic() {
    solo_.reset();
    setBands(graphicFromCurve(editedBands(), graphicCount_));
}

void EqController::setGraphicCount(int count) {
    if (!isCount(count) || count == graphicCount_) return;
    // recordStep takes the current count as the one after the change, so the earlier one is kept
    // here and passed along for undo.
    const int before = graphicCount_;
    graphicCount_ = count;
    const QList<EqBand> bands = editedBands();
    // Bands that already form a graphic set are recomputed for the new count from their curve.
    // Others stay as they are, and then just the count changes, without an undo step.
    if (isGraphicSet(bands, 10) || isGraphicSet(bands, 15) || isGraphicSet(bands, 31)) {
        solo_.reset();
        setBands(graphicFromCurve(bands, count), std::nullopt, before);
    } else {
        changedStep();
    }
}

// Presets --------------------------------------------------------------------------------------

const QStringList& EqController::builtInPresetNames() { return app::builtInPresetNames(); }

QList<std::pair<QString, QList<EqBand>>> EqController::userPresets() const {
    QList<std::pair<QString, QList<EqBand>>> list;
    for (const auto& entry : userPresets_) list.append(entry);
    return list;
}

std::optional<QList<EqBand>> EqController::presetBands(const QString& name) const {
    if (const auto found = userPresets_.find(name); found != userPresets_.end()) return found->second;
    return builtInPresetBands(name);
}

bool EqController::isModified() const {
    const EqProfile& profile = editedProfile();
    const std::optional<QList<EqBand>> bands = presetBands(profile.preset());
    // A name without a preset, as after a deletion, counts as modified.
    return !bands || *bands != profile.bands();
}

QStringList EqController::recentPresets() const {
    QStringList names;
    // Names without a preset are left out of the answer but stay in the list, so a restored preset
    // is back at its old place.
    for (const QString& name : recent_)
        if (presetBands(name)) names << name;
    return names;
}

void EqController::markUsed(const QString& name) {
    recent_.removeAll(name);
    recent_.prepend(name);
    recent_ = recent_.mid(0, recentLimit);
}

void EqController::applyPreset(const QString& name) {
    const std::optional<QList<EqBand>> bands = presetBands(name);
    if (!bands) return;
    solo_.reset();
    markUsed(name);
    // Name and bands change in one profile, so a single undo takes back both.
    setProfile(editedProfile().withPreset(name).withBands(*bands));
}

void EqController::revert() { applyPreset(editedProfile().preset()); }

void EqController::savePreset(const QString& given) {
    const QString name = given.trimmed();
    // A built-in name is refused, while an existing preset of the user is overwritten. What is
    // saved are the preset's bands, even when the correction layer is being edited.
    if (name.isEmpty() || isBuiltInPreset(name)) return;
    userPresets_[name] = editedProfile().bands();
    markUsed(name);
    setProfile(editedProfile().withPreset(name), std::nullopt, std::nullopt, false);
}

void EqController::renamePreset(const QString& from, const QString& given) {
    const QString to = given.trimmed();
    // The new name must be free among the built-in presets as well.
    if (!isUserPreset(from) || to.isEmpty() || to == from || presetBands(to)) return;
    InsertionMap<QString, QList<EqBand>> renamed;
    // The map is rebuilt so that the preset keeps its place; removing and adding it would move it
    // to the end.
    for (const auto& [name, bands] : userPresets_) renamed[name == from ? to : name] = bands;
    userPresets_ = std::move(renamed);
    const auto renameIn = [&](ProfileRef& profile) {
        if (profile->preset() == from) profile = std::make_shared<const EqProfile>(profile->withPreset(to));
    };
    for (ProfileRef& profile : profiles_) renameIn(profile);
    // Profiles in the history carry the preset's name too. Without this an undo would bring back a
    // name that no longer has a preset.
    for (auto* history : {&undo_, &redo_})
        for (std::vector<Step>& steps : *history)
            for (Step& step : steps) {
                renameIn(step.before);
                renameIn(step.after);
            }
    // The pattern matches whole names, so renaming Bass leaves Bass 2 alone, and the escaping
    // keeps signs such as + or ( from acting as pattern syntax.
    recent_.replaceInStrings(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(from) + QStringLiteral("$")), to);
    changedStep();
}

void EqController::deletePreset(const QString& name) {
    // Profiles that use the preset keep their bands and its name, and isModified reports them as
    // changed from then on.
    if (userPresets_.erase(name)) changedStep();
}

void EqController::restorePreset(const QString& name, const QList<EqBand>& bands, int place) {
    if (name.trimmed().isEmpty() || presetBands(name)) return;
    InsertionMap<QString, QList<EqBand>> restored;
    int at = 0;
    for (const auto& [kept, keptBands] : userPresets_) {
        // With A and C present and place 1, the result is A, the restored preset, C. A place
        // outside the list matches no turn of the loop, and the preset is added at the end.
        if (at++ == place) restored[name] = bands;
        restored[kept] = keptBands;
    }
    if (!restored.contains(name)) restored[name] = bands;
    userPresets_ = std::move(restored);
    changedStep();
}

// Corrections ----------------------------------------------------------------------------------

QList<EqCorrection> EqController::userCorrections() const {
    QList<EqCorrection> list;
    for (const auto& [name, correction] : userCorrections_) list.append(correction);
    return list;
}

bool EqController::isUserCorrection(const std::optional<EqCorrection>& correction) const {
    return correction && correction->source == yours && userCorrections_.contains(correction->model);
}

bool EqController::correctionModified() const {
    const std::optional<EqCorrection>& correction = editedProfile().correction();
    return correction && correction->modified();
}

void EqController::setCorrection(std::optional<EqCorrection> correction) {
    // Without this the wish would remain and a correction chosen later would open in its own layer
    // at once.
    if (!correction) wantedLayer_ = EqLayer::preset;
    setProfile(editedProfile().withCorrection(std::move(correction)));
}

void EqController::setCorrectionOf(const QString& outputId, EqCorrection correction) {
    if (outputId == editing().id) {
        setCorrection(std::move(correction));
        return;
    }
    // The change and its undo step go to that output, while the output being edited stays the
    // same.
    setProfileOf(outputId, profileFor(outputId).withCorrection(std::move(correction)), std::nullopt, std::nullopt, true);
}

void EqController::pickCorrection(const QString& name) {
    if (const auto found = userCorrections_.find(name); found != userCorrections_.end()) setCorrection(found->second);
}

void EqController::setCorrectionOn(bool on) {
    std::optional<EqCorrection> correction = editedProfile().correction();
    if (!correction || correction->on == on) return;
    correction->on = on;
    setProfile(editedProfile().withCorrection(std::move(correction)));
}

void EqController::saveCorrectionAs(const QString& given) {
    const QString name = given.trimmed();
    const std::optional<EqCorrection>& current = editedProfile().correction();
    if (name.isEmpty() || !current) return;
    // The current bands become the saved ones as well, so the new correction starts out
    // unmodified.
    const EqCorrection correction{name, yours, current->bands, current->on, current->bands};
    EqCorrection kept = correction;
    // The copy in the user's list is on whatever the profile's switch says, so a correction picked
    // from it later takes effect.
    kept.on = true;
    userCorrections_[name] = std::move(kept);
    setProfile(editedProfile().withCorrection(correction), std::nullopt, std::nullopt, false);
}

void EqController::saveCorrection() {
    std::optional<EqCorrection> correction = editedProfile().correction();
    // Just a correction from the user's own list can be saved over; others need saveCorrectionAs
    // with a name.
    if (!isUserCorrection(correction) || !correction->modified()) return;
    correction->saved = correction->bands;
    EqCorrection kept = *correction;
    kept.on = true;
    userCorrections_[correction->model] = std::move(kept);
    setProfile(editedProfile().withCorrection(std::move(correction)), std::nullopt, std::nullopt, false);
}

void EqController::revertCorrection() {
    std::optional<EqCorrection> correction = editedProfile().correction();
    if (!correction || !correction->modified()) return;
    correction->bands = correction->saved;
    setProfile(editedProfile().withCorrection(std::move(correction)));
}

void EqController::deleteCorrection(const QString& name) {
    if (userCorrections_.erase(name)) changedStep();
}

void EqController::restoreCorrection(const EqCorrection& correction, int place) {
    if (correction.model.trimmed().isEmpty() || userCorrections_.contains(correction.model)) return;
    InsertionMap<QString, EqCorrection> restored;
    int at = 0;
    for (const auto& [kept, keptCorrection] : userCorrections_) {
        // The place works as in restorePreset: one outside the list puts the correction at the
        // end.
        if (at++ == place) restored[correction.model] = correction;
        restored[kept] = keptCorrection;
    }
    if (!restored.contains(correction.model)) restored[correction.model] = correction;
    userCorrections_ = std::move(restored);
    changedStep();
}

// History --------------------------------------------------------------------------------------

bool EqController::canUndo() const { return !undo_.value(editing().id).empty(); }
bool EqController::canRedo() const { return !redo_.value(editing().id).empty(); }
void EqController::undo() { travel(true); }
void EqController::redo() { travel(false); }

// Sound ----------------------------------------------------------------------------------------

namespace {

// To the nearest 1 / stepsPerUnit, halves away from zero.
double roundTo(double value, double stepsPerUnit) { return std::round(value * stepsPerUnit) / stepsPerUnit; }

// Manual values move in steps of half a dB within ±12 dB: 3.3 becomes 3.5 and 13 becomes 12.
double manualPreamp(double db) { return std::clamp(roundTo(db, 2), -12.0, 12.0); }

} // namespace

double EqController::preampDb() const { return preampFor(editedProfile(), editing().id); }

void EqController::setPreampDb(double db) {
    // Setting a value by hand also ends the automatic preamp. The shared key lets a drag of the
    // control become one undo step.
    setProfile(editedProfile().withPreampAuto(false).withPreampDb(manualPreamp(db)), QStringLiteral("preamp"));
}

void EqController::setPreampAuto(bool automatic) {
    const EqProfile& profile = editedProfile();
    if (profile.preampAuto() == automatic) return;
    // Taking the value that plays now as the manual one keeps the sound from jumping.
    if (automatic) setProfile(profile.withPreampAuto(true));
    else setProfile(profile.withPreampAuto(false).withPreampDb(manualPreamp(preampDb())));
}

double EqController::preampFor(const EqProfile& profile, const QString& outputId) const {
    if (!profile.preampAuto()) return profile.preampDb();
    // The gliding value belongs to the very profile in use, which is why the addresses are
    // compared. Other profiles, even equal copies, get the target instead.
    if (outputId == inUse_.id && preampGlide_ && &profile == &inUseProfile()) return *preampGlide_;
    return autoFor(profile, outputId);
}

std::optional<double> EqController::peakFor(const EqProfile& profile) const {
    // Nothing is known until the track has been scanned once. Then a full scan of this curve goes
    // before an estimate, and failing both the last peak of another curve serves, which avoids a
    // jump back to the calculation from the curve alone.
    if (!trackPeak_) return std::nullopt;
    if (profile.isFlat()) return trackPeak_;
    const QString& key = profile.curveKey();
    if (const auto found = scanned_.constFind(key); found != scanned_.constEnd()) return *found;
    if (const auto found = estimated_.constFind(key); found != estimated_.constEnd()) return *found;
    return peakNow_;
}

double EqController::autoFor(const EqProfile& profile, const QString& outputId) const {
    const bool here = outputId == inUse_.id;
    const double lift = profile.liftDb();
    const std::optional<double> peak = here ? peakFor(profile) : std::nullopt;
    double value = 0;
    // With autoDb at -6 and 2 dB of room the curve alone gives -4.5. With a level of -4 and a
    // measured peak of 3 the other branch gives 0.5. In both, the lift is the upper bound.
    if (!peak) {
        // The curve alone: its highest boost, less what the track leaves below full scale.
        value = std::min(lift, profile.autoDb() + (here ? room_ : 0) - 0.5);
        // A curve that boosts nothing needs no cut: without this line the margin of 0.5 dB would
        // turn down a flat equalizer.
        if (profile.autoDb() >= -0.05) value = std::max(value, 0.0);
    } else {
        // The measured peak after the equalizer, lowered by the levelling cut, to -0.5 dBFS.
        value = std::min(lift, -(std::min(level_, 0.0) + *peak) - 0.5);
        // When the equalizer doesn't raise the peak above the track's own, it is no reason to turn
        // the track down.
        if (trackPeak_ && *peak <= *trackPeak_ + 0.05) value = std::max(value, 0.0);
    }
    return std::clamp(value, -12.0, 12.0);
}

void EqController::setHeadroom(const std::optional<QString>& trackId, double headroomDb, double levelDb) {
    // Rounding to tenths, 3.14 to 3.1, keeps tiny differences in the headroom from counting as a
    // change.
    const double room = std::max(roundTo(headroomDb, 10), 0.0);
    if (room == room_ && levelDb == level_ && trackId == trackId_) return;
    room_ = room;
    level_ = levelDb;
    // The measured peaks belong to the earlier track and would give a wrong preamp for the new
    // one. The glides are kept, so the preamp moves to its new target without a jump.
    if (trackId != trackId_) {
        trackId_ = trackId;
        trackPeak_.reset();
        scanned_.clear();
        estimated_.clear();
        peakNow_.reset();
        scanOffset_ = 0;
    }
    changedStep(false);
}

bool EqController::scanWanted() const { return on_ && inUseProfile().preampAuto(); }

std::optional<EqProfile> EqController::scanProfile() const {
    if (!scanWanted()) return std::nullopt;
    return inUseProfile();
}

bool EqController::hasScanned(const EqProfile& profile) const { return scanned_.contains(profile.curveKey()); }

bool EqController::hasEstimated(const EqProfile& profile) const {
    return estimated_.contains(profile.curveKey()) || hasScanned(profile);
}

void EqController::setScanned(const QString& trackId, const EqProfile& profile, double wholePeakDb, double quickPeakDb,
                              double trackPeakDb) {
    // A scan can finish after the track has changed; its result is then dropped.
    if (trackId != trackId_) return;
    // The offset is what the quick scan missed: with a whole peak of 2.0 and a quick one of 1.2 it
    // is 0.8, and a later quick peak of 2.5 is estimated as 3.3.
    scanOffset_ = std::max(0.0, wholePeakDb - quickPeakDb);
    trackPeak_ = trackPeakDb;
    scanned_.insert(profile.curveKey(), wholePeakDb);
    peakNow_ = wholePeakDb;
    changedStep(false);
}

void EqController::setEstimated(const QString& trackId, const EqProfile& profile, double quickPeakDb) {
    // An estimate needs the offset from a full scan of this track, and it never takes the place of
    // a full result.
    if (trackId != trackId_ || !trackPeak_ || hasScanned(profile)) return;
    const double estimate = quickPeakDb + scanOffset_;
    estimated_.insert(profile.curveKey(), estimate);
    peakNow_ = estimate;
    changedStep(false);
}

bool EqController::settled() const {
    // The exact comparison works because glideStep ends by assigning the target itself. The preamp
    // comes within a tolerance, and a manual one has no glide to wait for.
    if (!levelGlide_ || *levelGlide_ != std::min(level_, 0.0)) return false;
    return !preampGlide_ || std::abs(*preampGlide_ - autoFor(inUseProfile(), inUse_.id)) < 0.05;
}

void EqController::follow() {
    if (!levelGlide_) levelGlide_ = std::min(level_, 0.0);
    const EqProfile& profile = inUseProfile();
    // A manual preamp applies at once. Its value is remembered as the starting point for a later
    // change to Auto.
    if (!profile.preampAuto()) {
        preampGlide_.reset();
        lastManual_ = profile.preampDb();
    } else if (!preampGlide_) {
        // From a manual value the Auto preamp glides; at the start it begins at its target.
        preampGlide_ = lastManual_ ? *lastManual_ : autoFor(profile, inUse_.id);
    }
    if (settled()) glideTimer_->stop();
    else if (!glideTimer_->isActive()) glideTimer_->start(glideTickMs);
}

void EqController::glideStep() {
    const double target = std::min(level_, 0.0);
    const double current = levelGlide_.value_or(target);
    // The level moves by 0.5 dB a tick and ends exactly on its target: from 0 to -3.2 it takes six
    // full steps and a last one of 0.2.
    levelGlide_ = std::abs(target - current) > 0.5 ? current + (target > current ? 0.5 : -0.5) : target;
    if (inUseProfile().preampAuto() && preampGlide_) {
        const double wanted = autoFor(inUseProfile(), inUse_.id);
        // The preamp covers 18 % of the remaining gap in each tick, so a gap of 6 dB shrinks to
        // 4.92. Alone that would never arrive, so the last 0.05 dB is taken at once.
        const double next = *preampGlide_ + (wanted - *preampGlide_) * 0.18;
        preampGlide_ = std::abs(next - wanted) < 0.05 ? wanted : next;
    }
    if (settled()) glideTimer_->stop();
    // The final values still have to go out after the timer has stopped. Nothing is saved, since
    // glide values are not stored.
    apply();
    Q_EMIT changed();
}

std::optional<EqChainRequest> EqController::chainRequest() const {
    if (!on_) return std::nullopt;
    const EqProfile& profile = inUseProfile();
    const bool here = !editingAnother();
    EqChainRequest request;
    // The solo index counts within the edited layer, so for the correction layer its bands are
    // passed in place of the preset's. The solo chain uses nothing but the band at that index.
    request.bands = here && solo_ && layer() == EqLayer::correction ? profile.correction()->bands : profile.bands();
    request.corrections = profile.activeCorrectionBands();
    request.preampDb = preampFor(profile, inUse_.id);
    // Without a glide value the target is used. A level above 0 counts as 0, so the gain is at
    // most 1; -6 dB gives about 0.5.
    request.limiterGain = std::pow(10.0, levelGlide_.value_or(std::min(level_, 0.0)) / 20);
    request.solo = here ? solo_ : std::nullopt;
    request.bypass = here && bypassHeld_;
    request.dynamics = true; // the chain keeps a band static where this build has no dynamic filter
    return request;
}

EqChain EqController::chain() const {
    const std::optional<EqChainRequest> request = chainRequest();
    return request ? buildEqChain(*request) : EqChain::empty();
}

} // namespace app
