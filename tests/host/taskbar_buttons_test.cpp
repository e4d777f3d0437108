/*
 * Tests host::TaskbarButtons from both of its sides: a test calls it as the app over a method
 * channel, and plays the desktop by emitting signals on a recorded taskbar surface. The effects
 * show up either in the surface's record, as buttons and pictures, or in the list of calls that
 * the app's handler received. Calls to the app are waited for with runUntil, and a further short
 * wait rules out extra ones. The last test checks the picture helpers alone, without the fixture.
 */
#include "host/taskbar_buttons.h"
#include "host/taskbar_pictures.h"
#include "platform/linux/recorded_taskbar_surface.h"
#include "tests/host/fake_desktop.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using End = ks::ChannelMessenger::End;

// RGBA bytes of pixels of one colour.
QByteArray rgbaPixels(qsizetype count, QRgb colour) {
    // The byte order is fixed here as red, green, blue, alpha, whatever the machine's own order
    // for a QRgb: qRgba(255, 255, 0, 128) becomes FF FF 00 80.
    const char pixel[4] = {char(qRed(colour)), char(qGreen(colour)), char(qBlue(colour)), char(qAlpha(colour))};
    QByteArray bytes;
    bytes.reserve(count * 4);
    for (qsizetype i = 0; i < count; ++i) bytes.append(pixel, 4);
    return bytes;
}

// A square picture of size × size pixels, so size 16 gives 16 * 16 * 4 = 1024 bytes.
QByteArray glyph(int size, QRgb colour) { return rgbaPixels(qsizetype(size) * size, colour); }

// The window whose picture the live preview shows. Tests change its fields directly between two
// requests to play a window that is hidden, minimised or repainted.
struct TaskbarFakeWindow final : host::WindowPictures {
    bool visible = true;
    bool minimised = false;
    // Alpha is 0 while the colour is not black, so a test can see that the preview is made opaque
    // and still keeps 10, 20, 30. ARGB32 is not premultiplied, which is why the colour survives an
    // alpha of 0.
    QImage picture = [] {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 0));
        return image;
    }();
    int snapshots = 0;

    bool isVisible() const override { return visible; }
    bool isMinimised() const override { return minimised; }
    std::optional<host::WindowSnapshot> takeSnapshot() override {
        ++snapshots;
        if (picture.isNull()) return std::nullopt;
        return host::WindowSnapshot{picture, QPoint(8, 31)};
    }
};

// The theme, the window and the messenger are declared before the buttons, so they are destroyed
// after the object that was built on them.
struct Taskbar : ::testing::Test {
    ks::ChannelMessenger messenger;
    kstest::FakeTheme theme;
    TaskbarFakeWindow window;
    // Not owned: the surface is moved into the buttons object, and this pointer is for emitting
    // the desktop's signals and reading the record.
    platform::RecordedTaskbarSurface* shell = nullptr;
    std::unique_ptr<host::TaskbarButtons> buttons;
    ks::MethodChannel app{&messenger, QStringLiteral("kestrand/taskbar"), End::app};
    QList<ks::MethodCall> told;

    Taskbar() {
        auto surface = std::make_unique<platform::RecordedTaskbarSurface>();
        // Taken before the move below, which leaves the unique_ptr empty.
        shell = surface.get();
        buttons = std::make_unique<host::TaskbarButtons>(&messenger, std::move(surface), theme, window);
        app.setMethodCallHandler([this](const ks::MethodCall& call, ks::MethodResult result) {
            told << call;
            result.success();
        });
        // The condition never holds, so this runs the event loop for the full 20 ms.
        kstest::runUntil([] { return false; }, std::chrono::milliseconds(20)); // the entry is announced
    }

