// Screen tests of the grouped album grid with library tags, the columns menu over a track table,
// the tag field with its suggestions and smooth wheel scrolling: real QML in a window, asserted
// from the item tree, each saved under build/screenshots/.
#include "app/core/combined/combined_backend.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/fx/pages/smooth_wheel.h"
#include "tests/app/core/combined/combined_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickItem>
#include <QWheelEvent>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using namespace std::chrono_literals;

// Sends one press and one release for each character, with key code 0, so the receiving input sees
// the character's text and no key that could act as a shortcut. The events go to the window, which
// passes them to the item with active focus, so the caller has to focus an input first. sendEvent
// is synchronous: when this returns, the field has handled the whole text.
void typeText(QmlScene& scene, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene.window(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene.window(), &release);
    }
}

// Reads the given property from the visible items and skips the hidden ones, so a delegate that
// exists without being shown does not count. The result keeps the order of the item list, which
// need not be the order on screen. With "objectName" as the property the list serves as a count of
// visible items.
QStringList textsOf(const QList<QQuickItem*>& items, const char* property = "text") {
    QStringList out;
    for (QQuickItem* item : items)
        if (item->isVisible()) out << item->property(property).toString();
    return out;
}

// Eleven albums that give four groups. Albums 0 to 6 alternate between "Abba" and "ABBA" under one
// artist id, 7 has a joint credit with two linked artists, 8 has a blank artist, a blank title, no
// id and no year, and 9 and 10 share an artist. The group sizes are therefore 7, 1, 1 and 2;
// adding an album here changes the row and count lists the test expects.
const QString groupedScene = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrand
Rectangle {
    width: 1064; height: 1400
    color: Fx.base
    Material.theme: Material.Dark
    property int opened: 0
    property var lastArtist: null
    function album(i, artist, artistId, title, year, artists) {
        const a = { id: "f~al" + i, title: title, artistName: artist, library: { id: "f~1", name: "Main" } }
        if (artistId !== "") a.artistId = artistId
        if (year > 0) a.year = year
        if (artists) a.artists = artists
        return a
    }
    readonly property var albums: {
        const list = []
        const titles = ["Tidewater", "Field Recordings, Vol. 2", "Night Bus", "Paper Moons", "Glass",
                        "A Very Long Album Title That Does Not Fit On One Line", "Velvet Static"]
        for (let i = 0; i < 7; ++i)
            list.push(album(i, i % 2 ? "ABBA" : "Abba", "f~abba", titles[i], 1974 + i, null))
        list.push(album(7, "Ola & Ines", "f~ola", "<b>Not bold</b>", 2019, [{ name: "Ola", id: "f~o" }, { name: "Ines", id: "f~i" }]))
        list.push(album(8, "   ", "", "   ", 0, null))
        list.push(album(9, "Juniper Vale", "f~jv", "Quiet Engines", 2003, null))
        list.push(album(10, "Juniper Vale", "f~jv", "Northern Line", 2005, null))
        return list
    }
    Row {
        objectName: "tags"
        x: 32; y: 16
        spacing: 8
        LibraryTag { name: "Main"; dotColor: FxCards.libraryColor(name, 0) }
        LibraryTag { name: "Oldies 70s"; dotColor: FxCards.libraryColor(name, 1) }
    }
    ArtistAlbumGrid {
        objectName: "grid"
        y: 48
        width: parent.width
        height: parent.height - 48
        albums: parent.albums
        cardWidth: 168
        openAlbum: (a) => opened++
        playAlbum: (a) => {}
        albumMenu: (a, p) => {}
        openArtist: (ref, i) => lastArtist = ref
        offOf: (a) => a.id === "f~al2"
    }
}
)");

