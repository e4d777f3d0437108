// The headphone search: its lines (pinned group, divider, filter, the open model), the current
// measurement, Enter, the hint's counts, a damaged file, and the real view over the real panel.

#include "app/eq/ui/correction/eq_headphone_search_state.h"

#include "tests/app/eq/ui/panel/eq_panel_world.h"
#include "tests/support/gzipped.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

using app::EqHeadphones;
using app::EqHeadphoneSearchState;
using Kind = EqHeadphoneSearchState::Kind;
using Json = nlohmann::ordered_json;

// A measurement: who measured it and its form, with one bell whose gain tells it apart.
Json measured(const char* source, const char* form, double gain = 1) {
    // The gain is what lets a test prove which measurement was taken: in "Mixed Duo" Lab has 1,
    // Rig 2 and Desk 3, so a picked correction whose band reads 2 can only be Rig's.
    return Json::array({source, nullptr, form, Json::array({"PK", 1000, gain, 1})});
}

// About thirty models: accents, measurers that repeat, the three forms and a model of two of them.
Json fixtureModels() {
    // Order and number matter here, because tests address these models by position: index 3 is
    // "Mixed Duo", and 30 to 32 are the three awkward names at the end. There are 6 + 24 + 3 = 33
    // in all, a total that the row count and the hint are checked against. A model put in the
    // middle would shift those positions.
    Json models = Json::array();
    // Json::array is spelled out because nlohmann reads a bare brace list made of pairs that start
    // with a string as an object, and a model has to stay an array of name and measurements.
    const auto add = [&](const char* name, Json measurements) { models.push_back(Json::array({name, measurements})); };
    add("Tarsen HD 610", Json::array({measured("Lab", "over-ear"), measured("Studio", "over-ear", 2)}));
    add("Quillon QX-9", Json::array({measured("Lab", "in-ear")}));
    add("Mixed Pro", Json::array({measured("Lab", "over-ear"), measured("Rig", "in-ear", 2)}));
    add("Mixed Duo", Json::array({measured("Lab", "over-ear"), measured("Rig", "in-ear", 2), measured("Desk", "in-ear", 3)}));
    add("Bück Élan", Json::array({measured("Lab", "earbud")}));
    add("Tarsen Buds", Json::array({measured("Lab", "earbud"), measured("Desk", "earbud", 2)}));
    // Every third one is in-ear, which gives 8 (3, 6 … 24). With "Quillon QX-9", "Mixed Pro" and
    // "Mixed Duo" that makes the 11 in-ear models that the chip's hint counts.
    for (int i = 1; i <= 24; ++i) {
        const std::string name = "Series " + std::to_string(i);
        models.push_back(Json::array({name, Json::array({measured("Lab", i % 3 == 0 ? "in-ear" : "over-ear")})}));
    }
    // Names that must stay plain, one line and cut short.
    add("<b>Bold</b> &amp; <i>Co</i> HD", Json::array({measured("Lab", "over-ear")}));
    // A right-to-left name with a right-to-left source, so that the row's layout also meets text
    // that runs the other way.
    add("אוזניות סטודיו מקצועיות", Json::array({measured("מעבדה", "over-ear")}));
    // The c_str() pointers come from temporary strings that live until the end of this statement,
    // and the Json copies their characters, so nothing is left pointing at freed memory.
    add(std::string(280, 'W').append(" Long Name").c_str(), Json::array({measured(std::string(120, 'L').c_str(), "over-ear")}));
    return models;
}

// The models go through the real parser as gzipped JSON, so a test sees what a database file with
// the same content would give.
std::shared_ptr<const EqHeadphones> database(const Json& models = fixtureModels()) {
    // Here the braces are meant to form an object: a single pair whose first element is a string
    // becomes {"headphones": [...]}.
    return std::make_shared<const EqHeadphones>(EqHeadphones::parse(kstest::gzipped(Json{{"headphones", models}}.dump())));
}

