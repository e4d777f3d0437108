// The sidebar's rules over real settings in a temporary preferences file: the sections in the
// user's order and what dragging them stores, which sections have a page, the book libraries
// found by genre, the collapsed form, the foot's heights and menu, the radio clicks, and the
// failures it logs.
#include "app/books/book_rules.h"
#include "app/state/app_settings.h"
#include "app/state/playlists_store.h"
#include "app/state/preferences.h"
#include "app/state/playlists_store.h"
#include "app/state/saved_radios.h"
#include "app/start/store_tree.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/shell/sidebar/sidebar_foot.h"
#include "app/ui/shell/sidebar/sidebar_model.h"
#include "app/ui/shell/sidebar/sidebar_sections.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/models/genre.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/app/ui/shell/scope/scope_state_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>
#include <QTemporaryDir>

using app::NavSection;
using kstest::runTask;
using kstest::runUntil;

namespace {

// Settings over a real file in a directory of its own. The members are destroyed in reverse order,
// so the directory goes last, after the preferences that use its file. The tree holds a pointer to
// the settings member, so one object must stay in place for the whole test.
struct Settings {
    QTemporaryDir dir;
    std::optional<app::Preferences> preferences;
    app::AppSettings settings;
    app::StoreTree tree;

    explicit Settings(const QByteArray& stored = "{}") {
        // The text has to be on disk before the preferences are built from the path, which is why
        // they are an optional filled in afterwards. Closing the file flushes it first.
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(stored);
        file.close();
        preferences.emplace(path());
        settings.load(*preferences);
        // The settings are the only store given here, so a model built on this tree has no
        // libraries, playlists or radios to go by.
        tree.give(QStringLiteral("AppSettings"), &settings);
    }
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }
    // A value as the file holds it now (null when absent).
    nlohmann::json stored(const char* key) const {
        // Opened and parsed anew on each call, so a test sees what was really written and can poll
        // this while a write is still under way. A file that cannot be opened reads as null.
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        // The last argument turns parse exceptions off: text that is not valid JSON gives a
        // discarded value, which is no object and so ends as null below.
        const nlohmann::json values = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        // The key is looked up before it is indexed, because indexing a constant JSON object with
        // a key it lacks is undefined.
        return values.is_object() && values.contains(key) ? values[key] : nlohmann::json();
    }
    QList<NavSection> storedOrder() const {
        const nlohmann::json names = stored("nav.order");
        // With nothing stored this is the enum's own order, so an absent key and a stored default
        // order look the same here. Names that are no section are dropped below, so the result can
        // be shorter than the full list.
        if (!names.is_array()) return app::allOf<NavSection>();
        QList<NavSection> order;
        for (const auto& name : names)
            if (name.is_string())
                if (const auto section = app::enumFromString<NavSection>(QString::fromStdString(name.get<std::string>())))
                    order << *section;
        return order;
    }
};

// Dividers are left out, so a position in this list need not be the same position in the menu
// itself.
QStringList labelsOf(const QList<app::FxMenuEntry>& menu) {
    QStringList labels;
    for (const app::FxMenuEntry& entry : menu)
        if (!entry.divider) labels << entry.label;
    return labels;
}

// The pointer leads into the list passed in. Keep that list in a variable to use the entry later;
// a list made in the call itself lasts only to the end of that statement, which is enough for
// tapping at once. Null when no label matches.
const app::FxMenuEntry* entryNamed(const QList<app::FxMenuEntry>& menu, const QString& label) {
    for (const app::FxMenuEntry& entry : menu)
        if (entry.label == label) return &entry;
    return nullptr;
}

} // namespace

