// The access dialog, its editor and the rule picker over the fake KS Server: an access saved to
// an account and read back, the templates' whole flow, the editor's rule list, and the picker's
// debounce, stale answers and items that already have a rule.
#include "app/ui/settings/ks/ks_access_dialog_model.h"
#include "app/ui/settings/ks/ks_access_value.h"
#include "app/ui/settings/ks/ks_rule_picker_model.h"
#include "tests/app/ui/settings/ks/ks_people_fixture.h"

#include <QUrlQuery>

namespace {
namespace ks_access {

using app::KsAccess;
using app::KsAccessDialogModel;
using app::KsAccessRule;
using app::KsRuleKind;
using kspeopletest::Json;
using kstest::runTask;
using kstest::runUntil;

// What a model's `finished` or `chosen` signal carried, in order.
template <typename Model, typename Signal>
std::shared_ptr<QVariantList> recorded(Model* model, Signal signal) {
    // The list is shared between the connected lambda and the caller, so it stays valid whichever
    // goes first. Signals sent before this call are not recorded, so connect before starting the
    // action under test.
    auto seen = std::make_shared<QVariantList>();
    QObject::connect(model, signal, [seen](const auto& value) { seen->append(QVariant::fromValue(value)); });
    return seen;
}

// The id doubles as the name, which is why labels built from such a rule read like "show al1".
KsAccessRule rule(bool show, KsRuleKind kind, const char* id) {
    return {show, kind, QString::fromLatin1(id), QString::fromLatin1(id)};
}

// Writes each rule of the view as its key plus a sign, in the view's order: a hidden genre Jazz
// becomes "genre:Jazz-", and a shown one ends in "+". Comparing the list therefore checks order
// and direction together.
QStringList keysOf(const KsAccessDialogModel& model) {
    QStringList keys;
    for (const QVariant& each : model.view().value(QStringLiteral("rules")).toList())
        keys << each.toMap().value(QStringLiteral("key")).toString() + (each.toMap().value(QStringLiteral("show")).toBool() ? "+" : "-");
    return keys;
}

// Flattens the menu to text so that one comparison covers order, ticks and dividers. An entry
// counts as a choice when it has a radio key at all; the key's value only decides between "(x) "
// and "( ) ". Entries without the key, such as headings and actions, give their bare label.
QStringList menuLabels(const KsAccessDialogModel& model) {
    QStringList labels;
    for (const QVariant& each : model.templateMenu()) {
        const QVariantMap entry = each.toMap();
        if (entry.value(QStringLiteral("divider")).toBool()) labels << "---";
        else if (entry.contains(QStringLiteral("radio")))
            labels << (entry.value(QStringLiteral("radio")).toBool() ? "(x) " : "( ) ") + entry.value(QStringLiteral("label")).toString();
        else labels << entry.value(QStringLiteral("label")).toString();
    }
    return labels;
}

class AccessDialog : public kspeopletest::PeopleTest {
protected:
    // Builds a model the way the dialog would: where to save, then the access, then the server.
    // The first call signs in and later calls reuse that backend, so a test that needs a fresh
    // sign-in must reset it first. With an empty saveTo the model only hands the access back.
    std::unique_ptr<KsAccessDialogModel> opened(const KsAccess& access, const QString& saveTo = {}, const QString& id = {}) {
        if (!backend) backend = signedIn();
        auto model = std::make_unique<KsAccessDialogModel>();
        model->setProperty("saveTo", saveTo);
        model->setProperty("saveId", id);
        model->setAccess(app::ksAccessValue(access));
        model->setServer(backend.get());
        return model;
    }
    std::unique_ptr<app::KsServerBackend> backend;
};

TEST_F(AccessDialog, AnAccessSavedToAnAccountComesBackTheSame) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}});
    KsAccess access = KsAccess::noAccess();
    auto model = opened(access, QStringLiteral("user"), QStringLiteral("u1"));
    EXPECT_EQ(model->primaryLabel(), QStringLiteral("Save"));
    model->setWrite(QStringLiteral("missing"));
    model->setDeletes(true);
    model->setDownloadFile(true);
    // The rules go in as maps with the kind in its wire spelling. One id contains a space, so the
    // round trip also covers an id that is not a plain token.
    for (const KsAccessRule& each : {rule(true, KsRuleKind::genre, "Jazz"), rule(false, KsRuleKind::artist, "ar9"),
                                     rule(false, KsRuleKind::playlist, "pl 2")})
        model->addRule({{"show", each.show}, {"kind", app::wireText(each.kind)}, {"id", each.id}, {"name", each.name}});
    const auto finished = recorded(model.get(), &KsAccessDialogModel::finished);
    // Running the task to its end gives the save's outcome. The signal must have fired exactly
    // once by then, and the size is asserted first because reading the first entry of an empty
    // list is not allowed.
    ASSERT_TRUE(runTask(model->finishing()));
    ASSERT_EQ(finished->size(), 1);
    const KsAccess saved = app::ksAccessOf(finished->first());
    EXPECT_EQ(saved, model->edited());
    EXPECT_EQ(saved.write, app::KsWrite::missing);
    // The account is read back through the backend, so the access has been written to JSON, kept
    // by the fake server and parsed again before it is compared.
    const QList<app::KsUser> users = runTask(backend->users());
    ASSERT_EQ(users.size(), 1);
    // Equality covers every compared field at once. The count of 3 then makes sure that two
    // accesses that both lost their rules cannot pass as equal.
    EXPECT_EQ(users.first().access, saved);
    EXPECT_EQ(users.first().access.rules.size(), 3);
}