// The lines as text: "Name" for a model row ("Name*" when current), "  source" for a
// measurement row, "--" for the divider.
QStringList linesOf(const EqHeadphoneSearchState& search) {
    // The lines are read through the model's roles, as a view would read them, and not from
    // lines(). A test that compares this text therefore checks data() as well.
    QStringList lines;
    for (int i = 0; i < search.rowCount(); ++i) {
        const QModelIndex at = search.index(i);
        const QString kind = search.data(at, EqHeadphoneSearchState::KindRole).toString();
        const bool current = search.data(at, EqHeadphoneSearchState::CurrentRole).toBool();
        const QString star = current ? QStringLiteral("*") : QString();
        if (kind == "divider") lines << QStringLiteral("--");
        else if (kind == "model") lines << search.data(at, EqHeadphoneSearchState::NameRole).toString() + star;
        else lines << "  " + search.data(at, EqHeadphoneSearchState::SourceRole).toString() + star;
    }
    return lines;
}

// Finds model rows alone: the kind is checked before the model pointer is read, so a divider is
// passed over and a measurement row never stands in for its model. The result is -1 when the name
// is not listed.
int rowOf(const EqHeadphoneSearchState& search, const QString& name) {
    for (int i = 0; i < search.rowCount(); ++i)
        if (search.lines()[i].kind == Kind::model && search.lines()[i].model->name == name) return i;
    return -1;
}

// Give it a name that is listed at that moment. For an absent one the row is -1, and the role is
// then asked of an index that belongs to no row.
QVariant roleOf(const EqHeadphoneSearchState& search, const QString& name, int role) {
    return search.data(search.index(rowOf(search, name)), role);
}

// One state goes through all the cases. Each case sets both the pins and the query, so nothing
// carries over from the one before it.
TEST(EqHeadphoneSearchLines, PinnedModelsHeadTheListWithADividerOnlyBetweenTwoGroups) {
    EqHeadphoneSearchState search;
    search.setDatabase(database());
    struct Case {
        const char* what;
        QString query;
        QStringList pinned;
        // Compared with just as many lines from the top as it has entries, so a case need not
        // spell out the whole list. The divider is looked for in all the lines.
        QStringList head;
        bool divider;
    };
    // In the last case "series 1" matches Series 1 and Series 10 to 19. The pins were given as 12,
    // 1 but come out as 1, 12, in the order of the search, and the divider then separates them
    // from Series 10. Where all or none of the matches are pinned there is a single group and no
    // divider.
    const std::vector<Case> cases = {
        {"nothing pinned: database order", "", {}, {"Tarsen HD 610", "Quillon QX-9", "Mixed Pro"}, false},
        // Pinned in the database's order, not the order they were pinned in.
        {"two pinned", "", {"Series 2", "Quillon QX-9"}, {"Quillon QX-9", "Series 2", "--", "Tarsen HD 610"}, true},
                // The shorter name first among equally good matches.
        {"every match pinned", "tarsen", {"Tarsen HD 610", "Tarsen Buds"}, {"Tarsen Buds", "Tarsen HD 610"}, false},
        {"none of the matches pinned", "tarsen", {"Quillon QX-9"}, {"Tarsen Buds", "Tarsen HD 610"}, false},
        {"a pinned match keeps the search's rank", "series 1", {"Series 12", "Series 1"},
         {"Series 1", "Series 12", "--", "Series 10"}, true},
    };
    for (const Case& c : cases) {
        search.setPinned(c.pinned);
        search.search(c.query);
        const QStringList lines = linesOf(search);
        EXPECT_EQ(lines.mid(0, c.head.size()), c.head) << c.what;
        EXPECT_EQ(lines.contains("--"), c.divider) << c.what;
    }
    // The pins go first, since a divider would add a row to the count below.
    search.setPinned({});
    search.search(QString());
    EXPECT_EQ(search.rowCount(), 33); // every model, no cap
    // Each model row is 44 high, and with no model open and no divider the height is simply rows
    // times 44.
    EXPECT_EQ(search.contentHeight(), 33 * 44);
    search.search(QStringLiteral("buck elan")); // accents folded
    EXPECT_EQ(linesOf(search), QStringList{"Bück Élan"});
    search.search(QStringLiteral("nothing like it"));
    EXPECT_EQ(search.note(), "No headphones match.");
}