// Sections the list does not show keep their slots in the stored order, whether the user hid
// them or they have no page (no composers are known); no section is lost or doubled.
TEST(SidebarSections, draggingKeepsTheSlotsOfSectionsNotShown) {
    for (const bool hideComposers : {true, false}) {
        SCOPED_TRACE(hideComposers ? "hidden" : "without a page");
        Settings s;
        // Only the first round hides Composers. In the second it is not hidden but has no page,
        // and both rounds must end in the same shown list and the same stored order.
        if (hideComposers) runTask(s.settings.setNavShown(NavSection::composers, false));
        app::SidebarModel model;
        model.setStores(&s.tree);
        const QList<NavSection> shown{NavSection::home,   NavSection::albums, NavSection::artists,  NavSection::tracks,
                                      NavSection::genres, NavSection::radios, NavSection::favorites};
        ASSERT_EQ(model.shownSections(), shown);

        // The positions count the shown sections, not the stored ones. Of the nine stored sections
        // seven are shown; after the move Composers is still at index 3 and Books at index 8,
        // though neither could be seen while dragging.
        model.moveSection(1, 0); // Albums above Home
        const QList<NavSection> expected{NavSection::albums, NavSection::home,   NavSection::artists,
                                         NavSection::composers, NavSection::tracks, NavSection::genres,
                                         NavSection::radios, NavSection::favorites, NavSection::books};
        // The order reaches the file some time after the move, so the file is polled until it
        // holds the whole expected list.
        ASSERT_TRUE(runUntil([&] { return s.storedOrder() == expected; }));
        EXPECT_EQ(model.shownSections().first(), NavSection::albums);
        EXPECT_EQ(model.sections().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Albums"));
    }
}

TEST(SidebarSections, theCurrentSectionBringsItsRowExceptHome) {
    Settings s;
    // With each of its parts hidden, Home has no page, which is what lets the first case below
    // show that being the current section does not bring it back.
    for (const app::HomeSection section : app::allOf<app::HomeSection>())
        runTask(s.settings.setHomeShown(section, false));
    app::SidebarModel model;
    model.setStores(&s.tree);
    struct Case {
        const char* current;
        NavSection section;
        bool listed;
    };
    // The cases run in order on one model. Books and Composers are listed while they are current,
    // although these settings give them no content, and the last two cases show that they leave
    // again once Albums is current.
    for (const Case c : {Case{"home", NavSection::home, false}, Case{"books", NavSection::books, true},
                         Case{"composers", NavSection::composers, true}, Case{"albums", NavSection::books, false},
                         Case{"albums", NavSection::composers, false}}) {
        SCOPED_TRACE(c.current);
        model.setSection(QString::fromLatin1(c.current));
        EXPECT_EQ(model.shownSections().contains(c.section), c.listed);
        // The menu's checklist offers the sections that have a page, hidden ones included.
        const QStringList labels = labelsOf(model.navMenuEntries(NavSection::albums));
        EXPECT_EQ(labels.contains(app::navLabelOf(c.section).label), c.listed);
    }
}

TEST(SidebarSections, theMenuMovesHidesAndResets) {
    Settings s;
    app::SidebarModel model;
    model.setStores(&s.tree);
    const QList<NavSection> shown = model.shownSections();
    ASSERT_FALSE(shown.isEmpty());

    const auto first = model.navMenuEntries(shown.first());
    EXPECT_EQ(labelsOf(first).mid(0, 3), (QStringList{QStringLiteral("Move Home up"), QStringLiteral("Move Home down"),
                                                      QStringLiteral("Hide Home")}));
    // Home is first in the list and cannot go up; the last section cannot go down. The entries
    // stay in the menu disabled, so their positions do not shift.
    EXPECT_FALSE(first[0].enabled());
    EXPECT_TRUE(first[1].enabled());
    const auto last = model.navMenuEntries(shown.last());
    EXPECT_TRUE(last[0].enabled());
    EXPECT_FALSE(last[1].enabled());
    EXPECT_EQ(labelsOf(last).last(), QStringLiteral("Reset pages"));

    // The menu was built before the tap and is kept in a variable; its entries act on the model
    // whenever they are tapped.
    entryNamed(first, QStringLiteral("Move Home down"))->onTap();
    ASSERT_TRUE(runUntil([&] { return model.shownSections().value(1) == NavSection::home; }));
    entryNamed(model.navMenuEntries(NavSection::tracks), QStringLiteral("Hide Tracks"))->onTap();
    ASSERT_TRUE(runUntil([&] { return !model.shownSections().contains(NavSection::tracks); }));
    // The checklist still offers the hidden section, unlit; choosing it shows it again.
    const auto menu = model.navMenuEntries(NavSection::albums);
    // Points into the menu held above, which therefore has to outlive the tap below.
    const app::FxMenuEntry* tracks = entryNamed(menu, QStringLiteral("Tracks"));
    ASSERT_NE(tracks, nullptr);
    ASSERT_TRUE(tracks->led.has_value());
    EXPECT_FALSE(tracks->led->lit);
    tracks->onTap();
    ASSERT_TRUE(runUntil([&] { return model.shownSections().contains(NavSection::tracks); }));

    // Gives the reset a hidden section to bring back, so that the check for an absent list of
    // hidden sections proves something.
    runTask(s.settings.setNavShown(NavSection::genres, false));
    entryNamed(menu, QStringLiteral("Reset pages"))->onTap();
    // The reset writes all nine names out and removes the list of hidden ones. The size is checked
    // as well because the order alone would also read as the default if the key were absent.
    ASSERT_TRUE(runUntil([&] { return s.stored("nav.order").size() == 9 && s.stored("nav.hidden").is_null(); }));
    EXPECT_EQ(s.storedOrder(), app::allOf<NavSection>());
    // "Nav settings…" asks for the settings dialog, and is left out while nobody opens one.
    EXPECT_EQ(entryNamed(menu, QStringLiteral("Nav settings…")), nullptr);
    model.setProperty("settingsAvailable", true);
    EXPECT_EQ(labelsOf(model.navMenuEntries(NavSection::albums)).last(), QStringLiteral("Nav settings…"));
    QString asked;
    // The slot runs directly within the tap, so the value can be checked right after it without
    // waiting. The text passed names the row of the dialog to go to.
    QObject::connect(&model, &app::SidebarModel::settingsAsked, [&](const QString& row) { asked = row; });
    entryNamed(model.navMenuEntries(NavSection::albums), QStringLiteral("Nav settings…"))->onTap();
    EXPECT_EQ(asked, QStringLiteral("nav.sections"));
}

TEST(SidebarBooks, bookGenreNamesMatchTrimmedInAnyCase) {
    struct Case {
        const char* name;
        bool book;
    };
    // Outer blanks and case are ignored, also for letters with an umlaut, but the rest must match
    // exactly: a hyphen or a second blank inside the name is enough to fail, and so is an empty
    // name.
    for (const Case c : {Case{" Audiobooks ", true}, Case{"AUDIO BOOK", true}, Case{"Hörbücher", true},
                         Case{"HÖRBUCH", true}, Case{"lydbok", true}, Case{"livres audio", true},
                         Case{"audio-book", false}, Case{"audio  book", false}, Case{"Books", false},
                         Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::isBookGenre(QString::fromUtf8(c.name)), c.book);
    }
    // Each genre carries the libraries it occurs in. Only the first name is a book genre, so only
    // t:2 comes out; t:3 hangs on the hyphenated name and t:1 on Rock.
    const QList<ks::Genre> genres{{QStringLiteral(" audiobooks "), {{QStringLiteral("t:2"), QStringLiteral("Talk")}}},
                                  {QStringLiteral("audio-book"), {{QStringLiteral("t:3"), QStringLiteral("Other")}}},
                                  {QStringLiteral("Rock"), {{QStringLiteral("t:1"), QStringLiteral("Music")}}}};
    EXPECT_EQ(app::bookLibraryIdsOf(genres), (QSet<QString>{QStringLiteral("t:2")}));
}

// Books is listed when a library on show carries a book genre, is marked as a book library by
// the user, or holds a shelved book; a library that the selection leaves out does not count.
TEST(SidebarBooks, booksNeedALibraryOnShow) {
    kstest::ScopeState scope({{.tag = QStringLiteral("a"), .label = QStringLiteral("Den"),
                               .libraries = {QStringLiteral("Music"), QStringLiteral("Talk")}}});
    const QList<ks::Library> libraries = scope.combined.libraries();
    ASSERT_EQ(libraries.size(), 2);
    const QString music = libraries[0].id;
    const QString talk = libraries[1].id;
    // This holds pointers to the settings, the state and the filter, so each call of hasBooks
    // below sees their present values and the struct need not be built again after a change.
    app::NavInputs in{&scope.settings, scope.state.get(), scope.filter.get(), nullptr, std::nullopt};
    EXPECT_FALSE(app::hasBooks(in));
    EXPECT_FALSE(app::hasBooks(app::NavInputs{&scope.settings}));

    in.taggedBooks = QSet<QString>{talk};
    EXPECT_TRUE(app::hasBooks(in));
    // The tagged library is still in the set, but only Music is on show now, so the answer turns
    // to no.
    scope.filter->only({libraries[0]}, libraries);
    EXPECT_FALSE(app::hasBooks(in));

    // Takes the genre tags out of play, so that from here on only the user's own marks can make
    // the answer yes.
    in.taggedBooks.reset();
    runTask(scope.settings.setBookLibrary(music, true));
    EXPECT_TRUE(app::hasBooks(in));
    runTask(scope.settings.setBookLibrary(music, false));
    // The mark moves from Music to Talk while only Music is on show: the answer is no until the
    // whole selection comes back.
    runTask(scope.settings.setBookLibrary(talk, true));
    EXPECT_FALSE(app::hasBooks(in));
    scope.filter->selectAll();
    EXPECT_TRUE(app::hasBooks(in));
}

// While the libraries are narrowed the sidebar lists the playlists of the libraries on show, and
// all of them again when everything is on show.
TEST(SidebarPlaylists, aNarrowingListsThePlaylistsOfTheLibrariesOnShow) {
    // Makes a server with one playlist. Both servers use the same playlist and track ids, so the
    // title, taken from the server's label, is what tells them apart. The one track lies in
    // library 1, which ties the playlist to that library.
    const auto withPlaylist = [](const QString& tag, const QString& label) {
        auto* backend = new kstest::FakeBackend(QStringLiteral("fake:") + tag, label);
        ks::Playlist playlist;
        playlist.id = QStringLiteral("p");
        playlist.title = label + QStringLiteral(" mix");
        playlist.trackCount = 1;
        backend->allPlaylists = {playlist};
        backend->playlistEntries[playlist.id] = {
            {QStringLiteral("i1"), kstest::trackIn(QStringLiteral("t1"), QStringLiteral("One"), kstest::lib(QStringLiteral("1")))}};
        return backend;
    };
    kstest::ScopeState scope({{.tag = "a", .label = "Den", .libraries = {"Music"}},
                              {.tag = "b", .label = "Attic", .libraries = {"Talk"}}},
                             {}, withPlaylist);
    ASSERT_TRUE(runUntil([&] { return scope.combined.libraries().size() == 2; }));
    // The stores and the tree are declared before the model and so are destroyed after it, while
    // the model still has pointers to them.
    app::PlaylistsStore playlists(scope.preferences.get());
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &scope.settings);
    tree.give(QStringLiteral("AppState"), scope.state.get());
    tree.give(QStringLiteral("LibraryFilter"), scope.filter.get());
    tree.give(QStringLiteral("PlaylistsStore"), &playlists);
    app::SidebarModel model;
    model.setStores(&tree);
    const auto names = [&model] {
        QStringList shown;
        for (const QVariant& row : model.playlists()) shown << row.toMap().value(QStringLiteral("name")).toString();
        // Sorted, so the checks concern which playlists are listed and not their order.
        shown.sort();
        return shown;
    };
    ASSERT_TRUE(runUntil([&] { return names().size() == 2; }));
    // Waits until the store has finished learning, before the filter is narrowed for the first
    // time.
    runTask(playlists.learnLibraries(scope.combined));

    const QList<ks::Library> libraries = scope.combined.libraries();
    // Looks the library up by its name, so the test need not know the ids that the combined
    // library gives out.
    const auto named = [&libraries](const QString& name) {
        for (const ks::Library& library : libraries)
            if (library.name == name) return library;
        return ks::Library{};
    };
    scope.filter->only({named(QStringLiteral("Music"))}, libraries);
    // Checked with no waiting: the model's list has to follow the filter at once.
    EXPECT_EQ(names(), QStringList{QStringLiteral("Den mix")});
    scope.filter->only({named(QStringLiteral("Talk"))}, libraries);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Attic mix")});
    scope.filter->selectAll();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Attic mix"), QStringLiteral("Den mix")}));
}

