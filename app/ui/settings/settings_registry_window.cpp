/*
 * Builds the Window page of the settings as plain data: a page holding groups, groups holding
 * rows, and rows that may hold child rows. windowPage starts it all, calling one builder per group
 * and leaving out the groups that make no sense for the run facts it is given. Most rows pair a
 * getter with a setter of AppSettings, so no setting value is kept here; the closures read and
 * write the settings object they are handed. Two kinds of condition are at work: run facts are
 * read once, while the page is built, whereas blockedWhen, descBuilder and the getters look at the
 * settings each time they are called. Closures outlive the builder that made them, so they capture
 * copies or shared pointers, not references to locals or to the facts.
 */
#include "app/eq/ui/settings/eq_settings.h"
#include "app/ui/settings/panels/mini_position_picker.h"
#include "app/ui/settings/rows/platform_wording.h"
#include "app/ui/settings/panels/sections_picker.h"
#include "app/ui/settings/settings_registry_rows.h"
#include "app/ui/settings/settings_run_facts.h"
#include "app/visualizer/sidebar/sidebar_analyzer.h"
#include "app/windows/placement.h"
#include "ks_core/base/detached_task.h"

#include <QUrl>

namespace app {
namespace {

// Looks the screen up by its key in the labels prepared for this run and falls back to the
// screen's own name when there is no entry, so a screen missing from the map still gets a label.
QString screenRowLabelOf(const SettingsRunFacts& facts, const DisplayInfo& display) {
    return facts.labels.value(display.key(), display.name);
}

// Whether Kestrand would open on Home: the start view names it, or it is where the user left off.
bool opensOnHome(const AppSettings& settings) {
    // An explicit choice of Home settles it, whatever view was used last.
    if (settings.startView() == StartView::home) return true;
    // The last view counts only under "Where you left off". With the start view on Albums and the
    // last view "home", this gives false. The literal has to stay the same as the name the last
    // view is saved under.
    return settings.startView() == StartView::last && settings.lastView() == QStringLiteral("home");
}

// The description is built on demand because it depends on other settings: the start view, the
// last view and whether Home has anything on. The option list and the default are fixed, and the
// default, Home, is one of the options.
SettingRowPtr startViewRow() {
    return settingChoice<StartView>(
        {.id = QStringLiteral("startup.view"), .label = QStringLiteral("Opens on"),
         .descBuilder = [](const SettingsContext& context) -> std::optional<QString> {
             // The settings pointer may be null, so it is tested before it is dereferenced.
             // Example: start view "last", last view "home" and Home with nothing on gives the
             // Albums sentence; turn one section of Home on and the usual text comes back.
             if (context.settings && opensOnHome(*context.settings) && !context.settings->homeOn())
                 return QStringLiteral("Home has nothing turned on, so Kestrand opens on Albums.");
             // Reached for any other start view, for Home with something on, and when there are no
             // settings to ask.
             return QStringLiteral("What you see when Kestrand starts.");
         },
         .keywords = searchWords({"start", "startup", "open", "launch", "first view", "last view", "where i left off",
                                  "default page"})},
        RowKind::drop,
        {{.value = StartView::last, .label = QStringLiteral("Where you left off")},
         {.value = StartView::home, .label = QStringLiteral("Home")},
         {.value = StartView::albums, .label = QStringLiteral("Albums")},
         {.value = StartView::artists, .label = QStringLiteral("Artists")},
         {.value = StartView::composers, .label = QStringLiteral("Composers")},
         {.value = StartView::tracks, .label = QStringLiteral("Tracks")},
         {.value = StartView::genres, .label = QStringLiteral("Genres")},
         {.value = StartView::radios, .label = QStringLiteral("Radios")},
         {.value = StartView::favorites, .label = QStringLiteral("Starred")},
         {.value = StartView::books, .label = QStringLiteral("Books")}},
        &AppSettings::startView, &AppSettings::setStartView, StartView::home);
}

// The wording of one switch in a picker. An entry carries no enum value: it belongs to the section
// at the same position in allOf, which is how navGroup and homeGroup read it.
struct SectionText {
    const char* label;
    const char* desc; // none: nullptr
};

// Keeps "no description" apart from an empty one: a null pointer becomes nullopt, while any text,
// even an empty one, becomes a string. The bytes are read as UTF-8, which the curly apostrophes in
// Home's texts need.
std::optional<QString> textOrNone(const char* text) {
    if (!text) return std::nullopt;
    return QString::fromUtf8(text);
}

// The view of a compound row of an order and one switch per item: the sections picker over them.
template <typename T>
ViewBuilder pickerView(const QList<SettingRowPtr>& parts, const QList<T>& items, std::function<QString(const QString&)> switchLabel) {
    // The parts must come in a fixed layout: the order row first, then one switch per item, in the
    // order of items. navGroup and homeGroup both fill their lists that way.
    auto picker = std::make_shared<SectionsPickerDef>();
    // The cast gives a null pointer if the first part is not an order row, so a wrong layout shows
    // up as an empty order here and not as a compile error. The list must not be empty.
    picker->order = std::dynamic_pointer_cast<const OrderRow>(parts.first());
    // The offset of one skips the order row: item 0 pairs with part 1, item 1 with part 2. Nine
    // items therefore need ten parts; with fewer, at() would be asked for an index past the end.
    // Each pair carries the item's setting value, so a switch can be matched to its place in the
    // order.
    for (int i = 0; i < items.size(); ++i)
        picker->shown.append({settingValue(items.at(i)), std::dynamic_pointer_cast<const SwitchRow>(parts.at(i + 1))});
    picker->switchLabelFor = std::move(switchLabel);
    // From here the definition is shared as const. QVariant stores the static type it is given, so
    // the value below holds a shared_ptr to a const SectionsPickerDef, and code that takes it out
    // must ask for that same type.
    std::shared_ptr<const SectionsPickerDef> shared = picker;
    // The closure owns a reference to the definition, which keeps the order row and the switches
    // alive after this function returns. Each call wraps the same definition in a new view; the
    // context plays no part.
    return [shared](const SettingsContext&) {
        return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/SectionsPicker.qml")),
                           {{QStringLiteral("picker"), QVariant::fromValue(shared)}}};
    };
}

// The sidebar's pages: their order and one switch per page.
SettingGroup navGroup() {
    // Read by index in step with allOf<NavSection>(), so the entries must keep the order of that
    // list and match its length. A section added to the enum needs its text here at the same
    // position, or the labels after it shift and the last lookup runs past the table.
    static const SectionText texts[] = {
        {"Home", "Only while Home has a section on."}, {"Albums", nullptr}, {"Artists", nullptr},
        {"Composers", "Only when the libraries picked have composers."}, {"Tracks", nullptr}, {"Genres", nullptr},
        {"Radios", nullptr}, {"Starred", nullptr}, {"Books", "Only when the libraries picked have audiobooks."},
    };
    // The order row has to be the first part, since pickerView takes parts.first() as the order.
    // Its setter receives the whole list of sections and not a single move.
    QList<SettingRowPtr> parts{orderRow<NavSection>(
        {.id = QStringLiteral("nav.order"), .label = QStringLiteral("Order"),
         .keywords = searchWords({"order", "reorder", "drag", "move", "arrange"})},
        {.get = [](const AppSettings& s) { return s.navOrder(); },
         .set = [](AppSettings& s, QList<NavSection> order) { return s.setNavOrder(std::move(order)); },
         .defaultValue = allOf<NavSection>()})};
    // The same list serves as the default order above, as the index into the texts and as the
    // items of the picker, which keeps the three in step.
    const QList<NavSection> sections = allOf<NavSection>();
    for (int i = 0; i < sections.size(); ++i) {
        // A copy for the two closures, which run long after the loop has ended.
        const NavSection section = sections.at(i);
        // The id is the prefix plus the section's setting name. "nav.order" and "nav.sections" are
        // already used by the order row and the compound row, so no section may be named "order"
        // or "sections".
        parts.append(switchRow(
            {.id = QStringLiteral("nav.") + toString(section), .label = QString::fromUtf8(texts[i].label),
             .desc = textOrNone(texts[i].desc),
             .keywords = searchWords({"sidebar", "nav", "navigation", "page", "show", "hide"})},
            {.get = [section](const AppSettings& s) { return s.navShows(section); },
             .set = [section](AppSettings& s, bool shown) { return s.setNavShown(section, shown); },
             .defaultValue = true}));
    }
    // The rows go in twice: as the parts of the compound row and, through pickerView, inside its
    // view. Both hold the same row objects, so a switch drawn in the picker is the very one listed
    // as a part.
    SettingRowPtr sections_ = compoundRow(
        {.id = QStringLiteral("nav.sections"), .label = QStringLiteral("Pages"),
         .desc = QStringLiteral("Drag a page by its handle to move it."),
         .keywords = searchWords({"sidebar", "nav", "navigation", "menu", "pages", "home", "albums", "artists", "composers",
                                  "tracks", "genres", "radios", "starred", "books"})},
        {.parts = parts, .builder = pickerView(parts, sections, [](const QString& name) {
             // Makes a full sentence from the bare name, for example "Show Albums in the sidebar"
             // from "Albums".
             return QStringLiteral("Show ") + name + QStringLiteral(" in the sidebar");
         })});
    return titledGroup(QStringLiteral("nav"), QStringLiteral("Nav"),
                       QStringLiteral("The pages in the sidebar, top to bottom. You can also drag them in the sidebar, or "
                                      "right-click one to hide it."),
                       {sections_});
}

// Home's sections: their order and one switch per section.
SettingGroup homeGroup() {
    // Follows the same rule as the table in navGroup: one entry per value of allOf<HomeSection>(),
    // in that order, since only the position ties a text to its section.
    static const SectionText texts[] = {
        {"Shuffle collection", "The big shuffle, with your collection\u2019s numbers and a wall of covers."},
        {"Continue listening", "The audiobooks you\u2019re partway through, each playing from its place."},
        {"Playlists", "Your playlists, in a row."},
        {"Radios", "The radios you\u2019ve started, the newest first."},
        {"Recently added", "The albums added last."},
        {"Recently played", "The albums played last."},
        {"Random albums", "Twelve albums picked at random, with Reroll."},
    };
    // First in the list for pickerView, as in navGroup; the switches are appended after it.
    QList<SettingRowPtr> parts{orderRow<HomeSection>(
        {.id = QStringLiteral("home.order"), .label = QStringLiteral("Order"),
         .keywords = searchWords({"order", "reorder", "drag", "move", "arrange"})},
        {.get = [](const AppSettings& s) { return s.homeOrder(); },
         .set = [](AppSettings& s, QList<HomeSection> order) { return s.setHomeOrder(std::move(order)); },
         .defaultValue = allOf<HomeSection>()})};
    const QList<HomeSection> sections = allOf<HomeSection>();
    for (int i = 0; i < sections.size(); ++i) {
        const HomeSection section = sections.at(i);
        // The settings keep the hidden sections while the switch speaks of shown ones, so the
        // getter negates. With an empty hidden list each section reads as on, which agrees with
        // the default of true; hide Radios and just that switch reads as off. The setter takes the
        // shown state as it is, without a negation.
        parts.append(switchRow(
            {.id = QStringLiteral("home.") + toString(section), .label = QString::fromUtf8(texts[i].label),
             .desc = textOrNone(texts[i].desc), .keywords = searchWords({"home", "section", "show", "hide"})},
            {.get = [section](const AppSettings& s) { return !s.homeHidden().contains(section); },
             .set = [section](AppSettings& s, bool shown) { return s.setHomeShown(section, shown); },
             .defaultValue = true}));
    }
    // This row is what the group lists; the order and the switches are reached through it.
    SettingRowPtr sections_ = compoundRow(
        {.id = QStringLiteral("home.sections"), .label = QStringLiteral("Sections"),
         .desc = QStringLiteral("Drag a section by its handle to move it."),
         .keywords = searchWords({"home", "home page", "shuffle", "continue listening", "audiobooks", "playlists", "radios",
                                  "recently added", "recently played", "random albums", "sidebar"})},
        {.parts = parts, .builder = pickerView(parts, sections, [](const QString& name) {
             return QStringLiteral("Show ") + name + QStringLiteral(" on Home");
         })});
    return titledGroup(QStringLiteral("home"), QStringLiteral("Home"),
                       QStringLiteral("What Home shows, top to bottom. With everything off, Home leaves the sidebar."),
                       {sections_});
}

// One Grid or List choice for each part of the library in the table below. Sections without an
// entry there get no row.
SettingGroup viewsGroup() {
    struct View {
        const char* key;
        const char* label;
        // The layout the view has until the user picks one.
        bool grid;
    };
    // The key and the label are separate because they can differ: "favorites" is shown as
    // "Starred". The key goes into both the row id and the setting, so changing it would cut the
    // row off from a choice saved under the old key, while a label can be reworded freely.
    static const View views[] = {{"albums", "Albums", true},  {"artists", "Artists", true},   {"composers", "Composers", true},
                                 {"tracks", "Tracks", false}, {"genres", "Genres", true},     {"favorites", "Starred", false}};
    QList<SettingRowPtr> rows;
    for (const View& view : views) {
        const QString key = QString::fromLatin1(view.key);
        // One variable feeds both gridFor and the row's default, so the two cannot drift apart. It
        // is true for Albums and false for Tracks and Starred.
        const bool byDefault = view.grid;
        // Built through choiceRow and not settingChoice, because gridFor and setGrid take a key,
        // and settingChoice accepts only a getter without arguments and a setter with one. The
        // closures capture the key by value, as it is local to the loop.
        rows.append(choiceRow<bool>(
            {.id = QStringLiteral("view.") + key, .label = QString::fromUtf8(view.label),
             .keywords = searchWords({"grid", "list", "layout", "view", "default view"})},
            {.kind = RowKind::seg,
             .options = {{.value = true, .label = QStringLiteral("Grid"), .icon = QStringLiteral("grid")},
                         {.value = false, .label = QStringLiteral("List"), .icon = QStringLiteral("list")}},
             .get = [key, byDefault](const AppSettings& s) { return s.gridFor(key, byDefault); },
             .set = [key](AppSettings& s, bool grid) { return s.setGrid(key, grid); },
             .defaultValue = byDefault}));
    }
    return titledGroup(QStringLiteral("views"), QStringLiteral("Default views"),
                       QStringLiteral("How each part of the library opens. You can still switch from the view itself."), rows);
}

// Two switches for what the player bar displays. Its buttons have a group of their own, made by
// playbarButtonsGroup, whose ids share the "playbar." prefix; a button's setting name must
// therefore not be "stars" or "format".
SettingGroup playbarGroup() {
    SettingRowPtr stars = settingSwitch(
        {.id = QStringLiteral("playbar.stars"), .label = QStringLiteral("Rating stars"),
         .desc = QStringLiteral("Shows your star rating for the playing track, and lets you rate it there."),
         .keywords = searchWords({"rating", "stars", "rate", "player bar", "playbar", "now playing", "bottom bar", "hide"})},
        &AppSettings::playbarStars, &AppSettings::setPlaybarStars, true);
    // This switch depends on another setting: with format tags off in Library there is nothing for
    // it to show. It is then blocked with a reason, and its own stored value is left alone, so it
    // holds again once the tags are back on.
    SettingRowPtr format = settingSwitch(
        {.id = QStringLiteral("playbar.format"), .label = QStringLiteral("Format tag"),
         .desc = QStringLiteral("Shows the playing file\u2019s format, such as FLAC 24/96, beside the seek bar."),
         .keywords = searchWords({"format tags", "codec", "quality", "badge", "flac", "mp3", "hi-res", "player bar",
                                  "playbar", "hide"}),
         .blockedWhen = [](const AppSettings& s) -> std::optional<SettingBlock> {
             // No block while format tags are on.
             if (s.showFormat()) return std::nullopt;
             // The block carries three things: the reason, the words for the way out, and the
             // action behind them.
             return SettingBlock{QStringLiteral("Needs format tags, which are off in Library."), QStringLiteral("Turn them on"),
                                 [](AppSettings& settings) {
                                     // The action returns nothing, so nobody could await the
                                     // setter's task; it is handed to runDetached instead. It
                                     // changes the Library setting, not the one this row switches.
                                     ks::runDetached(settings.setShowFormat(true), QStringLiteral("settings: format.show: "));
                                 }};
         }},
        &AppSettings::playbarFormat, &AppSettings::setPlaybarFormat, true);
    return titledGroup(QStringLiteral("playbar"), QStringLiteral("Player bar"), std::nullopt, {stars, format});
}

// One switch per button, all on by default, plus a row for the equalizer button that comes from
// the equalizer's own settings code.
SettingGroup playbarButtonsGroup() {
    struct Button {
        PlaybarButton button;
        const char* label;
        // Words special to this button; the ones all of these rows share are added in the loop.
        QStringList words;
    };
    // The order here is the order of the rows.
    const Button buttons[] = {
        {PlaybarButton::shuffle, "Shuffle", searchWords({"shuffle", "random"})},
        {PlaybarButton::repeat, "Repeat", searchWords({"repeat", "loop"})},
        {PlaybarButton::visualizer, "Visualizer", searchWords({"visualizer", "visualiser", "milkdrop"})},
        {PlaybarButton::lyrics, "Lyrics", searchWords({"lyrics", "words"})},
        {PlaybarButton::speakers, "Speakers", searchWords({"speakers", "cast", "casting", "sonos", "output"})},
        {PlaybarButton::volume, "Volume", searchWords({"volume", "mute", "slider"})},
        {PlaybarButton::fullscreen, "Full screen", searchWords({"full screen", "fullscreen"})},
    };
    QList<SettingRowPtr> rows;
    for (const Button& b : buttons) {
        // Copied out of the entry because the array is a local that is gone when the closures run;
        // capturing b by reference would leave them dangling.
        const PlaybarButton button = b.button;
        rows.append(switchRow(
            {.id = QStringLiteral("playbar.") + toString(button), .label = QString::fromUtf8(b.label),
             .keywords = b.words + searchWords({"player bar", "playbar", "button", "hide", "show"})},
            {.get = [button](const AppSettings& s) { return s.playbarShows(button); },
             .set = [button](AppSettings& s, bool shows) { return s.setPlaybarShows(button, shows); },
             .defaultValue = true}));
    }
    // Appended after the loop, so it comes last in the group, below Full screen.
    rows.append(eqPlayerBarButtonRow());
    return titledGroup(QStringLiteral("playbarButtons"), QStringLiteral("Player bar buttons"),
                       QStringLiteral("Which buttons the player bar shows. Their keyboard shortcuts work either way."), rows);
}

// A small preview of one color scheme. The scheme is passed to QML by its setting name, so the
// component has to know the names that toString gives.
SettingView analyzerSwatch(AnalyzerColors colors) {
    return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/visualizer/panel/AnalyzerColorsSwatch.qml")),
                       {{QStringLiteral("colors"), toString(colors)}}};
}