TEST(EqHeadphoneSearchLines, TheFormFilterShowsOnlyThatFormsMeasurements) {
    EqHeadphoneSearchState search;
    search.setDatabase(database());
    // Created after setDatabase, so whatever the loading emits is not counted.
    QSignalSpy toTop(&search, &EqHeadphoneSearchState::scrollToTop);
    search.search(QStringLiteral("mixed"));
    search.toggleExpanded(QStringLiteral("Mixed Duo"));
    // Both names match equally well and are equally long, so they keep the database's order, with
    // the open model's measurements right below it in the file's order.
    EXPECT_EQ(linesOf(search), (QStringList{"Mixed Pro", "Mixed Duo", "  Lab", "  Rig", "  Desk"}));
    EXPECT_EQ(roleOf(search, "Mixed Pro", EqHeadphoneSearchState::DetailRole), "Over-ear · Lab · 1 more");

    search.showForm(QStringLiteral("in-ear"));
    // The filter closes the open model and goes back to the top.
    EXPECT_EQ(linesOf(search), (QStringList{"Mixed Pro", "Mixed Duo"}));
    // Three calls were made since the spy was created, search, toggleExpanded and showForm, but
    // only two signals are expected.
    EXPECT_EQ(toTop.count(), 2);
    // The detail names the first measurement that passes the filter, then how many others pass it.
    // "Mixed Pro" has just Rig as in-ear, so there is no "more" and nothing to expand, while
    // "Mixed Duo" has Rig and Desk.
    EXPECT_EQ(roleOf(search, "Mixed Pro", EqHeadphoneSearchState::DetailRole), "In-ear · Rig");
    EXPECT_FALSE(roleOf(search, "Mixed Pro", EqHeadphoneSearchState::ExpandableRole).toBool());
    EXPECT_EQ(roleOf(search, "Mixed Duo", EqHeadphoneSearchState::DetailRole), "In-ear · Rig · 1 more");
    EXPECT_TRUE(roleOf(search, "Mixed Duo", EqHeadphoneSearchState::ExpandableRole).toBool());
    search.toggleExpanded(QStringLiteral("Mixed Duo"));
    EXPECT_EQ(linesOf(search), (QStringList{"Mixed Pro", "Mixed Duo", "  Rig", "  Desk"}));
    // A measurement row is 32 high against 44 for a model, so two of each give 88 + 64 = 152.
    EXPECT_EQ(search.contentHeight(), 2 * 44 + 2 * 32);

    search.showForm(QStringLiteral("earbud")); // another chip replaces the filter
    EXPECT_EQ(search.form(), "earbud");
    EXPECT_EQ(search.note(), "No headphones match.");
    search.showForm(QStringLiteral("earbud")); // the chosen chip again clears it
    EXPECT_EQ(search.form(), "");
    EXPECT_EQ(linesOf(search), (QStringList{"Mixed Pro", "Mixed Duo"}));
}

