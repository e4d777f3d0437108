// The people screens as drawn, over the fake KS Server: the panel empty, with 40 people, after a
// failed load and with hostile names; the make-code form with a statement that holds markup; the
// access dialog with 12 rules; the rule picker without results. Each saves a picture for a
// person to look at; the checks read the item tree.
#include "app/ui/settings/ks/ks_access_value.h"
#include "tests/app/ui/settings/ks/ks_people_fixture.h"
#include "tests/support/qml_scene.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QSet>

namespace {
namespace ks_people_screen {

using kspeopletest::at;
using kspeopletest::Json;
using kstest::runUntil;

// The scene root that tests drive by calling its two functions. `dialog` opens KsMakeCode for
// "make" and KsAccessDialog for "access", and any other kind falls through to KsRulePicker, so a
// mistyped kind opens the picker instead of failing. The panel's width is worked out once when it
// is made, 900 - 80 = 820, and does not follow a later resize.
const char* const host = R"(
import QtQuick
import Kestrand
Rectangle {
    id: hostRoot
    color: Fx.base
    property var shown: null
    function panel(server) {
        shown = peoplePanel.createObject(hostRoot, { server: server, x: 40, y: 30, width: hostRoot.width - 80 })
    }
    function dialog(kind, properties) {
        const made = (kind === "make" ? makeCode : kind === "access" ? access : picker).createObject(hostRoot, properties)
        made.open(hostRoot)
        shown = made
    }
    Component { id: peoplePanel; KsServerPeople {} }
    Component { id: makeCode; KsMakeCode {} }
    Component { id: access; KsAccessDialog {} }
    Component { id: picker; KsRulePicker {} }
}
)";

// Texts of the visible items with this name, in the order the scene gives them. Hidden items are
// left out, so the count can be lower than that of `scene.items`, which the tests also use
// directly.
QStringList textsNamed(kstest::QmlScene& scene, const char* name) {
    QStringList texts;
    for (QQuickItem* item : scene.items(QString::fromLatin1(name)))
        if (item->isVisible()) texts << item->property("text").toString();
    return texts;
}

// Joins the people fixture to a real QML scene. The base constructor has already set the screen
// clock when the scene is built, and the scene and backend here are destroyed before the base's
// server and clock, so nothing drawn outlives what it reads.
class PeopleScreen : public kspeopletest::PeopleTest {
protected:
    // Waits for six frames. `runUntil` stops as soon as its condition holds, when layout and
    // bindings may still be on their way, so tests call this before they measure, click or save a
    // picture.
    void settle() {
        for (int i = 0; i < 6; ++i) scene.waitForFrame();
    }
    // Signs in, hands the backend to the panel and waits for the end of its first load, good or
    // bad: the head stands for success and the retry button for failure. The ASSERT in here
    // returns only from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void showPanel() {
        backend = signedIn();
        // QML functions with untyped parameters take QVariant, so the backend travels as a QObject
        // pointer inside one. The fixture keeps ownership.
        QMetaObject::invokeMethod(scene.root(), "panel", Q_ARG(QVariant, QVariant::fromValue<QObject*>(backend.get())));
        ASSERT_TRUE(runUntil([&] {
            QQuickItem* head = scene.item(QStringLiteral("ksPeopleHead"));
            QQuickItem* retry = scene.item(QStringLiteral("ksPeopleRetry"));
            return (head && head->isVisible()) || (retry && retry->isVisible());
        }));
        settle();
    }
    // Opens a dialog with the given properties plus the server, reusing a backend that is already
    // there. Unlike `showPanel` it waits for frames only, not for an answer from the server, so
    // each test then waits for the item it needs. The map is a copy, and adding the server does
    // not touch the caller's.
    void showDialog(const char* kind, QVariantMap properties) {
        if (!backend) backend = signedIn();
        properties.insert(QStringLiteral("server"), QVariant::fromValue<QObject*>(backend.get()));
        QMetaObject::invokeMethod(scene.root(), "dialog", Q_ARG(QVariant, QString::fromLatin1(kind)),
                                  Q_ARG(QVariant, properties));
        settle();
    }

