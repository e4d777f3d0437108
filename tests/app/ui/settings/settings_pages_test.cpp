// The program's settings pages over real settings on a temporary file: every value row stores its
// own preferences key in its stored form and reads it back after a restart, the facts of the run
// decide the Window page's groups, the live texts read as the pages say, and search and a page's
// reset work on the real registry.
#include "app/state/app_settings.h"
#include "app/ui/settings/settings_readouts.h"
#include "app/ui/settings/settings_registry.h"
#include "app/ui/settings/settings_run_facts.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

using namespace app;
using kstest::runTask;
using nlohmann::ordered_json;

namespace {

// Every fact on, with two displays, unless a case says otherwise.
SettingsRunFacts everyFact() {
    // The two displays stand side by side, and only Studio gets an entry in labels. Side is left
    // without one on purpose: the screen choice then has to fall back to its plain name.
    SettingsRunFacts facts;
    facts.secondWindows = true;
    facts.displays = {DisplayInfo{QStringLiteral("Studio"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1, true},
                      DisplayInfo{QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), QRectF(1920, 0, 1280, 1024), 1, false}};
    // A label's key is the display's name, an at sign and its top left corner, the same form in
    // which the mini player's display is stored.
    facts.labels = {{QStringLiteral("Studio@0,0"), QStringLiteral("Studio (main)")}};
    facts.installedCopy = true;
    facts.trayRunning = true;
    facts.exclusiveOutput = true;
    facts.chromiumBrowser = true;
    return facts;
}

// The pages of the program's registry over the given facts.
QList<SettingPageDef> pagesWith(const SettingsRunFacts& facts, const SettingsContext& context) {
    // The lambda holds its own copy of the facts and ignores the context. The reader is in place
    // only while settingsPages runs, so the facts count as they were at the build: a case that
    // changes a fact has to call this function again for new pages.
    SettingsRunFacts::setReader([facts](const SettingsContext&) { return facts; });
    QList<SettingPageDef> pages = settingsPages(context);
    // The reader is process-wide, so it is emptied again here; otherwise the next test would build
    // its pages over these facts.
    SettingsRunFacts::setReader({});
    return pages;
}

// The result points into the caller's list, which has to outlive it. A page that is not there
// throws, which GoogleTest reports as a failure of the running test.
const SettingPageDef& registryPageOf(const QList<SettingPageDef>& pages, SettingsPage page) {
    for (const SettingPageDef& def : pages)
        if (def.page == page) return def;
    throw std::runtime_error("no such page");
}

QStringList groupIds(const SettingPageDef& page) {
    QStringList ids;
    for (const SettingGroup& group : page.groups) ids.append(group.id);
    return ids;
}

QStringList rowIds(const RowList& rows) {
    QStringList ids;
    for (const SettingRowDef* row : rows) ids.append(row->id());
    return ids;
}

// The preferences key a value row stores: its id, except where the row is named after its setting
// rather than the key (the conventions of the registry).
QString storedKeyOf(const QString& id) {
    // The table also holds ids that map to themselves. For playbar.stars, playbar.format,
    // nav.order and home.order that entry is needed: it keeps them from the prefix rules below,
    // which would turn nav.order into nav.hidden.
    static const QMap<QString, QString> renamed{
        {QStringLiteral("files.delete"), QStringLiteral("library.deleteFiles")},
        {QStringLiteral("remote.on"), QStringLiteral("commands.remote.on")},
        {QStringLiteral("remote.port"), QStringLiteral("commands.remote.port")},
        {QStringLiteral("analyzer.open"), QStringLiteral("sidebar.analyzer")},
        {QStringLiteral("loudness.on"), QStringLiteral("loudness.on")},
        {QStringLiteral("loudness.mode"), QStringLiteral("loudness.byAlbum")},
        {QStringLiteral("loudness.target"), QStringLiteral("loudness.preamp")},
        {QStringLiteral("loudness.clip"), QStringLiteral("loudness.preventClipping")},
        {QStringLiteral("playbar.stars"), QStringLiteral("playbar.stars")},
        {QStringLiteral("playbar.format"), QStringLiteral("playbar.format")},
        {QStringLiteral("nav.order"), QStringLiteral("nav.order")},
        {QStringLiteral("home.order"), QStringLiteral("home.order")},
    };
    // The table has to be asked before the prefixes: analyzer.open is stored as sidebar.analyzer,
    // while the rule below would give sidebar.analyzer.open.
    if (renamed.contains(id)) return renamed.value(id);
    if (id.startsWith(QStringLiteral("analyzer."))) return QStringLiteral("sidebar.") + id;
    // Many rows share one key here. Each nav, home or playbar switch stands for one item, and the
    // file keeps the set of the items that are hidden, so home.random and its neighbours all lead
    // to home.hidden.
    if (id.startsWith(QStringLiteral("nav."))) return QStringLiteral("nav.hidden");
    if (id.startsWith(QStringLiteral("home."))) return QStringLiteral("home.hidden");
    if (id.startsWith(QStringLiteral("playbar."))) return QStringLiteral("playbar.hidden");
    // A view's row stores whether it shows as a grid, so view.favorites becomes
    // view.favorites.grid.
    if (id.startsWith(QStringLiteral("view."))) return id + QStringLiteral(".grid");
    return id;
}

ordered_json storedFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty object, so a lookup with a fallback ends in a
    // failed comparison. Content that is not JSON throws from parse instead.
    if (!file.open(QIODevice::ReadOnly)) return ordered_json::object();
    const QByteArray bytes = file.readAll();
    return ordered_json::parse(bytes.constBegin(), bytes.constEnd());
}