TEST(FxCardsScreen, theGroupedGridShowsHeadingsRowsAndLibraryTags) {
    QmlScene scene(groupedScene, QSize(1064, 1400));
    ASSERT_TRUE(scene.waitForFrame());
    // Delegates can appear after the first frame, so the test waits for headings before it reads
    // any card.
    ASSERT_TRUE(kstest::runUntil([&] { return scene.items(QStringLiteral("groupHeading")).size() >= 3; }, 5s));

    // 1064 less 64: five columns of 182.4 px at the wanted 168.
    const QList<QQuickItem*> cards = scene.items(QStringLiteral("groupedCard"));
    // Hidden cards are left out so that first() is a card with a real size and a place where the
    // later click can land.
    QList<QQuickItem*> shownCards;
    for (QQuickItem* card : cards)
        if (card->isVisible()) shownCards << card;
    ASSERT_GE(shownCards.size(), 7);
    // The cards are stretched beyond the wanted 168 px to fill the row: five of 182.4 px take 912
    // of the 1000 px, and the remaining 88 px are four gaps of 22. The height is the card's width
    // plus 52 px.
    EXPECT_NEAR(shownCards.first()->width(), 182.4, 1e-6);
    EXPECT_NEAR(shownCards.first()->height(), 182.4 + 52, 1e-6);
    // ABBA and Abba side by side form one group of 7: a heading, a full row, a row of 2 and 3 empty cells.
    QList<int> rowCards;
    // The counts are sorted because the order of the items in the tree is not a promise about the
    // order of the rows. The group of 7 gives 5 and 2, the group of two gives 2, and the two
    // single albums give 1 and 1.
    for (QQuickItem* row : scene.items(QStringLiteral("albumRow"))) rowCards << row->property("cardCount").toInt();
    std::sort(rowCards.begin(), rowCards.end());
    EXPECT_EQ(rowCards, (QList<int>{1, 1, 2, 2, 5}));
    QStringList counts = textsOf(scene.items(QStringLiteral("headingCount")));
    // This sorts strings, not numbers, which is the same here because the counts have one digit.
    counts.sort();
    EXPECT_EQ(counts, (QStringList{"1", "1", "2", "7"}));
    EXPECT_TRUE(textsOf(scene.items(QStringLiteral("headingUnknown"))).contains(QStringLiteral("Unknown artist")));
    // Titles are plain text; a blank one is "Unknown album"; a turned-off card shows its badge.
    const QStringList titles = textsOf(scene.items(QStringLiteral("cardTitle")));
    EXPECT_TRUE(titles.contains(QStringLiteral("<b>Not bold</b>")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Unknown album")));
    // offOf answers true for the album "f~al2" alone, so exactly one badge may be visible. The
    // badge's text is not of interest, hence "objectName" as the property to collect.
    EXPECT_EQ(textsOf(scene.items(QStringLiteral("cardOffBadge")), "objectName").size(), 1);
    // Two libraries, two colours.
    const QList<QQuickItem*> names = scene.items(QStringLiteral("libraryTagName"));
    EXPECT_EQ(textsOf(names), (QStringList{"Main", "Oldies 70s"}));
    scene.save(QStringLiteral("fx_album_grid_grouped"));

    // A tap on a card opens it.
    scene.click(scene.centreOf(shownCards.first()));
    // openAlbum adds one to the scene's counter, so a value of 1 also shows that a single click
    // does not open the album twice.
    EXPECT_EQ(scene.root()->property("opened").toInt(), 1);
}

// The header and the rows bind to the same cols.columns, so one change of the columns reaches
// both. The alias columnsModel lets the test get at that object from C++, and openFor opens the
// menu at a fixed point without a right click.
const QString columnsScene = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls.Material
import Kestrand
Rectangle {
    width: 1000; height: 640
    color: Fx.base
    Material.theme: Material.Dark
    property alias columnsModel: cols
    FxTrackColumns { id: cols }
    TrackHeader {
        id: header
        objectName: "header"
        x: 16; width: parent.width - 32
        columns: cols.columns
        sortColumn: "title"
        ascending: true
        sort: (c) => {}
        menu: (p, c) => FxMenuHost.show(header, header.mapToItem(null, header.mapFromGlobal(p.x, p.y)), cols.menu(c))
    }
    ListView {
        x: 16; y: header.height
        width: parent.width - 32; height: parent.height - header.height
        model: 14
        delegate: TrackRow {
            width: ListView.view.width
            number: index + 1
            columns: cols.columns
            stripe: index % 2 === 0
            track: ({ id: "t" + index, title: ["Harbour Lights", "Small Hours", "Glass"][index % 3],
                      artistName: "Maren Holt", albumTitle: "Tidewater", duration: "3:0" + (index % 10),
                      year: String(1990 + index) })
            play: () => {}
        }
    }
    function openFor(column) { return FxMenuHost.show(header, Qt.point(420, 40), cols.menu(column)) }
}
)");

TEST(FxCardsScreen, theColumnsMenuOpensOverATrackTable) {
    // Declared before the scene so that it is destroyed after it: the column model in the scene
    // holds a pointer to these settings.
    app::AppSettings settings;
    QmlScene scene(columnsScene, QSize(1000, 640));
    QObject* columns = scene.root()->property("columnsModel").value<QObject*>();
    ASSERT_TRUE(columns);
    columns->setProperty("settings", QVariant::fromValue<QObject*>(&settings));
    // runTask returns once the change is done, so the columns can be compared directly below
    // without waiting. Setting them here also makes the test independent of the default columns.
    kstest::runTask(settings.setTrackColumns({app::TrackColumn::title, app::TrackColumn::artist, app::TrackColumn::album,
                                              app::TrackColumn::year, app::TrackColumn::duration}));
    EXPECT_EQ(columns->property("columns").toStringList(), (QStringList{"title", "artist", "album", "year", "duration"}));

    QVariant menu;
    // A QML function without type annotations takes and returns QVariant, so both the argument and
    // the result must be passed as QVariant or the call finds no match.
    QMetaObject::invokeMethod(scene.root(), "openFor", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, QStringLiteral("album")));
    ASSERT_TRUE(kstest::runUntil([&] { return scene.item(QStringLiteral("fxMenu")) != nullptr; }, 5s));
    QQuickItem* box = scene.item(QStringLiteral("fxMenu"));
    // The menu item exists before it has its full height. Waiting for more than 300 px keeps the
    // test from reading the lines of a half-built menu.
    ASSERT_TRUE(kstest::runUntil([&] { return box->height() > 300; }, 5s));
    QStringList lines;
    int lit = 0;
    for (QQuickItem* line : scene.items(QStringLiteral("menuLine"))) lines << line->property("label").toString();
    for (QQuickItem* led : scene.items(QStringLiteral("menuLineLed"))) lit += led->property("on").toBool() ? 1 : 0;
    // The menu was opened for the album column, so its first three lines name that column. Album
    // stands between two others in the list, and both moves are offered.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Move Album left", "Move Album right", "Hide Album"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Reset columns")));
    // Eleven columns can be switched, four of which are lit although five are shown: the title
    // column is not among the lit ones.
    EXPECT_EQ(scene.items(QStringLiteral("menuLineLed")).size(), 11);
    EXPECT_EQ(lit, 4); // artist, album, year and time
    // The picture is taken once the menu has faded in.
    ASSERT_TRUE(kstest::runUntil([&] { return box->parentItem()->property("fade").toDouble() >= 1; }, 5s));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("fx_columns_menu"));

    // Choosing "Hide Album" hides it in the table.
    for (QQuickItem* line : scene.items(QStringLiteral("menuLine")))
        if (line->property("label").toString() == QStringLiteral("Hide Album")) scene.click(scene.centreOf(line));
    // The click changes the settings and the column list follows from them, so the test polls the
    // list instead of reading it once.
    ASSERT_TRUE(kstest::runUntil([&] { return !columns->property("columns").toStringList().contains("album"); }, 5s));
    // The menu host is one shared instance that outlives this test, so its menu is closed while
    // the scene and the settings are still there.
    app::FxMenuHost::instance().closeCurrent();
}