// One genre read at a time per combined library and version, nothing stored after a failure,
// and no new read for that version until the back-off has passed.
TEST(SidebarBooks, taggedBooksShareOneReadAndBackOffAfterAFailure) {
    app::TaggedBooks books;
    app::CombinedBackend combined;
    int reads = 0;
    // Holds the first read open so that a second ask can arrive during it. Once finished it stays
    // finished, so the later reads pass straight through.
    auto gateShared = std::make_shared<app::SharedOutcome<bool>>();
    std::optional<QString> failWith;
    // A coroutine lambda finds its captures through the lambda object, so this one is a named
    // local that outlives each read started from it. The counter rises before the wait, so a read
    // counts as soon as it begins.
    const auto read = [&]() -> QCoro::Task<QList<ks::Genre>> {
        ++reads;
        co_await app::SharedOutcome<bool>::wait(gateShared);
        if (failWith) throw ks::Error(*failWith);
        co_return QList<ks::Genre>{{QStringLiteral("Audiobook"), {{QStringLiteral("t:2"), QStringLiteral("Talk")}}}};
    };

    // Two asks while the read runs: one read, one answer for both.
    failWith = QStringLiteral("The server did not answer.");
    std::optional<QSet<QString>> first, second;
    auto ask = [&](std::optional<QSet<QString>>& into, qint64 now) -> QCoro::Task<void> {
        into = co_await books.ask(&combined, 1, now, read);
    };
    // The returned tasks are dropped on purpose: a QCoro task starts running at the call and goes
    // on without its handle. Both stop at the gate, the second one joining the read of the first.
    ask(first, 0);
    ask(second, 10);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(books.wouldRead(&combined, 1, 10));
    gateShared->finish(true);
    ASSERT_TRUE(first && second);
    // A failure is not thrown at the callers but answered with an empty set. Nothing is kept as
    // known, so a failed read can still be told from a library without books.
    EXPECT_TRUE(first->isEmpty() && second->isEmpty());
    EXPECT_FALSE(books.known(&combined, 1).has_value());

    // Held back until the back-off has passed.
    EXPECT_FALSE(books.wouldRead(&combined, 1, app::TaggedBooks::retryAfterMs - 1));
    // An ask during the back-off gets the empty answer at once, and the count of reads stays at 1.
    EXPECT_TRUE(runTask(books.ask(&combined, 1, 100, read)).isEmpty());
    EXPECT_EQ(reads, 1);
    failWith.reset();
    EXPECT_TRUE(books.wouldRead(&combined, 1, app::TaggedBooks::retryAfterMs));
    EXPECT_EQ(runTask(books.ask(&combined, 1, app::TaggedBooks::retryAfterMs, read)), (QSet<QString>{QStringLiteral("t:2")}));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(books.known(&combined, 1), (QSet<QString>{QStringLiteral("t:2")}));
    EXPECT_FALSE(books.wouldRead(&combined, 1, app::TaggedBooks::retryAfterMs));

    // A new library version replaces the entry of the same combined library; a new version
    // reads at once even after a failure of the old one.
    EXPECT_TRUE(books.wouldRead(&combined, 2, 0));
    runTask(books.ask(&combined, 2, 0, read));
    EXPECT_FALSE(books.known(&combined, 1).has_value());
    EXPECT_TRUE(books.known(&combined, 2).has_value());
}