    // Calls as the app and runs until the answer is there. A call that fails throws out of here,
    // which the test of an unknown method relies on.
    QVariant ask(const QString& method, QVariant argument = {}) {
        return kstest::runTask(app.call(method, std::move(argument)));
    }
    // Each glyph has its own colour, so a button's icon tells which glyph it got. The last one is
    // half transparent to show that alpha is carried over too.
    void sendGlyphs(int size = 16) {
        ask(QStringLiteral("glyphs"), QVariantMap{{QStringLiteral("size"), size},
                                                  {QStringLiteral("previous"), glyph(size, qRgba(255, 0, 0, 255))},
                                                  {QStringLiteral("play"), glyph(size, qRgba(0, 255, 0, 255))},
                                                  {QStringLiteral("pause"), glyph(size, qRgba(0, 0, 255, 255))},
                                                  {QStringLiteral("next"), glyph(size, qRgba(255, 255, 0, 128))}});
    }
    void sendButtons(bool track, bool playable, bool playing) {
        ask(QStringLiteral("buttons"), QVariantMap{{QStringLiteral("track"), track},
                                                   {QStringLiteral("playable"), playable},
                                                   {QStringLiteral("playing"), playing}});
    }
    // Sends the sizes and the bytes as given, without checking that they agree.
    void sendArt(qint64 width, qint64 height, QByteArray pixels) {
        ask(QStringLiteral("art"), QVariantMap{{QStringLiteral("width"), width}, {QStringLiteral("height"), height},
                                               {QStringLiteral("pixels"), pixels}});
    }
};

TEST_F(Taskbar, startAnswersTheGlyphSizeAndTheDesktopsColours) {
    EXPECT_EQ(ask(QStringLiteral("start")), QVariant(QVariantMap{{QStringLiteral("size"), 16}, {QStringLiteral("light"), false}}));
    EXPECT_THROW(ask(QStringLiteral("progress")), ks::MethodNotImplemented);
}

TEST_F(Taskbar, noButtonsAppearBeforeTheGlyphsAndThenTheyFollowThePlayer) {
    // The state comes first on purpose: without pictures there is nothing to add, and it is the
    // glyphs' arrival that makes the buttons appear.
    sendButtons(true, true, false);
    EXPECT_FALSE(shell->buttonsAdded());
    sendGlyphs();
    ASSERT_TRUE(shell->buttonsAdded());

    struct Case {
        bool track, playable, playing;
        bool sidesEnabled, middleEnabled;
        QString middleTooltip;
        QRgb middleColour;
    };
    // Each flag has its own effect: track enables the two outer buttons, playable the middle one,
    // and playing picks the middle one's glyph and tooltip. The last row shows that they are
    // independent: without a track the sides are off while the middle is an enabled Pause.
    const std::vector<Case> cases{
        {false, false, false, false, false, QStringLiteral("Play"), qRgb(0, 255, 0)},
        {true, false, false, true, false, QStringLiteral("Play"), qRgb(0, 255, 0)},
        {true, true, false, true, true, QStringLiteral("Play"), qRgb(0, 255, 0)},
        {true, true, true, true, true, QStringLiteral("Pause"), qRgb(0, 0, 255)},
        {false, true, true, false, true, QStringLiteral("Pause"), qRgb(0, 0, 255)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.middleTooltip.toStdString() + (each.track ? " track" : "") + (each.playable ? " playable" : ""));
        sendButtons(each.track, each.playable, each.playing);
        const auto& shown = shell->buttons();
        // Asserted rather than expected, because the lines below index the list.
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0].id, 0);
        EXPECT_EQ(shown[0].tooltip, QStringLiteral("Previous"));
        EXPECT_EQ(shown[2].tooltip, QStringLiteral("Next"));
        EXPECT_EQ(shown[0].enabled, each.sidesEnabled);
        EXPECT_EQ(shown[2].enabled, each.sidesEnabled);
        EXPECT_EQ(shown[1].enabled, each.middleEnabled);
        EXPECT_EQ(shown[1].tooltip, each.middleTooltip);
        EXPECT_EQ(shown[1].icon.pixel(3, 3), each.middleColour | 0xFF000000u);
    }
    // The glyphs' RGBA bytes keep their colours and their transparency.
    EXPECT_EQ(QColor::fromRgba(shell->buttons()[2].icon.pixel(0, 0)), QColor(255, 255, 0, 128));
    EXPECT_EQ(shell->buttons()[0].icon.format(), QImage::Format_ARGB32);

    // A taskbar that starts anew gets the buttons added again.
    Q_EMIT shell->entryCreated();
    EXPECT_TRUE(buttons->buttonsAdded());
}

