// Which inspector field is edited in place: one at a time, Tab along the editor's order without
// wrapping, the face taking the focus back only after the ends of the order, Escape or Enter.
#include "app/ui/info/inspector_editing.h"

#include <gtest/gtest.h>


namespace {

using app::InspectorEditing;

const QStringList order{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("year")};

TEST(InspectorEditing, oneFieldAtATimeAndOnlyTheCurrentOneEnds) {
    InspectorEditing editing([] { return order; });
    int changes = 0;
    QObject::connect(&editing, &InspectorEditing::changed, [&] { ++changes; });
    editing.begin(QStringLiteral("title"));
    editing.begin(QStringLiteral("title")); // already current: nothing
    EXPECT_EQ(changes, 1);
    editing.begin(QStringLiteral("artist"));
    EXPECT_EQ(editing.current(), QStringLiteral("artist"));
    editing.end(QStringLiteral("title"), true); // not current: nothing
    EXPECT_EQ(editing.current(), QStringLiteral("artist"));
    EXPECT_EQ(changes, 2);

    editing.end(QStringLiteral("artist"), true);
    EXPECT_EQ(editing.current(), QString());
    EXPECT_FALSE(editing.takeRefocus(QStringLiteral("title")));
    EXPECT_TRUE(editing.takeRefocus(QStringLiteral("artist")));
    EXPECT_FALSE(editing.takeRefocus(QStringLiteral("artist"))); // once

    editing.begin(QStringLiteral("year"));
    editing.end(QStringLiteral("year")); // focus lost: the face does not take it
    EXPECT_FALSE(editing.takeRefocus(QStringLiteral("year")));
}

TEST(InspectorEditing, tabMovesAlongTheOrderAndLeavesPastEitherEnd) {
    const struct {
        QString from;
        bool backwards;
        QString current;
        QString refocus;
    } cases[] = {
        {QStringLiteral("title"), false, QStringLiteral("artist"), QString()},
        {QStringLiteral("artist"), true, QStringLiteral("title"), QString()},
        {QStringLiteral("year"), false, QString(), QStringLiteral("year")},
        {QStringLiteral("title"), true, QString(), QStringLiteral("title")},
        // A field that is not in the order (the release type) leaves edit mode.
        {QStringLiteral("releaseType"), false, QString(), QStringLiteral("releaseType")},
    };
    for (const auto& c : cases) {
        InspectorEditing editing([] { return order; });
        editing.begin(c.from);
        editing.move(c.from, c.backwards);
        EXPECT_EQ(editing.current(), c.current) << c.from.toStdString();
        EXPECT_EQ(editing.refocus(), c.refocus) << c.from.toStdString();
    }
}

TEST(InspectorEditing, closeEndsTheEditAndKeepsTheRefocusField) {
    QStringList shown = order;
    InspectorEditing editing([&] { return shown; });
    editing.begin(QStringLiteral("year"));
    editing.end(QStringLiteral("year"), true);
    editing.begin(QStringLiteral("title"));
    int changes = 0;
    QObject::connect(&editing, &InspectorEditing::changed, [&] { ++changes; });
    editing.close();
    editing.close();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editing.current(), QString());
    // begin cleared the refocus field.
    EXPECT_EQ(editing.refocus(), QString());

    // Off the details page the order is empty: Tab ends the edit.
    shown.clear();
    editing.begin(QStringLiteral("title"));
    editing.move(QStringLiteral("title"), false);
    EXPECT_EQ(editing.current(), QString());
    EXPECT_TRUE(editing.takeRefocus(QStringLiteral("title")));
}

} // namespace
