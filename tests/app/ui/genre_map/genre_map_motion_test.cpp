// The genre map's geometry and motion without a window: projection and hit tests, the camera's
// easing, the frame loop and ambient drift on an injected clock, navigation (zoom, pitch, Escape,
// dives and surfacing, new data), clicks and double clicks, what the panels say, and the painter's
// plan of a frame (sprites, labels, readout).
#include "app/ui/genre_map/genre_map_state.h"
#include "app/ui/genre_map/map_painter.h"
#include "app/ui/genre_map/map_projection.h"
#include "app/ui/genre_map/star_cursor.h"
#include "ks_core/base/error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>

using app::GenreMapData;
using app::GenreMapState;
using app::genre_map::Camera;
using app::genre_map::Marker;
using app::genre_map::MapPainter;
using app::genre_map::Projection;
using app::genre_map::Scene;
using app::genre_map::StarCursor;

namespace {
namespace genre_map_motion {

constexpr double pi = 3.14159265358979323846;

// The id doubles as title and sort title, so a test can name an album by one string. With withId
// false the artist id stays unset, which is the case the artist panel's "canOpen" check needs.
ks::Album album(const QString& id, const QString& artist, QStringList genres, bool withId = true) {
    ks::Album made;
    made.id = id;
    made.title = id;
    made.sortTitle = id;
    made.artistName = artist;
    if (withId) made.artistId = QStringLiteral("ar-") + artist;
    made.library = ks::Library{QStringLiteral("f~1"), QStringLiteral("Music")};
    made.genres = std::move(genres);
    return made;
}

// Record i describes album i, because both lists keep the same order; artists refer to their
// albums by such indexes. The graph is built from the copied records, so moving the albums into
// the same call does not disturb it.
std::shared_ptr<GenreMapData> dataOf(QList<ks::Album> albums) {
    QList<ks::GenreAlbum> records;
    for (const ks::Album& a : albums) records.append(ks::GenreAlbum{a.artistName, a.genres});
    return std::make_shared<GenreMapData>(ks::GenreGraph::build(records), std::move(albums), QList<ks::Artist>{});
}

// Gives the first node with exactly this name, or -1. A test that goes on to use the result as an
// index has to be sure that the library holds the genre.
int genreNamed(const GenreMapData& data, const QString& name) {
    const QList<ks::GenreNode>& nodes = data.graph().nodes();
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return i;
    return -1;
}

// Rock in a cluster of four with Punk, Grunge and Metal, Jazz with its own artists, a Hub genre
// linked to twelve others.
QList<ks::Album> library() {
    // The totals matter to the panel tests: Rock ends with 11 albums (8 plain and 3 mixed), Jazz
    // with 4, and Hub with 12. Changing a count or an artist name here changes cluster sizes,
    // links and the texts expected further down.
    QList<ks::Album> albums;
    for (int i = 0; i < 8; ++i) albums.append(album(QStringLiteral("rock%1").arg(i), QStringLiteral("Band %1").arg(i % 4), {QStringLiteral("Rock")}));
    const QStringList near{QStringLiteral("Punk"), QStringLiteral("Grunge"), QStringLiteral("Metal")};
    for (int i = 0; i < 3; ++i) {
        // Each near genre gets one album shared with Rock and one of its own, both by a band that
        // also plays plain Rock. Band 0, for example, ties Punk to Rock through the tags and
        // through the artist.
        albums.append(album(QStringLiteral("mix%1a").arg(i), QStringLiteral("Band %1").arg(i), {QStringLiteral("Rock"), near[i]}));
        albums.append(album(QStringLiteral("mix%1b").arg(i), QStringLiteral("Band %1").arg(i), {near[i]}));
    }
    // Trio 0 and Trio 1 appear under no other genre and their albums carry a single tag, so Jazz
    // has no links and belongs to no cluster.
    for (int i = 0; i < 4; ++i) albums.append(album(QStringLiteral("jazz%1").arg(i), QStringLiteral("Trio %1").arg(i % 2), {QStringLiteral("Jazz")}));
    for (int i = 0; i < 12; ++i)
        albums.append(album(QStringLiteral("hub%1").arg(i), QStringLiteral("Roamer %1").arg(i), {QStringLiteral("Hub"), QStringLiteral("Leaf %1").arg(i)}));
    return albums;
}

// The lists run in parallel, one entry per star. The length of xs decides how many labels and
// colours are made, so ys, zs and sizes must be as long as xs.
Scene sceneOf(QList<double> xs, QList<double> ys, QList<double> zs, QList<double> sizes, QList<Marker> markers = {},
              std::optional<int> sun = std::nullopt) {
    QStringList labels;
    QList<QColor> colors;
    for (int i = 0; i < xs.size(); ++i) {
        labels.append(QStringLiteral("STAR %1").arg(i));
        colors.append(QColor(Qt::white));
    }
    return Scene({}, labels, QStringLiteral("CAPTION"), colors, sizes, xs, ys, zs, markers, sun);
}

// Value and goal are set alike, so no easing is pending and a projection made from this camera has
// exact, predictable numbers.
Camera straight(double distance) {
    Camera camera;
    camera.yaw = camera.yawGoal = 0;
    camera.pitch = camera.pitchGoal = 0;
    camera.distance = camera.distanceGoal = distance;
    return camera;
}

TEST(GenreMapProjection, DepthDiametersAndHits) {
    // With yaw and pitch 0 a star's depth is its z plus the distance.
    const Scene scene = sceneOf({0, 0.3, 0, 3, 0}, {0, 0, 0, 0, 0}, {-2.5, -2.5001, 0, 20, -2.49}, {1, 1, 0.1, 0, 1});
    // At distance 3 the z values give the depths 0.5, 0.4999, 3, 23 and 0.51: one star exactly on
    // the near limit, one just before it, and the rest behind it.
    const Projection p(scene, straight(3), QSizeF(800, 600), 0);
    EXPECT_DOUBLE_EQ(p.depth[0], 0.5);
    EXPECT_TRUE(p.shown(0)) << "depth 0.5 is drawn";
    EXPECT_FALSE(p.shown(1)) << "depth 0.4999 is not";
    EXPECT_EQ(p.d[1], 0.0);
    // The point is where star 1 would land if it were drawn, about 396 px from the middle (0.3 *
    // 660 / 0.4999). A star that is not drawn must not catch the pointer there.
    EXPECT_EQ(p.hit(p.mid + QPointF(0.3 * p.f / 0.4999, 0)), std::nullopt);
    for (int i : {0, 2, 3, 4}) {
        EXPECT_GE(p.d[i], 14.0);
        EXPECT_LE(p.d[i], 300.0);
    }
    EXPECT_DOUBLE_EQ(p.d[0], 300.0) << "right in front: the largest diameter";
    EXPECT_DOUBLE_EQ(p.d[3], 14.0) << "far away: the smallest";
    // The body is much smaller than the diameter of 14, so a hit test on the body alone would
    // leave a target of only 2 px around the centre.
    EXPECT_DOUBLE_EQ(p.body(3), 4.0);
    // The far small star: a hit radius of 10 px.
    EXPECT_EQ(p.hit(p.p[3] + QPointF(0, 9.9)), std::optional<int>(3));
    // Star 3 lies about 86 px from the middle (3 * 660 / 23), within the 150 px radius of star 0's
    // full diameter. Finding nothing here therefore also shows that a big star catches the pointer
    // on less than its whole diameter.
    EXPECT_EQ(p.hit(p.p[3] + QPointF(0, 10.1)), std::nullopt);
    EXPECT_EQ(p.farToNear.first(), 3);
    // Star 0 is nearer than star 2 and covers it: a pointer on star 2's centre hits star 0.
    EXPECT_EQ(p.hit(p.p[2]), std::optional<int>(0));
}

// The keyboard's current star among stars drawn where the table puts them in an 800 by 600 view:
// star 7 is not drawn (behind the camera) and star 6 lies outside the view.
TEST(GenreMapStarCursor, anArrowGoesToTheNearestDrawnStarOnItsSideWithinItsConeFirst) {
    const QList<QPointF> at{{400, 300}, {500, 310}, {700, 300}, {460, 400}, {300, 300}, {400, 100}, {900, 300}, {450, 300}};
    QList<double> zeros(at.size(), 0.0);
    // The scene's own positions do not matter, since the loop below overwrites every place and
    // diameter. A real projection is used only to get lists of the right length.
    Projection seen(sceneOf(zeros, zeros, zeros, QList<double>(at.size(), 1.0)), straight(3), QSizeF(800, 600), 0);
    for (int i = 0; i < at.size(); ++i) {
        seen.p[i] = at[i];
        // Diameter 0 is the mark of a star that is not drawn, as for the star before the near
        // limit in the test above. The others share one size, so size cannot influence the choice.
        seen.d[i] = i == 7 ? 0 : 20;
    }
    const QRectF view(0, 0, 800, 600);
    struct StarStep {
        const char* name;
        int from;
        int key;
        std::optional<int> skip;
        std::optional<int> to;
    };
    // In the first case star 7 is 50 px to the right but not drawn, and star 3 is 60 px right and
    // 100 down, so star 1 at 100 right and 10 down wins. Left from star 3, star 0 is nearer (60
    // across, 100 up) but too steep, so star 4 (160 across, 100 up) is taken.
    const QList<StarStep> steps = {
        {"Right passes a star not drawn and one outside its cone", 0, Qt::Key_Right, {}, 1},
        {"Right leaves out a star outside the view", 1, Qt::Key_Right, {}, 2},
        {"Right with nothing drawn that way", 2, Qt::Key_Right, {}, std::nullopt},
        {"Left", 0, Qt::Key_Left, {}, 4},
        {"Down takes the star below though it lies to the right too", 0, Qt::Key_Down, {}, 3},
        {"Up", 0, Qt::Key_Up, {}, 5},
        {"a farther star in the cone before a nearer one outside it", 3, Qt::Key_Left, {}, 4},
        {"outside every cone the nearest on that side", 2, Qt::Key_Down, {}, 1},
        {"the sun is never current", 4, Qt::Key_Right, 0, 1},
        {"a key that is no arrow", 0, Qt::Key_A, {}, std::nullopt},
    };
    for (const StarStep& step : steps) EXPECT_EQ(StarCursor::step(seen, view, step.from, step.key, step.skip), step.to) << step.name;

    EXPECT_EQ(StarCursor::start(seen, view, 2, std::nullopt), std::optional<int>(2)) << "the selected star";
    EXPECT_EQ(StarCursor::start(seen, view, std::nullopt, std::nullopt), std::optional<int>(0)) << "the one nearest the middle";
    EXPECT_EQ(StarCursor::start(seen, view, 7, std::nullopt), std::optional<int>(0)) << "a selected star not drawn";
    // With star 0 left out, star 4 is exactly 100 px from the middle and star 1 about 100.5 px, so
    // star 4 wins narrowly. Moving either place in the table can change this result.
    EXPECT_EQ(StarCursor::start(seen, view, std::nullopt, 0), std::optional<int>(4)) << "never the sun";

    // With a system's rim markers after the stars: marker 0 pinned at the right edge (place 8),
    // marker 1 not placed (place 9).
    seen.markers = {QPointF(780, 300), std::nullopt};
    // Places count on from the stars: with 8 stars, marker k is place 8 + k. Star 5 is the only
    // drawn star higher than the marker, so Up has to reach it although it is 380 px to the side.
    const QList<StarStep> withMarkers = {
        {"Right from the last star to the marker past it", 2, Qt::Key_Right, {}, 8},
        {"Left from the marker back to the star", 8, Qt::Key_Left, {}, 2},
        {"Up from the marker to the nearest star that way", 8, Qt::Key_Up, {}, 5},
        {"from a marker that is not placed nothing moves", 9, Qt::Key_Left, {}, std::nullopt},
    };
    for (const StarStep& step : withMarkers)
        EXPECT_EQ(StarCursor::stepWithMarkers(seen, view, step.from, step.key, step.skip), step.to) << step.name;
    EXPECT_EQ(StarCursor::step(seen, view, 2, Qt::Key_Right, std::nullopt), std::nullopt) << "stars alone leave the markers out";
}

TEST(GenreMapProjection, TopBandAndMarkers) {
    const Scene scene = sceneOf({0}, {0}, {0}, {1});
    const Projection plain(scene, straight(3), QSizeF(800, 600), 0);
    EXPECT_EQ(plain.mid, QPointF(400, 300));
    EXPECT_DOUBLE_EQ(plain.f, 1.1 * 600);
    // The band takes 100 px off the top: the middle moves to 100 + 500 / 2 = 350, and the scale
    // follows the 500 px that remain instead of the full 600.
    const Projection banded(scene, straight(3), QSizeF(800, 600), 100);
    EXPECT_EQ(banded.mid, QPointF(400, 350));
    EXPECT_DOUBLE_EQ(banded.f, 1.1 * 500);

    const QList<Marker> markers{Marker{0, 0, 10, QStringLiteral("ROCK"), Qt::white, 1},     // ahead, far: inside
                                Marker{0, 0, -10, QStringLiteral("JAZZ"), Qt::white, 2},    // behind on the axis
                                Marker{-3, 0, -10, QStringLiteral("SOUL"), Qt::white, 3},   // behind, to the left
                                Marker{40, 0, 0.5, QStringLiteral("FOLK"), Qt::white, 4}};  // off screen, right
    // Star 0 is given as the sun here, which makes the scene a system with rim markers around it.
    const Scene system = sceneOf({0}, {0}, {0}, {1.25}, markers, 0);
    const Projection p(system, straight(3), QSizeF(800, 600), 0);
    ASSERT_EQ(p.markers.size(), 4);
    ASSERT_TRUE(p.markers[0].has_value());
    EXPECT_EQ(*p.markers[0], QPointF(400, 300));
    EXPECT_FALSE(p.markers[1].has_value()) << "behind the camera on its axis";
    ASSERT_TRUE(p.markers[2].has_value());
    EXPECT_DOUBLE_EQ(p.markers[2]->x(), 24) << "behind and left: at the left edge of the box";
    ASSERT_TRUE(p.markers[3].has_value());
    // The right limit leaves room for the label: 800 - 34 - 30.4 = 735.6 for four characters. A
    // longer name is pinned further left, so that its text still ends inside the view.
    EXPECT_NEAR(p.markers[3]->x(), 800 - 34 - 7.6 * 4, 1e-9);
    // The hit area stretches to the right over the label, so 20 px beside the marker's point still
    // counts, while 11 px below it does not.
    EXPECT_EQ(p.hitMarker(system, *p.markers[3] + QPointF(20, 0)), std::optional<int>(3));
    EXPECT_EQ(p.hitMarker(system, *p.markers[3] + QPointF(0, 11)), std::nullopt);
    // A view narrower than 58 + 7.6 per character has no room for the marker.
    EXPECT_FALSE(Projection(system, straight(3), QSizeF(88, 600), 0).markers[0].has_value());
    // A four-character label needs 58 + 30.4 = 88.4 px, so a width of 88 is just too small and 90
    // is enough.
    EXPECT_TRUE(Projection(system, straight(3), QSizeF(90, 600), 0).markers[0].has_value());
}

// Two times run side by side: the fake clock drives idle time, the ambient timer and the gap
// between taps, while elapsed is the animation time handed to tick. A test that moves only the
// clock lets the drift run but leaves the easing where it is.
class GenreMapMotion : public ::testing::Test {
protected:
    // The clock is set before anything else, so nothing is timed on another one. The map is left
    // in its opening movement; tests that need a camera at rest call settle first.
    void SetUp() override {
        map.setClock(&clock);
        map.setSize(1000, 700);
        data = dataOf(library());
        map.setData(data);
    }
    // Frames at 60 Hz until the ticker stops (or the limit).
    int settle(int limit = 3000) {
        // The limit keeps a ticker that never stops from hanging the test. A returned count equal
        // to the limit means the movement was cut off, not finished.
        int frames = 0;
        while (map.ticking() && frames < limit) {
            // tick takes the running total in seconds and not the length of one frame, so elapsed
            // must keep growing through the whole test and is never reset.
            elapsed += 1.0 / 60;
            clock.advance(16);
            map.tick(elapsed);
            ++frames;
        }
        return frames;
    }
    // Unlike settle, this always runs the given number of steps: the clock goes on even when the
    // ticker has already stopped.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            elapsed += 1.0 / 60;
            clock.advance(16);
            if (map.ticking()) map.tick(elapsed);
        }
    }
    // The place holds only for the camera as it is now. Ask for it after settle, or the next frame
    // moves the star away from the point.
    QPointF pointOf(int star) const { return map.projection().p[star]; }
    int genre(const QString& name) const { return genreNamed(*data, name); }
    // A failed ASSERT leaves only this helper and not the calling test, so a test that goes on to
    // read the system can still run into a null pointer after a failure.
    void diveInto(int g) {
        map.dive(g, 0, 0, 0);
        settle();
        ASSERT_NE(map.system(), nullptr);
        ASSERT_EQ(map.system()->genre, g);
    }