    kstest::QmlScene scene{QString::fromLatin1(host), QSize(900, 860)};
    std::unique_ptr<app::KsServerBackend> backend;
};

TEST_F(PeopleScreen, EmptyPanel) {
    ASSERT_NO_FATAL_FAILURE(showPanel());
    // With no codes waiting the count names people only; the part after the dot appears once there
    // is a code.
    EXPECT_EQ(scene.property(QStringLiteral("kitSectionDesc"), "text").toString(), QStringLiteral("0 people"));
    EXPECT_FALSE(scene.item(QStringLiteral("ksPeopleRows"))->isVisible());
    scene.save(QStringLiteral("ks_people_empty"));
}

// The owner, 39 members and two codes make 42 rows, which is where the numbers below come from: 42
// titles, 42 drawn rows and 41 dividers between them.
TEST_F(PeopleScreen, FortyPeopleAndTheirCodes) {
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}, {"createdAt", at(2025, 1, 2)}});
    for (int i = 1; i < 40; ++i) {
        // The dates stay valid and in the past: months run from 1 to 4 and days from 1 to 27. For
        // i = 39 that is 1 + 3 = 4 and 1 + 12 = 13, so 13 April 2026, before the fixture's 10 May.
        Json user{{"id", "u" + std::to_string(i)}, {"name", "Person " + std::to_string(i)}, {"role", "member"},
                  {"createdAt", at(2026, 1 + i % 4, 1 + i % 27)}};
        // Every fifth member has an access of their own, so the list mixes rows with and without
        // that entry.
        if (i % 5 == 0) user["access"] = Json{{"write", "missing"}, {"delete", false}, {"downloadOffline", true}, {"downloadFile", false}, {"rules", Json::array()}};
        people.addUser(user);
    }
    people.addInvite(Json{{"id", "i1"}, {"forName", "Lute"}, {"code", "KS-LUTE-7QX4"}, {"madeAt", at(2026, 5, 8)}, {"expiresAt", at(2026, 5, 15)}});
    // This code ended on 8 April, a month before the fixture's clock. It still has a row and still
    // counts in "2 codes", but its code is not drawn.
    people.addInvite(Json{{"id", "i2"}, {"code", "KS-OLD-1"}, {"madeAt", at(2026, 4, 1)}, {"expiresAt", at(2026, 4, 8)}});
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_EQ(scene.property(QStringLiteral("kitSectionDesc"), "text").toString(), QStringLiteral("40 people · 2 codes"));
    ASSERT_TRUE(runUntil([&] { return textsNamed(scene, "ksPersonTitle").size() == 42; }));
    settle();
    EXPECT_EQ(textsNamed(scene, "ksPersonCode"), QStringList{"KS-LUTE-7QX4"}); // the one that ran out shows no code
    // A divider between each two rows, each on the gap above its row.
    QList<QQuickItem*> dividers;
    // Other parts of the panel may use the same divider, so only those two levels below the rows
    // card are kept.
    for (QQuickItem* divider : scene.items(QStringLiteral("kitDivider")))
        if (divider->isVisible() && divider->parentItem()->parentItem() == scene.item(QStringLiteral("ksPeopleRows"))) dividers << divider;
    ASSERT_EQ(dividers.size(), 41);
    QList<QQuickItem*> rows;
    // The column can hold children that draw nothing, so hidden ones and those without height are
    // skipped; otherwise the count and the last row would be wrong.
    for (QQuickItem* row : scene.item(QStringLiteral("ksPeopleRows"))->property("body").value<QQuickItem*>()->childItems())
        if (row->isVisible() && row->height() > 0) rows << row;
    ASSERT_EQ(rows.size(), 42);
    // The rows' column sits 1 px into the card, and the line 1 px above its row.
    EXPECT_DOUBLE_EQ(dividers.last()->y(), rows.last()->y());
    scene.save(QStringLiteral("ks_people_forty"));

    // Copying a code shows "Copied." in the head, then the counts again.
    QQuickItem* copy = nullptr;
    for (QQuickItem* item : scene.items(QStringLiteral("ksPersonCopy")))
        if (item->isVisible()) copy = item;
    ASSERT_NE(copy, nullptr);
    scene.click(scene.centreOf(copy));
    settle();
    EXPECT_EQ(scene.property(QStringLiteral("kitSectionDesc"), "text").toString(), QStringLiteral("Copied."));
    // The label goes back after 1600 ms on the fixture's clock, which moves only when told to, so
    // no real time has to pass.
    clock.advance(1600);
    settle();
    EXPECT_EQ(scene.property(QStringLiteral("kitSectionDesc"), "text").toString(), QStringLiteral("40 people · 2 codes"));
}

