// What can be done with a saved radio (start, tell the live one, pin, rename, delete with undo),
// the double-click rule of radio cards, and the geometry of a radio's three-cover art.
#include "app/ui/library/common/play_actions.h"
#include "app/ui/library/radios/radio_actions.h"
#include "app/ui/library/radios/radio_clicks.h"
#include "app/ui/library/radios/radio_seams.h"
#include "app/ui/library/radios/radio_third.h"

#include "tests/app/ui/library/library_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using app::RadioActions;
using app::RadioClicks;
using app::SavedRadio;

namespace {

// Keeps the last undo toast in place of showing it, so that a test can read its text and deadline
// and run the undo when it likes.
class RadioActionsTest : public kstest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        context_.undoToast = [this](qint64 deadline, const QString& message, std::function<void()> undo) {
            undoDeadline_ = deadline;
            undoText_ = message;
            undo_ = std::move(undo);
        };
        // The toast is put into the context before the actions are built from it, so they start
        // out with the version that records.
        actions_ = std::make_unique<app::LibraryActions>(context_);
    }
    // A radio started from an album of the folder source, as the player saves it.
    SavedRadio startAlbumRadio(const QString& album) {
        // An album radio needs an album with tracks in the folder source; album "a1" gets a1-t0,
        // a1-t1 and a1-t2. The seed below names the album by its combined id, the raw id behind
        // the prefix "f~".
        for (int i = 0; i < 3; ++i) folderTrack(album + QStringLiteral("-t%1").arg(i), album);
        ks::RadioSeed seed;
        seed.kind = ks::RadioKind::album;
        seed.id = QStringLiteral("f~") + album;
        seed.albumId = seed.id;
        seed.title = QStringLiteral("Album ") + album;
        run(app::PlayActions::startRadio(context(), seed));
        // Finds the saved radio by its seed, so the helper still works when a test starts several.
        // If none was saved, the test is marked as failed and goes on with an empty radio.
        for (const SavedRadio& radio : radios_.radios())
            if (radio.seed.id == seed.id) return radio;
        ADD_FAILURE() << "no radio was saved";
        return {};
    }

    // In milliseconds of the monotonic clock, the same clock the test advances by hand.
    qint64 undoDeadline_ = 0;
    QString undoText_;
    std::function<void()> undo_;
};

TEST(RadioClicks, aSecondClickOnTheSameRadioWithin400msIsADoubleClick) {
    struct Click {
        const char* radio;
        qint64 atUs;
        bool twice;
    };
    // Times are in microseconds. The limit itself is outside: 399 ms make a pair, 400 ms don't. A
    // pair is used up once reported, so in three quick clicks the third starts afresh. A first
    // click at time 0 must not pair with a click that never was.
    const struct {
        const char* what;
        std::vector<Click> clicks;
    } cases[] = {
        {"399 ms apart", {{"r1", 1'000'000, false}, {"r1", 1'399'000, true}}},
        {"400 ms apart", {{"r1", 1'000'000, false}, {"r1", 1'400'000, false}}},
        {"two radios", {{"r1", 1'000'000, false}, {"r2", 1'100'000, false}, {"r1", 1'200'000, false}}},
        {"three quick clicks", {{"r1", 1'000'000, false}, {"r1", 1'100'000, true}, {"r1", 1'200'000, false}}},
        {"the very first click", {{"r1", 0, false}}},
    };
    for (const auto& each : cases) {
        // A new object for every case, as a click remembered from the last case could pair with
        // the first of this one.
        RadioClicks clicks;
        for (const Click& click : each.clicks) {
            EXPECT_EQ(clicks.clickAt(QString::fromLatin1(click.radio), click.atUs), click.twice) << each.what << " at " << click.atUs;
            // The selection follows every click at once, whether or not it completes a pair, so a
            // single click selects without waiting for a second.
            EXPECT_EQ(clicks.selected(), QString::fromLatin1(click.radio)) << each.what;
        }
    }
}

