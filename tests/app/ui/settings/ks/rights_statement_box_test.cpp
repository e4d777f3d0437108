// The rights statement box in a real window: a long statement scrolls inside its box with the
// "I agree" line below it, taps ask the owner for the opposite agreement only while it listens,
// and assistive technology sees one check box.
#include "app/ui/settings/ks/rights_statement_box.h"
#include "tests/support/qml_scene.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace app;

namespace {

// A box of 420 whose owner keeps the agreement and counts what it was asked; `listening` false
// gives the box no change callback, as while the owner is busy.
QString boxScene(const QString& statement, bool listening) {
    return QStringLiteral(R"(
import QtQuick
import Kestrand
Item {
    property bool agreed: false
    property var asked: []
    RightsStatementBox {
        objectName: "box"
        width: 420
        text: %1
        agreed: parent.agreed
        onChanged: %2
    }
}
)")
        .arg(statement, listening ? QStringLiteral("value => { parent.asked = parent.asked.concat([value]); parent.agreed = value }")
                                  : QStringLiteral("null"));
}

QString quoted(const QString& text) {
    QString js = text;
    js.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    js.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + js + QLatin1Char('"');
}

TEST(RightsStatementBox, aLongStatementScrollsInsideItsBoxAndTheAgreeLineStaysBelow) {
    QString statement;
    for (int i = 1; i <= 40; ++i)
        statement += QStringLiteral("%1. Whoever runs this server keeps the files you upload.\n").arg(i);
    kstest::QmlScene scene(boxScene(quoted(statement), true), QSize(460, 400));
    QQuickItem* frame = scene.item(QStringLiteral("rightsFrame"));
    QQuickItem* scroller = scene.item(QStringLiteral("rightsScroller"));
    QQuickItem* agree = scene.item(QStringLiteral("rightsAgree"));
    ASSERT_TRUE(frame && scroller && agree);
    EXPECT_EQ(frame->height(), RightsStatementBoxModel::maxBoxHeight);
    EXPECT_GT(scroller->property("contentHeight").toDouble(), scroller->height());
    EXPECT_TRUE(scroller->property("interactive").toBool());
    EXPECT_GE(agree->mapToScene({0, 0}).y(), frame->mapToScene({0, frame->height()}).y());
    EXPECT_EQ(scene.property(QStringLiteral("rightsHeading"), "text").toString(), "Rights statement");
    scene.save(QStringLiteral("settings_ks_rights_statement_long"));
}

TEST(RightsStatementBox, aShortOrMarkupLookingStatementIsShownAsPlainTextInAFittedBox) {
    kstest::QmlScene scene(boxScene(quoted(QStringLiteral("<b>Yours</b> stays yours.")), true), QSize(460, 300));
    QQuickItem* frame = scene.item(QStringLiteral("rightsFrame"));
    QQuickItem* text = scene.item(QStringLiteral("rightsText"));
    ASSERT_TRUE(frame && text);
    EXPECT_LT(frame->height(), RightsStatementBoxModel::maxBoxHeight);
    EXPECT_FALSE(scene.item(QStringLiteral("rightsScroller"))->property("interactive").toBool());
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text->property("text").toString(), "<b>Yours</b> stays yours.");
    EXPECT_TRUE(text->property("readOnly").toBool());
    EXPECT_TRUE(text->property("selectByMouse").toBool());
}

TEST(RightsStatementBox, tapsOnTheBoxOrTheWordsAskForTheOppositeOnlyWhileTheOwnerListens) {
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening);
        kstest::QmlScene scene(boxScene(quoted(QStringLiteral("Be kind.")), listening), QSize(460, 300));
        QQuickItem* check = scene.item(QStringLiteral("rightsCheck"));
        QQuickItem* words = scene.item(QStringLiteral("rightsAgreeText"));
        ASSERT_TRUE(check && words);
        scene.click(scene.centreOf(check));
        scene.click(scene.centreOf(words));
        const QVariantList asked = scene.root()->property("asked").toList();
        if (listening) {
            ASSERT_EQ(asked.size(), 2);
            EXPECT_TRUE(asked[0].toBool());
            EXPECT_FALSE(asked[1].toBool());
        } else {
            EXPECT_TRUE(asked.isEmpty());
            EXPECT_FALSE(check->property("checked").toBool());
        }
        // The owner's agreement is what the box shows, however it changes.
        scene.root()->setProperty("agreed", true);
        EXPECT_TRUE(check->property("checked").toBool());
    }
}

TEST(RightsStatementBox, assistiveTechnologySeesOneCheckBoxMarkedAsTheOwnersAgreement) {
    kstest::QmlScene scene(boxScene(quoted(QStringLiteral("Be kind.")), true), QSize(460, 300));
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(scene.item(QStringLiteral("rightsAgree")));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::CheckBox);
    EXPECT_EQ(line->text(QAccessible::Name), "I agree to the rights statement");
    EXPECT_TRUE(line->state().checkable);
    EXPECT_FALSE(line->state().checked);
    scene.root()->setProperty("agreed", true);
    EXPECT_TRUE(line->state().checked);
}

TEST(RightsStatementBoxModel, aTapAsksForTheOppositeOfTheAgreementOnlyWhenChangeable) {
    RightsStatementBoxModel model;
    std::vector<bool> asked;
    QObject::connect(&model, &RightsStatementBoxModel::agreeAsked, [&](bool value) { asked.push_back(value); });
    model.tap();
    EXPECT_EQ(asked.size(), 0u);
    model.setChangeable(true);
    model.tap();
    model.setAgreed(true);
    model.tap();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0]);
    EXPECT_FALSE(asked[1]);
    // It keeps no agreement of its own: a tap changes nothing until the owner answers.
    EXPECT_TRUE(model.agreed());
}

} // namespace
