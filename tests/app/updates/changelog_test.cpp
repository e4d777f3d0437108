// The release notes' document, the version order and the texts the updates panel shows.
#include "app/updates/changelog.h"
#include "app/updates/version_order.h"
#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using app::Bullets;
using app::NoteType;
using app::Paragraph;
using app::ReleaseEntry;
using app::ReleaseNote;
using nlohmann::ordered_json;

// A missing piece counts as 0, so "1.2" equals "1.2.0", and text after a dash or plus is left out,
// so a beta equals its release. "1.10.0" beats "1.9.9" because 10 is more than 9, although a
// comparison by characters would put it first.
TEST(VersionOrder, comparesPieceByPieceAsWholeNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.10.0", "1.9.9", 1},
        {"1.9.9", "1.10.0", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.1", "1.2", 1},
        {"2.0.0-beta.3", "2.0.0", 0},
        {"2.0.0+build.7", "2.0.0", 0},
        {"2.0.0-beta+7", "2.0.0+1", 0},
        {"1.x", "1.1", -1}, // a piece that is no number counts 0
        {"1.x", "1.0", 0},
        {"", "0", 0},
        {"10", "9.99", 1},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(app::compareVersions(a, b), c.order) << c.a << " against " << c.b;
        // isNewer may be true for order 1 alone: a version equal to the running one, or a beta of
        // it, must not count as an update.
        EXPECT_EQ(app::isNewer(a, b), c.order == 1) << c.a << " against " << c.b;
    }
}

TEST(Changelog, readsReleasesAndKeepsOnlyNotesOfAKnownType) {
    // Of the seven entries four survive: a version that is a number, a release without a date and
    // the bare 7 are dropped. In 1.2.0 two of six notes survive, since types match by exact case
    // and a title has to be a text.
    const ordered_json document = ordered_json::parse(R"({
        "other": true,
        "versions": [
            {"version": "1.2.0", "date": "2026-03-07", "notes": [
                {"type": "feature", "title": "Queue", "body": "Longer."},
                {"type": "Fix", "title": "Capital type"},
                {"type": "security", "title": "Unknown type"},
                {"type": "fix", "title": 3},
                {"type": "breaking", "title": "Gone", "body": null},
                "not a note"
            ]},
            {"version": "1.1.0", "date": "2026-02-01", "notes": [{"type": "Feature", "title": "All dropped"}]},
            {"version": "1.0.0", "date": "2026-01-01", "notes": null},
            {"version": "0.9.0", "date": "2025-12-01"},
            {"version": 1, "date": "2025-11-01"},
            {"version": "0.8.0"},
            7
        ]})");
    const std::optional<QList<ReleaseEntry>> releases = app::parseChangelog(document);
    // An assertion that ends the test, because the optional is dereferenced below.
    ASSERT_TRUE(releases);
    // A release stays even when it has no notes left, whether they were dropped, null or absent.
    // The null body of "Gone" reads as no body.
    const QList<ReleaseEntry> expected{
        {QStringLiteral("1.2.0"), QStringLiteral("2026-03-07"),
         {ReleaseNote{NoteType::feature, QStringLiteral("Queue"), QStringLiteral("Longer.")},
          ReleaseNote{NoteType::breaking, QStringLiteral("Gone"), std::nullopt}}},
        {QStringLiteral("1.1.0"), QStringLiteral("2026-02-01"), {}},
        {QStringLiteral("1.0.0"), QStringLiteral("2026-01-01"), {}},
        {QStringLiteral("0.9.0"), QStringLiteral("2025-12-01"), {}},
    };
    EXPECT_EQ(*releases, expected);
    EXPECT_EQ(app::toString(NoteType::improvement), QStringLiteral("NoteType.improvement"));
}