// Turns a choice's value into the JSON expected in the file. The two stream enums are recognised
// by their exact meta type before the switch, because they are custom types with no case of their
// own there.
ordered_json storedJsonOf(const QVariant& value) {
    // The stream settings' enums are kept as themselves in a row and stored by name.
    if (value.metaType() == QMetaType::fromType<ks::StreamQuality>())
        return ks::toString(value.value<ks::StreamQuality>()).toStdString();
    if (value.metaType() == QMetaType::fromType<ks::StreamCodec>())
        return ks::toString(value.value<ks::StreamCodec>()).toStdString();
    // The JSON type matters as much as the value, since the comparison is made on dumped text: an
    // Int 1 dumps as 1, and the string would dump as "1" with its quotes.
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int: return value.toInt();
    case QMetaType::Double: return value.toDouble();
    default: return value.toString().toStdString();
    }
}

// A value other than the row's default, and what the file then holds under the row's key.
struct Change {
    // What the row is given and has to return after the reload. It can differ from the stored
    // form: a loudness target of -14 is stored as 4, and a switch of a hidden set is stored as a
    // list of names.
    QVariant value;
    ordered_json stored;
};

// Picks a value that surely differs from the default for each kind of value row, so that
// isModified must turn true and a reset has something to undo.
Change changeThroughRow(const SettingRowDef& row) {
    const QString id = row.id();
    // Taken from the stored key rather than the id, since the ids of such rows, like home.random,
    // do not show that they end up in a hidden set.
    const bool hiddenSet = storedKeyOf(id).endsWith(QStringLiteral(".hidden"));
    if (const auto* on = dynamic_cast<const SwitchRow*>(&row)) {
        const bool value = !on->defaultValue();
        // A shown item switched off is the only name of its hidden set.
        if (hiddenSet) return {value, ordered_json::array({id.section(u'.', 1).toStdString()})};
        return {value, value};
    }
    if (const auto* choice = dynamic_cast<const ChoiceRow*>(&row)) {
        // The first option that is not the default will do. If there is none, control falls
        // through the other casts, which do not match, to the failure at the end.
        for (const SettingOption& option : choice->options())
            if (option.value != choice->defaultValue()) return {option.value, storedJsonOf(option.value)};
    }
    if (const auto* number = dynamic_cast<const NumberRow*>(&row)) {
        // One step up from the default, or one step down where that would pass the maximum. Either
        // way the value stays on the row's own steps.
        const double value = number->defaultValue() + number->step() <= number->max() ? number->defaultValue() + number->step()
                                                                                       : number->defaultValue() - number->step();
        // The row shows the target level, but the file holds the preamp relative to -18, so 18 is
        // added: -18 gives 0 and -14 gives 4. This has to come before the general number cases,
        // which would store the value unshifted.
        if (id == QStringLiteral("loudness.target")) return {value, value + 18};
        // A row without decimals is expected as an integer. Left as a double, 5 would dump as 5.0
        // and not match the file's text.
        if (number->decimals() == 0) return {value, qint64(value)};
        return {value, value};
    }
    if (const auto* order = dynamic_cast<const OrderRow*>(&row)) {
        QVariantList reversed = order->defaultValue();
        // For a list of two or more distinct names the reversed order always differs from the
        // default.
        std::reverse(reversed.begin(), reversed.end());
        ordered_json names = ordered_json::array();
        for (const QVariant& name : reversed) names.push_back(name.toString().toStdString());
        return {reversed, names};
    }
    // Reached by a row kind without a case above, or by a choice that offers nothing but its
    // default. The failure is not fatal, so the caller goes on with an empty change.
    ADD_FAILURE() << "no other value for " << id.toStdString();
    return {};
}

// Reads a row of any value kind as one QVariant, so that the walk can compare before and after
// without knowing the kind. The variant holds a bool, the option's value, a double or a list; a
// row without a value gives an invalid one.
QVariant rowValueOf(const SettingRowDef& row, const AppSettings& settings) {
    if (const auto* on = dynamic_cast<const SwitchRow*>(&row)) return on->value(settings);
    if (const auto* choice = dynamic_cast<const ChoiceRow*>(&row)) return choice->value(settings);
    if (const auto* number = dynamic_cast<const NumberRow*>(&row)) return number->value(settings);
    if (const auto* order = dynamic_cast<const OrderRow*>(&row)) return order->value(settings);
    return {};
}

// A plain function, not a coroutine: it hands on the task of the row's own setter, and the caller
// runs it with runTask.
QCoro::Task<void> writeThroughRow(const SettingRowDef& row, AppSettings& settings, const QVariant& value) {
    if (const auto* on = dynamic_cast<const SwitchRow*>(&row)) return on->set(settings, value.toBool());
    if (const auto* choice = dynamic_cast<const ChoiceRow*>(&row)) return choice->pick(settings, value);
    if (const auto* number = dynamic_cast<const NumberRow*>(&row)) return number->set(settings, value.toDouble());
    // The cast to a reference throws std::bad_cast for a row of another kind, where the pointer
    // casts above just give null and move on.
    return dynamic_cast<const OrderRow&>(row).set(settings, value.toList());
}

} // namespace