// The unit is glued on as it is, so a caller that wants a gap must put the space in the unit: 24
// with " dB" gives "24 dB", and 20 without a unit gives "20". The options keep the order of the
// values.
QList<OptionOf<int>> numberOptions(std::initializer_list<int> values, const QString& unit = {}) {
    QList<OptionOf<int>> options;
    for (int value : values) options.append({.value = value, .label = QString::number(value) + unit});
    return options;
}

// The single row of this group is the switch that shows the analyzer; the other eight rows are its
// children. They are built first because the switch takes the finished rows in its children list.
SettingGroup analyzerGroup() {
    // A yes-or-no setting offered as two named choices: false stands for Spectrum and true for
    // Scope. The pairing matters, since swapping the values would turn around what is already
    // stored.
    SettingRowPtr scope = settingChoice<bool>(
        {.id = QStringLiteral("analyzer.scope"), .label = QStringLiteral("Shows"),
         .desc = QStringLiteral("In the full sidebar. Collapsed, it is always the level meter."),
         .keywords = searchWords({"scope", "oscilloscope", "waveform", "spectrum", "equalizer", "bars"})},
        RowKind::seg, {{.value = false, .label = QStringLiteral("Spectrum")}, {.value = true, .label = QStringLiteral("Scope")}},
        &AppSettings::analyzerScope, &AppSettings::setAnalyzerScope, false);
    // False is the sound before the equalizer and true the sound after it, which is the default.
    SettingRowPtr postEq = settingChoice<bool>(
        {.id = QStringLiteral("analyzer.postEq"), .label = QStringLiteral("Equalizer"),
         .desc = QStringLiteral("The sound before the equalizer, or after it as you hear it. The same while the equalizer "
                                "is off."),
         .keywords = searchWords({"pre", "post", "pre eq", "post eq", "before", "after", "eq"})},
        RowKind::seg, {{.value = false, .label = QStringLiteral("Pre EQ")}, {.value = true, .label = QStringLiteral("Post EQ")}},
        &AppSettings::analyzerPostEq, &AppSettings::setAnalyzerPostEq, true);
    // The default of 20 is one of the four offered values. Keep it so when changing the list, or a
    // fresh setting would match no option.
    SettingRowPtr bands = settingChoice<int>(
        {.id = QStringLiteral("analyzer.bands"), .label = QStringLiteral("Bands"),
         .desc = QStringLiteral("More bands, each narrower: a finer picture of the sound."),
         .keywords = searchWords({"resolution", "bars", "detail", "frequency"})},
        RowKind::seg, numberOptions({20, 32, 48, 64}), &AppSettings::analyzerBands, &AppSettings::setAnalyzerBands, 20);
    SettingRowPtr speed = settingChoice<AnalyzerSpeed>(
        {.id = QStringLiteral("analyzer.speed"), .label = QStringLiteral("Speed"),
         .desc = QStringLiteral("How fast the bars fall back."), .keywords = searchWords({"falloff", "fall", "decay"})},
        RowKind::seg,
        {{.value = AnalyzerSpeed::slow, .label = QStringLiteral("Slow")},
         {.value = AnalyzerSpeed::medium, .label = QStringLiteral("Medium")},
         {.value = AnalyzerSpeed::fast, .label = QStringLiteral("Fast")}},
        &AppSettings::analyzerSpeed, &AppSettings::setAnalyzerSpeed, AnalyzerSpeed::medium);
    // The trailing underscores of short_ and long_ are there because short and long are C++
    // keywords.
    SettingRowPtr peaks = settingChoice<PeakHold>(
        {.id = QStringLiteral("analyzer.peaks"), .label = QStringLiteral("Peak hold"),
         .desc = QStringLiteral("How long the caps over the bars hang before they drop."),
         .keywords = searchWords({"peaks", "caps", "peak falloff", "peak wait"})},
        RowKind::seg,
        {{.value = PeakHold::off, .label = QStringLiteral("Off")},
         {.value = PeakHold::short_, .label = QStringLiteral("Short")},
         {.value = PeakHold::medium, .label = QStringLiteral("Medium")},
         {.value = PeakHold::long_, .label = QStringLiteral("Long")}},
        &AppSettings::analyzerPeaks, &AppSettings::setAnalyzerPeaks, PeakHold::medium);
    // Filled in a loop and not written inline because each option also needs a swatch made from
    // its own scheme.
    QList<OptionOf<AnalyzerColors>> colorOptions;
    // This order is the order of the menu. The default, Classic, is picked by value further down,
    // so moving entries does not change it.
    const std::pair<AnalyzerColors, const char*> schemes[] = {
        {AnalyzerColors::kestrand, "Kestrand"}, {AnalyzerColors::classic, "Classic"}, {AnalyzerColors::ice, "Ice"},
        {AnalyzerColors::ember, "Ember"},       {AnalyzerColors::mono, "Mono"},       {AnalyzerColors::stealth, "Stealth"}};
    for (const auto& [scheme, label] : schemes)
        colorOptions.append({.value = scheme, .label = QString::fromUtf8(label), .swatch = analyzerSwatch(scheme)});
    SettingRowPtr colors = settingChoice<AnalyzerColors>(
        {.id = QStringLiteral("analyzer.colors"), .label = QStringLiteral("Color"),
         .keywords = searchWords({"colour", "theme", "gradient", "classic", "ice", "ember", "mono", "kestrand", "stealth",
                                  "subtle"})},
        RowKind::drop, colorOptions, &AppSettings::analyzerColors, &AppSettings::setAnalyzerColors, AnalyzerColors::classic);
    SettingRowPtr meter = settingChoice<LevelMeter>(
        {.id = QStringLiteral("analyzer.meter"), .label = QStringLiteral("Collapsed sidebar meter"),
         .desc = QStringLiteral("What the left and right bars measure while the sidebar is collapsed."),
         .keywords = searchWords({"vu", "true peak", "rms", "loudness", "lufs", "momentary", "short-term", "integrated",
                                  "level", "meters"})},
        RowKind::drop,
        {{.value = LevelMeter::truePeak, .label = QStringLiteral("True peak")},
         {.value = LevelMeter::vu, .label = QStringLiteral("VU")},
         {.value = LevelMeter::rms, .label = QStringLiteral("RMS")},
         {.value = LevelMeter::momentary, .label = QStringLiteral("Momentary")},
         {.value = LevelMeter::shortTerm, .label = QStringLiteral("Short-term")},
         {.value = LevelMeter::integrated, .label = QStringLiteral("Integrated")}},
        &AppSettings::analyzerMeter, &AppSettings::setAnalyzerMeter, LevelMeter::vu);
    // The number is stored and the unit exists in the label alone: choosing "36 dB" saves 36.
    SettingRowPtr range = settingChoice<int>(
        {.id = QStringLiteral("analyzer.range"), .label = QStringLiteral("Meter range"),
         .desc = QStringLiteral("How far under full scale the level meters reach."),
         .keywords = searchWords({"range", "db", "scale"})},
        RowKind::seg, numberOptions({24, 36, 48, 60}, QStringLiteral(" dB")), &AppSettings::analyzerRange,
        &AppSettings::setAnalyzerRange, 36);
    // The children appear in the order listed here, which is independent of the order in which
    // they were built above.
    SettingRowPtr open = settingSwitch(
        {.id = QStringLiteral("analyzer.open"), .label = QStringLiteral("Show the analyzer"),
         .keywords = searchWords({"equalizer", "eq", "spectrum", "analyser", "visualizer", "bars", "sidebar", "winamp"}),
         .children = {scope, postEq, bands, speed, peaks, colors, meter, range}},
        &AppSettings::analyzerOpen, &AppSettings::setAnalyzerOpen, true);
    return titledGroup(QStringLiteral("analyzer"), QStringLiteral("Spectrum analyzer"),
                       QStringLiteral("At the foot of the sidebar. A click on it switches to the scope; a right-click sets "
                                      "these there too."),
                       {open});
}

