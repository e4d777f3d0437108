/*
 * Describes the equalizer's rows for the settings page and backs their QML with data and actions.
 * The row builders look the controller up in the context's stores and hand it to the QML as a
 * property; without a controller the group and the player bar row are hidden. EqSettingsRows then
 * wraps that controller, passes its changed signal on, and works out its texts and profile rows
 * afresh on each read. EqShortcutKeys does the same for the shortcut's keys, from the app's
 * settings.
 */
#include "app/eq/ui/settings/eq_settings.h"

#include "app/commands/app_command.h"
#include "app/eq/eq_controller.h"
#include "app/eq/ui/window/eq_popover.h"
#include "app/eq/ui/eq_tokens.h"
#include "app/start/store_tree.h"
#include "app/state/app_settings.h"

#include <QQuickWindow>
#include <QUrl>

namespace app {
namespace {

// Null both when the context has no stores and when they hold no such controller.
EqController* eqOf(const SettingsContext& context) {
    return context.stores ? context.stores->reachAs<EqController>("EqController") : nullptr;
}

std::optional<bool> hasEq(const SettingsContext& context) { return eqOf(context) != nullptr; }

QStringList eqWords(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) list.append(QString::fromUtf8(word));
    return list;
}

SettingView eqView(const char* file, const SettingsContext& context) {
    // Passed as a plain QObject pointer, which EqSettingsRows::setController casts back to the
    // controller type.
    QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue<QObject*>(eqOf(context))}};
    if (context.stores)
        properties.insert(QStringLiteral("castController"),
                          QVariant::fromValue(context.stores->reach(QStringLiteral("CastController"))));
    return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/eq/ui/settings/") + QString::fromLatin1(file)), properties};
}

} // namespace

SettingGroup eqSettingsGroup() {
    SettingRowPtr main = panelRow(
        {.id = QStringLiteral("eq.on"), .label = QStringLiteral("Equalizer"),
         .keywords = eqWords({"eq", "equaliser", "equalizer", "bass", "treble", "tone", "preset", "sound", "parametric",
                              "graphic"})},
        [](const SettingsContext& context) { return eqView("EqSettingsMainRow.qml", context); });
    SettingRowPtr profiles = panelRow(
        {.id = QStringLiteral("eq.profiles"), .label = QStringLiteral("Profiles by output"),
         .keywords = eqWords({"output", "device", "headphones", "speakers", "profile", "correction", "autoeq"})},
        [](const SettingsContext& context) { return eqView("EqSettingsProfiles.qml", context); });
    SettingRowPtr shortcut = controlRow(
        {.id = QStringLiteral("eq.shortcut"), .label = QStringLiteral("Shortcut"),
         .desc = QStringLiteral("Turns the equalizer on or off from anywhere in Kestrand."),
         .keywords = eqWords({"keyboard", "keys", "ctrl+shift+e", "hotkey"})},
        [](const SettingsContext& context) {
            return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/eq/ui/settings/EqShortcutCaps.qml")),
                               {{QStringLiteral("settings"), QVariant::fromValue<QObject*>(context.settings)}}};
        });
    return SettingGroup{.id = QStringLiteral("equalizer"),
                        .title = QStringLiteral("Equalizer"),
                        .desc = QStringLiteral("Changes how music sounds while it is on."),
                        .rows = {main, profiles, shortcut},
                        .shownWhen = hasEq,
                        .card = true};
}

SettingRowPtr eqPlayerBarButtonRow() {
    return controlRow(
        {.shownWhen = hasEq,
         .id = QStringLiteral("playbar.eq"),
         .label = QStringLiteral("Equalizer"),
         .keywords = eqWords({"eq", "equaliser", "player bar", "playbar", "button", "hide", "show"})},
        [](const SettingsContext& context) { return eqView("EqPlayerBarSwitch.qml", context); });
}

// Describes the output in use, not the one being edited. With preset Rock, a correction that is on
// and an output named Speakers it gives "Rock, with headphone correction, on Speakers."; a
// correction that is off goes unmentioned.
QString eqSummary(const EqController& controller) {
    if (!controller.on()) return QStringLiteral("Off. Music reaches the output without it.");
    const EqProfile& profile = controller.profileFor(controller.inUse().id);
    QString text = profile.preset();
    if (profile.correction() && profile.correction()->on) text += QStringLiteral(", with headphone correction");
    return text + QStringLiteral(", on ") + controller.inUse().name + QLatin1Char('.');
}

EqMainRowPlacement eqMainRowPlacement(double width, double controlsWidth) {
    if (width >= 460) return {};
    // Below 460 the controls are stacked, and shrunk only when they are wider than the row: 300 of
    // width for 400 of controls gives 0.75, while 300 for 200 stays at 1. A negative width counts
    // as 0, so the scale never drops below 0.
    const double scale = controlsWidth > width && controlsWidth > 0 ? std::max(0.0, width) / controlsWidth : 1.0;
    return {.stacked = true, .scale = scale};
}

