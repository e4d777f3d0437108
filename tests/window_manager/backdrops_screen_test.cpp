// The backdrops, the collapsing hero and the rounded pictures drawn by their real shaders through
// Qt's RHI on OpenGL (Mesa's llvmpipe under Xvfb): each backdrop over three covers, the galaxy's
// resting stills, the warm-ups, a hero at rest, half folded and folded, a picture cut to its
// rounded corners as it changes, and the frosted backdrop of dialogs opened one over another.
// Pictures go to build/screenshots/.
#include "app/ui/fx/art/fx_art_images.h"
#include "app/ui/fx/art/galaxy_backdrop_state.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdlib>
#include "tests/support/app_qml_plugin.h"

namespace {

using kstest::QmlScene;
using namespace std::chrono_literals;

// Three covers made here: dark, bright and colourful.
struct Covers {
    // Deleted with its files when the struct goes, so a `Covers` has to be declared before the
    // scene that loads from it.
    QTemporaryDir dir;
    // File URLs as text, ready to be put into QML, not plain paths.
    QString dark, bright, colourful, photo;

    Covers() {
        // One image serves the first three covers in turn; each drawing starts by filling the
        // whole area, so nothing of the one before shows through.
        QImage image(400, 400, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is saved, here and for the
            // pictures below.
            QPainter p(&image);
            QLinearGradient night(0, 0, 400, 400);
            night.setColorAt(0, QColor(0x0B, 0x10, 0x24));
            night.setColorAt(1, QColor(0x02, 0x02, 0x06));
            p.fillRect(image.rect(), night);
            p.setBrush(QColor(0x6A, 0x18, 0x30));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(260, 150), 70, 70);
        }
        dark = save(image, "dark.png");
        {
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(0xF6, 0xF0, 0xE2));
            p.fillRect(QRect(0, 260, 400, 140), QColor(0xF2, 0xC4, 0xC0));
            p.setBrush(QColor(0xBF, 0xDD, 0xF5));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(200, 140), 90, 90);
        }
        bright = save(image, "bright.png");
        {
            QPainter p(&image);
            const QList<QColor> stripes{QColor(0xE6, 0x39, 0x46), QColor(0xF4, 0xA2, 0x61), QColor(0xE9, 0xC4, 0x6A),
                                        QColor(0x2A, 0x9D, 0x8F), QColor(0x26, 0x46, 0x9B), QColor(0x8E, 0x44, 0xAD)};
            // Six stripes of 67 rows make 402, so the 400 rows are covered and the last stripe
            // loses two.
            for (int i = 0; i < stripes.size(); ++i) p.fillRect(QRect(0, i * 67, 400, 67), stripes[i]);
        }
        colourful = save(image, "colourful.png");
        // Wider than high, unlike the covers, as the hero's photo is to fill a broad area.
        QImage wide(1200, 500, QImage::Format_RGB32);
        {
            QPainter p(&wide);
            QLinearGradient sky(0, 0, 0, 500);
            sky.setColorAt(0, QColor(0x8F, 0xB8, 0xDE));
            sky.setColorAt(1, QColor(0xE8, 0xA8, 0x7C));
            p.fillRect(wide.rect(), sky);
            p.fillRect(QRect(0, 380, 1200, 120), QColor(0x3B, 0x2F, 0x2F));
        }
        photo = save(wide, "photo.png");
    }
    QString save(const QImage& image, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    }
};

// The shared test main falls back to the "offscreen" platform when none is set, so a plain run
// stops matching here with a hint at the script to use.
void requireGl() {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under scripts/with-window-manager";
}

// Gives a function that a scene runs on its QML engine, to install the shared picture source
// there. Scenes that load covers or photos pass it; those that draw no pictures do without.
std::function<void(QQmlEngine&)> withPictures() {
    return [](QQmlEngine& engine) { app::FxArtImages::shared().install(engine); };
}

// Share of the box's pixels that are not the flat colour.
double drawnShare(const QImage& image, QRect box, QRgb flat) {
    // Looks at every fourth pixel in both directions and forces alpha to opaque on both sides, so
    // that only the colour is compared. The box must lie inside the image and be at least 4 pixels
    // wide and high, or the divisor is 0. The result is approximate: a box of 150 by 120 has 38 *
    // 30 = 1140 samples over 37 * 30 = 1110, about 1.03 when all differ, so compare it with a
    // threshold.
    int count = 0;
    for (int y = box.top(); y < box.bottom(); y += 4)
        for (int x = box.left(); x < box.right(); x += 4) count += (image.pixel(x, y) | 0xFF000000u) != (flat | 0xFF000000u);
    return double(count) / ((box.width() / 4) * (box.height() / 4));
}