TEST(RadioArtGeometry, theSeamsAndBandsSplitTheSquareInDiagonalThirds) {
    // Along a diagonal seam x + y is constant. In a square of 200 the sum runs from 0 to 400, so
    // thirds lie at 400/3 = 133.33 and 800/3 = 266.67.
    const app::RadioSeams::Lines big = app::RadioSeams::linesFor({200, 200});
    EXPECT_EQ(big.width, 2);
    ASSERT_EQ(big.lines.size(), 2);
    EXPECT_NEAR(big.lines[0].p1().x() + big.lines[0].p1().y(), 133.33, 0.01);
    EXPECT_NEAR(big.lines[1].p1().x() + big.lines[1].p1().y(), 266.67, 0.01);
    EXPECT_EQ(big.lines[0].p1(), QPointF(0, 400.0 / 3));   // leaves the left edge
    EXPECT_EQ(big.lines[0].p2(), QPointF(400.0 / 3, 0));   // meets the top edge
    EXPECT_NEAR(big.lines[1].p1().x(), 200.0 / 3, 1e-9);   // leaves the bottom edge
    EXPECT_EQ(big.lines[1].p1().y(), 200);
    EXPECT_EQ(big.lines[1].p2().x(), 200);                 // meets the right edge
    // The seam is 2 wide from a width of 64 on and 1 below it; 64 and 63 are tried at the same
    // height of 300 to find the edge.
    EXPECT_EQ(app::RadioSeams::linesFor({48, 48}).width, 1);
    EXPECT_EQ(app::RadioSeams::linesFor({64, 300}).width, 2);
    EXPECT_EQ(app::RadioSeams::linesFor({63, 300}).width, 1);

    // The three bands cover the rounded square once: corners in the outer bands, the middle in
    // band 1, at every size the cards take (fractional ones too, where a general path
    // intersection dropped the middle band), and nothing past the rounded corners.
    for (const double side : {200.0, 189.6, 168.0, 40.0}) {
        SCOPED_TRACE(side);
        const QSizeF box(side, side);
        const double radius = 6;
        const QPolygonF bands[] = {app::RadioThird::shapeOf(0, box, radius), app::RadioThird::shapeOf(1, box, radius),
                                   app::RadioThird::shapeOf(2, box, radius)};
        // Takes a point as fractions of the side and gives its band, or -1 unless exactly one band
        // holds it. A gap and an overlap thus both fail the checks below.
        const auto bandOf = [&](double x, double y) {
            int found = -1, count = 0;
            for (int i = 0; i < 3; ++i)
                if (bands[i].containsPoint(QPointF(x * side, y * side), Qt::OddEvenFill)) found = i, ++count;
            return count == 1 ? found : -1;
        };
        // With fractions the sum runs from 0 to 2 and the seams lie at 0.667 and 1.333. The points
        // sum to 0.2, 1.0 and 1.8, one for each band; the two other corners sum to 1.0 and belong
        // to the middle.
        EXPECT_EQ(bandOf(0.1, 0.1), 0);
        EXPECT_EQ(bandOf(0.5, 0.5), 1);
        EXPECT_EQ(bandOf(0.9, 0.9), 2);
        EXPECT_EQ(bandOf(0.9, 0.1), 1);
        EXPECT_EQ(bandOf(0.1, 0.9), 1);
        // At side 200 this is the point (1, 1). It is about 7.07 from the centre of the corner's
        // arc at (6, 6), beyond the radius of 6.
        EXPECT_EQ(bandOf(0.005, 0.005), -1) << "outside the rounded corner";
        // Adds up the signed areas of the bands by the shoelace formula. The sum is right only if
        // the bands all wind the same way; one that wound backwards would be subtracted.
        double area = 0;
        for (const QPolygonF& band : bands)
            for (qsizetype i = 0; i < band.size(); ++i) {
                // The remainder joins the last point to the first, which closes the polygon.
                const QPointF a = band.at(i), b = band.at((i + 1) % band.size());
                area += (a.x() * b.y() - b.x() * a.y()) / 2;
            }
        // Four rounded corners take (4 - π)r² off the square, about 30.9 for a radius of 6. At
        // side 40 that leaves 1569.1, with 3.2 allowed for arcs drawn as straight pieces.
        EXPECT_NEAR(area, side * side - (4 - M_PI) * radius * radius, side * side * 0.002);
    }
}

TEST_F(RadioActionsTest, theMenuOffersThePinByItsStateThenRenameAndDelete) {
    const SavedRadio radio = startAlbumRadio(QStringLiteral("a1"));
    // A new radio starts out pinned, so the first menu offers to unpin it.
    ASSERT_TRUE(radio.pinned);
    QList<app::FxMenuEntry> entries = RadioActions::menu(context(), radio);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].label, QStringLiteral("Unpin from sidebar"));
    EXPECT_EQ(entries[0].icon, QStringLiteral("pinFilled"));
    EXPECT_TRUE(entries[1].divider);
    EXPECT_EQ(entries[2].label, QStringLiteral("Rename"));
    EXPECT_EQ(entries[3].label, QStringLiteral("Delete"));
    EXPECT_TRUE(entries[3].destructive);

    entries[0].onTap();
    ASSERT_FALSE(radios_.radios().first().pinned);
    // The menu goes by the radio it is given, and that is a copy, so the changed radio is fetched
    // from the store before the menu is built again.
    entries = RadioActions::menu(context(), radios_.radios().first());
    EXPECT_EQ(entries[0].label, QStringLiteral("Pin to sidebar"));
    EXPECT_EQ(entries[0].icon, QStringLiteral("pin"));
}