EqSettingsRows::EqSettingsRows(QObject* parent) : QObject(parent) {}

QObject* EqSettingsRows::controller() const { return eq_; }

void EqSettingsRows::setController(QObject* controller) {
    // An object of another type casts to null and so clears the controller. The comparison follows
    // the cast, so that setting the same controller again neither reconnects nor signals.
    auto* eq = qobject_cast<EqController*>(controller);
    if (eq == eq_) return;
    if (eq_) disconnect(eq_, nullptr, this, nullptr);
    eq_ = eq;
    if (eq_) connect(eq_, &EqController::changed, this, &EqSettingsRows::changed);
    Q_EMIT changed();
}

bool EqSettingsRows::on() const { return eq_ && eq_->on(); }

QString EqSettingsRows::summary() const { return eq_ ? eqSummary(*eq_) : QString(); }

bool EqSettingsRows::playerBarButton() const { return eq_ && eq_->playerBarButton(); }

QVariantList EqSettingsRows::profiles() const {
    QVariantList rows;
    if (!eq_) return rows;
    const QString inUse = eq_->inUse().id;
    for (const EqOutput& output : eq_->outputs()) {
        const EqProfile& profile = eq_->profileFor(output.id);
        QString detail = profile.preset();
        const std::optional<QList<EqBand>> preset = eq_->presetBands(profile.preset());
        // Marked as modified when the bands differ from the named preset's, and also when no
        // preset of that name is found to compare with.
        if (!preset || *preset != profile.bands()) detail += QStringLiteral(", modified");
        if (profile.correction()) detail += QStringLiteral(" \u00b7 Correction: ") + profile.correction()->model;
        rows.append(QVariantMap{{QStringLiteral("id"), output.id},
                                {QStringLiteral("name"), output.name},
                                {QStringLiteral("glyph"), eqOutputGlyph(output.kind)},
                                {QStringLiteral("inUse"), output.id == inUse},
                                {QStringLiteral("detail"), detail},
                                {QStringLiteral("editLabel"), QStringLiteral("Edit ") + output.name + QStringLiteral(" profile")}});
    }
    return rows;
}

void EqSettingsRows::setOn(bool on) {
    if (eq_) eq_->setOn(on);
}

void EqSettingsRows::setPlayerBarButton(bool shown) {
    if (eq_) eq_->setPlayerBarButton(shown);
}

QVariantMap EqSettingsRows::placement(double width, double controlsWidth) const {
    const EqMainRowPlacement p = eqMainRowPlacement(width, controlsWidth);
    return {{QStringLiteral("stacked"), p.stacked}, {QStringLiteral("scale"), p.scale}};
}

// The output is set before the panel is asked for, so the panel opens with that profile already
// being edited.
void EqSettingsRows::edit(const QString& outputId, QQuickItem* from) {
    if (!eq_) return;
    // The output in use's own id returns editing to it: no banner.
    eq_->editOutput(outputId);
    openPanel(from);
}

void EqSettingsRows::openPanel(QQuickItem* from) {
    // The window is taken before the walk below, so whatever closing does to the item can't change
    // which window is waited on.
    QQuickWindow* window = from ? from->window() : nullptr;
    for (QQuickItem* at = from; at; at = at->parentItem()) {
        // Climbs from the item itself to the nearest one that declares a closeAsked signal without
        // arguments, emits it there and stops, so that outer items aren't asked to close too.
        if (at->metaObject()->indexOfSignal("closeAsked()") >= 0) {
            QMetaObject::invokeMethod(at, "closeAsked");
            break;
        }
    }
    // With no window there is no frame to wait for, so the panel opens at once.
    if (!window) {
        EqPopover::shared().show();
        return;
    }
    // The frame is drawn on the render thread; the panel opens back on this one.
    connect(window, &QQuickWindow::frameSwapped, &EqPopover::shared(), [] { EqPopover::shared().show(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // An idle window may draw no further frame, and the panel would then never open; this asks for
    // one. The single-shot connection keeps later frames from showing the panel again.
    window->update();
}

EqShortcutKeys::EqShortcutKeys(QObject* parent) : QObject(parent) {}

QObject* EqShortcutKeys::settings() const { return settings_; }

void EqShortcutKeys::setSettings(QObject* settings) {
    auto* appSettings = qobject_cast<AppSettings*>(settings);
    if (appSettings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = appSettings;
    if (settings_) connect(settings_, &AppSettings::changed, this, &EqShortcutKeys::changed);
    Q_EMIT changed();
}

QStringList EqShortcutKeys::keys() const {
    // Without settings the lookup uses a default-constructed keymap. When it finds no combination
    // the list is empty, otherwise the combination is split into its keys.
    const std::optional<QString> combo =
        hintKey(commandById(QStringLiteral("playback.equalizer")), settings_ ? settings_->keymap() : Keymap());
    return combo ? comboKeys(*combo) : QStringList();
}

} // namespace app
