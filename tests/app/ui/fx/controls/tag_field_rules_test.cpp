// The tag field's splitting, keys, chips and suggestion list, without a window.
#include "app/ui/fx/controls/tag_field_rules.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

QStringList texts(const QList<SuggestionLine>& lines) {
    QStringList out;
    for (const SuggestionLine& line : lines) out << (line.isNew ? QStringLiteral("+") + line.text : line.text);
    return out;
}

TagFieldState field(const QString& value, bool tagStyle, const QString& separator = QStringLiteral(";"),
                    QStringList suggestions = {}, bool cell = false) {
    return TagFieldState(value, TagFieldState::Options{separator, tagStyle, cell, std::move(suggestions)});
}

} // namespace

TEST(TagFieldRules, splittingAndKeys) {
    struct Case {
        const char* text;
        bool tagStyle;
        QStringList values;
    };
    const Case cases[] = {
        {"Rock, Pop; Jazz", true, {"Rock", "Pop", "Jazz"}},
        {"Rock, Pop; Jazz", false, {"Rock, Pop", "Jazz"}},
        {"north; North ;  ; south", false, {"north", "south"}},
        {"Hip-Hop, hip hop, HIP HOP", true, {"Hip-Hop"}},
        {"R&B; R and B", true, {"R&B"}},
        {"&&; &&", true, {"&&"}},
        {";;,", true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitTags(QString::fromUtf8(c.text), c.tagStyle), c.values) << c.text;
    EXPECT_EQ(tagKey(QStringLiteral("Drum & Bass")), QStringLiteral("drumandbass"));
    EXPECT_EQ(tagKey(QStringLiteral(" ?! ")), QStringLiteral("?!"));
    EXPECT_EQ(nameKey(QStringLiteral(" North ")), QStringLiteral("north"));
    EXPECT_EQ(cleanedKnownValues({" beta", "Alpha", "", "alpha", "Ärger", "b"}), (QStringList{"Alpha", "b", "beta", "Ärger"}));
}

TEST(TagFieldRules, typingMakesChipsAtSeparatorsAndWritesTheValue) {
    TagFieldState genres = field(QString(), true, QStringLiteral(","));
    genres.type(QStringLiteral("Rock, Pop,"));
    EXPECT_EQ(genres.chips(), (QStringList{"Rock", "Pop"}));
    EXPECT_EQ(genres.typed(), QString());
    EXPECT_EQ(genres.value(), QStringLiteral("Rock, Pop"));

    TagFieldState names = field(QString(), false);
    names.type(QStringLiteral("Rock, Pop,"));
    EXPECT_TRUE(names.chips().isEmpty());
    names.type(QStringLiteral("Rock, Pop,;  Ea"));
    EXPECT_EQ(names.chips(), (QStringList{"Rock, Pop,"}));
    EXPECT_EQ(names.typed(), QStringLiteral("Ea"));

    // A pasted list becomes chips at once; the part after the last separator stays typed.
    TagFieldState pasted = field(QStringLiteral("North"), false);
    pasted.type(QStringLiteral("South; north ; West; Ea"));
    EXPECT_EQ(pasted.chips(), (QStringList{"North", "South", "West"}));
    EXPECT_EQ(pasted.value(), QStringLiteral("North; South; West; Ea"));

    // A known written form wins; the same key twice adds nothing.
    TagFieldState known = field(QString(), true, QStringLiteral(","), {"Hip-Hop", "Jazz"});
    known.add(QStringLiteral("hip hop"));
    known.add(QStringLiteral("HIP-HOP"));
    EXPECT_EQ(known.chips(), (QStringList{"Hip-Hop"}));
}

TEST(TagFieldRules, enterTabBackspaceAndFocus) {
    TagFieldState f = field(QStringLiteral("North; South"), false);
    f.type(QStringLiteral("Ea"));
    EXPECT_EQ(f.key(Qt::Key_Backspace), KeyOutcome::passOn); // deletes a character as usual
    f.type(QStringLiteral("East"));
    EXPECT_EQ(f.key(Qt::Key_Return), KeyOutcome::consumed);
    EXPECT_EQ(f.chips(), (QStringList{"North", "South", "East"}));
    EXPECT_EQ(f.key(Qt::Key_Enter), KeyOutcome::passOn); // blank: the dialog may take it
    EXPECT_EQ(f.key(Qt::Key_Backspace), KeyOutcome::consumed);
    EXPECT_EQ(f.chips(), (QStringList{"North", "South"}));
    f.type(QStringLiteral("West"));
    EXPECT_EQ(f.key(Qt::Key_Tab), KeyOutcome::passOn); // added, and focus still moves
    EXPECT_EQ(f.chips().last(), QStringLiteral("West"));
    f.type(QStringLiteral("Up "));
    f.focusLost();
    EXPECT_EQ(f.chips().last(), QStringLiteral("Up"));

    // In a sheet cell Enter adds and still goes on to the sheet.
    TagFieldState cell = field(QString(), true, QStringLiteral(","), {}, true);
    cell.type(QStringLiteral("Jazz"));
    EXPECT_EQ(cell.key(Qt::Key_Return), KeyOutcome::passOn);
    EXPECT_EQ(cell.chips(), (QStringList{"Jazz"}));

    // The caller's value replaces the chips and clears the typed text; its own value changes nothing.
    TagFieldState held = field(QStringLiteral("A"), false);
    held.type(QStringLiteral("Z"));
    EXPECT_FALSE(held.callerChanged(QStringLiteral("A; Z")));
    EXPECT_TRUE(held.callerChanged(QStringLiteral("X; Y")));
    EXPECT_EQ(held.chips(), (QStringList{"X", "Y"}));
    EXPECT_EQ(held.typed(), QString());

    // A start text begins typed, with no chips.
    TagFieldState started(QStringLiteral("A; B"), TagFieldState::Options{}, QStringLiteral("Ro"));
    EXPECT_TRUE(started.chips().isEmpty());
    EXPECT_EQ(started.value(), QStringLiteral("Ro"));
}

TEST(TagFieldRules, suggestionsStartThenWordStartThenContainThenNew) {
    SuggestionList list;
    SuggestionList::Options options;
    options.suggestions = {"Baroque", "Hard Rock", "Rock", "Pop"};
    options.offerNew = true;
    options.browse = true;
    EXPECT_TRUE(list.lines(QStringLiteral("ro"), options).isEmpty()); // closed until typed
    list.typedChanged(QStringLiteral("ro"));
    EXPECT_EQ(texts(list.lines(QStringLiteral("ro"), options)), (QStringList{"Rock", "Hard Rock", "Baroque", "+ro"}));
    // No new line for a typed text that is a suggestion or a chip by key.
    list.typedChanged(QStringLiteral("rock "));
    EXPECT_EQ(texts(list.lines(QStringLiteral("rock "), options)), (QStringList{"Rock", "Hard Rock"}));
    options.leaveOut = {QStringLiteral("pop")};
    list.typedChanged(QStringLiteral("po"));
    EXPECT_EQ(texts(list.lines(QStringLiteral("pop"), options)), QStringList());

    // Arrow Down in an empty input lists everything not yet a chip; Escape closes.
    SuggestionList browse;
    EXPECT_TRUE(browse.key(Qt::Key_Down, QString(), options, {}).handled);
    EXPECT_EQ(texts(browse.lines(QString(), options)), (QStringList{"Baroque", "Hard Rock", "Rock"}));
    EXPECT_EQ(browse.key(Qt::Key_Up, QString(), options, {}).outcome, KeyOutcome::consumed);
    EXPECT_EQ(browse.highlighted(), 2); // wrapped to the last
    browse.key(Qt::Key_Escape, QString(), options, {});
    EXPECT_FALSE(browse.isOpen());
    EXPECT_FALSE(browse.key(Qt::Key_Return, QString(), options, {}).handled);

    // At most 100 lines, the new line after them.
    SuggestionList many;
    SuggestionList::Options lots;
    for (int i = 0; i < 150; ++i) lots.suggestions << QStringLiteral("Band %1").arg(i);
    lots.offerNew = true;
    many.typedChanged(QStringLiteral("band"));
    const QList<SuggestionLine> lines = many.lines(QStringLiteral("band"), lots);
    EXPECT_EQ(lines.size(), 101);
    EXPECT_TRUE(lines.last().isNew);
}

TEST(TagFieldRules, enterAndTabPickTheHighlightedLineAndThePickDoesNotReopen) {
    TagFieldState f = field(QString(), true, QStringLiteral(","), {"Baroque", "Hard Rock", "Rock"});
    SuggestionList list;
    SuggestionList::Options options;
    options.suggestions = f.options().suggestions;
    options.keyOf = tagKey;
    const auto pick = [&](const SuggestionLine& line) { f.add(line.isNew ? f.typed() : line.text); };
    const auto after = [&] { return f.typed(); };

    f.type(QStringLiteral("ro"));
    list.typedChanged(f.typed());
    EXPECT_EQ(list.key(Qt::Key_Return, f.typed(), options, pick, after).outcome, KeyOutcome::consumed);
    EXPECT_EQ(f.chips(), (QStringList{"Rock"}));
    list.typedChanged(f.typed()); // the cleared input does not reopen the list
    EXPECT_FALSE(list.isOpen());

    f.type(QStringLiteral("ro"));
    list.typedChanged(f.typed());
    options.leaveOut = f.chipKeys();
    list.key(Qt::Key_Down, f.typed(), options, pick, after);
    const ListKey tab = list.key(Qt::Key_Tab, f.typed(), options, pick, after);
    EXPECT_TRUE(tab.handled);
    EXPECT_EQ(tab.outcome, KeyOutcome::passOn); // picked, and focus moves on
    EXPECT_EQ(f.chips(), (QStringList{"Rock", "Baroque"}));

    // Escape closes the list; Enter then adds the typed text itself.
    f.type(QStringLiteral("ha"));
    list.typedChanged(f.typed());
    list.key(Qt::Key_Escape, f.typed(), options, pick, after);
    EXPECT_FALSE(list.key(Qt::Key_Return, f.typed(), options, pick, after).handled);
    EXPECT_EQ(f.key(Qt::Key_Return), KeyOutcome::consumed);
    EXPECT_EQ(f.chips().last(), QStringLiteral("ha"));

    // A failing pick leaves the list closed and consistent, and the failure goes on.
    list.typedChanged(QStringLiteral("b"));
    EXPECT_THROW(list.key(Qt::Key_Return, QStringLiteral("b"), options, [](const SuggestionLine&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_FALSE(list.isOpen());
}

TEST(TagFieldRules, theListHangsBelowOrAboveAndStaysInsideTheWindow) {
    const QSizeF window(800, 600);
    EXPECT_EQ(suggestionsPlacement(QRectF(20, 100, 300, 44), window, 3), QRectF(20, 148, 300, 108));
    EXPECT_EQ(suggestionsPlacement(QRectF(20, 100, 120, 44), window, 20), QRectF(20, 148, 200, 268));
    // Too little room below and more above: over the field.
    EXPECT_EQ(suggestionsPlacement(QRectF(20, 500, 300, 44), window, 3), QRectF(20, 388, 300, 108));
    // Shifted left to stay 8 px inside the right edge.
    EXPECT_EQ(suggestionsPlacement(QRectF(700, 100, 60, 44), window, 1), QRectF(592, 148, 200, 44));
}