// Shared by the position and hot corner rows, which mean something in Auto only; each passes its
// own reason. Just the Always mode yields a block. Off yields none, since both rows are children
// of the mode row, whose childrenWhen answers false for Off.
std::optional<SettingBlock> switchToAutoBlock(const AppSettings& settings, QString text) {
    if (settings.miniMode() != MiniPlayerMode::always) return std::nullopt;
    return SettingBlock{std::move(text), QStringLiteral("Switch to Auto"), [](AppSettings& s) {
                            // Takes the user out of Always by changing the mode itself. Once it is
                            // Auto, the test above finds no reason to block and the row can be
                            // used again.
                            ks::runDetached(s.setMiniMode(MiniPlayerMode::auto_), QStringLiteral("settings: mini.mode: "));
                        }};
}

// Serves two places: the options of the corner row and, in lower case, the description of the hot
// corner. A new wording must read well in both.
QString cornerLabel(ScreenCorner corner) {
    // There is no default case, so a compiler that checks enum switches can point out a corner
    // added later without a label.
    switch (corner) {
    case ScreenCorner::topLeft: return QStringLiteral("Top left");
    case ScreenCorner::topRight: return QStringLiteral("Top right");
    case ScreenCorner::bottomLeft: return QStringLiteral("Bottom left");
    case ScreenCorner::bottomRight: return QStringLiteral("Bottom right");
    }
    // Covers a value outside the four cases, so that the function returns something on each path.
    // Bottom right is also the default corner.
    return QStringLiteral("Bottom right");
}