// A collapse the user chooses animates; one forced by the window's width jumps, also at the
// first build with a narrow window.
TEST(SidebarForm, userChoicesAnimateAndTheWindowsWidthJumps) {
    Settings s;
    {
        app::SidebarModel model;
        // The width is set before the stores, so the very first form is already the forced one and
        // there is no earlier width to animate from.
        model.setNarrow(true);
        model.setStores(&s.tree);
        EXPECT_TRUE(model.collapsed());
        EXPECT_FALSE(model.animateWidth());
    }
    app::SidebarModel model;
    model.setStores(&s.tree);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool collapsed;
        bool animates;
        double width;
    };
    // Each step starts from the state the one before left. The button pressed while narrow changes
    // nothing, and the widening after it proves that: the sidebar opens to 232 again, without
    // animation, instead of staying collapsed by a choice made in between.
    const QList<Step> steps{
        {"start", [] {}, false, true, 232},
        {"collapse button", [&] { model.toggleCollapsed(); }, true, true, 56},
        {"expand button", [&] { model.toggleCollapsed(); }, false, true, 232},
        {"window narrows", [&] { model.setNarrow(true); }, true, false, 56},
        {"button while narrow", [&] { model.toggleCollapsed(); }, true, false, 56},
        {"window widens", [&] { model.setNarrow(false); }, false, false, 232},
        {"collapse button again", [&] { model.toggleCollapsed(); }, true, true, 56},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(runUntil([&] { return model.collapsed() == step.collapsed; }));
        EXPECT_EQ(model.animateWidth(), step.animates);
        EXPECT_EQ(model.targetWidth(), step.width);
    }
}