    // The clock is declared before the map, and members are destroyed in reverse order, so the
    // clock outlives the map that holds its address.
    kstest::FakeClock clock;
    GenreMapState map;
    std::shared_ptr<GenreMapData> data;
    double elapsed = 0;
};

TEST_F(GenreMapMotion, OpensByEasingInAndThenDriftsUntilIdle) {
    EXPECT_EQ(MapPainter::readout(map.camera(), {}).section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("AZ 040°   EL +016°   R 4.7"));
    ASSERT_TRUE(map.ticking());
    // Staying below the limit proves that the ticker ended by itself; settle would also return if
    // it had merely run out of frames.
    EXPECT_LT(settle(), 3000) << "the ticker stops";
    EXPECT_FALSE(map.ticking());
    EXPECT_NEAR(map.camera().distance, 3.1, 0.0001);
    EXPECT_TRUE(MapPainter::readout(map.camera(), {}).startsWith(QStringLiteral("AZ 040°   EL +016°   R 3.1")));
    ASSERT_TRUE(map.ambientRunning()) << "the idle drift runs on the ambient timer";

    // Up to 2.5 s without input nothing turns; after that 0.045 rad/s.
    while (map.idle() < 2.4) clock.advance(33);
    const double before = map.camera().yaw;
    clock.advance(33 * 3);
    while (map.idle() < 3.0) clock.advance(33);
    // Measuring starts at 3.0 s, well past the 2.5 s threshold, so the whole interval lies inside
    // the drift. Dividing by the change in idle time makes the result independent of the timer's
    // step: about 0.99 s turns the camera by about 0.045 rad.
    const double start = map.camera().yaw;
    const double idleAtStart = map.idle();
    clock.advance(33 * 30);
    EXPECT_NEAR((map.camera().yaw - start) / (map.idle() - idleAtStart), 0.045, 1e-6);
    EXPECT_GE(start, before);
    // At 45 s the drift ends and no timer is left.
    clock.advance(45'000);
    EXPECT_FALSE(map.ambientRunning());
    const double stopped = map.camera().yaw;
    clock.advance(5'000);
    EXPECT_EQ(map.camera().yaw, stopped);
    EXPECT_FALSE(map.ticking());
    // Input wakes it again.
    map.wheel(120);
    EXPECT_TRUE(map.ticking());
    EXPECT_EQ(map.idle(), 0);
}

TEST_F(GenreMapMotion, BackgroundStopsTheAmbientLoop) {
    settle();
    ASSERT_TRUE(map.ambientRunning());
    map.setResumed(false);
    EXPECT_FALSE(map.ambientRunning());
    const double yaw = map.camera().yaw;
    clock.advance(5'000);
    EXPECT_EQ(map.camera().yaw, yaw);
    // Only 5 s passed in the background, so the 45 s limit of the drift is not reached and the
    // timer may start again.
    map.setResumed(true);
    EXPECT_TRUE(map.ambientRunning()) << "idle for less than 45 s";
    map.setTickerOn(false);
    EXPECT_FALSE(map.ambientRunning()) << "a hidden view runs nothing";
}

TEST_F(GenreMapMotion, ZoomAndPitchStayInTheirRanges) {
    settle();
    // The size of the step is deliberate: by the factor checked below, exp(1e6 * 0.0012) overflows
    // to infinity and the opposite step gives 0. Both must still end on a limit. The goal is
    // compared because the distance itself only eases towards it.
    map.wheel(1e6);
    EXPECT_DOUBLE_EQ(map.camera().distanceGoal, 6.0);
    map.wheel(-1e6);
    EXPECT_DOUBLE_EQ(map.camera().distanceGoal, 1.2);
    map.wheel(120);
    // One notch of 120 multiplies the distance by exp(0.144), about 1.155, so the goal goes from
    // 1.2 to about 1.386. Zoom is a factor, not an added amount.
    EXPECT_NEAR(map.camera().distanceGoal, 1.2 * std::exp(120 * 0.0012), 1e-12) << "scrolling down moves away";
    map.dragStart();
    map.dragUpdate(0, 0, 100, 2);
    // A scale above 1 brings the camera closer and one below 1 moves it away, the inverse of the
    // distance. Both values are extreme enough to end on a limit.
    EXPECT_DOUBLE_EQ(map.camera().distanceGoal, 1.2);
    map.dragUpdate(0, 0, 0.01, 2);
    EXPECT_DOUBLE_EQ(map.camera().distanceGoal, 6.0);
    map.dragUpdate(10, 1e5, 1, 1);
    // A drag turns the camera directly, so pitch is read here and not its goal. The limit of 1.35
    // rad stays short of a quarter turn (about 1.571), so the camera never looks straight down the
    // vertical axis.
    EXPECT_DOUBLE_EQ(map.camera().pitch, -1.35);
    map.dragUpdate(0, -1e6, 1, 1);
    EXPECT_DOUBLE_EQ(map.camera().pitch, 1.35);
    EXPECT_TRUE(map.dragging());
    map.dragEnd(1000);
    // The release speed becomes a spin of -1000 * 0.008 * 0.35 = -2.8, opposite in sign to the
    // drag.
    EXPECT_NEAR(map.camera().spin, -1000 * 0.008 * 0.35, 1e-12) << "a fling keeps turning";
    map.dragStart();
    map.dragEnd(0.5);
    // The small spin is looked at after one more frame, since the frame loop is what lets a spin
    // die out.
    frames(1);
    EXPECT_EQ(map.camera().spin, 0) << "a slow release leaves no spin";
}

TEST_F(GenreMapMotion, EscapeLadderAndTransitions) {
    settle();
    // The false result tells the caller that there was nothing to clear or leave; each successful
    // step of the ladder returns true.
    EXPECT_FALSE(map.escape()) << "nothing selected in the overview";
    const int rock = genre(QStringLiteral("Rock"));
    map.select(rock);
    EXPECT_EQ(map.mode(), QStringLiteral("genre"));
    EXPECT_TRUE(map.escape());
    EXPECT_EQ(map.mode(), QStringLiteral("overview"));

    map.select(rock);
    map.diveSelected();
    EXPECT_TRUE(map.shifting());
    EXPECT_EQ(map.mode(), QStringLiteral("overview")) << "the hint shows while the transition runs";
    map.dive(genre(QStringLiteral("Jazz")), 0, 0, 0);
    // Twenty frames are a third of a second, which lies inside the transition: long enough for the
    // fade to have begun, too short for it to be over.
    frames(20);
    EXPECT_LT(map.fade(), 1.0);
    settle();
    ASSERT_NE(map.system(), nullptr);
    EXPECT_EQ(map.system()->genre, rock) << "the second dive was ignored";
    EXPECT_FALSE(map.shifting());
    EXPECT_EQ(map.fade(), 1.0);
    EXPECT_EQ(map.mode(), QStringLiteral("system"));
    EXPECT_EQ(map.accessibleLabel(), QStringLiteral("Artists in Rock"));

    // In a system star 0 is the sun, so artists start at index 1.
    map.select(1);
    EXPECT_EQ(map.mode(), QStringLiteral("artist"));
    map.select(0);
    EXPECT_EQ(map.mode(), QStringLiteral("system")) << "selecting the sun clears the selection";
    map.select(1);
    EXPECT_TRUE(map.escape());
    EXPECT_EQ(map.mode(), QStringLiteral("system"));
    EXPECT_TRUE(map.escape());
    EXPECT_TRUE(map.shifting());
    settle();
    EXPECT_EQ(map.system(), nullptr);
    EXPECT_EQ(map.selected(), std::optional<int>(rock)) << "surfacing selects the genre dived into";
}

TEST_F(GenreMapMotion, WithoutAnimationsEverythingJumps) {
    settle();
    map.setStill(true);
    EXPECT_FALSE(map.ambientRunning());
    map.select(genre(QStringLiteral("Jazz")));
    EXPECT_DOUBLE_EQ(map.camera().distance, 2.4);
    // Zoom multiplies the distance: 2.4 * 1.5 = 3.6. With animations off the distance itself
    // changes at once and not only its goal.
    map.zoom(1.5);
    EXPECT_DOUBLE_EQ(map.camera().distance, 3.6);
    map.diveSelected();
    EXPECT_FALSE(map.shifting());
    ASSERT_NE(map.system(), nullptr) << "the scene swaps at once";
    EXPECT_DOUBLE_EQ(map.camera().distance, 3.1);
    settle();
    EXPECT_FALSE(map.ticking());
    EXPECT_FALSE(map.ambientRunning());
}

TEST_F(GenreMapMotion, NewDataKeepsTheDivedGenreAndTheSelectedArtist) {
    settle();
    const int rock = genre(QStringLiteral("Rock"));
    diveInto(rock);
    map.select(2);
    // The label is remembered instead of the index, because new data may number the stars
    // differently; the selection has to follow the artist.
    const QString label = map.scene().labels[2];
    QList<ks::Album> more = library();
    // Putting the new album first shifts every old album index by one and lets Jazz come before
    // Rock in the records, so a map that kept plain indexes could end up on another genre or
    // artist.
    more.prepend(album(QStringLiteral("new"), QStringLiteral("Newcomer"), {QStringLiteral("Jazz")}));
    data = dataOf(more);
    map.setData(data);
    ASSERT_NE(map.system(), nullptr);
    EXPECT_EQ(data->graph().nodes()[map.system()->genre].name, QStringLiteral("Rock"));
    ASSERT_TRUE(map.selected().has_value());
    EXPECT_EQ(map.scene().labels[*map.selected()], label);

    // Data without the genre goes back to the overview.
    QList<ks::Album> without;
    for (const ks::Album& a : library())
        if (!a.genres.contains(QStringLiteral("Rock"))) without.append(a);
    map.setData(dataOf(without));
    EXPECT_EQ(map.system(), nullptr);
    EXPECT_EQ(map.mode(), QStringLiteral("overview"));
    // The camera's target has to return to the origin; otherwise the overview would stay centred
    // on the place of a genre that is gone.
    EXPECT_DOUBLE_EQ(map.camera().txGoal, 0);
}

TEST_F(GenreMapMotion, ClicksSelectAndDoubleClicksDive) {
    settle();
    const int jazz = genre(QStringLiteral("Jazz"));
    struct Case {
        qint64 gapMs;
        double moved;
        bool dives;
    };
    // Only the first pair is quick and close enough. The second is too slow at 450 ms, the third
    // too far apart at 20 px, so each limit is tested alone.
    for (const Case& c : {Case{300, 5, true}, Case{450, 0, false}, Case{300, 20, false}}) {
        map.close();
        settle();
        // A full second separates the rounds, so the last tap of one round cannot pair with the
        // first tap of the next.
        clock.advance(1000);
        const QPointF at = pointOf(jazz);
        map.tap(at.x(), at.y());
        EXPECT_EQ(map.selected(), std::optional<int>(jazz));
        // Only the clock moves between the taps, not the ticker. The camera stays where it was,
        // and the star is still under the same point for the second tap.
        clock.advance(c.gapMs);
        map.tap(at.x() + c.moved, at.y());
        EXPECT_EQ(map.shifting(), c.dives) << c.gapMs << " ms, " << c.moved << " px";
        // The slow second tap must select the star again and not switch the selection off. The 20
        // px case is left out, because that tap may miss the star.
        if (!c.dives && c.moved == 0) EXPECT_EQ(map.selected(), std::optional<int>(jazz)) << "selected again";
        settle();
        if (map.system()) {
            map.surface();
            settle();
        }
    }
    // The central star of a system clears the selection; double clicks there never dive.
    diveInto(jazz);
    const QPointF sun = pointOf(0);
    map.tap(sun.x(), sun.y());
    EXPECT_EQ(map.selected(), std::nullopt);
    clock.advance(100);
    map.tap(sun.x(), sun.y());
    EXPECT_FALSE(map.shifting());
}

TEST_F(GenreMapMotion, PanelsSayWhatIsSelected) {
    settle();
    EXPECT_EQ(map.hint(), (QStringList{QStringLiteral("DRAG TO TURN  ·  SCROLL TO ZOOM"),
                                       QStringLiteral("CLICK A GENRE  ·  DOUBLE-CLICK TO DIVE IN")}));
    const int rock = genre(QStringLiteral("Rock"));
    const int jazz = genre(QStringLiteral("Jazz"));
    const int hub = genre(QStringLiteral("Hub"));
    ASSERT_TRUE(rock >= 0 && jazz >= 0 && hub >= 0);
    ASSERT_EQ(data->clusterOf(rock).size(), 4);

    map.select(rock);
    QVariantMap panel = map.genrePanel();
    EXPECT_EQ(panel.value("clusterLine").toString(), QStringLiteral("ROCK CLUSTER  ·  4 GENRES"));
    EXPECT_EQ(panel.value("playLabel").toString(), QStringLiteral("Play cluster"));
    EXPECT_EQ(map.clusterLabel(rock), QStringLiteral("Rock cluster"));

    map.select(jazz);
    panel = map.genrePanel();
    EXPECT_EQ(panel.value("clusterLine").toString(), QStringLiteral("NO CLUSTER"));
    EXPECT_EQ(panel.value("playLabel").toString(), QStringLiteral("Play genre"));
    EXPECT_EQ(map.clusterLabel(jazz), QStringLiteral("Jazz"));
    EXPECT_EQ(panel.value("counts").toString(), QStringLiteral("4 ALBUMS  ·  2 ARTISTS  ·  0 LINKS"));
    EXPECT_TRUE(panel.value("nearby").toList().isEmpty());

    map.select(hub);
    // Hub has twelve neighbours and its panel lists eight, so the length of the "nearby" list must
    // not be read as the number of links.
    ASSERT_EQ(data->graph().neighbours(hub).size(), 12);
    EXPECT_EQ(map.genrePanel().value("nearby").toList().size(), 8);

    // Hidden genres and artists in the third hint line.
    EXPECT_EQ(GenreMapState::count(1, QStringLiteral("ALBUM")), QStringLiteral("1 ALBUM"));
    EXPECT_EQ(GenreMapState::count(0, QStringLiteral("ALBUM")), QStringLiteral("0 ALBUMS"));
}

TEST(GenreMapPanels, ArtistKindsCountsAndChips) {
    // Nine other genres for one artist, one album of Jazz among three.
    QList<ks::Album> albums;
    for (int i = 0; i < 3; ++i) albums.append(album(QStringLiteral("j%1").arg(i), QStringLiteral("Player %1").arg(i), {QStringLiteral("Jazz")}));
    albums.append(album(QStringLiteral("w1"), QStringLiteral("Wanderer"), {QStringLiteral("Jazz")}, false));
    QStringList many;
    for (int i = 0; i < 9; ++i) many.append(QStringLiteral("Style %1").arg(i));
    // Nine further genres on one album exceed the six chips the panel shows. The third album
    // repeats Style 0, so it adds to the album total but not to the genres.
    albums.append(album(QStringLiteral("w2"), QStringLiteral("Wanderer"), many, false));
    albums.append(album(QStringLiteral("w3"), QStringLiteral("Wanderer"), {QStringLiteral("Style 0")}, false));
    const auto data = dataOf(albums);
    GenreMapState map;
    // Without animations the dive swaps the scene at once, so this test needs neither a clock nor
    // a frame loop.
    map.setStill(true);
    map.setSize(1000, 700);
    map.setData(data);
    const int jazz = genreNamed(*data, QStringLiteral("Jazz"));
    map.select(jazz);
    map.diveSelected();
    ASSERT_NE(map.system(), nullptr);
    int wanderer = -1;
    for (int k = 1; k < map.scene().count(); ++k)
        if (map.scene().labels[k] == QStringLiteral("WANDERER")) wanderer = k;
    ASSERT_GT(wanderer, 0);
    map.select(wanderer);
    const QVariantMap panel = map.artistPanel();
    EXPECT_EQ(panel.value("kind").toString(), QStringLiteral("CROSSOVER ARTIST"));
    EXPECT_EQ(panel.value("counts").toString(), QStringLiteral("1 ALBUM IN JAZZ  ·  3 IN ALL"));
    EXPECT_EQ(panel.value("alsoIn").toList().size(), 6);
    EXPECT_FALSE(panel.value("canOpen").toBool()) << "no artist id";
    // The covers show all three of Wanderer's albums, although only one of them is tagged Jazz.
    EXPECT_EQ(map.covers().size(), 3);
    EXPECT_EQ(map.artistLabel(*map.selectedArtist(), jazz), QStringLiteral("Wanderer · Jazz"));
    map.select(1);
    EXPECT_EQ(map.artistPanel().value("kind").toString(), QStringLiteral("CORE ARTIST"));
    EXPECT_TRUE(map.artistPanel().value("canOpen").toBool());
    EXPECT_TRUE(map.artistPanel().value("alsoIn").toList().isEmpty());

    app::GenreArtist share;
    share.albums = {0, 1, 2};
    share.total = 5;
    EXPECT_DOUBLE_EQ(share.share(), 0.6);
    // This makes 59 entries, not one entry with the value 59. Only the number of albums counts for
    // the share, giving 59 / 100, just under the 0.6 of the case before.
    share.albums = QList<int>(59);
    share.total = 100;
    EXPECT_LT(share.share(), 0.6);

    EXPECT_FALSE(GenreMapState::coversFit(583));
    EXPECT_TRUE(GenreMapState::coversFit(584));
    // Three columns with two gaps of 8 px give (264 - 16) / 3 = 82.67 px a side. Ten covers need
    // four rows, about 355 px high with their gaps: more than 200, so the grid scrolls, but less
    // than the 400 tried below.
    const QVariantMap grid = GenreMapState::coversLayout(264, 200, 10);
    EXPECT_EQ(grid.value("columns").toInt(), 3);
    EXPECT_NEAR(grid.value("side").toDouble(), 82.67, 0.005);
    EXPECT_EQ(grid.value("rows").toInt(), 4);
    EXPECT_TRUE(grid.value("scrolls").toBool());
    EXPECT_FALSE(GenreMapState::coversLayout(264, 400, 10).value("scrolls").toBool());
    const QVariantMap fade = GenreMapState::coversFade(0, 100, 200);
    EXPECT_EQ(fade.value("top").toDouble(), 1.0) << "the top edge is not faded until scrolled";
    EXPECT_EQ(fade.value("bottom").toDouble(), 0.0);
}

TEST(GenreMapTracks, AtMostEightLoadsAtOnceJoinedInAlbumOrder) {
    int inFlight = 0, most = 0;
    QList<QString> started;
    // The id is taken by value because the coroutine still reads it after its first wait, when a
    // reference to the caller's string might no longer be valid. The counters are captured by
    // reference and outlive the loads, as the test waits for the whole result.
    std::function<QCoro::Task<QList<ks::Track>>(QString)> load = [&](QString id) -> QCoro::Task<QList<ks::Track>> {
        ++inFlight;
        most = std::max(most, inFlight);
        started.append(id);
        // Later albums answer sooner.
        QCoro::Task<void> waiting = ks::Clock::system().sleep(50 - id.mid(1).toInt() % 8 * 5);
        // The wait is 50 ms for a0 and falls by 5 ms per album to 15 ms for a7, then starts again
        // at a8. Joining the tracks as they arrive would therefore give the wrong order.
        co_await std::move(waiting);
        --inFlight;
        ks::Track track;
        track.id = id + QStringLiteral("-t");
        co_return QList<ks::Track>{track};
    };
    QStringList ids;
    for (int i = 0; i < 30; ++i) ids.append(QStringLiteral("a%1").arg(i));
    const QList<ks::Track> tracks = kstest::runTask(GenreMapState::tracksOf(load, ids));
    EXPECT_LE(most, GenreMapState::tracksInFlight);
    // Reaching the limit exactly shows that the loads really overlap; loading one after another
    // would also satisfy the check above.
    EXPECT_EQ(most, GenreMapState::tracksInFlight);
    ASSERT_EQ(tracks.size(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(tracks[i].id, ids[i] + QStringLiteral("-t"));

    std::function<QCoro::Task<QList<ks::Track>>(QString)> failing = [](QString id) -> QCoro::Task<QList<ks::Track>> {
        // One failing album out of thirty is enough to fail the whole call, with its own message,
        // instead of giving a list with a gap.
        if (id == QStringLiteral("a3")) throw ks::Error(QStringLiteral("The server did not answer."));
        co_return QList<ks::Track>{};
    };
    EXPECT_EQ(kstest::failureOf(GenreMapState::tracksOf(failing, ids)), QStringLiteral("The server did not answer."));
}

TEST(GenreMapPainter, WhatAFrameDraws) {
    // Three stars nearly on one spot, the largest first.
    const Scene scene = sceneOf({0, 0.001, 0.002}, {0, 0, 0}, {0, 0, 0}, {1, 0.8, 0.6});
    Camera camera = straight(3);
    app::genre_map::Glow glow;
    // The input holds addresses of the scene, the camera and the glow, so these must live as long
    // as any painter made from it.
    MapPainter::Input in;
    in.scene = &scene;
    in.camera = &camera;
    in.glow = &glow.of(scene);
    in.font = MapPainter::baseFont();
    in.sprites = false;
    {
        const MapPainter frame(in, QSizeF(800, 600));
        EXPECT_TRUE(frame.halos().isEmpty()) << "no stars before the sprites are ready";
        ASSERT_EQ(frame.labels().size(), 1) << "overlapping labels are dropped";
        EXPECT_EQ(frame.labels()[0].star, 0);
    }
    in.sprites = true;
    in.selected = 2;
    in.hover = 1;
    {
        const MapPainter frame(in, QSizeF(800, 600));
        EXPECT_EQ(frame.halos().size(), 3);
        EXPECT_EQ(frame.cores().size(), 3);
        QList<int> labelled;
        for (const auto& label : frame.labels()) labelled.append(label.star);
        // At 0.001 units apart the stars lie a fraction of a pixel from each other, so every label
        // overlaps. Star 0 now loses its label although it is the largest: the selected star comes
        // first, then the hovered one.
        EXPECT_EQ(labelled, (QList<int>{2, 1})) << "the selected and hovered labels show even when they overlap";
    }
    in.fade = 0.5;
    EXPECT_TRUE(MapPainter(in, QSizeF(800, 600)).labels().isEmpty()) << "no labels while faded";
    EXPECT_TRUE(MapPainter(in, QSizeF(0, 600)).drawsNothing());
    EXPECT_TRUE(MapPainter(in, QSizeF(800, 0)).drawsNothing());

    in.artistShown = true;
    // With an artist shown the readout gives way from a width of 632 px on, so it is the narrower
    // view that keeps it.
    EXPECT_FALSE(MapPainter(in, QSizeF(632, 600)).readoutShown());
    EXPECT_TRUE(MapPainter(in, QSizeF(631, 600)).readoutShown());

    Camera turned;
    // A negative yaw wraps into 0 to 360, so -10 degrees reads 350. Elevation has the opposite
    // sign of pitch: 0.2 rad is about 11.5 degrees and reads -011.
    turned.yaw = -10 * pi / 180;
    turned.pitch = 0.2;
    EXPECT_TRUE(MapPainter::readout(turned, {}).startsWith(QStringLiteral("AZ 350°   EL -011°   R 4.7")));
}

// The star field draws each core over the middle of its square only: the core's picture must be
// empty outside it, or the cut would show as a square edge.
TEST(GenreMapPainter, TheCoreIsEmptyOutsideTheSquareItIsDrawnOver) {
    const QImage& core = app::genre_map::StarSprites::get().core;
    const int side = core.width();
    // This is the margin on each side of the centred square. With a side of 100 and a reach of
    // 0.5, for instance, it would be 25, and pixels 25 to 74 would be inside.
    const double inner = (1 - app::genre_map::StarSprites::coreReach) / 2 * side;
    int lit = 0, litOutside = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (qAlpha(core.pixel(x, y)) == 0) continue;
            ++lit;
            if (x < inner || x >= side - inner || y < inner || y >= side - inner) ++litOutside;
        }
    // Without this check a completely blank picture would pass the one below.
    EXPECT_GT(lit, 0);
    EXPECT_EQ(litOutside, 0);
}

} // namespace genre_map_motion
} // namespace