// The mode row stands at the top with position, onTop and hotCorner as its children, so these are
// built first. The position row is in turn made of the corner row and, with several screens, a
// screen row.
SettingGroup miniGroup(const SettingsRunFacts& facts) {
    QList<OptionOf<ScreenCorner>> corners;
    for (ScreenCorner corner : {ScreenCorner::topLeft, ScreenCorner::topRight, ScreenCorner::bottomLeft, ScreenCorner::bottomRight})
        corners.append({.value = corner, .label = cornerLabel(corner)});
    // Must stay first in the list, because the picker below takes parts.first() as the corner.
    QList<SettingRowPtr> parts{settingChoice<ScreenCorner>(
        {.id = QStringLiteral("mini.corner"), .label = QStringLiteral("Corner"),
         .keywords = searchWords({"position", "top", "bottom", "left", "right", "mini"})},
        RowKind::drop, corners, &AppSettings::miniCorner, &AppSettings::setMiniCorner, ScreenCorner::bottomRight)};
    // With one screen there is nothing to choose, so the screen row is left out. The flag is used
    // again for the description and for the picker, which must agree with what was put into parts.
    const bool screenRow = facts.displays.size() >= 2;
    if (screenRow) {
        // The empty key stands for the screen of the main window and is also the default. It comes
        // first, before the real screens.
        QList<OptionOf<QString>> screens{{.value = QString(), .label = QStringLiteral("The main window\u2019s")}};
        for (const DisplayInfo& display : facts.displays)
            screens.append({.value = display.key(), .label = screenRowLabelOf(facts, display)});
        // A copy for the getter below, which may run after the facts are gone. It is the list of
        // screens as it was when the page was built.
        const QList<DisplayInfo> displays = facts.displays;
        ChoiceOf<QString> display;
        display.kind = RowKind::drop;
        display.options = screens;
        // Turns the saved key into one that the options contain. It returns the key of the
        // matching screen and not the saved text, since the two may differ even when they match.
        // If the saved screen is not in the list, the result is the empty key, so the row shows
        // "The main window's". Nothing is written back, so the saved choice survives and applies
        // again when a later page is built with that screen present.
        display.get = [displays](const AppSettings& s) {
            if (s.miniDisplay().isEmpty()) return QString();
            const std::optional<DisplayInfo> match = Placement::matching(displays, s.miniDisplay());
            return match ? match->key() : QString();
        };
        display.set = [](AppSettings& s, QString key) { return s.setMiniDisplay(std::move(key)); };
        display.defaultValue = QString();
        parts.append(choiceRow<QString>({.id = QStringLiteral("mini.display"), .label = QStringLiteral("Screen"),
                                         .keywords = searchWords({"display", "monitor", "screen", "mini"})},
                                        std::move(display)));
    }
    // The builder holds its definition through a shared pointer, as pickerView does. The second
    // field is null without a screen row; asking for parts.at(1) then would be out of range, which
    // is why screenRow is tested first.
    SettingRowPtr position = compoundRow(
        {.id = QStringLiteral("mini.position"), .label = QStringLiteral("Position"),
         .desc = screenRow ? QStringLiteral("Pick a corner, then the screen it appears on.")
                           : QStringLiteral("Pick the corner it appears at."),
         .keywords = searchWords({"preview", "try", "show", "test", "slide"}),
         .blockedWhen = [](const AppSettings& s) {
             // In Always the user's dragging decides the place, so a corner would have no effect.
             return switchToAutoBlock(s, QStringLiteral("Auto only: Always stays where you drag it."));
         }},
        {.parts = parts, .builder = [picker = std::make_shared<const MiniPositionDef>(
                                         MiniPositionDef{parts.first(), screenRow ? parts.at(1) : nullptr})](const SettingsContext&) {
             return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/MiniPositionPicker.qml")),
                                {{QStringLiteral("picker"), QVariant::fromValue(picker)}}};
         }});
    // Blocked the other way round from its two neighbours: it is open to change in Always and
    // closed in Auto.
    SettingRowPtr onTop = settingSwitch(
        {.id = QStringLiteral("mini.onTop"), .label = QStringLiteral("Keep on top"),
         .desc = QStringLiteral("Stays above other windows instead of slipping behind them."),
         .keywords = searchWords({"always on top", "pin", "float", "mini"}),
         .blockedWhen = [](const AppSettings& s) -> std::optional<SettingBlock> {
             // Anything but Auto leaves the switch free.
             if (s.miniMode() != MiniPlayerMode::auto_) return std::nullopt;
             // Explains without offering a way out: there is no button text and the action is
             // empty, so whoever draws a block must cope with both being absent.
             return SettingBlock{QStringLiteral("Auto always comes up on top."), std::nullopt, {}};
         }},
        &AppSettings::miniOnTop, &AppSettings::setMiniOnTop, true);
    // The description names the corner currently chosen, so it has to be built from the settings
    // each time and cannot be a fixed text.
    SettingRowPtr hotCorner = settingSwitch(
        {.id = QStringLiteral("mini.hotCorner"), .label = QStringLiteral("Hot corner"),
         .descBuilder = [](const SettingsContext& context) -> std::optional<QString> {
             // Without settings it falls back to the same corner that the corner row has as its
             // default. With top left chosen, the sentence reads "Rest the pointer in the top left
             // corner to bring the mini player out."
             const ScreenCorner corner = context.settings ? context.settings->miniCorner() : ScreenCorner::bottomRight;
             return QStringLiteral("Rest the pointer in the ") + cornerLabel(corner).toLower() +
                    QStringLiteral(" corner to bring the mini player out.");
         },
         .keywords = searchWords({"hover", "pointer", "mouse", "reveal", "mini"}),
         .blockedWhen = [](const AppSettings& s) { return switchToAutoBlock(s, QStringLiteral("Auto only.")); }},
        &AppSettings::miniHotCorner, &AppSettings::setMiniHotCorner, false);
    // Filled in by hand because settingChoice has no way to pass childrenWhen.
    ChoiceOf<MiniPlayerMode> mode;
    mode.kind = RowKind::seg;
    mode.options = {
        {.value = MiniPlayerMode::off, .label = QStringLiteral("Off"),
         .desc = QStringLiteral("Off. Everything happens in the main window.")},
        {.value = MiniPlayerMode::auto_, .label = QStringLiteral("Auto"),
         .desc = QStringLiteral("Slides in at a corner when the track changes while you\u2019re in another app.")},
        {.value = MiniPlayerMode::always, .label = QStringLiteral("Always"),
         .desc = QStringLiteral("Stays on screen where you drag it, even with the main window minimised.")}};
    mode.get = [](const AppSettings& s) { return s.miniMode(); };
    mode.set = [](AppSettings& s, MiniPlayerMode value) { return s.setMiniMode(value); };
    mode.defaultValue = MiniPlayerMode::off;
    // False for Off, true for Auto and Always: the child rows are about a mini player that exists.
    // Telling Auto from Always is left to each child's blockedWhen.
    mode.childrenWhen = [](const MiniPlayerMode& value) -> std::optional<bool> { return value != MiniPlayerMode::off; };
    // The mode is moved into the row here, so it must not be used after this statement.
    SettingRowPtr modeRow = choiceRow<MiniPlayerMode>(
        {.id = QStringLiteral("mini.mode"), .label = QStringLiteral("Show the mini player"),
         .keywords = searchWords({"mini", "miniplayer", "small", "floating", "overlay", "widget", "popup", "notification",
                                  "corner"}),
         .children = {position, onTop, hotCorner}},
        std::move(mode));
    return titledGroup(QStringLiteral("mini"), QStringLiteral("Mini player"),
                       QStringLiteral("A small player that stays within reach while you work in other apps."), {modeRow});
}