TEST_F(AccessDialog, WithoutSomewhereToSaveItOnlyHandsTheAccessBack) {
    auto model = opened(KsAccess::noAccess());
    EXPECT_EQ(model->primaryLabel(), QStringLiteral("Done"));
    model->setDownloadOffline(true);
    const auto finished = recorded(model.get(), &KsAccessDialogModel::finished);
    // The templates request begun on opening may arrive after this count is taken, so the loop
    // below allows that path and fails on any other.
    const qsizetype before = server.tls().requests().size();
    ASSERT_TRUE(runTask(model->finishing()));
    ASSERT_EQ(finished->size(), 1);
    EXPECT_TRUE(app::ksAccessOf(finished->first()).downloadOffline);
    // Only the templates were asked for.
    for (qsizetype i = before; i < server.tls().requests().size(); ++i)
        EXPECT_EQ(server.tls().requests()[i].path, QStringLiteral("/v1/access-templates"));
}

TEST_F(AccessDialog, AFailedSaveKeepsTheDialogWithTheServersSentence) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}});
    auto model = opened(KsAccess::noAccess(), QStringLiteral("user"), QStringLiteral("u1"));
    // The refusal set up below hits the next request. Had the templates request not arrived yet,
    // it would take the refusal and the save would succeed.
    ASSERT_TRUE(runUntil([&] { return server.requestsFor("/v1/access-templates").size() == 1; }));
    // A condition that is never true just runs the event loop for 50 ms, which gives the templates
    // answer time to be handled.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    model->setDeletes(true);
    people.refuseNext(403, "auth.forbidden");
    const auto finished = recorded(model.get(), &KsAccessDialogModel::finished);
    // A refused save returns false and sends no finished signal, so the dialog has no reason to
    // close. The edit is kept and the controls work again, which lets the user retry.
    EXPECT_FALSE(runTask(model->finishing()));
    EXPECT_TRUE(finished->isEmpty());
    EXPECT_FALSE(model->error().isEmpty());
    EXPECT_TRUE(model->edited().deletes);
    EXPECT_TRUE(model->enabled());
}