TEST(SidebarFoot, heightsAtTallAndShortWindows) {
    struct Case {
        bool collapsed;
        double below;
        double closed;
        double open;
    };
    // With 140 below, the full foot opens only to 70 instead of 84, and the collapsed one does not
    // grow at all: its open height stays at the closed 84 rather than falling under it.
    for (const Case c : {Case{false, 600, 54, 84}, Case{true, 600, 84, 120}, Case{false, 140, 54, 70},
                         Case{true, 140, 84, 84}}) {
        SCOPED_TRACE(testing::Message() << (c.collapsed ? "collapsed " : "full ") << c.below);
        const app::FootHeights heights = app::FootHeights::of(c.collapsed, c.below);
        EXPECT_EQ(heights.closed, c.closed);
        EXPECT_EQ(heights.open, c.open);
        EXPECT_EQ(heights.at(0), c.closed);
        EXPECT_EQ(heights.at(1), c.open);
    }
    // The way between the heights is not linear. Halfway through, seven eighths of the 30 between
    // 54 and 84 are done, which gives 80.25 where a straight line would give 69.
    EXPECT_NEAR(app::FootHeights::of(false, 600).at(0.5), 54 + 30 * 0.875, 1e-9);
}

TEST(SidebarFoot, theMenuFollowsTheFormAndSetsThePreferences) {
    // The stored 40 is none of the four choices the menu offers (20, 32, 48, 64), and it reads as
    // 20.
    Settings s(R"({"sidebar.analyzer.bands": 40})");
    EXPECT_EQ(s.settings.analyzerBands(), 20);
    const QStringList full = labelsOf(app::analyzerMenu(s.settings, false));
    const QStringList collapsed = labelsOf(app::analyzerMenu(s.settings, true));
    for (const char* label : {"Spectrum", "Scope", "Bands", "Speed"}) {
        EXPECT_TRUE(full.contains(QString::fromLatin1(label))) << label;
        EXPECT_FALSE(collapsed.contains(QString::fromLatin1(label))) << label;
    }
    for (const char* label : {"Meters", "Range", "True peak", "60 dB"}) {
        EXPECT_FALSE(full.contains(QString::fromLatin1(label))) << label;
        EXPECT_TRUE(collapsed.contains(QString::fromLatin1(label))) << label;
    }
    for (const char* label : {"Pre EQ", "Post EQ", "Peak hold", "Color"}) {
        EXPECT_TRUE(full.contains(QString::fromLatin1(label)) && collapsed.contains(QString::fromLatin1(label))) << label;
    }
    // Kept in a variable because the entries looked up below are pointers into it.
    const auto menu = app::analyzerMenu(s.settings, false);
    const app::FxMenuEntry* bands = entryNamed(menu, QStringLiteral("Bands"));
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->trailingText, QStringLiteral("20"));
    const auto choices = bands->submenu();
    EXPECT_EQ(labelsOf(choices), (QStringList{"20", "32", "48", "64"}));
    EXPECT_TRUE(choices[0].checked);
    // The third choice, 48. The setting has the new value at once; the file follows later and is
    // polled at the end.
    choices[2].onTap();
    EXPECT_EQ(s.settings.analyzerBands(), 48);
    // Each colour scheme's line ends with a sample of the scheme.
    const app::FxMenuEntry* color = entryNamed(menu, QStringLiteral("Color"));
    ASSERT_NE(color, nullptr);
    const auto schemes = color->submenu();
    ASSERT_EQ(schemes.size(), 6);
    EXPECT_EQ(schemes[2].trailingSource.toString(), QStringLiteral("qrc:/Kestrand/visualizer/panel/AnalyzerColorsSwatch.qml"));
    EXPECT_EQ(schemes[2].trailingProperties.value(QStringLiteral("colors")).toString(), QStringLiteral("ice"));
    const auto meters = app::analyzerMenu(s.settings, true);
    const app::FxMenuEntry* momentary = entryNamed(meters, QStringLiteral("Momentary"));
    ASSERT_NE(momentary, nullptr);
    EXPECT_EQ(momentary->trailingText, QStringLiteral("M"));
    momentary->onTap();
    EXPECT_EQ(s.settings.analyzerMeter(), app::LevelMeter::momentary);
    // Both choices reach the file.
    ASSERT_TRUE(runUntil([&] {
        return s.stored("sidebar.analyzer.bands") == 48 && s.stored("sidebar.analyzer.meter") == "momentary";
    }));
}