TEST_F(PeopleScreen, HundredsOfPeopleAreDrawnAScreenfulFirstAndTheRestSoonAfter) {
    for (int i = 0; i < 230; ++i)
        people.addUser(Json{{"id", "u" + std::to_string(i)}, {"name", "Person " + std::to_string(i)}, {"role", "member"},
                            {"createdAt", at(2026, 1 + i % 4, 1 + i % 27)}});
    ASSERT_NO_FATAL_FAILURE(showPanel());
    // Checked right after the first frames, while more rows may still be coming, so this is a
    // lower bound and not a fixed count.
    EXPECT_GE(scene.items(QStringLiteral("ksPersonTitle")).size(), 30);
    ASSERT_TRUE(runUntil([&] { return scene.items(QStringLiteral("ksPersonTitle")).size() == 230; }));
    // In the panel's order, each row once: the newest first.
    QStringList titles = textsNamed(scene, "ksPersonTitle");
    EXPECT_EQ(titles.size(), 230);
    // The names "Person 0" to "Person 229" all differ, so a set smaller than 230 would mean that a
    // row was drawn twice.
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 230);
    // The model's own rows are the reference for the order: the first and last drawn titles must
    // match its first and last entries, even though the rows were made in steps.
    const QVariantList rows = scene.item(QStringLiteral("ksServerPeople"))->property("model").value<QObject*>()->property("rows").toList();
    ASSERT_EQ(rows.size(), 230);
    EXPECT_EQ(titles.first(), rows.first().toMap().value(QStringLiteral("title")).toString());
    EXPECT_EQ(titles.last(), rows.last().toMap().value(QStringLiteral("title")).toString());
}

TEST_F(PeopleScreen, AFailedLoadOffersRetry) {
    // Set before the panel is shown, because the panel starts its load as soon as it has its
    // server. The refusal is used up by that load, so the click on retry below gets a real answer.
    people.refuseNext(503, "server.busy", "Busy");
    ASSERT_NO_FATAL_FAILURE(showPanel());
    EXPECT_TRUE(scene.item(QStringLiteral("ksPeopleRetry"))->isVisible());
    EXPECT_FALSE(scene.item(QStringLiteral("ksPeopleHead"))->isVisible());
    EXPECT_FALSE(scene.property(QStringLiteral("ksPeopleError"), "text").toString().isEmpty());
    scene.save(QStringLiteral("ks_people_failed"));
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}});
    scene.click(scene.centreOf(scene.item(QStringLiteral("ksPeopleRetry"))));
    ASSERT_TRUE(runUntil([&] { return scene.item(QStringLiteral("ksPeopleHead"))->isVisible(); }));
    EXPECT_FALSE(scene.item(QStringLiteral("ksPeopleError"))->isVisible());
}