TEST_F(AccessDialog, TemplatesAreSavedChangedUpdatedAndDeleted) {
    KsAccess friends = KsAccess::noAccess();
    friends.downloadOffline = true;
    // Kids equals an access with nothing granted, while the dialog opens with offline downloads
    // allowed. Nothing matches, so no entry is ticked and the button shows its plain label.
    people.addTemplate(QStringLiteral("Kids"), KsAccess::noAccess().toJson());
    auto model = opened(friends);
    ASSERT_TRUE(runUntil([&] { return model->templates().size() == 1; }));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("Templates"));
    EXPECT_EQ(menuLabels(*model), (QStringList{"Start from", "( ) Listen only", "( ) Kids", "---", "Save as a template…"}));

    // The spaces around the name are trimmed before it is sent, as the name stored on the server
    // shows. The new template is selected at once, which adds the delete entry to the menu.
    ASSERT_TRUE(runTask(model->savingAsTemplate(QStringLiteral("  Friends "))));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("From “Friends”"));
    EXPECT_EQ(people.templates.back()["name"], "Friends");
    EXPECT_EQ(menuLabels(*model),
              (QStringList{"Start from", "( ) Listen only", "( ) Kids", "(x) Friends", "---", "Save as a template…", "Delete “Friends”"}));

    // One edit makes the access differ from its template. The tick goes, but the model still
    // remembers where the access came from, so the label says "changed" and an entry to update the
    // template appears.
    model->setDeletes(true);
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("From “Friends”, changed"));
    EXPECT_EQ(menuLabels(*model), (QStringList{"Start from", "( ) Listen only", "( ) Kids", "( ) Friends", "---", "Save as a template…",
                                               "Save these to “Friends”", "Delete “Friends”"}));
    // Updating sends the access as it is now, so the two are equal again and the "changed" ending
    // disappears.
    ASSERT_TRUE(runTask(model->updatingTemplate()));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("From “Friends”"));
    EXPECT_EQ(KsAccess::fromJson(people.templates.back()["access"]), model->edited());

    ASSERT_TRUE(runTask(model->deletingTemplate()));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("Templates"));
    EXPECT_EQ(people.templates.size(), 1u);
    EXPECT_TRUE(model->edited().deletes); // the access stays as it was

    // Templates are chosen by the server's id, not by name. The choice replaces the whole access,
    // so the deletes permission set earlier is gone.
    model->chooseTemplate(QString::fromStdString(people.templates.front()["id"].get<std::string>()));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("From “Kids”"));
    EXPECT_EQ(model->edited(), KsAccess::noAccess());
    model->setDeletes(true);
    // Choosing Listen only also lets go of Kids, so the label returns to the plain one. In the
    // menu, index 0 is the heading and index 1 is this entry.
    model->chooseListenOnly();
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("Templates"));
    EXPECT_EQ(menuLabels(*model)[1], QStringLiteral("(x) Listen only"));
}

TEST_F(AccessDialog, OpensOnTheTemplateItsAccessEqualsAndAskedNothingWithoutTheFeature) {
    KsAccess friends = KsAccess::noAccess();
    friends.write = app::KsWrite::anything;
    people.addTemplate(QStringLiteral("Kids"), KsAccess::noAccess().toJson());
    // The match is the second template, so simply taking the first one in the list would fail
    // here.
    people.addTemplate(QStringLiteral("Friends"), friends.toJson());
    auto model = opened(friends);
    ASSERT_TRUE(runUntil([&] { return model->templates().size() == 2; }));
    EXPECT_EQ(model->templatesLabel(), QStringLiteral("From “Friends”"));

    server.setFeatures({"accounts", "pairing"});
    // Dropping the backend makes the next opening sign in again, now against a server that offers
    // only accounts and pairing.
    backend.reset();
    const qsizetype asked = server.requestsFor("/v1/access-templates").size();
    auto without = opened(friends);
    // That something is not sent can only be shown by waiting: 100 ms of event loop gives a stray
    // request time to arrive before the count is compared.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_FALSE(without->hasTemplates());
    EXPECT_EQ(server.requestsFor("/v1/access-templates").size(), asked);
}