// The scope shows only in the full sidebar; a click there flips bars and scope, collapsed it
// does nothing; the collapse button does nothing while the window is narrow.
TEST(SidebarFoot, scopeAndCollapseFollowTheForm) {
    Settings s;
    app::SidebarModel model;
    model.setStores(&s.tree);
    model.flipScope();
    // The model's answer joins the stored choice with the form. Collapsing turns it off while the
    // setting stays on, so expanding brings the scope back without another click.
    EXPECT_TRUE(model.analyzerScope());
    model.toggleCollapsed();
    EXPECT_FALSE(model.analyzerScope());
    // Collapsed, the analyzer draws the meters whatever the scope choice.
    EXPECT_TRUE(model.analyzerParams().value(QStringLiteral("compact")).toBool());
    EXPECT_FALSE(model.analyzerParams().value(QStringLiteral("scope")).toBool());
    // This click comes while the sidebar is collapsed. Had it counted, the setting would now be
    // off.
    model.flipScope();
    EXPECT_TRUE(s.settings.analyzerScope());
    model.toggleCollapsed();
    EXPECT_TRUE(model.analyzerScope());
    EXPECT_TRUE(model.analyzerParams().value(QStringLiteral("scope")).toBool());

    EXPECT_EQ(model.collapseTip().value(QStringLiteral("title")).toString(), QStringLiteral("Collapse the sidebar"));
    model.setNarrow(true);
    EXPECT_EQ(model.collapseTip().value(QStringLiteral("title")).toString(),
              QStringLiteral("Widen the window to expand the sidebar"));
    EXPECT_EQ(model.collapseTip().value(QStringLiteral("text")).toString(),
              QStringLiteral("It opens again by itself when there is room."));
    // The press must not be stored either: if it were, the sidebar would stay collapsed when the
    // window widens again.
    model.toggleCollapsed();
    EXPECT_FALSE(s.settings.sidebarCollapsed());
    model.setNarrow(false);
    EXPECT_FALSE(model.collapsed());
}