TEST_F(PeopleScreen, HostileNamesAreDrawnAsThemselves) {
    const std::string arabic = "\u0644\u064a\u0644\u0649 \u0639\u0628\u062f \u0627\u0644\u0644\u0647";
    const std::string note(64, 'n');
    // The piece is 34 characters long, so nine rounds give 306, the first length that reaches 300.
    std::string longName;
    while (longName.size() < 300) longName += "Very long name with <i>markup</i> ";
    people.addUser(Json{{"id", "o"}, {"name", "Ada"}, {"role", "owner"}});
    people.addUser(Json{{"id", "u1"}, {"name", "<b>Ann</b>"}, {"role", "member"}, {"createdAt", at(2026, 4, 2)}});
    people.addUser(Json{{"id", "u2"}, {"name", arabic}, {"role", "member"}, {"createdAt", at(2026, 4, 3)}});
    people.addUser(Json{{"id", "u3"}, {"name", longName}, {"role", "member"}, {"createdAt", at(2026, 4, 4)}});
    people.addInvite(Json{{"id", "i1"}, {"forName", note}, {"code", "KS-NOTE-0001"}, {"madeAt", at(2026, 5, 1)}});
    people.addInvite(Json{{"id", "i2"}, {"forName", "<img src=\"https://example.invalid/x.png\">"}, {"madeAt", at(2026, 5, 2)}});
    ASSERT_NO_FATAL_FAILURE(showPanel());
    const QStringList shown = textsNamed(scene, "ksPersonTitle");
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Ann</b>")));
    EXPECT_TRUE(shown.contains(QString::fromStdString(arabic)));
    EXPECT_TRUE(shown.contains(QString::fromStdString(note)));
    EXPECT_TRUE(shown.contains(QStringLiteral("<img src=\"https://example.invalid/x.png\">")));
    // The text property holds "<b>Ann</b>" whether or not the markup is interpreted, so the checks
    // above cannot tell the two apart. Only the format shows that the tags are drawn as letters.
    for (QQuickItem* title : scene.items(QStringLiteral("ksPersonTitle")))
        EXPECT_EQ(title->property("textFormat").toInt(), 0 /* Text.PlainText */);
    // A long name must be shortened inside its row and not push the row wider than the window.
    for (QQuickItem* row : scene.items(QStringLiteral("ksPersonLine")))
        EXPECT_LE(row->width(), scene.root()->width());
    scene.save(QStringLiteral("ks_people_hostile_names"));
}

TEST_F(PeopleScreen, TheMakeCodeFormShowsAStatementHoldingMarkupAsText) {
    // Replaces the statement before the dialog opens, since the dialog asks for it on opening.
    // Version 5 comes back in the request checked at the end.
    server.tls().route("GET", QStringLiteral("/v1/rights-statement"), kstest::TestTlsServer::Reply::json(
        R"({"version":5,"text":"You share only music you own or may share. <b>Bold?</b> <img src=\"https://example.invalid/p.png\"> <a href=\"https://example.invalid\">link</a>"})"));
    ASSERT_NO_FATAL_FAILURE(showDialog("make", {}));
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* tick = scene.item(QStringLiteral("ksRightsTick"));
        return tick && tick->isVisible();
    }));
    settle();
    QQuickItem* statement = scene.item(QStringLiteral("ksRightsText"));
    EXPECT_TRUE(statement->property("text").toString().contains(QStringLiteral("<b>Bold?</b>")));
    EXPECT_EQ(statement->property("textFormat").toInt(), 0);
    QQuickItem* make = scene.item(QStringLiteral("ksMakeCodeMake"));
    // The button stays off until the statement is ticked, and the click on the box below turns it
    // on.
    EXPECT_FALSE(make->property("actionable").toBool());
    scene.save(QStringLiteral("ks_make_code_markup_statement"));
    scene.click(scene.centreOf(scene.item(QStringLiteral("ksRightsBox"))));
    settle();
    EXPECT_TRUE(make->property("actionable").toBool());
    scene.click(scene.centreOf(make));
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* code = scene.item(QStringLiteral("ksReadyCode"));
        return code && code->isVisible() && !code->property("text").toString().isEmpty();
    }));
    settle();
    EXPECT_EQ(scene.property(QStringLiteral("kitDialogTitle"), "text").toString(), QStringLiteral("Invite code ready"));
    // The request names the version of the statement that was agreed to, 5 here, and not just a
    // yes.
    EXPECT_EQ(Json::parse(server.requestsFor("/v1/invites").last().body.toStdString())["rightsAgreed"], 5);
    scene.save(QStringLiteral("ks_code_ready"));
}