// Lets the event loop run for `time`.
void runFor(std::chrono::milliseconds time) {
    // Waits on a clock while events go on being handled, so animations advance, which a plain
    // sleep would prevent. The limit of two seconds more leaves it to the clock, not the time-out,
    // to end the wait.
    QElapsedTimer clock;
    clock.start();
    kstest::runUntil([&] { return clock.elapsed() >= time.count(); }, time + 2s);
}

// Runs all nine pairs of backdrop and cover, each in a scene of its own, and waits on a different
// sign of readiness for each kind before it takes the picture.
TEST(BackdropsScreen, eachBackdropDrawsBehindThreeCovers) {
    requireGl();
    Covers covers;
    const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("art"), QStringLiteral("ArtBackdrop { objectName: \"backdrop\"; anchors.fill: parent; uri: \"%1\" }")},
        {QStringLiteral("prism"), QStringLiteral("PrismBackdrop { objectName: \"backdrop\"; anchors.fill: parent }")},
        {QStringLiteral("galaxy"), QStringLiteral("GalaxyBackdrop { objectName: \"backdrop\"; anchors.fill: parent }")},
    };
    const QList<QPair<QString, QString>> coverList = {
        {QStringLiteral("dark"), covers.dark}, {QStringLiteral("bright"), covers.bright},
        {QStringLiteral("colourful"), covers.colourful}};
    for (const auto& [kind, backdrop] : kinds) {
        for (const auto& [coverName, cover] : coverList) {
            SCOPED_TRACE((kind + QLatin1Char(' ') + coverName).toStdString());
            // The cover is put into the backdrop's own text first, and only where that has a "%1":
            // the prism and galaxy texts have no place for it, and arg() warns when there is none.
            // The three texts then go in with one call, so a percent sign in one of them is not
            // taken for a marker.
            const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 720; height: 320
    color: Fx.panel
    %1
    FxArt { x: 32; y: 44; width: 232; height: 232; radius: 8; shadow: true; address: "%2"; decodeWidth: 256 }
    FxText { x: 296; y: 150; style: Fx.pageHero; text: "%3" }
}
)").arg(backdrop.contains(QLatin1String("%1")) ? backdrop.arg(cover) : backdrop, cover, coverName);
            QmlScene scene(qml, QSize(720, 320), withPictures());
            QQuickItem* item = scene.item(QStringLiteral("backdrop"));
            ASSERT_TRUE(item);
            // Drawn once its shader is in (and, for the artwork, its palette and its 600 ms rise).
            if (kind == QLatin1String("art")) {
                ASSERT_TRUE(kstest::runUntil([&] { return item->property("shown").toDouble() >= 1; }, 20s));
            } else if (kind == QLatin1String("prism")) {
                // `age` has to pass 1.4 before the picture is taken, so that the prism is not
                // caught just as it appears.
                ASSERT_TRUE(kstest::runUntil([&] { return item->property("age").toDouble() >= 1.4; }, 30s));
            } else {
                // The galaxy is ready when its state object says that a still is shown, which
                // comes after its intro; hence the longest wait of the three.
                auto* sky = qvariant_cast<app::GalaxyBackdropState*>(item->property("skyModel"));
                ASSERT_TRUE(sky);
                ASSERT_TRUE(kstest::runUntil([&] { return sky->showsStill(); }, 60s));
            }
            // The box sampled next spans x 560 to 709 and y 10 to 129: right of the cover, which
            // ends at 264, and above the title at 150. What differs from the panel colour there
            // comes from the backdrop.
            scene.save(QStringLiteral("backdrop_%1_%2").arg(kind, coverName));
            // The backdrop paints the area beside the cover (not the flat panel).
            EXPECT_GT(drawnShare(scene.grab(), QRect(560, 10, 150, 120), 0xFF16151A), 0.5);
        }
    }
}

