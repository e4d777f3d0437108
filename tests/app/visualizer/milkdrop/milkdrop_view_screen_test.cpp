// The Milkdrop view's real QML: on the real plug-in under X (Mesa's llvmpipe), where the program's
// own preset runs and fades in, and its failure sentences in a plain window.
#include "app/scopeview/scopeview.h"
#include "app/visualizer/milkdrop/milkdrop_view_model.h"

#include "tests/app/visualizer/milkdrop/preset_archives.h"
#include "tests/scopeview_plugin/scopeview_world.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQmlContext>

#include <set>

using namespace app;

namespace {

// The object name "view" is how modelIn() finds the view, and testPresets is set on the engine by
// Scene. The black backdrop gives an undrawn view very few colours.
const QString viewQml = QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    color: "black"
    MilkdropView {
        objectName: "view"
        anchors.fill: parent
        presets: testPresets
    }
}
)");

// EXPECT instead of ASSERT, since a failing ASSERT returns without a value and so only works in
// functions returning void.
QByteArray ownAsset() {
    QFile file(QString::fromLatin1(MilkdropPresets::ownAsset));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Gives null when the property does not hold a MilkdropViewModel, which callers check before use.
MilkdropViewModel* modelIn(kstest::QmlScene& scene) {
    return qobject_cast<MilkdropViewModel*>(qvariant_cast<QObject*>(scene.property(QStringLiteral("view"), "model")));
}

// Distinct colours on a coarse grid of the window.
size_t coloursOf(const QImage& image) {
    // Every 7th pixel each way, about 10,800 samples for 960 by 540. The mask drops the alpha
    // byte, so that only differences in colour count.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours.size();
}

// Members are destroyed in reverse order, so the QML scene goes before the presets it refers to.
struct Scene {
    kstest::PresetWorld presets;
    std::unique_ptr<kstest::QmlScene> scene;

    // The presets are loaded before the scene is made, so the view meets a library that is ready
    // with the own preset in it. `textures` may be null where no picture is expected.
    Scene(ks::ChannelMessenger* messenger, QObject* textures, QSize size = QSize(960, 540)) {
        presets.own = {{QStringLiteral("Kestrand/Kestrand - Lock.milk"), ownAsset()}};
        presets.load();
        scene = std::make_unique<kstest::QmlScene>(viewQml, size, [&](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("testPresets"), presets.presets.get());
            engine.rootContext()->setContextProperty(QStringLiteral("channelMessenger"), messenger);
            engine.rootContext()->setContextProperty(QStringLiteral("pluginTextures"), textures);
        });
    }
};

} // namespace

TEST(MilkdropViewScreen, failuresReplaceThePictureWithOneSentence) {
    {
        // No handler is set on this messenger, which is what a missing plug-in looks like to the
        // view.
        ks::ChannelMessenger nobody;
        Scene shown(&nobody, nullptr);
        ASSERT_TRUE(kstest::runUntil([&] { return shown.scene->property("milkdropMessage", "visible").toBool(); }));
        EXPECT_EQ(shown.scene->property("milkdropMessage", "text"), QStringLiteral("MilkDrop is not available on this system yet."));
        // The cover must be gone as well, or it would lie over the sentence.
        EXPECT_FALSE(shown.scene->property("milkdropCover", "visible").toBool());
        shown.scene->waitForFrame();
        shown.scene->save(QStringLiteral("milkdrop_view_not_available"));
    }
    {
        // A plug-in whose render thread got no context refuses nothing at creation; one that
        // answers the creation with an error is shown as such.
        ks::ChannelMessenger messenger;
        // Stands at the host's end of the channel, in the plug-in's place, and answers each call
        // with an error.
        ks::MethodChannel refusing(&messenger, QStringLiteral("scopeview"), ks::ChannelMessenger::End::host);
        refusing.setMethodCallHandler([](const ks::MethodCall&, ks::MethodResult result) {
            result.error(QStringLiteral("error"), QStringLiteral("no OpenGL 3.3 context"));
        });
        Scene shown(&messenger, nullptr, QSize(480, 270));
        ASSERT_TRUE(kstest::runUntil([&] { return shown.scene->property("milkdropMessage", "visible").toBool(); }));
        const QString message = shown.scene->property("milkdropMessage", "text").toString();
        // Only the beginning is compared; the rest of the sentence is not fixed here.
        EXPECT_TRUE(message.startsWith(QStringLiteral("MilkDrop could not start: "))) << message.toStdString();
        auto* text = shown.scene->item(QStringLiteral("milkdropMessage"));
        // The text may take at most 432 of the 480 pixels, so a long reason has to wrap and not
        // run out of the window.
        EXPECT_LE(text->width(), 480 - 48);
        // The reason comes from outside the view, so it is shown as plain text and anything like
        // markup in it is not interpreted.
        EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
        shown.scene->waitForFrame();
        shown.scene->save(QStringLiteral("milkdrop_view_could_not_start"));
    }
}