// The first field has two values and a list of suggestions, one of which looks like markup and has
// to appear as written. The second field is empty and has no suggestions; it also contains an
// input, so a lookup by the input's name alone is ambiguous in this scene.
const QString tagScene = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrand
Rectangle {
    width: 560; height: 420
    color: Fx.base
    Material.theme: Material.Dark
    property alias field: tags
    property string held: "Rock; Hard Rock"
    Column {
        x: 24; y: 24
        spacing: 16
        width: 380
        FxText { text: "Genres"; style: Fx.label }
        FxTagField {
            id: tags
            objectName: "tags"
            width: 380
            tagStyle: true
            separator: ","
            value: "Rock, Jazz"
            hint: "Add a genre"
            suggestions: ["Baroque", "Hard Rock", "Hip-Hop", "Jazz", "Rock", "Roots Reggae", "<i>Prog</i>"]
        }
        FxTagField {
            objectName: "empty"
            width: 380
            hint: "Add an artist"
        }
    }
}
)");

TEST(FxCardsScreen, theTagFieldOffersKnownValuesAsTheUserTypes) {
    QmlScene scene(tagScene, QSize(560, 420));
    QQuickItem* field = scene.item(QStringLiteral("tags"));
    ASSERT_TRUE(field);
    QQuickItem* input = nullptr;
    // Both fields name their input "tagFieldInput", so the right one is picked by asking which
    // lies inside the field under test.
    for (QQuickItem* each : scene.items(QStringLiteral("tagFieldInput")))
        if (field->isAncestorOf(each)) input = each;
    ASSERT_TRUE(input);
    EXPECT_EQ(textsOf(scene.items(QStringLiteral("tagChip"))), (QStringList{"Rock", "Jazz"}));
    // typeText sends its keys to the window, and they reach this input only while it has the
    // focus.
    input->forceActiveFocus();
    typeText(scene, QStringLiteral("ro"));
    ASSERT_TRUE(kstest::runUntil([&] { return !textsOf(scene.items(QStringLiteral("suggestionLine"))).isEmpty(); }, 5s));
    // Rock and Jazz are chips already; "Roots Reggae" starts, "Hard Rock" has a word that starts,
    // "Baroque" and "<i>Prog</i>" contain it, and the typed text comes last as a new value.
    EXPECT_EQ(textsOf(scene.items(QStringLiteral("suggestionLine"))),
              (QStringList{"Roots Reggae", "Hard Rock", "Baroque", "<i>Prog</i>", "ro"}));
    // Text that is typed but not yet turned into a chip is already part of the value, so a caller
    // that reads the value now gets "ro" as well.
    EXPECT_EQ(field->property("value").toString(), QStringLiteral("Rock, Jazz, ro"));
    ASSERT_TRUE(scene.waitForFrame());
    scene.save(QStringLiteral("fx_tag_field_suggestions"));

    // Enter picks the first line; Backspace in the empty input then removes it again.
    scene.keyClick(Qt::Key_Return);
    // The picked suggestion takes the place of the typed "ro" instead of being added after it.
    EXPECT_EQ(field->property("value").toString(), QStringLiteral("Rock, Jazz, Roots Reggae"));
    EXPECT_TRUE(textsOf(scene.items(QStringLiteral("suggestionLine"))).isEmpty());
    scene.keyClick(Qt::Key_Backspace);
    EXPECT_EQ(field->property("value").toString(), QStringLiteral("Rock, Jazz"));
    // A pasted list becomes chips.
    typeText(scene, QStringLiteral("Hip hop, baroque, "));
    // The characters arrive one by one and a comma ends a chip, while the space inside "Hip hop"
    // does not. Known values win over the typed spelling: "Hip hop" becomes "Hip-Hop" and
    // "baroque" becomes "Baroque". The comma at the end turns the last word into a chip too.
    EXPECT_EQ(textsOf(scene.items(QStringLiteral("tagChip"))), (QStringList{"Rock", "Jazz", "Hip-Hop", "Baroque"}));
    // The caller's value replaces the chips.
    field->setProperty("value", QStringLiteral("X, Y"));
    EXPECT_EQ(textsOf(scene.items(QStringLiteral("tagChip"))), (QStringList{"X", "Y"}));
}