TEST(EqHeadphoneSearchLines, TheCurrentMeasurementIsOpenedMarkedAndCentred) {
    const auto data = database();
    EqHeadphoneSearchState search;
    // A reference into the database's own list, valid because `data` keeps the database alive for
    // the whole test.
    const app::EqHeadphone& duo = data->models()[3];
    search.setCorrection(duo.correction(duo.measurements[1])); // Rig, in-ear: not the first
    // The correction is set before the database arrives, so the request to centre can only come
    // once the models are there to look it up in.
    QSignalSpy centre(&search, &EqHeadphoneSearchState::centreCurrent);
    search.setDatabase(data);
    EXPECT_EQ(centre.count(), 1);
    // The three models before it fill rows 0 to 2. The star stands on both the model and the
    // measurement, and the model is open without anyone having toggled it.
    EXPECT_EQ(linesOf(search).mid(3, 4), (QStringList{"Mixed Duo*", "  Lab", "  Rig*", "  Desk"}));
    // The row shows the current measurement in place of the first one, Lab, and counts the
    // remaining two.
    EXPECT_EQ(roleOf(search, "Mixed Duo", EqHeadphoneSearchState::DetailRole), "In-ear · Rig · 2 more");
    // Its row's top is 3 × 44: in a 300-high list that is 132 − 128.
    EXPECT_DOUBLE_EQ(search.centredOffset(300, 1000), 4);
    // The row is centred by taking off half the free height: (300 - 44) / 2 = 128 above, and (100
    // - 44) / 2 = 28 here.
    EXPECT_DOUBLE_EQ(search.centredOffset(100, 1000), 132 - 28);
    // The second argument is the upper limit of the offset: 104 would centre the row, but the list
    // can scroll no further than 50.
    EXPECT_DOUBLE_EQ(search.centredOffset(100, 50), 50);
    search.setPinned({QStringLiteral("Series 4")});
    EXPECT_EQ(search.centredOffset(300, 1000), -1); // a pinned model heads the list

    // Hidden by the filter: no current row.
    search.showForm(QStringLiteral("earbud"));
    search.search(QString());
    EXPECT_FALSE(linesOf(search).join(' ').contains('*'));
    search.showForm(QStringLiteral("over-ear"));
    EXPECT_FALSE(roleOf(search, "Mixed Duo", EqHeadphoneSearchState::CurrentRole).toBool());
    // With Rig hidden by the filter the row falls back to the first measurement that passes, and
    // no longer counts as current.
    EXPECT_EQ(roleOf(search, "Mixed Duo", EqHeadphoneSearchState::DetailRole), "Over-ear · Lab");

    // The user's own correction, or one whose measurement is gone, is not current.
    app::EqCorrection own = duo.correction(duo.measurements[1]);
    // The model and the bands still equal Rig's, so the source alone has to keep this correction
    // from being taken for the database's.
    own.source = QStringLiteral("yours");
    search.setCorrection(own);
    // The same form was chosen above, so this second call clears the filter. All measurements are
    // listed again, Rig among them, and still no line may have a star.
    search.showForm(QStringLiteral("over-ear"));
    EXPECT_FALSE(linesOf(search).join(' ').contains('*'));
    EXPECT_EQ(search.centredOffset(300, 1000), -1);
}

// Enter and a click on the row differ on purpose: with Desk current and the in-ear filter on,
// pickFirst gives Rig, the first that passes, and pick(0) gives Desk, which the row shows.
TEST(EqHeadphoneSearchLines, EnterPicksTheFirstModelRowWithItsFirstMeasurementUnderTheFilter) {
    const auto data = database();
    EqHeadphoneSearchState search;
    QSignalSpy picked(&search, &EqHeadphoneSearchState::picked);
    const app::EqHeadphone& duo = data->models()[3];
    search.setCorrection(duo.correction(duo.measurements[2])); // Desk, shown on the row
    search.setDatabase(data);
    search.search(QStringLiteral("mixed duo"));
    search.showForm(QStringLiteral("in-ear"));
    search.pickFirst();
    ASSERT_EQ(picked.count(), 1);
    const auto correction = picked.at(0).at(0).value<app::EqCorrection>();
    EXPECT_EQ(correction.model, "Mixed Duo");
    EXPECT_EQ(correction.source, "AutoEq · Rig");
    ASSERT_EQ(correction.bands.size(), 1);
    // Rig's gain in the fixture. Lab's would be 1 and Desk's 3.
    EXPECT_EQ(correction.bands[0].gain, 2);
    EXPECT_EQ(correction.saved, correction.bands);

    // A row picks what it shows: the current measurement.
    search.pick(0);
    EXPECT_EQ(picked.at(1).at(0).value<app::EqCorrection>().source, "AutoEq · Desk");
    // A pinned model that does not match the query is not listed either, so the pin leaves Enter
    // nothing to pick.
    search.setPinned({QStringLiteral("Series 1")});
    search.search(QStringLiteral("zzz"));
    search.pickFirst(); // no model row: nothing
    // A row past the end is ignored, and the count below stays at the two earlier picks.
    search.pick(7);
    EXPECT_EQ(picked.count(), 2);
}