TEST_F(Taskbar, glyphsOfTheWrongLengthOrSizeChangeNothing) {
    const auto previousColour = [&] { return shell->buttons().value(0).icon.pixel(0, 0); };
    sendGlyphs();
    const QRgb before = previousColour();
    // One glyph is 15 * 15 * 4 = 900 bytes where size 16 needs 1024. The set is taken whole or not
    // at all: the first glyph has the right length, yet its button keeps the old colour.
    ask(QStringLiteral("glyphs"), QVariantMap{{QStringLiteral("size"), 16},
                                              {QStringLiteral("previous"), glyph(16, qRgb(9, 9, 9))},
                                              {QStringLiteral("play"), glyph(15, qRgb(9, 9, 9))},
                                              {QStringLiteral("pause"), glyph(16, qRgb(9, 9, 9))},
                                              {QStringLiteral("next"), glyph(16, qRgb(9, 9, 9))}});
    EXPECT_EQ(previousColour(), before);
    // The glyphs sent with these are right for size 16, so it is the size that gets them refused:
    // zero, negative, a double, text, and a number whose square does not fit in 64 bits.
    for (const QVariant size : {QVariant(0), QVariant(-16), QVariant(16.0), QVariant(QStringLiteral("16")),
                                QVariant(std::numeric_limits<qint64>::max())}) {
        QVariantMap map{{QStringLiteral("size"), size}};
        for (const char* key : {"previous", "play", "pause", "next"}) map.insert(QString::fromLatin1(key), glyph(16, qRgb(9, 9, 9)));
        ask(QStringLiteral("glyphs"), map);
        EXPECT_EQ(previousColour(), before);
    }
}

TEST_F(Taskbar, aButtonClickReachesTheAppAsItsAction) {
    // Ids 0 to 2 are the buttons from left to right; 3 and -1 belong to no button and must not
    // reach the app.
    for (int id : {0, 1, 2, 3, -1}) Q_EMIT shell->buttonClicked(id);
    ASSERT_TRUE(kstest::runUntil([&] { return told.size() == 3; }));
    // Gives a fourth call time to arrive before the count is checked again.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(20));
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0].method, QStringLiteral("previous"));
    EXPECT_EQ(told[1].method, QStringLiteral("playPause"));
    EXPECT_EQ(told[2].method, QStringLiteral("next"));
}

TEST_F(Taskbar, aThemeSwitchSendsTheStyleOnce) {
    theme.light = true;
    buttons->themeChanged();
    buttons->themeChanged(); // a second settings message without a change
    ASSERT_TRUE(kstest::runUntil([&] { return !told.isEmpty(); }));
    // A second message would come after the first, so the count is taken after this wait.
    kstest::runUntil([] { return false; }, std::chrono::milliseconds(20));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].method, QStringLiteral("style"));
    EXPECT_EQ(told[0].arguments.toMap().value(QStringLiteral("light")), QVariant(true));
}

TEST_F(Taskbar, validArtTurnsTheIconicPicturesOnAndAnythingElseTurnsThemOff) {
    // 300 * 100 * 4 = 120,000 bytes. The low alpha must come through unchanged in the stored art;
    // it is the thumbnail that is drawn opaque.
    const QByteArray pixels = rgbaPixels(300 * 100, qRgba(200, 100, 50, 7));
    sendArt(300, 100, pixels);
    EXPECT_TRUE(shell->iconic());
    EXPECT_EQ(shell->invalidations(), 1);
    EXPECT_EQ(QColor::fromRgba(buttons->art().pixel(0, 0)), QColor(200, 100, 50, 7));

    struct Case {
        const char* name;
        QVariant width, height;
        QByteArray pixels;
    };
    // The byte count must match exactly, so 119,999 bytes for 300 × 100 are refused. The side of 1
    // << 20 comes with exactly the bytes it needs, 4,194,304, so there it is the limit on a side
    // that refuses. Text is not converted to a number.
    const std::vector<Case> cases{
        {"one byte short", qint64(300), qint64(100), pixels.left(pixels.size() - 1)},
        {"sizes that overflow", std::numeric_limits<qint64>::max(), qint64(4), pixels},
        {"a product that wraps to the length", qint64(1) << 62, qint64(4), QByteArray(16, 'a')},
        {"too large a side", qint64(1) << 20, qint64(1), QByteArray((qint64(1) << 20) * 4, 'a')},
        {"no size", QVariant(), QVariant(), QByteArray()},
        {"text for a size", QStringLiteral("300"), qint64(100), pixels},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Valid art goes first in each round, since the case before has turned the pictures off
        // and the checks below would otherwise hold without any change.
        sendArt(300, 100, pixels);
        ASSERT_TRUE(shell->iconic());
        ask(QStringLiteral("art"), QVariantMap{{QStringLiteral("width"), each.width}, {QStringLiteral("height"), each.height},
                                               {QStringLiteral("pixels"), each.pixels}});
        // Unlike a bad set of glyphs, bad art does not leave the earlier picture in place.
        EXPECT_FALSE(shell->iconic());
        EXPECT_TRUE(buttons->art().isNull());
    }
}