// 200 rows of 40 px are 8000 px of content in a 300 px window, so a glide of 300 px from the top
// does not run into the end of the list.
const QString wheelScene = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 400; height: 300
    color: Fx.base
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        model: 200
        delegate: Rectangle { width: 400; height: 40; color: index % 2 ? Fx.raised : Fx.panel }
    }
    SmoothWheel { objectName: "wheel"; flickable: list }
}
)");

// The glide runs on a fake clock, so the position after a given number of milliseconds does not
// depend on how fast the machine is.
TEST(FxCardsScreen, threeWheelNotchesGlide300PxAndFineStepsMoveAtOnce) {
    kstest::FakeClock clock;
    // The clock is set for the whole class, not for one wheel, and has to be in place before the
    // scene creates its SmoothWheel.
    app::SmoothWheel::setClock(clock);
    {
        QmlScene scene(wheelScene, QSize(400, 300));
        QQuickItem* list = scene.item(QStringLiteral("list"));
        ASSERT_TRUE(list);
        const QPointF at(200, 150);
        // Builds the event a wheel would send at the middle of the window. An empty pixel delta
        // with an angle of 120 is one notch of an ordinary mouse wheel; a negative angle scrolls
        // down.
        const auto wheel = [&](QPoint pixels, QPoint angle) {
            QWheelEvent event(at, scene.window().mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&scene.window(), &event);
        };
        // A notch is worth 100 px. The second and third arrive while the glide is still under way,
        // 16 ms apart, and must add to its target instead of starting again from the current
        // position; otherwise the list would stop short of 300.
        for (int i = 0; i < 3; ++i) {
            wheel(QPoint(), QPoint(0, -120));
            clock.advance(16);
        }
        // After 48 ms the list has to be on its way: neither still at the top nor already at the
        // target.
        const double during = list->property("contentY").toDouble();
        EXPECT_GT(during, 0);
        EXPECT_LT(during, 300);
        clock.advance(200);
        // An exact comparison, because the glide has to end on its target and not merely near it.
        EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 300);
        // Back up one notch, then a touchpad moves the content by its own pixels.
        wheel(QPoint(), QPoint(0, 120));
        clock.advance(400);
        // One notch up takes 100 px off the settled 300.
        EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), 200);
        scene.save(QStringLiteral("fx_smooth_wheel"));
    }
    // The inner block has destroyed the scene by now, so no wheel still uses the fake clock.
    // Without this line the class would keep a reference to a clock that ends with this test, and
    // later scenes would use it.
    app::SmoothWheel::setClock(ks::Clock::system());
}

} // namespace