TEST_F(PeopleScreen, TheAccessDialogWithTwelveRules) {
    app::KsAccess access = app::KsAccess::noAccess();
    access.write = app::KsWrite::missing;
    const char* names[] = {"Jazz", "Ayla", "Kind of Blue", "So What", "Road trip", "Rock",
                           "The Very Long Name Of An Album That Goes On And On Past The Edge Of Any Row", "<b>Ann</b>",
                           "\u0644\u064a\u0644\u0649", "Blues", "Nocturnes", "Morning mix"};
    const app::KsRuleKind kinds[] = {app::KsRuleKind::genre, app::KsRuleKind::artist, app::KsRuleKind::album,
                                     app::KsRuleKind::track, app::KsRuleKind::playlist};
    // The first flag is set for i = 0, 3, 6 and 9, and the kinds repeat after five, so each kind
    // appears at least twice. Rule 9, for example, is the playlist "Blues" with the id "id9" and
    // the flag set.
    for (int i = 0; i < 12; ++i)
        access.rules.append({i % 3 == 0, kinds[i % 5], QStringLiteral("id%1").arg(i), QString::fromUtf8(names[i])});
    // A rule of a kind that is not among those above is kept apart as raw JSON. It adds no
    // thirteenth name to the list but makes the note about unshown rules appear.
    access.unshownRules.push_back(Json{{"kind", "mood"}, {"id", "calm"}});
    // The template holds the very access the dialog is opened with, and that match is what lets
    // the label say "From “Friends”".
    people.addTemplate(QStringLiteral("Friends"), access.toJson());
    // Tall enough for every rule.
    scene.window().resize(900, 1560);
    scene.root()->setSize(QSizeF(900, 1560));
    ASSERT_NO_FATAL_FAILURE(showDialog("access", {{"title", QStringLiteral("What Viola can do and see")},
                                                  {"access", app::ksAccessValue(access)}}));
    // The label reads plain "Templates" until the server's templates have arrived and one of them
    // matches, so a change of the text marks the end of that load.
    ASSERT_TRUE(runUntil([&] { return scene.property(QStringLiteral("ksTemplatesLabel"), "text").toString() != QStringLiteral("Templates"); }));
    settle();
    EXPECT_EQ(scene.property(QStringLiteral("ksTemplatesLabel"), "text").toString(), QStringLiteral("From “Friends”"));
    EXPECT_EQ(textsNamed(scene, "ksRuleName").size(), 12);
    EXPECT_TRUE(scene.item(QStringLiteral("ksAccessUnshown"))->isVisible());
    EXPECT_FALSE(scene.item(QStringLiteral("ksAccessWhole"))->isVisible());
    scene.save(QStringLiteral("ks_access_twelve_rules"));
    // Flipping a pill in the window changes the rule and marks the template changed.
    scene.click(scene.centreOf(scene.items(QStringLiteral("ksRulePill")).first()));
    settle();
    // The flip makes the access differ from the template, yet the label keeps the template's name
    // and adds that it was changed.
    EXPECT_EQ(scene.property(QStringLiteral("ksTemplatesLabel"), "text").toString(), QStringLiteral("From “Friends”, changed"));
}