// One world only supplies the list of rows to walk; each value row is then changed, saved, loaded
// again and reset in a world of its own.
TEST(SettingsPages, everyValueRowStoresItsKeyInItsStoredFormAndReadsItBackAfterARestart) {
    kstest::SettingsWorld shape;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), shape.context());
    QStringList walked;
    for (const SettingPageDef& page : pages) {
        for (const SettingRowDef* leaf : page.rows()) {
            SCOPED_TRACE(leaf->id().toStdString());
            // Facts, controls and panels have no stored value, so they have neither a key to check
            // nor a default to leave.
            if (dynamic_cast<const FactRow*>(leaf) || dynamic_cast<const ControlRow*>(leaf) ||
                dynamic_cast<const PanelRow*>(leaf))
                continue;
            const QString key = storedKeyOf(leaf->id());
            // Catches a row whose expected key the settings do not know, which would otherwise
            // show up only as a missing entry in the file.
            EXPECT_TRUE(AppSettings::keys().contains(key)) << key.toStdString();
            walked.append(leaf->id());
            // A new world for every row keeps the settings at their defaults. With a shared one,
            // the second switch of a hidden set would find the first one's name in the same list,
            // and the expected list of one name would not hold.
            kstest::SettingsWorld world;
            // The pages are built again over the new world, and the row is looked up there by its
            // id, so nothing in the check depends on the settings of the outer world. The row
            // lives as long as this list.
            const QList<SettingPageDef> own = pagesWith(everyFact(), world.context());
            const SettingRowDef& row = *findSettingRow(own, leaf->id())->row;
            EXPECT_FALSE(row.isModified(world.settings));
            const Change change = changeThroughRow(row);
            runTask(writeThroughRow(row, world.settings, change.value));
            // The write has to reach the file before it is read below; running the setter's task
            // alone does not promise that.
            world.flush();
            const QString path = world.support.filePath(QStringLiteral("preferences.json"));
            // Comparing dumps rather than values makes the number type count, as 1 and 1.0 compare
            // equal in nlohmann::json. A missing key gives the null fallback and so dumps as null.
            EXPECT_EQ(storedFile(path).value(key.toStdString(), ordered_json()).dump(), change.stored.dump());

            // New preferences and settings objects over the same path stand in for the restart:
            // what they know can come only from the file.
            Preferences reopened(path);
            AppSettings again;
            again.load(reopened);
            EXPECT_EQ(rowValueOf(row, again), change.value);
            EXPECT_TRUE(row.isModified(again));
            runTask(row.reset(again));
            EXPECT_FALSE(row.isModified(again));
            // Checks the value itself and not just the flag, so a reset that merely cleared
            // isModified would be noticed.
            EXPECT_NE(rowValueOf(row, again), change.value);
            reopened.flush();
        }
    }
    // The walk reaches the value rows of every page, parts and children too.
    for (const char* id : {"queue.pinned", "books.from", "loudness.target", "quality.codec", "format.colours",
                           "artwork.spotify", "nav.order", "home.random", "view.favorites", "mini.display",
                           "analyzer.range", "remote.port", "updates.auto", "telemetry.crashReports"})
        EXPECT_TRUE(walked.contains(QString::fromLatin1(id))) << id;
}