// Follows one card through moving, hidden and moving again. `movingDrawings` and `still` must
// change together: a card that kept a still picture while its backdrop moves would show a frozen
// one.
TEST(BackdropsScreen, aShellCardDrawsStraightWhileItsArtworkBackdropMovesAndIsOneStillPictureOnceItStops) {
    requireGl();
    Covers covers;
    const QString qml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 720; height: 360
    color: Fx.base
    ShellCard {
        objectName: "card"
        x: 10; y: 10; width: 700; height: 340
        surround: Fx.base
        ArtBackdrop { objectName: "backdrop"; anchors.fill: parent; uri: "%1" }
    }
}
)").arg(covers.colourful);
    QmlScene scene(qml, QSize(720, 360), withPictures());
    QQuickItem* card = scene.item(QStringLiteral("card"));
    QQuickItem* backdrop = scene.item(QStringLiteral("backdrop"));
    ASSERT_TRUE(card && backdrop);
    // The backdrop's rise has to be over first, so that the steps measured below come from its
    // steady movement.
    ASSERT_TRUE(kstest::runUntil([&] { return backdrop->property("shown").toDouble() >= 1; }, 20s));
    // Moving: counted in its card, which keeps no still picture of it.
    EXPECT_EQ(card->property("movingDrawings").toInt(), 1);
    EXPECT_FALSE(card->property("still").toBool());
    // Half a second of running should move it by about 0.5; the range from 0.3 to 0.7 leaves room
    // for uneven frames yet catches a stop or a doubled speed.
    const double moved = backdrop->property("moved").toDouble();
    runFor(500ms);
    const double step = backdrop->property("moved").toDouble() - moved;
    EXPECT_GT(step, 0.3);
    EXPECT_LT(step, 0.7);
    scene.save(QStringLiteral("backdrop_art_in_a_shell_card"));
    // Gone from sight, it stands still and the card is one picture again.
    backdrop->setVisible(false);
    // The card notices the change through the event loop, so it is polled rather than read at
    // once.
    ASSERT_TRUE(kstest::runUntil([&] { return card->property("still").toBool(); }, 5s));
    EXPECT_EQ(card->property("movingDrawings").toInt(), 0);
    // Compared for exact equality after the pause: a hidden backdrop must not advance by even one
    // frame.
    const double stopped = backdrop->property("moved").toDouble();
    runFor(300ms);
    EXPECT_EQ(backdrop->property("moved").toDouble(), stopped);
    backdrop->setVisible(true);
    // Showing the backdrop again has to undo the still picture and the count without anything else
    // being touched.
    ASSERT_TRUE(kstest::runUntil([&] { return !card->property("still").toBool(); }, 5s));
    EXPECT_EQ(card->property("movingDrawings").toInt(), 1);
}

// The address names a file that does not exist, so no colours can be taken from it, and the
// backdrop must stay out of the way instead of drawing a default.
TEST(BackdropsScreen, artworkWithoutAPaletteLeavesTheBackdropEmpty) {
    requireGl();
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 300; height: 200
    color: Fx.panel
    ArtBackdrop { objectName: "backdrop"; anchors.fill: parent; uri: "file:///no/such/cover.png" }
}
)"), QSize(300, 200), withPictures());
    QQuickItem* item = scene.item(QStringLiteral("backdrop"));
    // The palette settles as empty; nothing is drawn.
    for (int i = 0; i < 10; ++i) scene.waitForFrame();
    // The shader item itself must be invisible; a transparent one would look the same in the grab.
    EXPECT_FALSE(scene.item(QStringLiteral("artBackdropShader"))->isVisible());
    EXPECT_EQ(item->property("shown").toDouble(), 0);
    // Exactly 0 is right here: the share is a count divided by the samples, and not one sample may
    // differ from the panel.
    EXPECT_EQ(drawnShare(scene.grab(), QRect(10, 10, 280, 180), 0xFF16151A), 0);
}