// Without an object holding a "versions" array there is nothing to read, and the answer is
// nullopt. Inside a release the parser is stricter: notes that are an object, or a body that is a
// number, throw and lose the whole document, while a wrong title costs just its own note.
TEST(Changelog, aDocumentOfAnotherShapeIsNoneOrFailsWhole) {
    for (const char* text : {R"([])", R"({})", R"({"versions": {}})", R"("versions")"})
        EXPECT_EQ(app::parseChangelog(ordered_json::parse(text)), std::nullopt) << text;
    for (const char* text : {R"({"versions": [{"version": "1", "date": "2026-01-01", "notes": {}}]})",
                             R"({"versions": [{"version": "1", "date": "2026-01-01", "notes": [{"type": "fix", "title": "a", "body": 4}]}]})"})
        EXPECT_THROW(app::parseChangelog(ordered_json::parse(text)), ks::Error) << text;

    // A file that fails to read gives no releases, as does one that is missing or no JSON at all.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"versions": [{"version": "1", "date": "2026-01-01", "notes": 5}]})");
    // Closing writes out QFile's buffer, so the loader, which opens the file by its name, finds
    // the full text.
    file.close();
    // The text is valid JSON with notes of a wrong kind. The loader has to answer with an empty
    // list and let no exception out.
    EXPECT_TRUE(app::loadChangelogFile(bad).isEmpty());
    EXPECT_TRUE(app::loadChangelogFile(dir.filePath(QStringLiteral("missing.json"))).isEmpty());
}

TEST(Changelog, theBuiltInNotesCanBeRead) {
    const QList<ReleaseEntry> releases = app::loadBundledChangelog();
    ASSERT_FALSE(releases.isEmpty());
    for (const ReleaseEntry& release : releases) {
        // Notes of an unknown type vanish without an error, so a misspelt type in the built-in
        // document would show here once it empties a release.
        EXPECT_FALSE(release.notes.isEmpty()) << release.version.toStdString();
        // releaseDate gives back unchanged what it cannot read, so a different text shows that the
        // date was understood.
        EXPECT_NE(app::releaseDate(release.date, true), release.date) << release.date.toStdString();
    }
}

// The flag picks month first (true) or day first (false). The day loses its leading zero, "07" to
// 7, and the month must lie in 1 to 12. A text with a missing or unreadable piece comes back as it
// was.
TEST(Changelog, writesDatesInWords) {
    struct Case {
        const char* date;
        const char* monthFirst;
        const char* dayFirst;
    };
    const Case cases[] = {
        {"2025-03-07", "March 7, 2025", "7 March 2025"},
        {"2026-12-31", "December 31, 2026", "31 December 2026"},
        {"2026-02-31", "February 31, 2026", "31 February 2026"}, // the day is not checked against the month
        {"2025-13-07", "2025-13-07", "2025-13-07"},
        {"2025-00-07", "2025-00-07", "2025-00-07"},
        {"2025-03", "2025-03", "2025-03"},
        {"soon", "soon", "soon"},
        {"2025-03-x", "2025-03-x", "2025-03-x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::releaseDate(QString::fromUtf8(c.date), true), QString::fromUtf8(c.monthFirst)) << c.date;
        EXPECT_EQ(app::releaseDate(QString::fromUtf8(c.date), false), QString::fromUtf8(c.dayFirst)) << c.date;
    }
}

// Empty lines part the body into blocks. A block is a list when its lines all start with a marker
// and a blank or tab; one line without it makes the whole block a paragraph, markers included.
// Lines of a paragraph are trimmed and joined by one space. A line of spaces is not empty, so "a"
// and "b" around it stay together as "a b".
TEST(Changelog, splitsABodyIntoParagraphsAndBulletLists) {
    struct Case {
        const char* what;
        QString body;
        QList<app::BodyBlock> blocks;
    };
    const Case cases[] = {
        {"one paragraph over lines", QStringLiteral("First line\n  second line  "), {Paragraph{QStringLiteral("First line second line")}}},
        {"a paragraph and a list", QStringLiteral("Intro.\n\n- one\n*\ttwo\n\n\nOutro."),
         {Paragraph{QStringLiteral("Intro.")}, Bullets{{QStringLiteral("one"), QStringLiteral("two")}},
          Paragraph{QStringLiteral("Outro.")}}},
        {"a marker without a blank is text", QStringLiteral("- one\n-two"), {Paragraph{QStringLiteral("- one -two")}}},
        {"a blank line does not split", QStringLiteral("a\n   \nb"), {Paragraph{QStringLiteral("a b")}}},
        {"empty parts give nothing", QStringLiteral("\n\n\n\n"), {}},
        {"nothing", QString(), {}},
    };
    // The blocks are compared in order and by kind, so a paragraph with the same text as a bullet
    // would not match.
    for (const Case& c : cases) EXPECT_EQ(app::bodyBlocks(c.body), c.blocks) << c.what;
}

} // namespace