namespace {

// The picture of an "Opens in" card: "window", "mini" or "last", in the accent when chosen.
std::function<SettingView(bool)> openInArt(const char* kind) {
    // The name is turned into a QString held by the closure, so the picture does not depend on the
    // caller's pointer. The chosen state is not captured but arrives with each call, which lets
    // one function draw the card both ways.
    return [kind = QString::fromLatin1(kind)](bool selected) {
        return SettingView{QUrl(QStringLiteral("qrc:/Kestrand/ui/settings/panels/OpenInArt.qml")),
                           {{QStringLiteral("kind"), kind}, {QStringLiteral("selected"), selected}}};
    };
}

} // namespace

// The two rows depend on different facts, so there may be one or both. With neither fact the list
// would be empty, and windowPage adds this group only if at least one of them holds.
SettingGroup openFileGroup(const SettingsRunFacts& facts) {
    QList<SettingRowPtr> rows;
    // Left out altogether for a copy that is not installed, unlike the launch row in startupGroup,
    // which stays visible and says why it is blocked.
    if (facts.installedCopy)
        rows.append(settingSwitch(
            {.id = QStringLiteral("shell.openWith"), .label = QStringLiteral("Open with Kestrand in the file manager"),
             .desc = platformWording().fileManagerEntryDesc,
             .keywords = searchWords({"context menu", "right click", "explorer", "finder", "files", "open with",
                                      "file manager", "shell", "menu"})},
            &AppSettings::fileManagerEntry, &AppSettings::setFileManagerEntry, true));
    // The choice is between the main window and the mini player, so it needs a run that can have
    // second windows, the same fact that decides whether miniGroup is on the page.
    if (facts.secondWindows)
        rows.append(settingChoice<OpenFileView>(
            {.id = QStringLiteral("openFile.view"), .label = QStringLiteral("Opens in"),
             .desc = QStringLiteral("When Kestrand isn\u2019t running yet. A running one plays the file next, in whatever you "
                                    "have open."),
             .keywords = searchWords({"file", "files", "open with", "double click", "associate", "association", "default app",
                                      "mini", "launch", "window"})},
            RowKind::cards,
            {{.value = OpenFileView::window, .label = QStringLiteral("Main window"),
              .desc = QStringLiteral("Plays it in the full app, with your library alongside."),
              .preview = openInArt("window")},
             {.value = OpenFileView::miniPlayer, .label = QStringLiteral("Mini player"),
              .desc = QStringLiteral("Plays it quietly in the corner. The main window stays closed."),
              .preview = openInArt("mini")},
             {.value = OpenFileView::last, .label = QStringLiteral("Last used"),
              .desc = QStringLiteral("Whichever of the two you were using when you last quit."),
              .preview = openInArt("last")}},
            &AppSettings::openFileView, &AppSettings::setOpenFileView, OpenFileView::miniPlayer));
    return titledGroup(QStringLiteral("openFile"), QStringLiteral("Opening audio files"),
                       QStringLiteral("What happens when you open a song from outside Kestrand."), rows);
}