TEST_F(AccessDialog, TheEditorFlipsRemovesAndReplacesRulesInPlace) {
    KsAccess access = KsAccess::noAccess();
    access.rules = {rule(false, KsRuleKind::genre, "Jazz"), rule(false, KsRuleKind::artist, "ar1"), rule(true, KsRuleKind::album, "al1")};
    // A rule of a kind the app does not know is kept apart as raw JSON. It appears only as a
    // count, and it must survive editing because saving without it would change what the account
    // can see.
    access.unshownRules.push_back(Json{{"kind", "mood"}, {"id", "calm"}});
    auto model = opened(access);
    EXPECT_FALSE(model->view().value(QStringLiteral("wholeLibrary")).toBool());
    EXPECT_EQ(model->view().value(QStringLiteral("unshown")).toString(), QStringLiteral("1 rule this app can’t show"));
    // Toggling changes the direction where the rule stands; the order of the list does not move.
    model->toggleRule(1);
    EXPECT_EQ(keysOf(*model), (QStringList{"genre:Jazz-", "artist:ar1+", "album:al1+"}));
    model->removeRule(0);
    EXPECT_EQ(keysOf(*model), (QStringList{"artist:ar1+", "album:al1+"}));
    // An item has at most one rule. Adding ar1 again removes the old one and puts the new one at
    // the end, now hiding instead of showing.
    model->addRule({{"show", false}, {"kind", "artist"}, {"id", "ar1"}, {"name", "Ayla"}});
    EXPECT_EQ(keysOf(*model), (QStringList{"album:al1+", "artist:ar1-"}));
    // Genres are compared without regard to case, so "jazz" and "JAZZ" are the same item. The
    // second call replaces the first, and its spelling and direction are the ones that remain.
    model->addRule({{"show", true}, {"kind", "genre"}, {"id", "jazz"}, {"name", "jazz"}});
    model->addRule({{"show", false}, {"kind", "genre"}, {"id", "JAZZ"}, {"name", "JAZZ"}});
    EXPECT_EQ(keysOf(*model), (QStringList{"album:al1+", "artist:ar1-", "genre:JAZZ-"}));
    EXPECT_EQ(model->edited().unshownRules.size(), 1); // carried over unchanged

    const QVariantMap first = model->view().value(QStringLiteral("rules")).toList().first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("pillLabel")).toString(), QStringLiteral("Show: tap to hide it instead"));
    EXPECT_EQ(first.value(QStringLiteral("removeLabel")).toString(), QStringLiteral("Remove rule: show al1"));
    EXPECT_EQ(first.value(QStringLiteral("kindLabel")).toString(), QStringLiteral("Album"));

    // Rules that cannot be displayed still limit the library, so an access holding only these does
    // not count as the whole library. Two of them also check the plural wording.
    KsAccess onlyUnshown = KsAccess::noAccess();
    onlyUnshown.unshownRules = {Json{{"kind", "mood"}}, Json{{"kind", "decade"}}};
    auto other = opened(onlyUnshown);
    EXPECT_FALSE(other->view().value(QStringLiteral("wholeLibrary")).toBool());
    EXPECT_EQ(other->view().value(QStringLiteral("unshown")).toString(), QStringLiteral("2 rules this app can’t show"));
    EXPECT_TRUE(opened(KsAccess::noAccess())->view().value(QStringLiteral("wholeLibrary")).toBool());
}

TEST_F(AccessDialog, WhileSavingTheEditorIsInert) {
    people.addUser(Json{{"id", "u1"}, {"name", "Viola"}, {"role", "member"}});
    KsAccess access = KsAccess::noAccess();
    access.rules = {rule(false, KsRuleKind::genre, "Jazz")};
    auto model = opened(access, QStringLiteral("user"), QStringLiteral("u1"));
    // As with a refusal, the delay goes to the next request, so the templates request has to be
    // out of the way for the save to be the slow one.
    ASSERT_TRUE(runUntil([&] { return server.requestsFor("/v1/access-templates").size() == 1; }));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    people.delays = {300};
    // Unlike awaiting the finishing task, this call returns while the save is still running. The
    // model must already be busy at this point, or the edits below would be accepted.
    model->done();
    ASSERT_TRUE(model->busy());
    EXPECT_EQ(model->primaryLabel(), QStringLiteral("Saving…"));
    // Every way to edit is tried while the save is in flight, and the access must still equal the
    // one that was opened. Otherwise the editor could show something other than what was sent.
    model->setWrite(QStringLiteral("anything"));
    model->setDeletes(true);
    model->toggleRule(0);
    model->removeRule(0);
    model->addRule({{"show", true}, {"kind", "album"}, {"id", "al1"}});
    model->chooseListenOnly();
    EXPECT_EQ(model->edited(), access);
    // Waiting for the save to end shows that the busy state clears, and keeps the model alive
    // until its request is answered.
    ASSERT_TRUE(runUntil([&] { return !model->busy(); }));
}