TEST(EqHeadphoneSearchLines, TheHintCountsTheDatabaseOrTheChosenForm) {
    // The split is 1001 over-ear, 199 in-ear and 34 earbuds. Both 1,234 and 1,001 need the
    // thousands separator, and the other two do not.
    Json models = Json::array();
    for (int i = 0; i < 1234; ++i)
        models.push_back(Json::array({"M" + std::to_string(i),
                                      Json::array({measured("Lab", i < 1001 ? "over-ear" : i < 1200 ? "in-ear" : "earbud")})}));
    EqHeadphoneSearchState search;
    EXPECT_EQ(search.hint(), "Search headphones"); // while loading
    search.search(QStringLiteral("m100")); // typed before the database arrives
    EXPECT_EQ(search.rowCount(), 0);
    search.setDatabase(database(models));
    // The query typed earlier was kept and is applied as the database arrives. "M1000" also
    // contains the query, and the shorter name comes first.
    EXPECT_EQ(linesOf(search).mid(0, 2), (QStringList{"M100", "M1000"}));
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "Search 1,234 headphones"},
        {"over-ear", "Search 1,001 over-ear headphones"},
        {"in-ear", "Search 199 in-ear headphones"},
        {"earbud", "Search 34 earbuds"},
    };
    // The query "m100" is still set throughout, so these hints show that the count is of the
    // database or the form and not of the matches.
    for (const auto& [form, hint] : cases) {
        // The empty form stands for the state before any chip is chosen. The others all differ, so
        // no call repeats the form before it and clears it.
        if (!form.isEmpty()) search.showForm(form); // a chip replaces the one chosen before
        EXPECT_EQ(search.hint(), hint) << form.toStdString();
    }
}