// Two independent switches, both off by default: one for minimising, one for closing. startupGroup
// reads both, as either of them makes "Start minimised" speak of the tray.
SettingGroup trayGroup() {
    SettingRowPtr minimise = settingSwitch(
        {.id = QStringLiteral("window.tray"), .label = QStringLiteral("Minimise to tray"),
         .desc = QStringLiteral("Minimising hides the window. Click its icon in the notification area to bring it back."),
         .keywords = searchWords({"tray", "system tray", "notification area", "menu bar", "taskbar", "dock", "hide",
                                  "background", "minimize"})},
        &AppSettings::minimiseToTray, &AppSettings::setMinimiseToTray, false);
    SettingRowPtr close = settingSwitch(
        {.id = QStringLiteral("window.closeToTray"), .label = QStringLiteral("Close to tray"),
         .desc = QStringLiteral("Closing the window keeps the music playing. Quit from its icon in the notification area."),
         .keywords = searchWords({"tray", "system tray", "notification area", "menu bar", "close", "quit", "exit", "dock",
                                  "hide", "background", "keep playing"})},
        &AppSettings::closeToTray, &AppSettings::setCloseToTray, false);
    return titledGroup(QStringLiteral("tray"), QStringLiteral("Tray"), platformWording().trayGroupDesc, {minimise, close});
}