// Takes the galaxy from its intro to rest, then wakes it with pulses and sees it come to rest
// again. The order matters: the pulses are meant to hit a resting galaxy.
TEST(BackdropsScreen, galaxyRestsOnStillsAndPulsesStayBounded) {
    requireGl();
    // The `warp` object has no part but its signal; the test emits it from outside to stand for
    // the events that make the galaxy pulse.
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 720; height: 450
    color: Fx.surface
    QtObject { id: signal; objectName: "warp"; signal pulse() }
    GalaxyBackdrop { objectName: "galaxy"; anchors.fill: parent; warp: signal }
}
)"), QSize(720, 450));
    QQuickItem* galaxy = scene.item(QStringLiteral("galaxy"));
    auto* sky = qvariant_cast<app::GalaxyBackdropState*>(galaxy->property("skyModel"));
    ASSERT_TRUE(sky);
    // The live phase is awaited by itself, so that a failure tells an intro that never began from
    // one that never ended.
    ASSERT_TRUE(kstest::runUntil([&] { return sky->live(); }, 20s)) << "the intro did not start";
    scene.save(QStringLiteral("galaxy_intro"));
    ASSERT_TRUE(kstest::runUntil([&] { return sky->showsStill(); }, 60s)) << "the intro did not come to rest";
    EXPECT_TRUE(sky->resting());
    // At rest the shader is out of the frame and the still is shown, refreshed three times a second.
    EXPECT_EQ(scene.item(QStringLiteral("galaxyBackdropShader"))->opacity(), 0);
    EXPECT_TRUE(scene.item(QStringLiteral("galaxyStill"))->isVisible());
    // `stills` goes up with each refreshed still. Three more than now shows that the refreshing
    // goes on at rest, which one visible still would not prove.
    const int stills = galaxy->property("stills").toInt();
    ASSERT_TRUE(kstest::runUntil([&] { return galaxy->property("stills").toInt() >= stills + 3; }, 20s));
    scene.save(QStringLiteral("galaxy_rest"));
    EXPECT_GT(drawnShare(scene.grab(), QRect(0, 0, 720, 450), 0xFF0F0E12), 0.01);

    // Three pulses in a row: live again, energy at most 1.6, then back to rest.
    QObject* warp = scene.root()->findChild<QObject*>(QStringLiteral("warp"));
    ASSERT_TRUE(warp);
    // A signal can be invoked by name like a method. Sender and receiver share this thread, so the
    // pulses take effect before the call returns and the state can be checked on the next line.
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(warp, "pulse");
    EXPECT_TRUE(sky->live());
    EXPECT_LE(sky->energy(), 1.6);
    scene.waitForFrame();
    scene.save(QStringLiteral("galaxy_warp"));
    // The energy is read at every poll on the way back to rest, so a rise that comes after the
    // first check is seen too; at the end alone it would have died down.
    double highest = 0;
    ASSERT_TRUE(kstest::runUntil([&] {
        highest = std::max(highest, sky->energy());
        return sky->showsStill();
    }, 90s));
    EXPECT_LE(highest, 1.6);
}

// Both warm-ups report through a callback that gets an error text. The two properties start as
// null, so null means "not called back yet" and an empty text means "done without error".
TEST(BackdropsScreen, warmUpsDrawTheirFrameOffscreen) {
    requireGl();
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 200; height: 100
    color: Fx.panel
    property var art: null
    property var galaxy: null
    BackdropWarmUp {
        id: warm
        Component.onCompleted: {
            warm.art(error => parent.art = error)
            warm.galaxy(error => parent.galaxy = error)
        }
    }
}
)"), QSize(200, 100));
    ASSERT_TRUE(kstest::runUntil([&] {
        return !scene.root()->property("art").isNull() && !scene.root()->property("galaxy").isNull();
    }, 30s));
    // toString() is empty for null as well, so these checks mean something only after the wait
    // above.
    EXPECT_EQ(scene.root()->property("art").toString(), QString());
    EXPECT_EQ(scene.root()->property("galaxy").toString(), QString());
}