// The view over the real panel and controller, on a database file in the world's folder.
class EqHeadphoneSearchView : public ::testing::Test {
protected:
    // Writes to one fixed path and truncates it, so a second call replaces the database that an
    // earlier scene read. The file is closed on return, before a view can open it. A failed open
    // is an EXPECT because GoogleTest's ASSERT needs a function that returns void.
    QString writeDatabase(const QByteArray& bytes) {
        const QString path = world.folder.filePath(QStringLiteral("headphones.json.gz"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // The path is put into the QML text in place of %1. The scene comes back as a reference from
    // `world`, so it is not the caller's to delete.
    kstest::QmlScene& show(const QString& path) {
        const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    // The context's tree, under a name that the panel's own "stores" does not hide.
    readonly property QtObject tree: stores
    color: "#16161c"
    EqPanelState { id: panel; stores: tree }
    EqHeadphoneSearch { x: 10; y: 10; width: 300; height: 300; panelState: panel; path: "%1" }
}
)").arg(path);
        kstest::QmlScene& scene = world.show(qml, QSize(320, 320));
        EXPECT_TRUE(scene.waitForFrame());
        return scene;
    }
    EqHeadphoneSearchState* stateOf(kstest::QmlScene& scene) {
        return scene.root()->findChild<EqHeadphoneSearchState*>();
    }
    bool waitLoaded(kstest::QmlScene& scene) {
        EqHeadphoneSearchState* state = stateOf(scene);
        // Waits for either outcome, so a damaged file ends the wait as soon as it fails and also
        // returns true; callers tell the two apart with failed(). The extra frame lets the rows be
        // laid out before a test looks for them.
        return QTest::qWaitFor([&] { return state->loaded() || state->failed(); }, 5000) && scene.waitForFrame();
    }

    // GoogleTest builds a new fixture for each test, so every test starts with a world of its own.
    kstest::EqPanelWorld world;
};

TEST_F(EqHeadphoneSearchView, TypingAndEnterMakeTheEditedProfilesCorrection) {
    kstest::QmlScene& scene = show(writeDatabase(kstest::gzipped(Json{{"headphones", fixtureModels()}}.dump())));
    ASSERT_TRUE(waitLoaded(scene));
    EXPECT_EQ(scene.property("eqHeadphoneSearchHint", "text").toString(), "Search 33 headphones");
    QQuickItem* field = scene.item(QStringLiteral("eqHeadphoneSearchField"));
    ASSERT_TRUE(field);
    // The field takes the focus without a click. The keys below are sent to the window and reach
    // whatever item has the focus, so typing before this point could lose letters.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    for (const char letter : std::string("quill")) QTest::keyClick(&scene.window(), letter);
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_TRUE(scene.item(QStringLiteral("eqHeadphoneRow_Quillon QX-9")));
    EXPECT_FALSE(scene.item(QStringLiteral("eqHeadphoneRow_Tarsen HD 610")));
    EXPECT_TRUE(scene.property("eqHeadphoneSearchClear", "visible").toBool());
    // Enter is followed all the way: from the field through the panel's state to the correction of
    // the profile being edited.
    scene.keyClick(Qt::Key_Return);
    const auto& correction = world.eq.editedProfile().correction();
    ASSERT_TRUE(correction.has_value());
    EXPECT_EQ(correction->model, "Quillon QX-9");
    EXPECT_EQ(correction->source, "AutoEq · Lab");

    scene.click(scene.centreOf(scene.item(QStringLiteral("eqHeadphoneSearchClear"))));
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_EQ(field->property("text").toString(), "");
    // The click on the clear button must not take the focus away, so that the user can type the
    // next query at once.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_TRUE(scene.item(QStringLiteral("eqHeadphoneRow_Tarsen HD 610")));
}

TEST_F(EqHeadphoneSearchView, ThePinButtonMovesTheModelIntoThePinnedGroupAtOnce) {
    kstest::QmlScene& scene = show(writeDatabase(kstest::gzipped(Json{{"headphones", fixtureModels()}}.dump())));
    ASSERT_TRUE(waitLoaded(scene));
    QQuickItem* row = scene.item(QStringLiteral("eqHeadphoneRow_Mixed Pro"));
    ASSERT_TRUE(row);
    // The pin is shown by hovering the row, so the pointer has to be there first, and the wait
    // leaves time for the opacity to reach 1.
    scene.mouseMove(scene.centreOf(row));
    QQuickItem* pin = scene.item(QStringLiteral("eqHeadphonePin_Mixed Pro"));
    ASSERT_TRUE(pin);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pin->opacity() == 1; }, 2000)); // shown on the hovered row
    scene.click(scene.centreOf(pin));
    EXPECT_EQ(world.eq.pinnedHeadphones(), QStringList{"Mixed Pro"});
    // No frame is awaited between the click and this check: the lines must already have changed
    // when the click returns.
    EXPECT_EQ(linesOf(*stateOf(scene)).mid(0, 3), (QStringList{"Mixed Pro", "--", "Tarsen HD 610"}));
    // This change comes from the controller and not from the button, so the list has to follow
    // that too.
    world.eq.setPinned(QStringLiteral("Mixed Pro"), false); // unpinning the last one drops the divider
    EXPECT_FALSE(linesOf(*stateOf(scene)).contains("--"));
}