TEST_F(RadioActionsTest, aDeletedRadioComesBackWhole_whenUndoneWithinItsToast) {
    SavedRadio radio = startAlbumRadio(QStringLiteral("a1"));
    // Unpinned and given a cover first, so that the radio differs from a newly made one. An undo
    // that merely made the radio again would not pass.
    radios_.setPinned(radio.id, false);
    ks::Track covered = folderTrack(QStringLiteral("c1"), QStringLiteral("ac"));
    covered.thumb = QStringLiteral("f~cover-c1");
    // Covers are handed over by the radio's name and not by its id.
    radios_.takeCovers({{radio.name, covered}});
    // Fetched again, because the copy from the start has neither the new pin state nor the cover
    // and could not be compared with the restored radio.
    radio = radios_.radios().first();
    ASSERT_EQ(radio.covers, QStringList{"f~cover-c1"});

    const qint64 now = clock_.monotonicMs();
    RadioActions::remove(context(), radio);
    EXPECT_TRUE(radios_.radios().isEmpty()) << "gone at once";
    EXPECT_EQ(undoText_, QStringLiteral("Deleted \"%1\"").arg(radio.name));
    // The undo stands for 5 seconds from the deletion. The 4900 ms below stay just inside that.
    EXPECT_EQ(undoDeadline_, now + 5000);
    ASSERT_TRUE(undo_);
    clock_.advance(4900);
    undo_();
    ASSERT_EQ(radios_.radios().size(), 1);
    EXPECT_EQ(radios_.radios().first(), radio) << "with its pin, covers and time made";
    // Undoing twice does not make a second copy.
    undo_();
    EXPECT_EQ(radios_.radios().size(), 1);
}

TEST_F(RadioActionsTest, renamingTrimsTheNameAndABlankOrCancelledNameChangesNothing) {
    const SavedRadio radio = startAlbumRadio(QStringLiteral("a1"));
    // The cases run in order on one radio. The first sets "Late night", and the other two have to
    // leave that name as it is: blank text trims down to nothing, and no value at all means the
    // dialog was cancelled.
    const struct {
        std::optional<QString> typed;
        QString after;
    } cases[] = {
        {QStringLiteral("  Late night  "), QStringLiteral("Late night")},
        {QStringLiteral("   "), QStringLiteral("Late night")},
        {std::nullopt, QStringLiteral("Late night")},
    };
    for (const auto& each : cases) {
        // Queues the answer before the rename asks for it, so the dialog never waits for a person.
        dialogs_.names.push_back(each.typed);
        run(RadioActions::rename(context(), radios_.radios().first()));
        EXPECT_EQ(radios_.radios().first().name, each.after) << each.typed.value_or(QStringLiteral("(cancelled)")).toStdString();
    }
    // The first dialog was offered the radio's name from before any of the renames.
    EXPECT_TRUE(dialogs_.asked.first().startsWith(QStringLiteral("name Rename radio | ") + radio.name));
}

TEST_F(RadioActionsTest, theLiveRadioIsTheOnePlayingItsOwnMix) {
    const SavedRadio first = startAlbumRadio(QStringLiteral("a1"));
    const SavedRadio second = startAlbumRadio(QStringLiteral("a2"));
    // The second one plays now.
    EXPECT_TRUE(RadioActions::live(service(), second));
    // Both radios were started by the player, but the later start replaced the first one's mix, so
    // one radio at most is live.
    EXPECT_FALSE(RadioActions::live(service(), first));

    // Playing the first again through its actions makes it the live one, under its own name.
    radios_.rename(first.id, QStringLiteral("Morning"));
    // The radio is read from the store after the rename, so that the player gets the new name as
    // its label. The live radio is then recognised although it was renamed.
    run(RadioActions::play(context(), radios_.radios().first()));
    EXPECT_EQ(service().contextLabel(), QStringLiteral("Morning"));
    SavedRadio renamed = radios_.radios().first();
    EXPECT_TRUE(RadioActions::live(service(), renamed));
    EXPECT_FALSE(RadioActions::live(service(), second));

    // A plain album is no radio.
    run(service().playContext(combined_.get(), {folderTrack(QStringLiteral("x1"), QStringLiteral("ax"))}, QStringLiteral("Album ax"), {}));
    // Playing something else ends the live state, even though the radio is still saved.
    EXPECT_FALSE(RadioActions::live(service(), renamed));
}

} // namespace