SettingGroup startupGroup(const SettingsRunFacts& facts) {
    // Copied out so that the closure holds a plain bool and no reference to the facts.
    const bool tray = facts.trayRunning;
    SettingRowPtr minimised = settingSwitch(
        {.id = QStringLiteral("startup.minimised"), .label = QStringLiteral("Start minimised"),
         .descBuilder = [tray](const SettingsContext& context) -> std::optional<QString> {
             // Needs a tray in this run and at least one tray switch on. Example: tray present,
             // minimise off, close on gives the tray text. Without a tray the saved switches are
             // ignored, since they may still be on from a run that had one, and the platform's own
             // wording is used.
             if (tray && context.settings && (context.settings->minimiseToTray() || context.settings->closeToTray()))
                 return QStringLiteral("Starts hidden in the tray, ready to play.");
             return platformWording().startMinimisedDesc;
         },
         .keywords = searchWords({"minimized", "hidden", "tray", "background", "quiet", "startup", "login"})},
        &AppSettings::startMinimised, &AppSettings::setStartMinimised, false);
    const bool installed = facts.installedCopy;
    // Holds "Start minimised" as its child, so that row is built before it. The row is shown for
    // each kind of copy, and blockedWhen explains why it cannot be used where it does not apply.
    SettingRowPtr launch = settingSwitch(
        {.id = QStringLiteral("startup.launch"), .label = QStringLiteral("Launch at startup"),
         .desc = QStringLiteral("Opens Kestrand when you sign in to your computer."),
         .keywords = searchWords({"startup", "start up", "login", "log in", "sign in", "boot", "autostart", "auto start",
                                  "launch", "open at login"}),
         .children = {minimised},
         .blockedWhen = [installed](const AppSettings&) -> std::optional<SettingBlock> {
             // The test ignores the settings: whether a copy is installed was read when the page
             // was built, so the answer stays the same for the life of the row.
             if (installed) return std::nullopt;
             // No button and no action, because no setting could lift this block.
             return SettingBlock{QStringLiteral("Only an installed copy of Kestrand can start with your computer."),
                                 std::nullopt, {}};
         }},
        &AppSettings::launchAtLogin, &AppSettings::setLaunchAtLogin, false);
    return titledGroup(QStringLiteral("startup"), QStringLiteral("Startup"), std::nullopt, {launch});
}

} // namespace