// Takes three texts: %1 the cover, used for the backdrop and the tile alike, %2 the photo, which
// may be empty, and %3 the title. The hero lies over the Flickable, not in it, so an empty item as
// high as its extent keeps its place at the top of the column. The sixteen rows add 16 * 44 = 704
// pixels, and the fold room at the end belongs to the scrolling that folds the hero. The aliases
// let the test reach view and hero from the root.
const QString heroPage = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 900; height: 640
    color: Fx.panel
    property alias view: view
    property alias hero: hero
    HeroSpillLink { id: link }
    HeroSpill {
        anchors.fill: parent
        link: link
        flickable: view
        Flickable {
            id: view
            objectName: "view"
            anchors.fill: parent
            contentHeight: column.height
            Column {
                id: column
                width: view.width
                Item { width: 1; height: hero.extent }
                Repeater {
                    model: 16
                    Rectangle {
                        width: column.width; height: 44
                        color: index % 2 ? "transparent" : Qt.rgba(1, 1, 1, 0.02)
                        FxText { x: 32; anchors.verticalCenter: parent.verticalCenter; text: (index + 1) + "  Track number " + (index + 1) }
                    }
                }
                HeroFoldRoom { hero: hero; flickable: view }
            }
        }
        CollapsingHero {
            id: hero
            objectName: "hero"
            flickable: view
            spillLink: link
            pinned: true
            art: "%1"
            photo: "%2"
            eyebrow: "Album"
            title: "%3"
            artSize: 232
            artTile: Component {
                FxArt { property bool changeable: false; address: "%1"; radius: 8; decodeWidth: 256 }
            }
            details: Component { FxText { text: "Northern Lights Ensemble · 2024 · 12 tracks, 48 min"; style: Fx.body } }
            actions: Component {
                Row {
                    spacing: 10
                    FxPill { label: "Play"; icon: "play"; primary: true; action: () => {} }
                    FxPill { label: "Shuffle"; icon: "shuffle"; action: () => {} }
                }
            }
            barActions: Component {
                Row {
                    spacing: 8
                    FxIconButton { icon: "play"; tooltip: "Play"; action: () => {} }
                    FxIconButton { icon: "more"; tooltip: "More"; action: () => {} }
                }
            }
        }
    }
}
)");

struct HeroShot {
    const char* name;
    double share; // of the fold (E - 80)
    // The progress the hero must report at that scroll position: 0 at rest, 1 when folded.
    double t;
};

// Scrolls a page made from `heroPage` to three positions, checks the hero's geometry at each and
// saves a picture. It leaves the page folded, which the photo test relies on afterwards.
void foldHero(QmlScene& scene, const QString& prefix) {
    QQuickItem* hero = scene.item(QStringLiteral("hero"));
    QQuickItem* view = scene.item(QStringLiteral("view"));
    ASSERT_TRUE(hero && view);
    // The extent grows as the contents are laid out, so it is read only once it is past 250, more
    // than the 232 of the artwork alone.
    ASSERT_TRUE(kstest::runUntil([&] { return hero->property("extent").toDouble() > 250; }, 10s));
    const double E = hero->property("extent").toDouble();
    for (const HeroShot& shot : {HeroShot{"rest", 0, 0}, HeroShot{"half", 0.5, 0.5}, HeroShot{"folded", 1, 1}}) {
        SCOPED_TRACE(shot.name);
        // The hero folds by E - 80 pixels, down to a bar of 80. With an E of 300, half of the fold
        // is a scroll of 0.5 * 220 = 110, which leaves a height of 190; the whole 220 leaves 80.
        view->setProperty("contentY", shot.share * (E - 80));
        scene.waitForFrame();
        // Hardly any tolerance: progress and height must follow from the scroll position itself,
        // not from an animation that trails behind it.
        EXPECT_NEAR(hero->property("t").toDouble(), shot.t, 1e-9);
        EXPECT_NEAR(hero->height(), std::max(80.0, E - shot.share * (E - 80)), 1e-9);
        const double barOpacity = scene.item(QStringLiteral("heroBarActions"))->opacity();
        const double actionsOpacity = scene.item(QStringLiteral("heroActions"))->opacity();
        // Only the two ends have fixed opacities, with one set of actions fully shown and the
        // other fully gone. The half-way shot is checked for progress and height alone.
        if (shot.t == 0) {
            EXPECT_EQ(barOpacity, 0);
            EXPECT_EQ(actionsOpacity, 1);
            EXPECT_EQ(scene.item(QStringLiteral("heroArt"))->width(), 232);
        } else if (shot.t == 1) {
            EXPECT_EQ(barOpacity, 1);
            EXPECT_EQ(actionsOpacity, 0);
            EXPECT_EQ(scene.item(QStringLiteral("heroArt"))->width(), 48);
            EXPECT_TRUE(scene.item(QStringLiteral("heroRule"))->isVisible());
            // In the bar the title has to fit on one line, even the long one of the first scene.
            EXPECT_EQ(scene.item(QStringLiteral("heroTitle"))->property("lineCount").toInt(), 1);
        }
        scene.save(QStringLiteral("%1_%2").arg(prefix, QString::fromLatin1(shot.name)));
    }
}