TEST(SettingsPages, thePagesComeInTheirOrderAndTheWindowPageFollowsTheFactsOfTheRun) {
    kstest::SettingsWorld world;
    QList<SettingsPage> order;
    for (const SettingPageDef& page : pagesWith(everyFact(), world.context())) order.append(page.page);
    // Comparing with the whole enum finds a missing page, a doubled one and a wrong order in one
    // go.
    EXPECT_EQ(order, allOf<SettingsPage>());

    struct Case {
        const char* what;
        bool secondWindows;
        // How many displays to keep from the front of everyFact's list, so at most two.
        int displays;
        bool installed;
        QStringList groups;
        QStringList openFileRows;
        // Looked at only when the mini group is there, so the cases without second windows leave
        // it empty.
        QString positionDesc;
    };
    // The groups that stand in front in each case. The ids are compared as lists, so the later
    // groups must also follow in the written order.
    const QStringList always{QStringLiteral("opening"),  QStringLiteral("nav"),            QStringLiteral("home"),
                             QStringLiteral("views"),    QStringLiteral("playbar"),        QStringLiteral("playbarButtons"),
                             QStringLiteral("analyzer")};
    // The openFile group exists when at least one of its rows does: an installed copy brings
    // shell.openWith and second windows bring openFile.view. The first case has neither and so no
    // group. It also has two displays and still no mini group, so the display count alone does not
    // bring that one in.
    const Case cases[] = {
        {"no second windows, not installed", false, 2, false, always + QStringList{QStringLiteral("tray"), QStringLiteral("startup")}, {}, {}},
        {"no second windows, installed", false, 2, true,
         always + QStringList{QStringLiteral("openFile"), QStringLiteral("tray"), QStringLiteral("startup")}, {QStringLiteral("shell.openWith")}, {}},
        {"second windows, one display", true, 1, false,
         always + QStringList{QStringLiteral("mini"), QStringLiteral("openFile"), QStringLiteral("tray"), QStringLiteral("startup")},
         {QStringLiteral("openFile.view")}, QStringLiteral("Pick the corner it appears at.")},
        {"second windows, two displays, installed", true, 2, true,
         always + QStringList{QStringLiteral("mini"), QStringLiteral("openFile"), QStringLiteral("tray"), QStringLiteral("startup")},
         {QStringLiteral("shell.openWith"), QStringLiteral("openFile.view")},
         QStringLiteral("Pick a corner, then the screen it appears on.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRunFacts facts = everyFact();
        facts.secondWindows = c.secondWindows;
        facts.displays = facts.displays.mid(0, c.displays);
        facts.installedCopy = c.installed;
        const QList<SettingPageDef> pages = pagesWith(facts, world.context());
        const SettingPageDef& window = registryPageOf(pages, SettingsPage::window);
        EXPECT_EQ(groupIds(window), c.groups);
        // Checks what is inside the two groups that vary. A group that is absent simply skips its
        // checks here; whether it should be absent was settled by the comparison of the ids above.
        for (const SettingGroup& group : window.groups) {
            if (group.id == QStringLiteral("openFile")) EXPECT_EQ(rowIds(group.leaves()), c.openFileRows);
            if (group.id != QStringLiteral("mini")) continue;
            const std::optional<SettingHit> position = findSettingRow(pages, QStringLiteral("mini.position"));
            ASSERT_TRUE(position);
            EXPECT_EQ(position->row->desc().value_or(QString()), c.positionDesc);
            // A choice of screen makes sense only with two or more displays, so with one the row
            // is left out of the registry, not just hidden or blocked.
            EXPECT_EQ(findSettingRow(pages, QStringLiteral("mini.display")).has_value(), c.displays >= 2);
        }
        // "Launch at startup" can be switched only by an installed copy.
        const SettingRowDef& launch = *findSettingRow(pages, QStringLiteral("startup.launch"))->row;
        EXPECT_EQ(launch.blocked(world.settings).has_value(), !c.installed);
    }
    {
        SCOPED_TRACE("no notification area");
        SettingsRunFacts facts = everyFact();
        facts.trayRunning = false;
        // The temporary list lives until the end of this statement, and groupIds copies the ids
        // out of it, so the reference in between stays valid.
        const QStringList groups = groupIds(registryPageOf(pagesWith(facts, world.context()), SettingsPage::window));
        EXPECT_FALSE(groups.contains(QStringLiteral("tray")));
        // Without a notification area only the tray group goes; the startup group behind it has to
        // stay.
        EXPECT_TRUE(groups.contains(QStringLiteral("startup")));
    }
}

TEST(SettingsPages, theScreenChoiceNamesEachDisplayByItsLabelAndFindsAMovedOne) {
    kstest::SettingsWorld world;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), world.context());
    // The row belongs to the pages, so this reference stays good for the whole test. If the row
    // were no choice, the cast would throw.
    const auto& screen = dynamic_cast<const ChoiceRow&>(*findSettingRow(pages, QStringLiteral("mini.display"))->row);
    QStringList labels;
    for (const SettingOption& option : screen.options()) labels.append(option.label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("The main window\u2019s"), QStringLiteral("Studio (main)"),
                                   QStringLiteral("Side")}));
    // A stored display that moved is found by its name; one that is gone reads as the main window's.
    runTask(world.settings.setMiniDisplay(QStringLiteral("Side@2560,0")));
    // The stored key says 2560,0 but Side now stands at 1920,0. The row answers with the present
    // key, so that the value matches one of its options again.
    EXPECT_EQ(screen.value(world.settings), QStringLiteral("Side@1920,0"));
    runTask(world.settings.setMiniDisplay(QStringLiteral("Gone@0,0")));
    // Gone has the same corner as Studio and is still not taken for it: the name decides, not the
    // position.
    EXPECT_EQ(screen.value(world.settings), QString());
}

TEST(SettingsPages, whatCastingOrAMissingServiceOrBrowserBlocksOrLeavesOut) {
    kstest::SettingsWorld world;
    SettingsRunFacts facts = everyFact();
    facts.exclusiveOutput = false;
    facts.chromiumBrowser = false;
    const QList<SettingPageDef> pages = pagesWith(facts, world.context());
    const SettingPageDef& audio = registryPageOf(pages, SettingsPage::audio);
    const SettingGroup& output = audio.groups.first();
    EXPECT_EQ(output.id, QStringLiteral("output"));
    // The group stays in the registry and is only hidden by its test, which is why the row inside
    // it can still be looked up and asked for its block below.
    EXPECT_FALSE(shownBy(output.shownWhen, world.context()));

    // Gives the text of a row's block, or an empty string when it is not blocked. The block is
    // worked out from the settings at each call, so the same pages can be asked before and after
    // casting starts.
    const auto blockOf = [&](const char* id) {
        const std::optional<SettingBlock> block = findSettingRow(pages, QString::fromLatin1(id))->row->blocked(world.settings);
        return block ? block->text : QString();
    };
    EXPECT_EQ(blockOf("output.exclusive"), QString());
    EXPECT_EQ(blockOf("loudness.on"), QString());
    // Casting is a state of the run and set with a plain call, without a task to run, unlike the
    // stored settings.
    world.settings.setCastingTo(QStringLiteral("Kitchen"));
    EXPECT_EQ(blockOf("output.exclusive"), QStringLiteral("Not used on a speaker."));
    EXPECT_EQ(blockOf("loudness.on"), QStringLiteral("Not used on a speaker."));
    // Their children stay listed under them.
    EXPECT_EQ(findSettingRow(pages, QStringLiteral("loudness.on"))->row->children().size(), 4);
    // Casting ends here so that the block checked next can come only from the missing browser.
    world.settings.setCastingTo(std::nullopt);

    EXPECT_EQ(blockOf("artwork.spotify"), QStringLiteral("Needs Chrome, Edge, Brave or Chromium installed."));
    EXPECT_EQ(findArtworkOnlineHelp(false).contains(QStringLiteral("Spotify")), false);
}