// The rule picker.
class RulePicker : public kspeopletest::PeopleTest {
protected:
    // The routes are in place before any test signs in or types.
    RulePicker() {
        // The server's search answers one artist named after the query.
        server.tls().route("GET", QStringLiteral("/v1/search"), [this](const kstest::TestTlsServer::Request& request) {
            const QString q = QUrlQuery(request.query).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            // For the query "abc" the artist is "ar-abc", named "Band abc", so a result shows
            // which request it answers.
            Json artist{{"id", ("ar-" + q).toStdString()}, {"name", ("Band " + q).toStdString()}, {"libraryId", "m1"}};
            auto reply = kstest::TestTlsServer::Reply::json(
                QByteArray::fromStdString(Json{{"artists", {artist}}, {"albums", Json::array()}, {"tracks", Json::array()}}.dump()));
            // Each request takes one delay from the front of the queue in order of arrival; with
            // the queue empty the answer is immediate.
            if (!searchDelays.empty()) {
                reply.delayMs = searchDelays.front();
                searchDelays.pop_front();
            }
            return reply;
        });
        // This answer is the same whatever is typed, so narrowing the three genres to the matching
        // ones is the picker's own work.
        server.tls().route("GET", QStringLiteral("/v1/genres"), kstest::TestTlsServer::Reply::json(
            R"({"items":[{"name":"Jazz"},{"name":"Acid Jazz"},{"name":"Rock"}]})"));
    }
    // The picker gets the test's clock, so its typing delay passes only when a test advances that
    // clock. Network answers still need the real event loop to run.
    std::unique_ptr<app::KsRulePickerModel> opened(const QVariantList& rules = {}) {
        backend = signedIn();
        auto model = std::make_unique<app::KsRulePickerModel>();
        model->setClock(clock);
        model->setServer(backend.get());
        model->setRules(rules);
        return model;
    }
    qsizetype searches() const { return server.requestsFor("/v1/search").size(); }

    std::deque<int> searchDelays;
    std::unique_ptr<app::KsServerBackend> backend;
};

TEST_F(RulePicker, TypingQuicklyAsksOnceAfterTheLastKeystroke) {
    auto model = opened();
    EXPECT_EQ(model->findLabel(), QStringLiteral("Find an artist"));
    EXPECT_EQ(model->hint(), QStringLiteral("Search artists"));
    // After the loop 300 ms have passed since the first keystroke but only 100 since the last. No
    // search has gone out, so each keystroke restarts the wait, and the next 150 bring it to 250.
    for (const char* typed : {"a", "ab", "abc"}) {
        model->typed(QString::fromLatin1(typed));
        clock.advance(100);
    }
    EXPECT_EQ(searches(), 0);
    clock.advance(150);
    EXPECT_TRUE(model->searching());
    EXPECT_FALSE(model->showsBox()); // nothing under the field while the first search runs
    ASSERT_TRUE(runUntil([&] { return !model->searching() && !model->results().isEmpty(); }));
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(QUrlQuery(server.requestsFor("/v1/search").last().query).queryItemValue(QStringLiteral("q")), QStringLiteral("abc"));
    // The label is split around the matching part, "Band " before and "abc" as the match, so that
    // the view can mark it without searching again.
    const QVariantMap row = model->results().first().toMap();
    EXPECT_EQ(row.value(QStringLiteral("before")).toString(), QStringLiteral("Band "));
    EXPECT_EQ(row.value(QStringLiteral("match")).toString(), QStringLiteral("abc"));
    EXPECT_TRUE(model->showsBox());

    // Clearing within the wait sends nothing and hides the box; spaces never search.
    model->typed(QStringLiteral("abcd"));
    model->typed(QString());
    EXPECT_FALSE(model->showsBox());
    model->typed(QStringLiteral("   "));
    // A full second is far beyond the wait, so a search still pending from "abcd" or from the
    // spaces would have been sent by now.
    clock.advance(1000);
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(searches(), 1);
    EXPECT_FALSE(model->showsBox());
}