// Builds a new page on each call from the facts alone; no settings are read until the closures
// run. The groups are listed in the order they are meant to appear, with the conditional ones
// appended between the analyzer and Startup.
SettingPageDef windowPage(const SettingsRunFacts& facts) {
    QList<SettingGroup> groups{
        titledGroup(QStringLiteral("opening"), QStringLiteral("Opening"), std::nullopt, {startViewRow()}),
        navGroup(),
        homeGroup(),
        viewsGroup(),
        playbarGroup(),
        playbarButtonsGroup(),
        analyzerGroup(),
    };
    // The whole group goes, mode row included, when the run cannot open a second window.
    if (facts.secondWindows) groups.append(miniGroup(facts));
    // This condition has to mirror the two tests inside openFileGroup. A row added there under
    // another fact needs that fact here too, or the group would be missing; a looser test here
    // would show a title with no rows.
    if (facts.secondWindows || facts.installedCopy) groups.append(openFileGroup(facts));
    // The icon shows only while one of the group's switches is on, so the group follows whether
    // the desktop has a notification area at all; otherwise neither switch could ever be reached.
    if (facts.trayRunning) groups.append(trayGroup());
    // Added in each run, so the page ends with Startup whichever groups were skipped. It takes the
    // facts because its texts and its block depend on the tray and on the installed copy.
    groups.append(startupGroup(facts));
    return SettingPageDef{.page = SettingsPage::window,
                          .title = QStringLiteral("Window"),
                          .icon = QStringLiteral("monitor"),
                          .desc = QStringLiteral("What the window opens on and shows, and how Kestrand sits on your desktop."),
                          .groups = groups};
}

} // namespace app