TEST(SettingsPages, theMiniPlayerAndFormatBlocksAndTheirActions) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), world.context());
    // Looks the row up anew by its id and returns a reference into the pages, which live until the
    // end of the test.
    const auto row = [&](const char* id) -> const SettingRowDef& {
        return *findSettingRow(pages, QString::fromLatin1(id))->row;
    };
    // Off: nothing blocked, the children do not apply.
    EXPECT_FALSE(row("mini.mode").childrenOn(settings));
    runTask(settings.setMiniMode(MiniPlayerMode::always));
    // The children apply in Always mode too, though two of them are blocked there: whether
    // children apply and whether one is blocked are separate questions.
    EXPECT_TRUE(row("mini.mode").childrenOn(settings));
    EXPECT_EQ(row("mini.position").blocked(settings)->text, QStringLiteral("Auto only: Always stays where you drag it."));
    EXPECT_EQ(row("mini.hotCorner").blocked(settings)->text, QStringLiteral("Auto only."));
    // This row goes the other way round from its neighbours: free in Always mode and blocked in
    // Auto.
    EXPECT_FALSE(row("mini.onTop").blocked(settings));
    // "Switch to Auto" does what it says.
    const SettingBlock block = *row("mini.hotCorner").blocked(settings);
    EXPECT_EQ(block.actionLabel, QStringLiteral("Switch to Auto"));
    block.action(settings);
    // The action is started without a task to wait for, so the test runs the event loop until the
    // setting has changed and stops here if it never does.
    ASSERT_TRUE(kstest::runUntil([&] { return settings.miniMode() == MiniPlayerMode::auto_; }));
    EXPECT_FALSE(row("mini.position").blocked(settings));
    const std::optional<SettingBlock> onTop = row("mini.onTop").blocked(settings);
    ASSERT_TRUE(onTop);
    EXPECT_EQ(onTop->text, QStringLiteral("Auto always comes up on top."));
    // This block only explains; it offers no button, unlike the one with "Switch to Auto".
    EXPECT_FALSE(onTop->action);

    runTask(settings.setMiniCorner(ScreenCorner::topLeft));
    // The sentence is put together from the corner set just above, on pages that were built before
    // the change.
    EXPECT_EQ(row("mini.hotCorner").liveDesc(world.context()),
              QStringLiteral("Rest the pointer in the top left corner to bring the mini player out."));

    runTask(settings.setShowFormat(false));
    // Copied out of the temporary optional, so that the action can still be called after this
    // statement.
    const SettingBlock format = *row("playbar.format").blocked(settings);
    EXPECT_EQ(format.text, QStringLiteral("Needs format tags, which are off in Library."));
    EXPECT_EQ(format.actionLabel, QStringLiteral("Turn them on"));
    format.action(settings);
    ASSERT_TRUE(kstest::runUntil([&] { return settings.showFormat(); }));
}

TEST(SettingsPages, theLiveDescriptionsOfTheStartViewAndStartMinimised) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QString empty = QStringLiteral("Home has nothing turned on, so Kestrand opens on Albums.");
    const QString plain = QStringLiteral("What you see when Kestrand starts.");
    SettingsRunFacts facts = everyFact();
    QList<SettingPageDef> pages = pagesWith(facts, world.context());
    // Captures the pages by reference, so after they are assigned again below the lambda reads the
    // new ones.
    const auto descOf = [&](const char* id) {
        return findSettingRow(pages, QString::fromLatin1(id))->row->liveDesc(world.context()).value_or(QString());
    };
    EXPECT_EQ(descOf("startup.view"), plain);
    // With each section switched off, Home has nothing to show, which is what brings up the other
    // description.
    for (HomeSection section : allOf<HomeSection>()) runTask(settings.setHomeShown(section, false));
    EXPECT_EQ(descOf("startup.view"), empty);
    // With the start view set to the last one, the last view decides: Albums keeps the plain text
    // although Home is empty, and Home brings the notice back.
    runTask(settings.setStartView(StartView::last));
    runTask(settings.setLastView(StartView::albums));
    EXPECT_EQ(descOf("startup.view"), plain);
    runTask(settings.setLastView(StartView::home));
    EXPECT_EQ(descOf("startup.view"), empty);

    EXPECT_EQ(descOf("startup.minimised"), QStringLiteral("Starts with its window minimised."));
    runTask(settings.setCloseToTray(true));
    // Starting hidden needs both closing to the tray and a running tray.
    EXPECT_EQ(descOf("startup.minimised"), QStringLiteral("Starts hidden in the tray, ready to play."));
    facts.trayRunning = false;
    // The fact is read when the pages are built, so they have to be built again. Closing to the
    // tray is still on, which shows that the missing tray alone changes the text.
    pages = pagesWith(facts, world.context());
    EXPECT_EQ(descOf("startup.minimised"), QStringLiteral("Starts with its window minimised."));
}

