// The server panel's KS Server card over a real app state signed in to the HTTPS fake KS Server:
// the card holds the server apart from the plain cards, its row offers what the account's role
// allows, and the row's own actions reach the app state.
#include "app/ui/settings/sources/server_panel.h"
#include "tests/app/backends/ksserver/fake_ks_server.h"
#include "tests/app/sources/sources_fixture.h"
#include "tests/support/qml_scene.h"

#include <QQmlContext>
#include <QQuickItem>

#include <QAbstractItemModel>

#include <gtest/gtest.h>

namespace {
namespace ks_server_panel {

using kstest::runTask;
using kstest::runUntil;

class KsServerPanel : public sourcestest::SourcesTest {
protected:
    void SetUp() override {
        server.makeLibrary(3);
        server.serveLibrary();
    }
    // Signs in as the fake's account and gives the panel's one KS Server row.
    QVariantMap connectedRow(app::ServerPanelModel& panel) {
        app::AppState& s = started();
        runTask(s.connectKsServer(server.address().toString(), server.token));
        EXPECT_EQ(s.servers().size(), 1) << s.error().value_or(QString()).toStdString();
        panel.setAppState(&s);
        const QVariantList rows = panel.ksCard().value(QStringLiteral("rows")).toList();
        return rows.isEmpty() ? QVariantMap() : rows.first().toMap();
    }

    kstest::FakeKsServer server;
};

TEST_F(KsServerPanel, anOwnersRowOffersPeopleAndAScanAndItsOwnActionsReachTheAppState) {
    app::ServerPanelModel panel;
    const QVariantMap row = connectedRow(panel);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_TRUE(panel.rows().isEmpty()); // not a plain server card
    EXPECT_EQ(panel.ksCard().value(QStringLiteral("detail")).toString(), "1 server");
    EXPECT_EQ(qobject_cast<QAbstractItemModel*>(panel.ksRowModel())->rowCount(), 1);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), "Connected");
    EXPECT_TRUE(row.value(QStringLiteral("detail")).toString().startsWith(QStringLiteral("ada · On your computer")))
        << row.value(QStringLiteral("detail")).toString().toStdString();
    EXPECT_EQ(row.value(QStringLiteral("actions")).toStringList(),
              (QStringList{"people", "scanNow", "changeName", "signOut", "disclosure", "remove"}));
    const QString tag = row.value(QStringLiteral("tag")).toString();
    EXPECT_NE(panel.ksBackend(tag), nullptr);
    EXPECT_EQ(panel.ksAccountName(tag), "ada");

    // The card as drawn over the panel's keyed rows: the owner's buttons, and the row kept
    // through the card's changes.
    {
        kstest::QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    KsServersCard { width: 800; card: panelModel.ksCard; rowModel: panelModel.ksRowModel; servers: panelModel }
}
)"),
                               QSize(840, 300),
                               [&](QQmlEngine& engine) { engine.rootContext()->setContextProperty(QStringLiteral("panelModel"), &panel); });
        QQuickItem* drawn = scene.item(QStringLiteral("ksServerRow:") + tag);
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(scene.item(QStringLiteral("ksPeople:") + tag)->isVisible());
        EXPECT_FALSE(scene.item(QStringLiteral("ksMakeOwner:") + tag)->isVisible());
        panel.ksAct(tag, QStringLiteral("disclosure"));
        panel.ksAct(tag, QStringLiteral("disclosure"));
        EXPECT_EQ(scene.item(QStringLiteral("ksServerRow:") + tag), drawn);
        scene.save(QStringLiteral("settings_ks_server_card"));
    }

    // The disclosure opens the libraries; an action the row does not offer does nothing.
    panel.ksAct(tag, QStringLiteral("disclosure"));
    const QVariantMap open = panel.ksCard().value(QStringLiteral("rows")).toList().first().toMap();
    EXPECT_TRUE(open.value(QStringLiteral("open")).toBool());
    EXPECT_EQ(open.value(QStringLiteral("libraries")).toList().size(), 1);
    panel.ksAct(tag, QStringLiteral("makeOwner"));
    panel.ksAct(tag, QStringLiteral("retry"));
    EXPECT_EQ(state->servers().size(), 1);

    panel.ksAct(tag, QStringLiteral("remove"));
    ASSERT_TRUE(runUntil([&] { return state->servers().isEmpty(); }));
    // The card goes with the app state's next change.
    EXPECT_TRUE(runUntil([&] { return panel.ksCard().isEmpty(); }));
}

TEST_F(KsServerPanel, aMembersRowOffersNeitherPeopleNorAScan) {
    server.role = QStringLiteral("member");
    server.setFeatures({QStringLiteral("accounts"), QStringLiteral("pairing")});
    app::ServerPanelModel panel;
    const QVariantMap row = connectedRow(panel);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value(QStringLiteral("actions")).toStringList(),
              (QStringList{"addDevice", "changeName", "signOut", "disclosure", "remove"}));

    // Removed before the test ends, so no read of the server is left in flight at exit.
    panel.ksAct(row.value(QStringLiteral("tag")).toString(), QStringLiteral("remove"));
    ASSERT_TRUE(runUntil([&] { return state->servers().isEmpty(); }));
}

} // namespace ks_server_panel
} // namespace