// Two scenes, each in a block of its own so that the first window is gone before the second is
// made: one with artwork alone, one with a photo too.
TEST(CollapsingHeroScreen, foldsFromRestThroughHalfToTheBar) {
    requireGl();
    Covers covers;
    {
        QmlScene scene(heroPage.arg(covers.colourful, QString(), QStringLiteral("Colours of a Long Northern Summer, Remastered and Expanded Edition")),
                       QSize(900, 640), withPictures());
        QQuickItem* backdrop = scene.item(QStringLiteral("heroBackdrop"));
        // The backdrop has to be fully shown before the folding starts, or the first pictures
        // would catch it half risen.
        ASSERT_TRUE(kstest::runUntil([&] { return backdrop->property("shown").toDouble() >= 1; }, 20s));
        // Without a photo there is no seam and no spill.
        EXPECT_FALSE(scene.root()->property("hero").value<QObject*>()->property("hasSeam").toBool());
        EXPECT_FALSE(scene.item(QStringLiteral("heroSpillBand"))->isVisible());
        foldHero(scene, QStringLiteral("hero_art"));
    }
    {
        QmlScene scene(heroPage.arg(covers.dark, covers.photo, QStringLiteral("Aurora Quartet")), QSize(900, 640),
                       withPictures());
        // Reached through the root's alias, as the properties read here belong to the hero itself.
        QObject* hero = scene.root()->property("hero").value<QObject*>();
        // The photo loads in the background; seam and spill are looked at only once it is there.
        ASSERT_TRUE(kstest::runUntil([&] { return hero->property("photoReady").toBool(); }, 20s));
        // With a photo and a spill link the photo runs on below the hero, and the colour backdrop is dropped.
        EXPECT_TRUE(hero->property("hasSeam").toBool());
        EXPECT_TRUE(scene.item(QStringLiteral("heroSpillBand"))->isVisible());
        // The item must not exist at all, which is stricter than being hidden.
        EXPECT_EQ(scene.item(QStringLiteral("heroBackdrop")), nullptr);
        foldHero(scene, QStringLiteral("hero_photo"));
        EXPECT_FALSE(scene.item(QStringLiteral("heroSpillBand"))->isVisible()); // gone once folded
    }
}

// A picture with rounded corners is cut from its own texture: the panel shows outside the corner's
// arc, the box shows the centred part of a wide picture (the crop of its fill), and the picture
// that takes its place is the one drawn, not the texture of the last.
TEST(RoundedPictureScreen, cutsTheCornersCropsTheFillAndFollowsANewPicture) {
    requireGl();
    QTemporaryDir dir;
    const auto saved = [&dir](const QImage& image, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        image.save(path);
        return QUrl::fromLocalFile(path).toString();
    };
    // Three squares of 100 side by side. Filling a box of 120 scales the picture by 1.2 to 360 by
    // 120, and the centred 120 of that width is exactly the green square; red or blue in the box
    // would betray a missing or shifted crop.
    QImage wide(300, 100, QImage::Format_RGB32);
    {
        QPainter p(&wide);
        p.fillRect(QRect(0, 0, 100, 100), QColor(0xE0, 0x20, 0x20));
        p.fillRect(QRect(100, 0, 100, 100), QColor(0x20, 0xC0, 0x40));
        p.fillRect(QRect(200, 0, 100, 100), QColor(0x20, 0x40, 0xE0));
    }
    // One colour throughout and none of the first picture's, so any pixel tells which picture is
    // drawn.
    QImage flat(200, 200, QImage::Format_RGB32);
    flat.fill(QColor(0xF0, 0xA0, 0x30));
    const QString first = saved(wide, "wide.png"), second = saved(flat, "flat.png");
    QmlScene scene(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 200; height: 200
    color: Fx.panel
    FxArt { objectName: "art"; x: 20; y: 20; width: 120; height: 120; radius: 16; address: "%1"; decodeWidth: 256 }
}
)").arg(first), QSize(200, 200), withPictures());
    QQuickItem* art = scene.item(QStringLiteral("art"));
    ASSERT_TRUE(art);
    ASSERT_TRUE(kstest::runUntil([&] { return art->property("showing").toBool(); }, 10s)) << "the picture did not load";
    // Allows 6 steps in each channel for scaling and rendering; the colours compared here lie much
    // further apart.
    const auto near = [](QRgb pixel, QRgb expected) {
        return std::abs(qRed(pixel) - qRed(expected)) <= 6 && std::abs(qGreen(pixel) - qGreen(expected)) <= 6 &&
               std::abs(qBlue(pixel) - qBlue(expected)) <= 6;
    };
    const QRgb panel = 0xFF16151A, green = 0xFF20C040, orange = 0xFFF0A030;
    // The box covers pixels 20 to 139, and its top left arc has its centre at (36, 36) with radius
    // 16. Pixel (21, 21) is about 21 away from that, so outside; (26, 26) is about 14 away, so
    // inside; and 141 is just past the right edge.
    QImage shown = scene.grab();
    scene.save(QStringLiteral("rounded_picture_wide"));
    EXPECT_TRUE(near(shown.pixel(21, 21), panel)) << "the corner outside the arc is drawn";
    EXPECT_TRUE(near(shown.pixel(80, 80), green)) << "the middle of the wide picture is not in the middle";
    EXPECT_TRUE(near(shown.pixel(22, 80), green)) << "the box's left edge shows the picture's left part: no crop";
    EXPECT_TRUE(near(shown.pixel(138, 80), green)) << "the box's right edge shows the picture's right part: no crop";
    EXPECT_TRUE(near(shown.pixel(26, 26), green)) << "inside the arc the picture is cut";
    EXPECT_TRUE(near(shown.pixel(141, 80), panel)) << "the picture is drawn past its box";

    art->setProperty("address", second);
    // `showing` can still be true from the first picture right after the change, so the wait also
    // asks for the new colour in the middle of the box.
    ASSERT_TRUE(kstest::runUntil([&] { return art->property("showing").toBool() && near(scene.grab().pixel(80, 80), orange); }, 10s))
        << "the box still shows the last picture";
    shown = scene.grab();
    // The corner must be cut for the new picture as well, not just for the one the item started
    // with.
    EXPECT_TRUE(near(shown.pixel(21, 21), panel));
    EXPECT_TRUE(near(shown.pixel(22, 80), orange));
}

} // namespace