TEST(SettingsPages, theLevellingReadout) {
    ks::Track byTrack;
    byTrack.id = QStringLiteral("t1");
    byTrack.albumId = QStringLiteral("a1");
    // The track has a gain of its own but no album gain. That lets the cases see the readout name
    // the track gain even when levelling by album is on.
    byTrack.gain = -3.5;
    // The copy keeps the album id a1, so the album's progress can still be matched to it; only the
    // track gain is gone.
    ks::Track noGains = byTrack;
    noGains.gain.reset();
    LoudnessSettings on;
    LoudnessSettings byAlbum = on;
    byAlbum.byAlbum = true;
    LoudnessSettings off = on;
    off.on = false;
    const LevellingCard::AlbumProgress halfway{QStringLiteral("a1"), 2, 5};
    // The same progress for an album the track is not on. The readout must not claim that this
    // track's album is being analyzed.
    const LevellingCard::AlbumProgress otherAlbum{QStringLiteral("a2"), 2, 5};
    struct Case {
        const char* what;
        // The values in the cases are the track, the gain in use, the gain wanted, whether the
        // track is being measured and the progress of an album.
        LevellingCard::Reading reading;
        LoudnessSettings settings;
        QString text;
    };
    // When the gain in use is below the wanted one, both are shown, as in 1.5 of 4.0. Gains have
    // one decimal: 0.04 becomes 0.0 without a plus sign, and -2.25 becomes 2.3 behind a real minus
    // sign, U+2212. Two of five tracks done read as 40%.
    const Case cases[] = {
        {"nothing playing", {}, on, QStringLiteral("Nothing playing")},
        {"off", {byTrack, 3.5, 3.5}, off, QStringLiteral("Leveling is off")},
        {"as wanted", {byTrack, 3.5, 3.5}, on, QStringLiteral("+3.5 dB \u00B7 track gain")},
        {"held back by the volume", {byTrack, 1.5, 4.0}, on,
         QStringLiteral("+1.5 dB of +4.0 dB \u00B7 track gain, as far as the volume allows")},
        {"a hair above nothing", {byTrack, 0.04, 0.04}, on, QStringLiteral("0.0 dB \u00B7 track gain")},
        {"cut", {byTrack, -2.25, -2.25}, on, QStringLiteral("\u22122.3 dB \u00B7 track gain")},
        {"by track without a track gain", {noGains, 1.0, 1.0}, on, QStringLiteral("+1.0 dB \u00B7 album gain")},
        {"by album without an album gain, analysing", {byTrack, 1.0, 1.0, false, halfway}, byAlbum,
         QStringLiteral("+1.0 dB \u00B7 track gain while the album is analyzed, 40%")},
        {"unmeasured while its album is analysed", {noGains, std::nullopt, std::nullopt, false, halfway}, byAlbum,
         QStringLiteral("Analyzing the album, 40%")},
        {"another album analysed", {noGains, std::nullopt, std::nullopt, false, otherAlbum}, byAlbum,
         QStringLiteral("No loudness analysis for this track")},
        {"being measured", {noGains, std::nullopt, std::nullopt, true}, on, QStringLiteral("Measuring its loudness\u2026")},
    };
    for (const Case& c : cases) EXPECT_EQ(levellingNow(c.reading, c.settings), c.text) << c.what;
    // Without an output to ask, the readout for exclusive mode is simply off.
    EXPECT_EQ(exclusiveNow(nullptr, 1.0), QStringLiteral("Off"));
}

TEST(SettingsPages, theCodecAndConnectionFactsAndTheArtworkHelp) {
    const ConnectedServer plex{QStringLiteral("Den"), {ks::StreamCodec::opus, ks::StreamCodec::mp3}, QStringLiteral("on your network")};
    const ConnectedServer navidrome{QStringLiteral("Attic"), {ks::StreamCodec::mp3}, QStringLiteral("remote")};
    struct Case {
        QList<ConnectedServer> servers;
        int offered;
        QString fixed;
        QString connections;
    };
    // Two servers with the same name and codec are both listed under connections, but their codec
    // is offered once. The fixed text then speaks of every server instead of naming one.
    const Case cases[] = {
        {{}, 0, QStringLiteral("Nothing \u00B7 folders play their files as they are"), QStringLiteral("Not connected")},
        {{navidrome}, 1, QStringLiteral("MP3 \u00B7 the one Attic is sure to have"), QStringLiteral("Attic remote")},
        {{navidrome, navidrome}, 1, QStringLiteral("MP3 \u00B7 the one every server is sure to have"),
         QStringLiteral("Attic remote, Attic remote")},
        {{navidrome, plex}, 2, QString(), QStringLiteral("Attic remote, Den on your network")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offeredCodecs(c.servers).size(), c.offered);
        // The fixed text stands in for the choice when there is nothing to choose. From two codecs
        // on it is not checked, and the last case leaves it empty.
        if (c.offered < 2) EXPECT_EQ(fixedCodecFact(c.servers), c.fixed);
        EXPECT_EQ(connectionsText(c.servers), c.connections);
    }
    // The offer is the union of what the servers have: Opus is in it although Attic has only MP3.
    EXPECT_EQ(offeredCodecs({navidrome, plex}), (QList<ks::StreamCodec>{ks::StreamCodec::mp3, ks::StreamCodec::opus}));
    // The loopback address is recognised by itself, even with the flag off; the flag is what puts
    // den.lan on the network.
    EXPECT_EQ(serverPlace(QStringLiteral("127.0.0.1"), false), QStringLiteral("on your computer"));
    EXPECT_EQ(serverPlace(QStringLiteral("den.lan"), true), QStringLiteral("on your network"));
    EXPECT_EQ(serverPlace(QString(), false), QStringLiteral("remote"));
    EXPECT_EQ(playsWaiting(1), QStringLiteral("1 play"));
    // Only exactly one takes the singular, so zero reads as plays.
    EXPECT_EQ(playsWaiting(0), QStringLiteral("0 plays"));

    // The part both texts share stops right after the Internet Archive, because the join that
    // follows depends on the browser.
    const QString start = QStringLiteral(
        "Lets Find online\u2026 in Edit metadata search for album covers, artist photos and artist backgrounds. Each search "
        "sends the artist name, and the album title for a cover, to Apple Music, YouTube Music, MusicBrainz, the Cover Art "
        "Archive (Internet Archive)");
    const QString end = QStringLiteral(". Nothing else about you or your library is sent.");
    // With a browser Spotify closes the list, so Wikimedia follows a comma; without one Wikimedia
    // is last and takes the "and".
    EXPECT_EQ(findArtworkOnlineHelp(true), start + QStringLiteral(", Wikimedia (Wikidata and Commons) and Spotify") + end);
    EXPECT_EQ(findArtworkOnlineHelp(false), start + QStringLiteral(" and Wikimedia (Wikidata and Commons)") + end);
}