class MilkdropViewDrawing : public ::testing::Test {
protected:
    // A skip in SetUp() also keeps the test body from running, so without a display no plug-in is
    // started.
    void SetUp() override {
        if (!kstest::haveDisplay()) GTEST_SKIP() << "needs an X display with GLX (milkdrop.onLlvmpipe runs it)";
    }
};

TEST_F(MilkdropViewDrawing, theOwnPresetRunsOnThePluginAndFadesIn) {
    // Declared before the scene and so destroyed after it, since the scene holds pointers to its
    // messenger and textures.
    kstest::ScopeviewWorld plugin;
    Scene shown(&plugin.messenger, &plugin.textures);
    MilkdropViewModel* model = modelIn(*shown.scene);
    ASSERT_TRUE(model);
    // The first start's own preset is the first one shown.
    ASSERT_TRUE(kstest::runUntil([&] { return model->scopeview() && model->pendingTicket() != 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(model->shownPreset()->relative, QStringLiteral("Kestrand/Kestrand - Lock.milk"));
    EXPECT_EQ(model->wantedSize(), QSize(960, 540));
    EXPECT_TRUE(shown.scene->property("milkdropLoading", "visible").toBool());
    shown.scene->waitForFrame();
    shown.scene->save(QStringLiteral("milkdrop_view_loading"));

    // Catches the middle of the fade: the picture is shown but still blurred by more than 4. The
    // next wait is for both blur and cover to reach 0.
    ASSERT_TRUE(kstest::runUntil([&] { return model->pictureShown() && model->blur() > 4; }, std::chrono::seconds(20)));
    EXPECT_GT(model->scopeview()->loaded(), 0) << "projectM took the own preset";
    shown.scene->waitForFrame();
    shown.scene->save(QStringLiteral("milkdrop_view_fading_in"));

    ASSERT_TRUE(kstest::runUntil([&] { return model->coverOpacity() == 0 && model->blur() == 0; }, std::chrono::seconds(20)));
    QImage grabbed;
    // The result is not checked here; after a timeout the two expectations below tell which of the
    // conditions was not met.
    kstest::runUntil([&] {
        shown.scene->waitForFrame();
        grabbed = shown.scene->grab();
        // The frames taken come back with the answers to the samples fed, a turn behind.
        return coloursOf(grabbed) > 10 && model->scopeview()->taken() > 0;
    }, std::chrono::seconds(20));
    EXPECT_GT(coloursOf(grabbed), 10u) << "the picture, not black";
    EXPECT_GT(model->scopeview()->taken(), 0);
    shown.scene->save(QStringLiteral("milkdrop_view_running"));

    // Closing the view disposes its plug-in view.
    const qint64 id = model->textureId();
    shown.scene.reset();
    // The texture is released some time after the view is gone, so the test waits for it instead
    // of checking at once.
    EXPECT_TRUE(kstest::runUntil([&] { return !plugin.textures.isRegistered(id); }));
}