TEST_F(RulePicker, ASlowAnswerToAnOlderQueryLosesToTheNewerOne) {
    auto model = opened();
    // The first request is held for 400 ms and the second answered at once, so the answers arrive
    // in the reverse order of the questions.
    searchDelays = {400, 0};
    model->typed(QStringLiteral("old"));
    clock.advance(250);
    // The old search must reach the server before the new text is typed. Otherwise it might never
    // be sent, and the new one would take the long delay.
    ASSERT_TRUE(runUntil([&] { return searches() == 1; }));
    model->typed(QStringLiteral("new"));
    clock.advance(250);
    ASSERT_TRUE(runUntil([&] { return !model->results().isEmpty(); }));
    EXPECT_EQ(model->results().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Band new"));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(500)); // the old answer has come by now
    EXPECT_EQ(model->results().size(), 1);
    EXPECT_EQ(model->results().first().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Band new"));

    // An answer for the kind before a change of kind is dropped as well.
    searchDelays = {300};
    model->typed(QStringLiteral("slow"));
    clock.advance(250);
    // This is the third search in the test, after "old" and "new". Once it is on its way, changing
    // the kind must clear the query and results, and 400 ms of waiting outlasts its delay of 300.
    ASSERT_TRUE(runUntil([&] { return searches() == 3; }));
    model->pickKind(QStringLiteral("album"));
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_TRUE(model->results().isEmpty());
    EXPECT_EQ(model->query(), QString());
    EXPECT_EQ(model->findLabel(), QStringLiteral("Find an album"));
}

TEST_F(RulePicker, ItemsThatAlreadyHaveARuleCannotBeChosen) {
    // The rule's id is "jazz" while the server lists "Jazz", so finding the existing rule also
    // depends on ignoring case.
    auto model = opened({QVariantMap{{"show", false}, {"kind", "genre"}, {"id", "jazz"}, {"name", "jazz"}}});
    model->pickKind(QStringLiteral("genre"));
    // The picker is making a Show rule and the existing one hides. The item is blocked all the
    // same, and its text describes the existing rule, not the one being made.
    model->setShow(true);
    EXPECT_EQ(model->showNote(), QStringLiteral("They’ll see only what your Show rules match."));
    const auto chosen = recorded(model.get(), &app::KsRulePickerModel::chosen);
    // The spaces around the word are ignored when matching, so both names containing "jazz" are
    // found.
    model->typed(QStringLiteral(" jazz "));
    clock.advance(250);
    ASSERT_TRUE(runUntil([&] { return !model->results().isEmpty(); }));
    const QVariantList rows = model->results();
    ASSERT_EQ(rows.size(), 2); // Jazz and Acid Jazz
    EXPECT_EQ(rows[0].toMap().value(QStringLiteral("ruledText")).toString(), QStringLiteral("Already hidden"));
    EXPECT_EQ(model->highlight(), 1); // the first without a rule
    // Choosing a ruled row directly does nothing, so the block does not depend on the highlight
    // having skipped it.
    model->choose(0);
    EXPECT_TRUE(chosen->isEmpty());
    // Moving past the end keeps the highlight on the last row and does not wrap round to the ruled
    // one. Submitting then picks Acid Jazz, with the direction set above.
    model->move(1); // already the last
    EXPECT_EQ(model->highlight(), 1);
    model->submit();
    ASSERT_EQ(chosen->size(), 1);
    const QVariantMap made = chosen->first().toMap();
    EXPECT_EQ(made.value(QStringLiteral("show")).toBool(), true);
    EXPECT_EQ(made.value(QStringLiteral("kind")).toString(), QStringLiteral("genre"));
    EXPECT_EQ(made.value(QStringLiteral("name")).toString(), QStringLiteral("Acid Jazz"));

    model->typed(QStringLiteral("blues"));
    clock.advance(250);
    // An empty answer still shows the box, because it carries the line saying that nothing
    // matched. That line names the kind and the typed text.
    ASSERT_TRUE(runUntil([&] { return !model->searching() && model->showsBox(); }));
    EXPECT_EQ(model->emptyLine(), QStringLiteral("No genres match “blues”"));
}

TEST_F(RulePicker, AFailedSearchSaysWhyAndTheNextKeystrokeTriesAgain) {
    auto model = opened();
    // This replaces the answer set up in the constructor, so it has to come after the fixture is
    // built and before the first search.
    server.tls().route("GET", QStringLiteral("/v1/search"), kstest::TestTlsServer::Reply::json(R"({"code":"auth.forbidden"})", 403));
    model->typed(QStringLiteral("x"));
    clock.advance(250);
    ASSERT_TRUE(runUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_TRUE(model->showsBox());
    // The box shows the reason for the failure in the place of the "no match" line, so a failed
    // search is not mistaken for an empty one.
    EXPECT_EQ(model->emptyLine(), model->error());
    model->typed(QStringLiteral("xy"));
    clock.advance(250);
    // A second request shows that the error does not block the picker: new text after the usual
    // wait searches again.
    ASSERT_TRUE(runUntil([&] { return searches() == 2; }));
}

} // namespace ks_access
} // namespace
