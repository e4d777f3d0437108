/*
 * Gives the settings tests real settings kept in a preferences file of their own, and a small set
 * of pages to run them on. The rows hold no setting themselves: their getters and setters work on
 * the AppSettings handed to them, so one set of pages can serve whatever settings a test passes. A
 * second helper makes the settings registry build these same pages for as long as it lives. The
 * tests compare ids, labels, order and counts from here word for word, so adding, moving or
 * rewording a row can change what they must expect.
 */
#include "tests/app/ui/settings/settings_fixture.h"

#include "app/commands/app_command.h"
#include "app/ui/settings/settings_registry.h"
#include "ks_core/base/detached_task.h"

#include <QUrl>

namespace kstest {

using namespace app;

// The file path is settled first, then the keymap rules, then the load, so that the rules are
// already in place for whatever the load reads. The settings go on storing their changes through
// this same `preferences`, which the world owns.
SettingsWorld::SettingsWorld() {
    preferences = std::make_unique<Preferences>(support.filePath(QStringLiteral("preferences.json")));
    settings.setKeymapRules(commandKeymapRules());
    settings.load(*preferences);
}

// The body of a destructor runs before the members are destroyed, so `preferences` is still there
// for the last write.
SettingsWorld::~SettingsWorld() { flush(); }

// A test has to call this before it opens the file with a second Preferences, or it may read
// values from before its changes. Without preferences there is nothing to write.
void SettingsWorld::flush() {
    if (preferences) preferences->flush();
}

// The two literals are joined when compiling, so the build must define KS_TEST_DATA_DIR as a
// string literal and not as a bare path.
QString fixtureViewsDir() { return QStringLiteral(KS_TEST_DATA_DIR "/app/settings"); }

namespace {

// `file` is a plain name inside the fixture folder. The view gets a local file URL, so the QML is
// read from disk and not from the resources of the program.
SettingView fixtureView(const QString& file, QVariantMap properties = {}) {
    return SettingView{QUrl::fromLocalFile(fixtureViewsDir() + u'/' + file), std::move(properties)};
}

// Shown while "window.tray" is on.
std::optional<bool> trayOn(const SettingsContext& context) {
    // A context without settings counts as the tray being off. The result holds true or false and
    // is never nullopt, so what uses this test always gets a definite answer.
    return context.settings && context.settings->minimiseToTray();
}

// Sets only the parts that the groups here have in common. Pages that need a view, a display test
// or no card set those on the returned group. A nullopt title leaves the group without a heading,
// as on the About page.
SettingGroup group(QString id, std::optional<QString> title, QList<SettingRowPtr> rows,
                   std::optional<QString> desc = std::nullopt) {
    SettingGroup g;
    g.id = std::move(id);
    g.title = std::move(title);
    g.desc = std::move(desc);
    g.rows = std::move(rows);
    return g;
}

// Covers a group that is one whole panel without a card, next to an ordinary group with a switch.
SettingPageDef sourcesPage() {
    SettingPageDef page{.page = SettingsPage::sources, .title = QStringLiteral("Sources"), .icon = QStringLiteral("server"),
                        .desc = QStringLiteral("Where your music comes from.")};
    SettingGroup servers = group(
        QStringLiteral("servers"), QStringLiteral("Servers"),
        {panelRow({.id = QStringLiteral("sources.servers"), .label = QStringLiteral("Servers"),
                   .keywords = {QStringLiteral("plex"), QStringLiteral("jellyfin")}},
                  [](const SettingsContext&) {
                      return fixtureView(QStringLiteral("FixturePanel.qml"), {{QStringLiteral("title"), QStringLiteral("Your servers")}});
                  })});
    // This and `trailing` must be set before the group goes into `page.groups`: the list takes a
    // copy, and later changes to `servers` would not reach the page.
    servers.card = false;
    servers.trailing = [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureTrailing.qml")); };
    // The notice on this switch has an empty last member, so no test is attached to it; the second
    // notice on "output.exclusive" shows the form with one.
    SettingGroup folders = group(
        QStringLiteral("folders"), QStringLiteral("Folders"),
        {switchRow({.id = QStringLiteral("files.delete"), .label = QStringLiteral("Delete files from disk"),
                    .desc = QStringLiteral("Lets the library move files to the trash."),
                    .notices = {SettingNotice{QStringLiteral("Local only"), QStringLiteral("hardDrive"), {}}}},
                   {.get = [](const AppSettings& s) { return s.deleteFilesOn(); },
                    .set = [](AppSettings& s, bool on) { return s.setDeleteFilesOn(on); }})});
    page.groups = {servers, folders};
    return page;
}

// Covers a switch with a child, a segmented choice, a number, and a description worked out from
// the settings.
SettingPageDef playbackPage() {
    SettingPageDef page{.page = SettingsPage::playback, .title = QStringLiteral("Playback"), .icon = QStringLiteral("play"),
                        .desc = QStringLiteral("How tracks start, queue and sound.")};
    // Built before its parent, which takes it as a child. It is not listed in the group itself;
    // the page reaches it through "queue.pinned", whose leaves are the two ids in that order.
    SettingRowPtr clearOnPlay = switchRow(
        {.id = QStringLiteral("queue.clearOnPlay"), .label = QStringLiteral("Clear the queue when playing something new")},
        {.get = [](const AppSettings& s) { return s.clearQueueOnPlay(); },
         .set = [](AppSettings& s, bool on) { return s.setClearQueueOnPlay(on); }});
    SettingRowPtr pinned = switchRow(
        {.id = QStringLiteral("queue.pinned"), .label = QStringLiteral("Keep the queue pinned"),
         .desc = QStringLiteral("The queue stays open beside the pages."), .children = {clearOnPlay}},
        {.get = [](const AppSettings& s) { return s.queuePinned(); },
         .set = [](AppSettings& s, bool on) { return s.setQueuePinned(on); }});
    // The template argument ties the options, the getter, the setter and the default to one enum,
    // so a value of another enum here does not compile.
    SettingRowPtr tracksFrom = choiceRow<PlayFrom>(
        {.id = QStringLiteral("playback.tracksFrom"), .label = QStringLiteral("Tracks start from")},
        {.kind = RowKind::seg,
         .options = {{.value = PlayFrom::start, .label = QStringLiteral("The start"), .desc = QStringLiteral("Every track plays from its beginning.")},
                     {.value = PlayFrom::lastPlace, .label = QStringLiteral("Last place"), .desc = QStringLiteral("A track goes on where you left it.")}},
         .get = [](const AppSettings& s) { return s.tracksFrom(); },
         .set = [](AppSettings& s, PlayFrom from) { return s.setTracksFrom(from); },
         .defaultValue = PlayFrom::start});
    // From -18 to 18 in steps of 0.5 there are 73 values. One decimal is enough to show each of
    // them, such as -4.5.
    SettingRowPtr preamp = numberRow(
        {.id = QStringLiteral("loudness.preamp"), .label = QStringLiteral("Pre-amplification"),
         .keywords = {QStringLiteral("gain"), QStringLiteral("replaygain")}},
        {.get = [](const AppSettings& s) { return s.loudness().preampDb; },
         .set = [](AppSettings& s, double db) {
             // The loudness settings are stored as one struct. The setter changes a copy of the
             // current one, so that a new pre-amplification leaves the on switch and the rest as
             // they were. "loudness.on" does the same the other way round.
             LoudnessSettings levelling = s.loudness();
             levelling.preampDb = db;
             return s.setLoudness(levelling);
         },
         .defaultValue = 0, .min = -18, .max = 18, .step = 0.5, .unit = QStringLiteral("dB"), .decimals = 1});
    SettingRowPtr levelling = switchRow(
        {.id = QStringLiteral("loudness.on"), .label = QStringLiteral("Level the loudness"),
         .desc = QStringLiteral("Plays every track at about the same loudness."),
         .descBuilder = [](const SettingsContext& c) -> std::optional<QString> {
             // Gives no text without settings or at 0 dB, where there is no raise to tell of. At 3
             // dB it gives "Levelled, then raised by 3 dB.", since the number text drops the zero
             // after the point.
             if (!c.settings || c.settings->loudness().preampDb == 0) return std::nullopt;
             return QStringLiteral("Levelled, then raised by ") +
                    NumberRow::formatNumber(c.settings->loudness().preampDb, 1) + QStringLiteral(" dB.");
         }},
        {.get = [](const AppSettings& s) { return s.loudness().on; },
         .set = [](AppSettings& s, bool on) {
             LoudnessSettings l = s.loudness();
             l.on = on;
             return s.setLoudness(l);
         },
         .defaultValue = true});
    // The order in these lists is the order of the page, whatever the order of building above: the
    // loudness switch comes before the pre-amplification although it was built after it.
    page.groups = {group(QStringLiteral("queue"), QStringLiteral("Queue"), {pinned, tracksFrom}),
                   group(QStringLiteral("loudness"), QStringLiteral("Loudness"), {levelling, preamp},
                         QStringLiteral("Levelling uses the gain stored in your files."))};
    return page;
}

SettingPageDef audioPage() {
    SettingPageDef page{.page = SettingsPage::audio, .title = QStringLiteral("Audio"), .icon = QStringLiteral("speaker")};
    // The two notices form a pair: the first has no test, the second depends on the tray setting,
    // which lives on another page.
    SettingRowPtr exclusive = switchRow(
        {.id = QStringLiteral("output.exclusive"), .label = QStringLiteral("Exclusive output"),
         .notices = {SettingNotice{QStringLiteral("Bit-perfect"), QString(), {}},
                     SettingNotice{QStringLiteral("Only while the tray is used"), QString(), trayOn}}},
        {.get = [](const AppSettings& s) { return s.exclusiveOutput(); },
         .set = [](AppSettings& s, bool on) { return s.setExclusiveOutput(on); }});
    // A fixed text, so the row reads the same whatever sound device the test machine has.
    SettingRowPtr device = factRow({.id = QStringLiteral("output.device"), .label = QStringLiteral("Output device")},
                                   [](const SettingsContext&) { return QStringLiteral("Null output · 48 kHz"); });
    SettingRowPtr test = controlRow({.id = QStringLiteral("output.test"), .label = QStringLiteral("Test tone")},
                                    [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureControl.qml")); });
    page.groups = {group(QStringLiteral("output"), QStringLiteral("Output"), {exclusive, device, test})};
    return page;
}

SettingPageDef libraryPage() {
    SettingPageDef page{.page = SettingsPage::library, .title = QStringLiteral("Library"), .icon = QStringLiteral("library"),
                        .desc = QStringLiteral("What the library finds and shows.")};
    // The default given here has to agree with what AppSettings returns for an empty file;
    // otherwise the row counts as modified before a test has changed anything. Switches that leave
    // it out default to off.
    SettingRowPtr lyrics = switchRow(
        {.id = QStringLiteral("lyrics.online"), .label = QStringLiteral("Find lyrics online"),
         .desc = QStringLiteral("Looks up lyrics for tracks without them. Uses the internet.")},
        {.get = [](const AppSettings& s) { return s.findLyricsOnline(); },
         .set = [](AppSettings& s, bool on) { return s.setFindLyricsOnline(on); }, .defaultValue = true});
    // On by default under a parent that is off by default. The child therefore does not apply at
    // first, yet search must still find it.
    SettingRowPtr spotify = switchRow(
        {.id = QStringLiteral("artwork.spotify"), .label = QStringLiteral("Search Spotify too")},
        {.get = [](const AppSettings& s) { return s.findArtworkOnSpotify(); },
         .set = [](AppSettings& s, bool on) { return s.setFindArtworkOnSpotify(on); }, .defaultValue = true});
    // Has no `childrenWhen`, so its child applies exactly while this switch is on. "covers"
    // appears only as a keyword, which lets a test search by keyword alone.
    SettingRowPtr artwork = switchRow(
        {.id = QStringLiteral("artwork.online"), .label = QStringLiteral("Find artwork online"),
         .keywords = {QStringLiteral("covers")}, .children = {spotify}},
        {.get = [](const AppSettings& s) { return s.findArtworkOnline(); },
         .set = [](AppSettings& s, bool on) { return s.setFindArtworkOnline(on); }});
    SettingRowPtr bitrate = switchRow(
        {.id = QStringLiteral("format.bitrate"), .label = QStringLiteral("Bit rate")},
        {.get = [](const AppSettings& s) { return s.showFormatBitrate(); },
         .set = [](AppSettings& s, bool on) { return s.setShowFormatBitrate(on); }, .defaultValue = true});
    // A child with a test of its own. Turned off while the tray is off it is changed but not
    // drawn, so the count of the page stays 0 until the tray is turned on, and then becomes 1.
    SettingRowPtr sampleRate = switchRow(
        {.shownWhen = trayOn, .id = QStringLiteral("format.sampleRate"), .label = QStringLiteral("Sample rate")},
        {.get = [](const AppSettings& s) { return s.showFormatSampleRate(); },
         .set = [](AppSettings& s, bool on) { return s.setShowFormatSampleRate(on); }, .defaultValue = true});
    SettingRowPtr format = switchRow(
        {.id = QStringLiteral("format.show"), .label = QStringLiteral("Show format tags"), .children = {bitrate, sampleRate}},
        {.get = [](const AppSettings& s) { return s.showFormat(); },
         .set = [](AppSettings& s, bool on) { return s.setShowFormat(on); }, .defaultValue = true});
    // Only the first option has a preview, so both forms of a card occur. The label "Mini player"
    // is also what makes a search for "mini" find this row, whose own label does not hold the
    // word.
    SettingRowPtr openFiles = choiceRow<OpenFileView>(
        {.id = QStringLiteral("openFile.view"), .label = QStringLiteral("Open files in")},
        {.kind = RowKind::cards,
         .options = {{.value = OpenFileView::miniPlayer, .label = QStringLiteral("Mini player"),
                      .desc = QStringLiteral("A small window of its own."),
                      .preview = [](bool selected) { return fixtureView(QStringLiteral("FixturePicture.qml"), {{QStringLiteral("selected"), selected}}); }},
                     {.value = OpenFileView::window, .label = QStringLiteral("Main window"), .desc = QStringLiteral("The library's window.")},
                     {.value = OpenFileView::last, .label = QStringLiteral("Where it was"), .desc = QStringLiteral("The one you used last.")}},
         .get = [](const AppSettings& s) { return s.openFileView(); },
         .set = [](AppSettings& s, OpenFileView view) { return s.setOpenFileView(view); },
         .defaultValue = OpenFileView::miniPlayer});
    // Kept in a variable because `group` takes no preview; it then goes third on the page, between
    // artwork and opened files.
    SettingGroup formats = group(QStringLiteral("format"), QStringLiteral("Format tags"), {format},
                                 QStringLiteral("Small labels that show a file’s quality next to the track."));
    formats.preview = [](const SettingsContext&) { return fixtureView(QStringLiteral("FixturePreview.qml")); };
    page.groups = {group(QStringLiteral("lyrics"), QStringLiteral("Lyrics"), {lyrics}),
                   group(QStringLiteral("artwork"), QStringLiteral("Artwork"), {artwork}), formats,
                   group(QStringLiteral("files"), QStringLiteral("Opened files"), {openFiles})};
    return page;
}

// Holds both compound rows, a row with a block, and two of the three places where the tray setting
// hides something.
SettingPageDef windowPage() {
    SettingPageDef page{.page = SettingsPage::window, .title = QStringLiteral("Window"), .icon = QStringLiteral("appWindow")};
    QList<SettingRowPtr> sectionSwitches;
    for (NavSection section : {NavSection::home, NavSection::albums, NavSection::artists}) {
        // The name makes both the id and the label: "albums" gives "nav.albums" and "Albums". It
        // must not be empty, as its first letter is read directly.
        const QString name = toString(section);
        // The lambdas take `section` by value because they are called long after this turn of the
        // loop has ended.
        sectionSwitches.append(switchRow(
            {.id = QStringLiteral("nav.") + name, .label = name.at(0).toUpper() + name.mid(1)},
            {.get = [section](const AppSettings& s) { return s.navShows(section); },
             .set = [section](AppSettings& s, bool on) { return s.setNavShown(section, on); }, .defaultValue = true}));
    }
    // Added after the switches, so "nav.order" is the last leaf of the compound row. Its default
    // is the full list of sections, not just the three that have a switch here.
    sectionSwitches.append(orderRow<NavSection>(
        {.id = QStringLiteral("nav.order"), .label = QStringLiteral("Order of the sections")},
        {.get = [](const AppSettings& s) { return s.navOrder(); },
         .set = [](AppSettings& s, QList<NavSection> order) { return s.setNavOrder(order); },
         .defaultValue = allOf<NavSection>()}));
    // The compound row has no value of its own. Its tree names it, its leaves are the parts only,
    // and each part is anchored to it. Hiding the albums and changing the order makes two modified
    // rows, not three, and a reset here resets every part.
    SettingRowPtr sections = compoundRow(
        {.id = QStringLiteral("nav.sections"), .label = QStringLiteral("Sections"),
         .desc = QStringLiteral("Which sections the sidebar lists, in your order.")},
        {.parts = sectionSwitches,
         .builder = [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureCompound.qml")); }});
    // Two gaps in these options matter to the tests. `StartView::genres` is not among them, so its
    // value is shown by its name, and "Where you left off" has no description, so picking it
    // leaves the row without one.
    SettingRowPtr startView = choiceRow<StartView>(
        {.id = QStringLiteral("startup.view"), .label = QStringLiteral("Start on")},
        {.kind = RowKind::drop,
         .options = {{.value = StartView::last, .label = QStringLiteral("Where you left off")},
                     {.value = StartView::home, .label = QStringLiteral("Home"), .desc = QStringLiteral("Your shuffles and recent things.")},
                     {.value = StartView::albums, .label = QStringLiteral("Albums"),
                      .swatch = fixtureView(QStringLiteral("FixtureSwatch.qml"))}},
         .get = [](const AppSettings& s) { return s.startView(); },
         .set = [](AppSettings& s, StartView view) { return s.setStartView(view); },
         .defaultValue = StartView::home});
    // No kind is given here or for the mode, so both keep the default one of a choice row.
    SettingRowPtr corner = choiceRow<ScreenCorner>(
        {.id = QStringLiteral("mini.corner"), .label = QStringLiteral("Corner")},
        {.options = {{.value = ScreenCorner::topLeft, .label = QStringLiteral("Top left")},
                     {.value = ScreenCorner::topRight, .label = QStringLiteral("Top right")},
                     {.value = ScreenCorner::bottomLeft, .label = QStringLiteral("Bottom left")},
                     {.value = ScreenCorner::bottomRight, .label = QStringLiteral("Bottom right")}},
         .get = [](const AppSettings& s) { return s.miniCorner(); },
         .set = [](AppSettings& s, ScreenCorner c) { return s.setMiniCorner(c); },
         .defaultValue = ScreenCorner::bottomRight});
    SettingRowPtr mode = choiceRow<MiniPlayerMode>(
        {.id = QStringLiteral("mini.mode"), .label = QStringLiteral("Mode")},
        {.options = {{.value = MiniPlayerMode::off, .label = QStringLiteral("Off")},
                     {.value = MiniPlayerMode::always, .label = QStringLiteral("Always")},
                     {.value = MiniPlayerMode::auto_, .label = QStringLiteral("When the window hides")}},
         .get = [](const AppSettings& s) { return s.miniMode(); },
         .set = [](AppSettings& s, MiniPlayerMode m) { return s.setMiniMode(m); },
         .defaultValue = MiniPlayerMode::off});
    // The mode goes before the corner, which sets their order in the leaves and in search results.
    // Neither is listed in a group by itself, so the anchor of "mini.corner" is this row.
    SettingRowPtr position = compoundRow(
        {.id = QStringLiteral("mini.position"), .label = QStringLiteral("Position")},
        {.parts = {mode, corner},
         .builder = [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureCompound.qml")); }});
    SettingRowPtr hotCorner = switchRow(
        {.id = QStringLiteral("mini.hotCorner"), .label = QStringLiteral("Hot corner"),
         .blockedWhen = [](const AppSettings& s) -> std::optional<SettingBlock> {
             // Either of the other two modes lifts the block. Off is the default, so the row
             // starts out blocked.
             if (s.miniMode() != MiniPlayerMode::off) return std::nullopt;
             return SettingBlock{QStringLiteral("Turn the mini player on first."), QStringLiteral("Turn on"),
                                 [](AppSettings& settings) {
                                     // `setMiniMode` returns a task and this callback has no way
                                     // to wait for it, so the task is started detached. A test
                                     // that presses the button must not assume the change is
                                     // finished when the call returns.
                                     ks::runDetached(settings.setMiniMode(MiniPlayerMode::always), QStringLiteral("test: "));
                                 }};
         }},
        {.get = [](const AppSettings& s) { return s.miniHotCorner(); },
         .set = [](AppSettings& s, bool on) { return s.setMiniHotCorner(on); }});
    // The setting that `trayOn` reads. This row must not carry that test itself: once off, it
    // would be hidden and could not be turned on again.
    SettingRowPtr tray = switchRow(
        {.id = QStringLiteral("window.tray"), .label = QStringLiteral("Minimise to the tray")},
        {.get = [](const AppSettings& s) { return s.minimiseToTray(); },
         .set = [](AppSettings& s, bool on) { return s.setMinimiseToTray(on); }});
    // Hidden by its own test, while "startup.minimised" below is hidden by that of its group. With
    // both changed and the tray off the page counts 0; turning the tray on makes it 3, the tray
    // switch included.
    SettingRowPtr closeToTray = switchRow(
        {.shownWhen = trayOn, .id = QStringLiteral("window.closeToTray"), .label = QStringLiteral("Close to the tray")},
        {.get = [](const AppSettings& s) { return s.closeToTray(); },
         .set = [](AppSettings& s, bool on) { return s.setCloseToTray(on); }});
    SettingGroup trayGroup = group(QStringLiteral("trayOnly"), QStringLiteral("While in the tray"),
                                   {switchRow({.id = QStringLiteral("startup.minimised"), .label = QStringLiteral("Start minimised")},
                                              {.get = [](const AppSettings& s) { return s.startMinimised(); },
                                               .set = [](AppSettings& s, bool on) { return s.setStartMinimised(on); }})});
    // The test sits on the group alone. The row in it has none, so whether it is drawn can only be
    // told by asking the group too.
    trayGroup.shownWhen = trayOn;
    // These groups give 11 leaves, which a test counts: four for the sidebar, three for the start,
    // one in the tray group and three for the mini player.
    page.groups = {group(QStringLiteral("sidebar"), QStringLiteral("Sidebar"), {sections}),
                   group(QStringLiteral("startup"), QStringLiteral("Start"), {startView, tray, closeToTray}),
                   trayGroup,
                   group(QStringLiteral("mini"), QStringLiteral("Mini player"), {position, hotCorner})};
    return page;
}

SettingPageDef commandsPage() {
    SettingPageDef page{.page = SettingsPage::commands, .title = QStringLiteral("Commands"), .icon = QStringLiteral("keyboard")};
    QList<SettingRowPtr> rows;
    // Ids of real commands, so their labels and default keys come from the command table.
    // "view.queue" has no row here, and a test relies on its keys staying when another command is
    // reset.
    for (const char* id : {"playback.playPause", "playback.next"}) {
        const AppCommand& command = commandById(QString::fromLatin1(id));
        // The id goes in twice: once to find the row, and once as the command whose keys the row
        // shows as changed and removes on a reset.
        rows.append(commandRow({.id = command.id, .label = command.label},
                               [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureCommand.qml")); },
                               command.id));
    }
    page.groups = {group(QStringLiteral("playbackCommands"), QStringLiteral("Playback"), rows)};
    return page;
}

// The one page without a header and the one with a backdrop; its only group has no title either.
SettingPageDef aboutPage() {
    SettingPageDef page{.page = SettingsPage::about, .title = QStringLiteral("About"), .icon = QStringLiteral("info"),
                        .header = false};
    page.backdrop = [](const SettingsContext&) { return fixtureView(QStringLiteral("FixtureBackdrop.qml")); };
    page.groups = {group(QStringLiteral("version"), std::nullopt,
                         {factRow({.id = QStringLiteral("about.version"), .label = QStringLiteral("Version")},
                                  [](const SettingsContext&) { return QStringLiteral("1.0 (test)"); })})};
    return page;
}

} // namespace

// The context is not needed for building, as the rows get one whenever they are asked something.
// Each call builds new rows, and the order of the pages is the one search keeps among hits of
// equal rank.
QList<SettingPageDef> fixturePages(const SettingsContext&) {
    return {sourcesPage(), playbackPage(), audioPage(), libraryPage(), windowPage(), commandsPage(), aboutPage()};
}

// The builder belongs to the registry as a whole and not to this object, so while it lives all
// code that asks the registry gets the fixture pages.
FixtureRegistry::FixtureRegistry() { SettingsRegistry::setBuilder(fixturePages); }

// Leaves the registry with an empty builder and does not bring back an earlier one. Two of these
// must not overlap, as the end of either takes the pages from the other.
FixtureRegistry::~FixtureRegistry() { SettingsRegistry::setBuilder({}); }

} // namespace kstest