TEST_F(Taskbar, theThumbnailKeepsTheArtsShapeWithinTheAskedSize) {
    struct Case {
        QSize art;
        QSize max;
        QSize drawn;
    };
    // The smaller of the two scales wins: 300 × 100 in 200 × 120 is scaled by 200 / 300, and the
    // height of 66.7 rounds to 67. For 1 × 1000 the scale is 0.12, and the width is held at 1
    // rather than becoming 0. Small art is enlarged to fill the space.
    const std::vector<Case> cases{
        {{500, 500}, {200, 120}, {120, 120}},
        {{300, 100}, {200, 120}, {200, 67}},
        {{1, 1000}, {200, 120}, {1, 120}},
        {{10, 10}, {200, 120}, {120, 120}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.art.width()) + "x" + std::to_string(each.art.height()));
        EXPECT_EQ(host::thumbnailSize(each.art, each.max.width(), each.max.height()), each.drawn);
    }
    sendArt(300, 100, rgbaPixels(300 * 100, qRgba(200, 100, 50, 7)));
    Q_EMIT shell->thumbnailRequested(200, 120);
    EXPECT_EQ(shell->thumbnail().size(), QSize(200, 67));
    EXPECT_EQ(QColor::fromRgba(shell->thumbnail().pixel(100, 30)), QColor(200, 100, 50, 255)); // drawn opaque
    EXPECT_FALSE(shell->livePreview().isNull()); // asked for a thumbnail, the preview follows

    const QImage before = shell->thumbnail();
    // No picture fits a width of 0, so the request draws nothing and the last thumbnail stays.
    Q_EMIT shell->thumbnailRequested(0, 120);
    EXPECT_EQ(shell->thumbnail(), before);
}

TEST_F(Taskbar, minimisingKeepsTheLastPictureForThePeekAndRestoringDropsIt) {
    sendArt(2, 2, rgbaPixels(4, qRgb(1, 2, 3)));
    Q_EMIT shell->livePreviewRequested();
    // The size is that of the window's picture, not of the 2 × 2 art, and the offset below comes
    // from the same snapshot.
    EXPECT_EQ(shell->livePreview().size(), QSize(40, 30));
    EXPECT_EQ(shell->livePreviewOffset(), QPoint(8, 31));
    EXPECT_EQ(qAlpha(shell->livePreview().pixel(0, 0)), 255);

    // The order matters: this is called while the window still has its old picture, and the flag
    // and the repaint come after it.
    buttons->minimising();
    window.minimised = true;
    window.picture.fill(Qt::red); // what it would look like now does not count
    Q_EMIT shell->livePreviewRequested();
    EXPECT_EQ(QColor::fromRgba(shell->livePreview().pixel(0, 0)), QColor(10, 20, 30, 255));

    // The picture is still 40 × 30, but the window is now hidden. A kept picture that outlived
    // restored() would show that size; instead the desktop gets one transparent pixel without an
    // offset.
    window.minimised = false;
    buttons->restored();
    window.visible = false;
    Q_EMIT shell->livePreviewRequested();
    EXPECT_EQ(shell->livePreview().size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(shell->livePreview().pixel(0, 0)), 0);
    EXPECT_EQ(shell->livePreviewOffset(), std::nullopt);
}

TEST(TaskbarPictures, convertsRgbaToTheBgraOfTheTaskbarAndChecksTheirSize) {
    // In each group of four bytes the first and third change places, while green and alpha stay.
    EXPECT_EQ(host::swapRedAndBlue(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)), QByteArray("\x03\x02\x01\x04\x07\x06\x05\x08", 8));
    // Width * height * 4, where the third argument is the largest side allowed; the next line
    // shows that a side equal to it still passes.
    EXPECT_EQ(host::pictureByteCount(300, 100, 16'384), 120'000);
    EXPECT_EQ(host::pictureByteCount(16'384, 16'384, 16'384), qsizetype(16'384) * 16'384 * 4);
    EXPECT_EQ(host::pictureByteCount(0, 10, 16'384), std::nullopt);
    EXPECT_EQ(host::pictureByteCount(10, -1, 16'384), std::nullopt);
    // The limit is as large as the width, so it lets the width through and the overflow of the
    // product is what gives no answer.
    EXPECT_EQ(host::pictureByteCount(std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::max()), std::nullopt);
}

} // namespace