TEST(SidebarRadios, aSecondClickOnTheSameRadioSoonPlaysIt) {
    struct Click {
        const char* radio;
        qint64 atMs;
        bool plays;
    };
    struct Case {
        const char* what;
        QList<Click> clicks;
    };
    // The second click plays when it comes less than 400 ms after the first: 399 does, 400 does
    // not. A click on another radio breaks the pair, so r1 at 1200 does not play although its
    // first click was 200 ms before. A click that plays uses the pair up, so a third one 200 ms
    // later starts anew.
    const QList<Case> cases{
        {"300 ms apart", {{"r1", 1000, false}, {"r1", 1300, true}}},
        {"500 ms apart", {{"r1", 1000, false}, {"r1", 1500, false}}},
        {"two radios", {{"r1", 1000, false}, {"r2", 1100, false}, {"r1", 1200, false}}},
        {"three quick clicks", {{"r1", 1000, false}, {"r1", 1200, true}, {"r1", 1400, false}}},
        {"399 and 400 ms apart", {{"r1", 1000, false}, {"r1", 1399, true}, {"r1", 2000, false}, {"r1", 2400, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kstest::FakeClock clock;
        // A new clock and model for each case, so no click carries over from the case before.
        app::SidebarModel model(nullptr, clock);
        qint64 at = 0;
        for (const Click& click : c.clicks) {
            // The table holds absolute times while the clock moves by differences: for clicks at
            // 1000 and 1300 it advances by 1000 and then by 300.
            clock.advance(click.atMs - at);
            at = click.atMs;
            EXPECT_EQ(model.clickRadio(QString::fromLatin1(click.radio)), click.plays) << click.atMs;
            EXPECT_EQ(model.selectedRadio(), QString::fromLatin1(click.radio));
        }
    }
}

// The pinned radios of the sources on show, by name while the playlists are A to Z; a row's
// menu unpins its radio, which then leaves the sidebar, and deletes one with an undo that puts it
// back.
TEST(SidebarRadios, pinnedRadiosWithTheirMenu) {
    kstest::ScopeState scope({{.tag = QStringLiteral("a"), .label = QStringLiteral("Den"), .libraries = {QStringLiteral("Music")}}});
    app::SavedRadios radios(scope.preferences.get(), scope.clock);
    QStringList ids;
    // The ids keep the order of this list, not of the sidebar: index 0 is jazz and index 2 is
    // blues.
    for (const char* genre : {"jazz", "Ambient", "blues"}) ids << radios.keep(scope.combined, ks::RadioSeed::genre(QString::fromLatin1(genre))).first.id;
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &scope.settings);
    tree.give(QStringLiteral("AppState"), scope.state.get());
    tree.give(QStringLiteral("SavedRadios"), &radios);
    app::SidebarModel model;
    model.setStores(&tree);
    // Not sorted here, because the order of the rows is part of what is checked.
    const auto names = [&] {
        QStringList shown;
        for (const QVariant& row : model.radios()) shown << row.toMap().value(QStringLiteral("name")).toString();
        return shown;
    };
    EXPECT_EQ(names(), (QStringList{"Ambient radio", "blues radio", "jazz radio"}));
    EXPECT_TRUE(model.radioMenuEntries(ids[0]).isEmpty()) << "no menu without the window's library actions";

    app::LibraryContext context;
    context.radios = &radios;
    std::function<void()> undo;
    QString undoText;
    // Stands in for the window's toast: it keeps the text and the undo action, so the test can run
    // the action itself.
    context.undoToast = [&](qint64, const QString& text, std::function<void()> action) {
        undoText = text;
        undo = std::move(action);
    };
    app::LibraryView view(context);
    model.setLibraryView(&view);
    const QList<app::FxMenuEntry> menu = model.radioMenuEntries(ids[0]);
    EXPECT_EQ(labelsOf(menu), (QStringList{"Unpin from sidebar", "Rename", "Delete"}));
    entryNamed(menu, QStringLiteral("Unpin from sidebar"))->onTap();
    EXPECT_EQ(names(), (QStringList{"Ambient radio", "blues radio"}));

    entryNamed(model.radioMenuEntries(ids[2]), QStringLiteral("Delete"))->onTap();
    EXPECT_EQ(names(), (QStringList{"Ambient radio"}));
    EXPECT_EQ(undoText, QStringLiteral("Deleted \"blues radio\""));
    // Calling an empty function object would throw, so the test stops here if no undo was offered.
    ASSERT_TRUE(undo);
    undo();
    EXPECT_EQ(names(), (QStringList{"Ambient radio", "blues radio"}));
}

// The view is told only about what changes the sidebar, not about every settings notice.
TEST(SidebarForm, unrelatedSettingsDoNotRebuildTheSidebar) {
    Settings s;
    app::SidebarModel model;
    model.setStores(&s.tree);
    // One counter for all five signals, connected after the first build so that build does not
    // count. Hiding one section must therefore raise exactly one notice among them all, not one
    // from each.
    int told = 0;
    for (const auto signal : {&app::SidebarModel::sectionsChanged, &app::SidebarModel::playlistsChanged,
                              &app::SidebarModel::radiosChanged, &app::SidebarModel::formChanged,
                              &app::SidebarModel::footChanged})
        QObject::connect(&model, signal, [&] { ++told; });
    // Each setter is waited for, so a notice it causes would have been counted before the check.
    runTask(s.settings.setShowFormat(false));
    runTask(s.settings.setCloseToTray(true));
    EXPECT_EQ(told, 0);
    runTask(s.settings.setNavShown(NavSection::genres, false));
    EXPECT_EQ(told, 1);
}

// The sidebar's failures reach the debug log with their servers' addresses and credentials taken
// out, as every text that leaves the program.
TEST(SidebarLog, failuresAreLoggedScrubbed) {
    // Only the host and the values of the parameters are replaced; the path and the parameter
    // names stay readable in the log line.
    const QString failure = QStringLiteral("GET https://nas.example/rest/getPlaylists.view?u=ana&t=deadbeef failed");
    const QString scrubbed = QStringLiteral("GET [host]/rest/getPlaylists.view?u=[redacted]&t=[redacted] failed");
    QStringList lines;
    // The call returns the sink that was in place, to be put back later. The new one writes into a
    // local list, so it must be gone before this test returns.
    const ks::LogSink before = ks::setLogSink([&lines](const QString& line) { lines << line; });

    app::TaggedBooks books;
    app::CombinedBackend combined;
    const auto read = [&]() -> QCoro::Task<QList<ks::Genre>> {
        throw ks::Error(failure);
        // Never reached, but a co_return in the body is what makes the lambda a coroutine. The
        // error thus ends up in the task and is met where the task is awaited, instead of leaving
        // the call itself.
        co_return QList<ks::Genre>{};
    };
    runTask(books.ask(&combined, 1, 0, read));

    kstest::ScopeState scope({{.tag = QStringLiteral("a"), .label = QStringLiteral("Den"), .libraries = {QStringLiteral("Music")}}},
                             {}, [&](const QString& tag, const QString& label) {
                                 auto* backend = new kstest::FakeBackend(QStringLiteral("fake:") + tag, label);
                                 backend->failOn(QStringLiteral("playlists"), failure);
                                 return backend;
                             });
    app::PlaylistsStore playlists(scope.preferences.get(), scope.clock);
    app::StoreTree tree;
    tree.give(QStringLiteral("AppSettings"), &scope.settings);
    tree.give(QStringLiteral("AppState"), scope.state.get());
    tree.give(QStringLiteral("PlaylistsStore"), &playlists);
    app::SidebarModel model;
    model.setStores(&tree);
    const QString playlistsLine = QStringLiteral("sidebar playlists not read: ") + scrubbed;
    // The result is not checked here, so the old sink is put back even when the line never comes;
    // the expectation at the end then fails and prints the lines that were logged.
    runUntil([&] { return lines.contains(playlistsLine); });
    ks::setLogSink(before);

    EXPECT_TRUE(lines.contains(QStringLiteral("book genres not read: ") + scrubbed)) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(playlistsLine)) << lines.join('\n').toStdString();
}