TEST_F(EqHeadphoneSearchView, AChipNarrowsTheRowsAndHostileNamesStayOnOneLine) {
    kstest::QmlScene& scene = show(writeDatabase(kstest::gzipped(Json{{"headphones", fixtureModels()}}.dump())));
    ASSERT_TRUE(waitLoaded(scene));
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqHeadphoneChip_in-ear"))));
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_EQ(scene.property("eqHeadphoneSearchHint", "text").toString(), "Search 11 in-ear headphones");
    EXPECT_TRUE(scene.item(QStringLiteral("eqHeadphoneSearchField"))->hasActiveFocus());
    EXPECT_FALSE(scene.item(QStringLiteral("eqHeadphoneRow_Tarsen HD 610")));
    QQuickItem* expand = scene.item(QStringLiteral("eqHeadphoneExpand_Mixed Duo"));
    ASSERT_TRUE(expand);
    // "Mixed Pro" has one in-ear measurement, so its row has nothing to open while this chip is
    // on.
    EXPECT_FALSE(scene.property("eqHeadphoneExpand_Mixed Pro", "visible").toBool());
    scene.click(scene.centreOf(expand));
    ASSERT_TRUE(scene.waitForFrame());
    EXPECT_TRUE(scene.item(QStringLiteral("eqHeadphoneMeasurement_Mixed Duo_Desk")));
    scene.save(QStringLiteral("eq_headphone_search_in_ear"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("eqHeadphoneMeasurement_Mixed Duo_Desk"))));
    ASSERT_TRUE(world.eq.editedProfile().correction().has_value());
    EXPECT_EQ(world.eq.editedProfile().correction()->source, "AutoEq · Desk");

    scene.click(scene.centreOf(scene.item(QStringLiteral("eqHeadphoneChip_in-ear")))); // off again
    // mid() returns a list of its own, which outlives the temporary database in the loop's header.
    // Pinning brings the three names to the top: unpinned, the last would start at 32 × 44 = 1408,
    // far below a view 300 high.
    for (const app::EqHeadphone& model : database()->models().mid(30)) world.eq.setPinned(model.name, true);
    ASSERT_TRUE(scene.waitForFrame());
    // The pinned names head the list, each on its row of 44.
    QQuickItem* longRow = scene.item("eqHeadphoneRow_" + database()->models()[32].name);
    ASSERT_TRUE(longRow);
    // A name of 290 characters must not wrap and make its row taller, since the content height is
    // computed from fixed row heights.
    EXPECT_EQ(longRow->height(), 44);
    scene.save(QStringLiteral("eq_headphone_search_hostile"));
}

TEST_F(EqHeadphoneSearchView, ADamagedFileShowsItsNoteAndTheNextOpenTriesAgain) {
    const QString path = writeDatabase(QByteArray("not gzip at all"));
    {
        kstest::QmlScene& scene = show(path);
        ASSERT_TRUE(waitLoaded(scene));
        EXPECT_EQ(scene.property("eqHeadphoneSearchNote", "text").toString(), "The headphone list could not be read.");
        EXPECT_TRUE(scene.property("eqHeadphoneSearchNote", "visible").toBool());
        EXPECT_EQ(scene.property("eqHeadphoneSearchHint", "text").toString(), "Search headphones");
    }
    // Same path, new content: the earlier failure must not be remembered for the path, or this
    // second scene would show the note again.
    writeDatabase(kstest::gzipped(Json{{"headphones", fixtureModels()}}.dump()));
    kstest::QmlScene& scene = show(path);
    ASSERT_TRUE(waitLoaded(scene));
    EXPECT_FALSE(stateOf(scene)->failed());
    EXPECT_FALSE(scene.property("eqHeadphoneSearchNote", "visible").toBool());
    EXPECT_TRUE(scene.item(QStringLiteral("eqHeadphoneRow_Tarsen HD 610")));
}

} // namespace