namespace {

// A small dialog opened over a large one, as "Add a server" over the settings.
const QString stackedDialogs = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    id: page
    width: 800; height: 500
    color: Fx.base
    function openBoth() {
        FxDialogHost.showDialog(page, large, {})
        FxDialogHost.showDialog(page, small, {})
    }
    Component {
        id: large
        Rectangle { objectName: "largeCard"; width: 600; height: 400; color: "#e03030" }
    }
    Component {
        id: small
        Rectangle { objectName: "smallCard"; width: 200; height: 100; color: "#3030e0" }
    }
}
)");

// Opens both dialogs in one call and then judges by colour: the lower card is red and the upper
// one blue, so one pixel of each tells which is in sight.
TEST(FrostedBackdropScreen, aDialogOverAnotherLeavesTheOneBeneathInSight) {
    QmlScene scene(stackedDialogs, QSize(800, 500));
    QMetaObject::invokeMethod(scene.root(), "openBoth");
    // The card may not exist at the first polls, hence the null check. Its parent's opacity is
    // awaited too, because a fade on the parent would tint the card while its own opacity is
    // already 1.
    ASSERT_TRUE(kstest::runUntil([&] {
        QQuickItem* small = scene.item(QStringLiteral("smallCard"));
        return small && small->opacity() >= 1 && small->parentItem()->opacity() >= 1;
    }, 5s));
    // The condition never holds, so this simply runs the event loop for 300 ms, to let the
    // backdrop settle before the grab; the result is false by design and not looked at.
    kstest::runUntil([] { return false; }, 300ms);
    const QImage shot = scene.grab();
    scene.save(QStringLiteral("fx_dialog_stacked"));
    // Inside the large card, beside the small one: red under the top backdrop's tint.
    const QColor beside = shot.pixelColor(150, 100);
    // With the cards centred, the large one covers x 100 to 700 and y 50 to 450, the small one x
    // 300 to 500 and y 200 to 300, so (150, 100) meets the large one alone. Its red is 224
    // undimmed; more than 150 allows for the tint but not for a covered card.
    EXPECT_GT(beside.red(), 150) << "the dialog beneath is hidden: " << beside.name().toStdString();
    EXPECT_LT(beside.green(), 100);
    // The middle of the page, where the small card lies on top and must show its own blue.
    const QColor top = shot.pixelColor(400, 250);
    EXPECT_GT(top.blue(), 150) << top.name().toStdString();
}

} // namespace