TEST(SettingsPages, searchOnTheRealRegistryRanksLabelsFirst) {
    kstest::SettingsWorld world;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), world.context());
    // Returns the ids in the order of the ranking, which is what the checks below look at.
    const auto ids = [&](const char* query) {
        QStringList list;
        for (const SettingHit& hit : searchSettings(pages, QString::fromLatin1(query))) list.append(hit.row->id());
        return list;
    };
    // "lyr on": the label "Find lyrics online" holds both words.
    EXPECT_EQ(ids("lyr on").value(0), QStringLiteral("lyrics.online"));
    // "eq": the rows labelled "Equalizer" first in registry order (the Audio page's equalizer, then
    // the analyzer's), then the rows with eq around them.
    const QStringList eq = ids("eq");
    // Stops the test on an empty result, since first() below must not be called on an empty list.
    ASSERT_FALSE(eq.isEmpty());
    EXPECT_EQ(eq.first(), QStringLiteral("eq.on"));
    // The first id is at index 0, so this also proves that analyzer.postEq was found: a missing
    // one would give -1 and fail.
    EXPECT_LT(eq.indexOf(QStringLiteral("eq.on")), eq.indexOf(QStringLiteral("analyzer.postEq")));
    EXPECT_TRUE(eq.contains(QStringLiteral("analyzer.open")));
    EXPECT_GT(eq.indexOf(QStringLiteral("analyzer.open")), eq.indexOf(QStringLiteral("analyzer.postEq")));
    // The platform's words for exclusive output find it, the other system's do not.
    EXPECT_EQ(ids("alsa"), QStringList{QStringLiteral("output.exclusive")});
    // ALSA is the sound system of Linux and WASAPI that of Windows, so this pair of checks expects
    // a Linux build.
    EXPECT_TRUE(ids("wasapi").isEmpty());
    // "loud" finds the levelling rows.
    EXPECT_TRUE(ids("loud").contains(QStringLiteral("loudness.on")));
}

TEST(SettingsPages, resettingThePlaybackPageStoresItsDefaults) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), world.context());
    // Each setting is moved off its default first, because the loop below resets only rows that
    // report a change.
    runTask(settings.setQueuePinned(true));
    runTask(settings.setClearQueueOnPlay(true));
    runTask(settings.setTracksFrom(PlayFrom::lastPlace));
    runTask(settings.setBooksFrom(PlayFrom::start));
    runTask(settings.setListenBrainzOn(false));
    runTask(settings.setLastFmOn(false));
    runTask(settings.setFindLyricsOnline(false));
    const SettingPageDef& playback = registryPageOf(pages, SettingsPage::playback);
    for (const SettingRowDef* row : playback.rows())
        if (row->isModified(settings)) runTask(row->reset(settings));
    world.flush();
    const ordered_json stored = storedFile(world.support.filePath(QStringLiteral("preferences.json")));
    // A reset writes the default under its key rather than removing the key, so each expected
    // value is in the file.
    EXPECT_EQ(stored["queue.pinned"], false);
    EXPECT_EQ(stored["queue.clearOnPlay"], false);
    EXPECT_EQ(stored["playback.tracksFrom"], "start");
    EXPECT_EQ(stored["books.from"], "lastPlace");
    EXPECT_EQ(stored["listenbrainz.send"], true);
    EXPECT_EQ(stored["lastfm.send"], true);
    EXPECT_EQ(stored["lyrics.online"], true);
}

TEST(SettingsPages, theLevellingTargetAndTheSuggestionsSwitchStoreWhatTheyStandFor) {
    kstest::SettingsWorld world;
    AppSettings& settings = world.settings;
    const QList<SettingPageDef> pages = pagesWith(everyFact(), world.context());
    const auto& target = dynamic_cast<const NumberRow&>(*findSettingRow(pages, QStringLiteral("loudness.target"))->row);
    // With nothing stored the preamp is 0, which the row shows as the target -18.
    EXPECT_EQ(target.value(settings), -18);
    runTask(target.set(settings, -14));
    // The row adds 18 on the way in: -14 + 18 = 4. What the settings keep is the preamp, not the
    // target.
    EXPECT_EQ(settings.loudness().preampDb, 4);
    EXPECT_EQ(target.format(target.value(settings)), QStringLiteral("\u221214"));
    // The limits are those of the target; as a preamp they are -12 and 12.
    EXPECT_EQ(target.min(), -30);
    EXPECT_EQ(target.max(), -6);

    // Either way, the suggestions switch answers the in-app offer for good.
    const auto& suggestions = dynamic_cast<const SwitchRow&>(*findSettingRow(pages, QStringLiteral("suggestions.online"))->row);
    runTask(suggestions.set(settings, false));
    EXPECT_TRUE(settings.suggestOfferHidden());
    EXPECT_FALSE(settings.suggestOnline());
}

