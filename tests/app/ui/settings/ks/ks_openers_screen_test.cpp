// The people screens reached as a user reaches them: the Sources page of the real settings dialog
// over the program's own objects, signed in to the fake KS Server as its owner. "People" opens the
// panel as a sub-page, "Change name" renames the account, "Add a device" shows the link's QR code.
#include "app/sources/app_state.h"
#include "app/ui/fx/menus/fx_menu_host.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "tests/app/backends/ksserver/fake_ks_people.h"
#include "tests/support/program_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {
namespace ks_openers {

using kstest::runTask;
using kstest::runUntil;
using Json = nlohmann::ordered_json;

// Opens the settings through SettingsDialogHost on a page given by name. The route it returns is
// kept in a property.
const char* const hostQml = R"(
import QtQuick
import Kestrand
Rectangle {
    id: root
    color: Fx.base
    property var route: null
    function open(page) { route = SettingsDialogHost.showSettingsDialog(root, page, "") }
}
)";

// Holds the fake server, its people and the program's own objects for a test that clicks through
// the real dialog. Buttons are found by object name, with the server's tag after a colon where
// each server row has its own.
class KsOpeners : public ::testing::Test {
protected:
    KsOpeners() {
        // last() hands out a reference to a place shared in the process. It is reset so that the
        // dialog doesn't open where an earlier test left it.
        app::SettingsPlace::last() = app::SettingsPlace{};
        server.setFeatures({"accounts", "access", "code-access", "recovery", "pairing"});
        server.makeLibrary(1);
        server.serveLibrary();
        // Plays the server's part of a rename: it stores the new name first, so the me() in the
        // answer already carries it.
        server.tls().route("PATCH", QStringLiteral("/v1/me"), [this](const kstest::TestTlsServer::Request& request) {
            server.userName = QString::fromStdString(Json::parse(request.body.toStdString())["name"].get<std::string>());
            return kstest::TestTlsServer::Reply::json(QByteArray::fromStdString(server.me().dump()));
        });
        people.addUser(Json{{"id", "u1"}, {"name", "ada"}, {"role", "owner"}});
        people.addUser(Json{{"id", "u2"}, {"name", "Viola"}, {"role", "member"}, {"createdAt", "2026-04-02T10:00:00Z"}});
    }
    // An open menu is closed while the scene it is drawn in still exists; the scene goes after it,
    // and the world and servers follow as members.
    ~KsOpeners() override {
        app::FxMenuHost::instance().closeCurrent();
        scene.reset();
    }
    void settle() {
        for (int i = 0; i < 4; ++i) scene->waitForFrame();
        QCoreApplication::processEvents();
    }
    // Several items can share a name while some of them are hidden, for example on a page that a
    // sub-page covers, so the first visible one is taken. Gives null if none is visible.
    QQuickItem* shown(const QString& name) const {
        for (QQuickItem* item : scene->items(name))
            if (item->isVisible()) return item;
        return nullptr;
    }
    // The ASSERT returns from this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // end the test as well.
    void press(const QString& name) {
        QQuickItem* target = shown(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        scene->click(scene->centreOf(target));
        settle();
    }
    // Opens the Sources page with the server connected; gives the server's row tag.
    QString sourcesWithServer() {
        world.load();
        // Connects with the token directly, so no sign-in dialog is needed before the Sources
        // page.
        runTask(world.state().connectKsServer(server.address().toString(), server.token));
        // ASSERT can't be used in a method that returns a value. Without a server the tag stays
        // empty, and the test checks for that.
        EXPECT_EQ(world.state().servers().size(), 1);
        const QString tag = world.state().servers().isEmpty() ? QString() : world.state().servers().first()->saved.tag;
        scene = world.show(QString::fromLatin1(hostQml), QSize(1260, 900));
        QMetaObject::invokeMethod(scene->root(), "open", Q_ARG(QVariant, QStringLiteral("sources")));
        EXPECT_TRUE(runUntil([this] { return scene->item(QStringLiteral("settingsDialog")) != nullptr; }));
        EXPECT_TRUE(runUntil([&] { return shown(QStringLiteral("ksPeople:") + tag) != nullptr; }));
        settle();
        return tag;
    }

    // The order matters: `people` takes a reference to `server`, so it comes after it, and
    // `scene`, declared last, is destroyed first.
    kstest::FakeKsServer server;
    kstest::FakeKsPeople people{server};
    kstest::ProgramWorld world{false};
    std::unique_ptr<kstest::QmlScene> scene;
};

// One walk through three openers on the same row. Each part has to end back on the Sources page,
// because the next one looks for its button there.
TEST_F(KsOpeners, ARowOpensThePeopleSubPageTheRenameAndThePairing) {
    const QString tag = sourcesWithServer();
    ASSERT_FALSE(tag.isEmpty());

    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ksPeople:") + tag));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("ksPeopleHead")) != nullptr; }));
    settle();
    EXPECT_EQ(shown(QStringLiteral("settingsSubpageTitle"))->property("text").toString(), QStringLiteral("People on Den"));
    EXPECT_EQ(shown(QStringLiteral("settingsSubpageBack"))->property("text").toString(), QStringLiteral("Sources"));
    QStringList names;
    for (QQuickItem* title : scene->items(QStringLiteral("ksPersonTitle")))
        if (title->isVisible()) names << title->property("text").toString();
    // The lists are compared in order, so this also fixes that Viola stands above ada, though ada
    // was added first.
    EXPECT_EQ(names, (QStringList{"Viola", "ada"}));
    scene->save(QStringLiteral("ks_people_subpage"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("settingsSubpageBack")));
    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("ksChangeName:") + tag) != nullptr; }));

    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ksChangeName:") + tag));
    // The name without a tag is the dialog; the one with the tag, pressed above, is the button in
    // the row.
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("ksChangeName")) != nullptr; }));
    settle();
    EXPECT_EQ(shown(QStringLiteral("ksChangeName"))->findChild<QQuickItem*>(QStringLiteral("alertTitle"))->property("text").toString(),
              QStringLiteral("Your name on Den"));
    QQuickItem* field = shown(QStringLiteral("ksNameField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ada"));
    scene->click(scene->centreOf(field));
    // Moves the caret behind "ada", so the typed text is added at the end and gives "ada B".
    scene->keyClick(Qt::Key_End);
    // The events are built by hand because the field inserts the text an event carries. The
    // capital B comes from that text, not from a Shift modifier.
    for (QChar c : QStringLiteral(" B")) {
        QKeyEvent down(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_B, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&scene->window(), &down);
    }
    settle();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("ada B"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ksNameSave")));
    ASSERT_TRUE(runUntil([this] { return shown(QStringLiteral("ksChangeName")) == nullptr; }));
    // The rename has to arrive in two places: at the server, and in the saved entry the program
    // keeps for it.
    EXPECT_EQ(server.userName, QStringLiteral("ada B"));
    EXPECT_EQ(world.state().servers().first()->saved.user, QStringLiteral("ada B"));

    ASSERT_TRUE(runUntil([&] { return shown(QStringLiteral("ksAddDevice:") + tag) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("ksAddDevice:") + tag));
    // The code's item can be visible before the link has arrived, so the wait also asks for a text
    // that isn't empty.
    ASSERT_TRUE(runUntil([this] {
        QQuickItem* qr = shown(QStringLiteral("ksPairQr"));
        return qr && !qr->property("text").toString().isEmpty();
    }));
    EXPECT_EQ(shown(QStringLiteral("ksPairQr"))->property("text").toString(), people.offers.front().first);
}

} // namespace ks_openers
} // namespace