TEST_F(PeopleScreen, ThePickerWithNoResults) {
    // The only genre on the server is Rock, so a search for jazz is answered but finds nothing.
    server.tls().route("GET", QStringLiteral("/v1/genres"), kstest::TestTlsServer::Reply::json(R"({"items":[{"name":"Rock"}]})"));
    ASSERT_NO_FATAL_FAILURE(showDialog("picker", {{"rules", QVariantList{}}}));
    QObject* model = scene.item(QStringLiteral("ksRulePicker"))->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    // Called by name through the meta-object, since the test knows the picker's model only as a
    // QObject. A wrong name or argument type would not stop the build.
    QMetaObject::invokeMethod(model, "pickKind", Q_ARG(QString, QStringLiteral("genre")));
    settle();
    QQuickItem* field = scene.item(QStringLiteral("ksPickerSearch"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus()); // a change of kind puts the focus back in the field
    for (const QChar c : QStringLiteral(" jazz ")) {
        // Every letter goes out with the key code of J; the field takes its letters from the
        // event's text, as the query below shows.
        QKeyEvent press(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_J, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene.window(), &press);
    }
    // The query keeps the spaces as typed, while the sentence about no matches below shows the
    // word without them.
    EXPECT_EQ(model->property("query").toString(), QStringLiteral(" jazz "));
    // The fake clock does not move by itself, so the pause between typing and searching ends only
    // with this step.
    clock.advance(250);
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* empty = scene.item(QStringLiteral("ksPickerEmpty"));
        return empty && empty->isVisible();
    }));
    settle();
    EXPECT_EQ(scene.property(QStringLiteral("ksPickerEmpty"), "text").toString(), QStringLiteral("No genres match “jazz”"));
    // Nothing of the body is cut off: the results box ends inside the dialog's frame.
    QQuickItem* box = scene.item(QStringLiteral("ksPickerResults"));
    QQuickItem* body = scene.item(QStringLiteral("kitDialogBody"));
    EXPECT_GE(box->height(), 44);
    // Maps the lower edge of the results box into the dialog body's coordinates, where it can be
    // compared with the body's height directly.
    EXPECT_LE(box->mapToItem(body, QPointF(0, box->height())).y(), body->height());
    scene.save(QStringLiteral("ks_rule_picker_no_results"));
}

TEST_F(PeopleScreen, AMatchThatDoesNotFitEndsWithAnEllipsis) {
    // The query is 5 + 90 = 95 characters. In the genre's name it stands between "Free " and " and
    // more", which gives the label three parts: before, match and after.
    const QString query = QStringLiteral("jazz ") + QString(90, u'y');
    const std::string longName = "Free " + query.toStdString() + " and more";
    server.tls().route("GET", QStringLiteral("/v1/genres"),
                       kstest::TestTlsServer::Reply::json(QByteArray::fromStdString(
                           Json{{"items", Json::array({Json{{"name", longName}}})}}.dump())));
    ASSERT_NO_FATAL_FAILURE(showDialog("picker", {{"rules", QVariantList{}}}));
    QObject* model = scene.item(QStringLiteral("ksRulePicker"))->property("model").value<QObject*>();
    ASSERT_NE(model, nullptr);
    QMetaObject::invokeMethod(model, "pickKind", Q_ARG(QString, QStringLiteral("genre")));
    // Hands over the whole query in one call. Typing through the field is covered by the test
    // above, and here only the drawn result matters.
    QMetaObject::invokeMethod(model, "typed", Q_ARG(QString, query));
    clock.advance(250);
    ASSERT_TRUE(runUntil([&] {
        QQuickItem* match = scene.item(QStringLiteral("ksResultMatch"));
        return match && match->isVisible();
    }));
    settle();
    QQuickItem* match = scene.item(QStringLiteral("ksResultMatch"));
    // The checks below rely on the order of the label's children: the words before the match come
    // first and the words after it last. Another item added at either end of the label would make
    // them look at the wrong one.
    QQuickItem* label = match->parentItem();
    // The words before it fit whole; the match fills the rest of the label's room and is cut there
    // with an ellipsis; nothing of the words after it shows.
    EXPECT_FALSE(label->childItems().first()->property("truncated").toBool());
    EXPECT_TRUE(match->property("truncated").toBool());
    EXPECT_FALSE(label->childItems().last()->isVisible());
    // The cut match must use up all the room the label has, to within half a pixel, so that it is
    // not shortened too early.
    EXPECT_NEAR(label->width(), label->property("room").toDouble(), 0.5);
    scene.save(QStringLiteral("ks_rule_picker_long_match"));
}

} // namespace ks_people_screen
} // namespace