namespace {

QString dumpKindOf(const SettingRowDef& row) {
    switch (row.type()) {
    case RowType::switchRow: return QStringLiteral("switch");
    // A choice is written with the name of its own kind instead of one common word, so a change of
    // kind shows in the dump.
    case RowType::choice: return toString(dynamic_cast<const ChoiceRow&>(row).kind());
    case RowType::number: return QStringLiteral("number");
    case RowType::order: return QStringLiteral("order");
    case RowType::compound: return QStringLiteral("compound");
    case RowType::panel: return QStringLiteral("panel");
    case RowType::command: return QStringLiteral("command");
    case RowType::fact: return QStringLiteral("fact");
    case RowType::control: return QStringLiteral("control");
    }
    // The switch has no default case, so a compiler can warn about a row type that is added
    // without a name here.
    return {};
}

// Writes the default and what surrounds it on one line. A choice lists its options behind its
// default, and a number gives its range and step, so the loudness target begins with -18 from -30
// to -6.
QString dumpDefaultOf(const SettingRowDef& row) {
    if (const auto* on = dynamic_cast<const SwitchRow*>(&row)) return on->defaultValue() ? QStringLiteral("on") : QStringLiteral("off");
    if (const auto* choice = dynamic_cast<const ChoiceRow*>(&row)) {
        QStringList options;
        for (const SettingOption& option : choice->options()) options.append(option.label);
        return choice->labelOf(choice->defaultValue()) + QStringLiteral(" of ") + options.join(QStringLiteral(" / "));
    }
    // All values go in with one call of arg, which fills the places in a single pass. With chained
    // calls, a percent sign in a value could be taken for another place.
    if (const auto* number = dynamic_cast<const NumberRow*>(&row))
        return QStringLiteral("%1 from %2 to %3 by %4%5")
            .arg(number->format(number->defaultValue()), number->format(number->min()), number->format(number->max()),
                 NumberRow::formatNumber(number->step(), 1),
                 number->unit().isEmpty() ? QString() : QLatin1Char(' ') + number->unit());
    if (const auto* order = dynamic_cast<const OrderRow*>(&row)) {
        QStringList names;
        for (const QVariant& value : order->defaultValue()) names.append(value.toString());
        return names.join(QStringLiteral(", "));
    }
    // Compounds, panels, commands, facts and controls have no default and get a dash, so each
    // row's line keeps the same four fields.
    return QStringLiteral("-");
}

// Writes a row and then everything below it by calling itself. Parts of a compound carry the word
// "part" and come before the children, which carry no word at all.
void dumpRow(const SettingRowDef& row, int depth, const QString& prefix, QStringList& lines) {
    // A row of a group starts at 4 spaces, and each level below adds 2, so a child's child starts
    // at 8.
    const QString indent(4 + 2 * depth, u' ');
    lines.append(indent + prefix + row.id() + QStringLiteral(" | ") + dumpKindOf(row) + QStringLiteral(" | ") + row.label() +
                 QStringLiteral(" | ") + dumpDefaultOf(row));
    // Only the fixed description is written. Live ones follow the settings and are checked in
    // tests of their own.
    if (row.desc()) lines.append(indent + QStringLiteral("  desc: ") + *row.desc());
    if (!row.keywords().isEmpty()) lines.append(indent + QStringLiteral("  keywords: ") + row.keywords().join(QStringLiteral(", ")));
    for (const SettingNotice& notice : row.notices())
        lines.append(indent + QStringLiteral("  notice: ") + notice.text + QStringLiteral(" | ") + notice.icon);
    if (const auto* compound = dynamic_cast<const CompoundRow*>(&row))
        for (const SettingRowPtr& part : compound->parts()) dumpRow(*part, depth + 1, QStringLiteral("part "), lines);
    for (const SettingRowPtr& child : row.children()) dumpRow(*child, depth + 1, QString(), lines);
}

QString dumpOf(const QList<SettingPageDef>& pages) {
    QStringList lines;
    for (const SettingPageDef& page : pages) {
        lines.append(QStringLiteral("page ") + toString(page.page) + QStringLiteral(" | ") + page.title + QStringLiteral(" | ") +
                     page.icon + QStringLiteral(" | ") + (page.header ? QStringLiteral("heading") : QStringLiteral("no heading")));
        if (page.desc) lines.append(QStringLiteral("  desc: ") + *page.desc);
        for (const SettingGroup& group : page.groups) {
            lines.append(QStringLiteral("  group ") + group.id + QStringLiteral(" | ") + group.title.value_or(QStringLiteral("-")) +
                         QStringLiteral(" | ") + (group.card ? QStringLiteral("card") : QStringLiteral("bare")));
            if (group.desc) lines.append(QStringLiteral("    desc: ") + *group.desc);
            for (const SettingRowPtr& row : group.rows) dumpRow(*row, 0, QStringLiteral("row "), lines);
        }
    }
    // The text ends with a line break, so splitting it gives an empty last entry. The written file
    // has to end the same way to match.
    return lines.join(u'\n') + u'\n';
}

} // namespace

TEST(SettingsPages, theRegistryHoldsThePagesGroupsAndRowsAsWrittenDown) {
    kstest::SettingsWorld world;
    QFile golden(kstest::fixtureViewsDir() + QStringLiteral("/settings_registry.txt"));
    // Without the file there is nothing to compare with, so the test ends here.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QString expected = QString::fromUtf8(golden.readAll());
    // The dump is taken with every fact on. Changing everyFact in a way that alters the registry
    // therefore means changing the written file too.
    const QString actual = dumpOf(pagesWith(everyFact(), world.context()));
    const QStringList want = expected.split(u'\n');
    const QStringList have = actual.split(u'\n');
    // Runs to the end of the longer list. Past the end of the shorter one value(i) gives an empty
    // string, so extra lines on either side are found as well.
    for (int i = 0; i < std::max(want.size(), have.size()); ++i) {
        // Stops at the first difference, because one line added or removed shifts all that follow
        // and would make each of them fail.
        ASSERT_EQ(have.value(i).toStdString(), want.value(i).toStdString()) << "line " << i + 1;
    }
}
