// Renders named scenes: ks_screenshots <scene folder> <output folder> [scene name ...]. A scene is
// a QML file whose root item has the scene's size. Those in the folder itself show the kit's
// controls on their own; those in "start" show the program's first screens over its own objects
// before any source is added; those in "library" (a folder per area) show its screens over a music folder that the
// fixtures make and the real folder source reads (SceneWorld); those in "ks" show the KS Server's
// people screens over fake servers (KsSceneWorld); those in "presets" the presets card over a
// presets library of their own (PresetSceneWorld); those in "scopeview" show the visualizer
// plug-in's picture, drawn on the X server's OpenGL (ScopeviewScene). Each is shown in a window of its
// size and saved as <output folder>/<name>.png once it has settled: the world's steps done, every
// picture loaded (or failed), the root's `settled` true when it has one, and no animation running.
// A scene whose root says `endless` moves for ever (a spinner, a playing track's bars): its
// animations' time is moved on at once instead, so that every animation with an end has ended.
// Any QML warning or error, and any scene that does not settle within 20 s, fails the run, so a
// broken scene cannot pass unseen.
#include "app/start/store_tree.h"
#include "app/ui/settings_dialog/settings_place.h"
#include "tests/app/ui/settings/settings_fixture.h"
#include "tests/scenes/animation_watch.h"
#include "tests/scenes/ks_scene_world.h"
#include "tests/scenes/preset_scene_world.h"
#include "tests/scenes/scene_world.h"
#include "tests/scenes/scopeview_scene.h"
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlContext>
#include <QUrl>
#include <QQuickItem>
#include "tests/support/app_qml_plugin.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

int warnings = 0;
QtMessageHandler previous = nullptr;
void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The software renderer's note that it has no GL context is no fault of a scene.
    const bool note = message.contains(QLatin1String("failed to acquire GL context")) ||
                      message.contains(QLatin1String("XDG_RUNTIME_DIR"));
    if (!note && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)) ++warnings;
    previous(type, context, message);
}

// The address of a visible picture that is neither shown nor failed yet, or nothing.
QString loadingPicture(const QQuickItem* item) {
    if (!item->isVisible()) return {};
    if (item->property("showing").isValid() && item->property("failedNow").isValid() &&
        !item->property("address").toString().isEmpty() && !item->property("showing").toBool() &&
        !item->property("failedNow").toBool())
        return item->property("address").toString();
    for (const QQuickItem* child : item->childItems())
        if (const QString address = loadingPicture(child); !address.isEmpty()) return address;
    return {};
}

// The items whose animations (or behaviours' animations) run now, as "Type(name)", for the note
// of a scene that does not settle.
void runningAnimations(const QQuickItem* item, QStringList& found) {
    for (const QObject* child : item->findChildren<QObject*>(Qt::FindDirectChildrenOnly)) {
        const QObject* animation = child;
        if (QByteArray(child->metaObject()->className()).contains("Behavior"))
            animation = child->property("animation").value<QObject*>();
        if (animation && animation->property("running").toBool()) {
            QString type = QString::fromLatin1(item->metaObject()->className());
            type.truncate(type.indexOf(QLatin1String("_QML")) >= 0 ? type.indexOf(QLatin1String("_QML")) : type.size());
            found << type + QLatin1Char('(') + item->objectName() + QLatin1Char(')');
        }
    }
    for (const QQuickItem* child : item->childItems()) runningAnimations(child, found);
}

class SceneRun {
public:
    SceneRun(AnimationWatch& clock, SceneWorld* world, std::function<void(QQmlEngine&)> prepare = {})
        : clock_(clock), world_(world), prepare_(std::move(prepare)) {}

    // What keeps the scene from being saved now, or nothing.
    QString unsettled(kstest::QmlScene& scene, bool endless) const {
        if (world_ && world_->busy()) return QStringLiteral("a step of the world is under way");
        const QVariant flag = scene.root()->property("settled");
        if (flag.isValid() && !flag.toBool()) return QStringLiteral("the scene is not settled");
        if (const QString address = loadingPicture(scene.window().contentItem()); !address.isEmpty())
            return QStringLiteral("a picture is still loading: ") + address;
        if (!endless && clock_.animating()) return QStringLiteral("animations still run");
        return {};
    }

    // Waits until the scene holds still, twice in a row with a frame drawn between, so that what
    // a frame starts is seen too.
    void settle(kstest::QmlScene& scene) {
        const bool endless = scene.root()->property("endless").toBool();
        QString why;
        const bool still = kstest::runUntil(
            [&] {
                // On an X server the pointer rests in the middle of the screen, over the scene:
                // nothing is hovered in a named scene, so the window is told the pointer left.
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(&scene.window(), &leave);
                why = unsettled(scene, endless);
                if (!why.isEmpty()) return false;
                if (endless) clock_.skipAhead(60'000);
                scene.waitForFrame();
                why = unsettled(scene, endless);
                return why.isEmpty();
            },
            20s);
        if (still) return;
        if (clock_.animating() && !endless) {
            QStringList running;
            runningAnimations(scene.window().contentItem(), running);
            running.removeDuplicates();
            why += QStringLiteral(" (in ") + running.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        throw std::runtime_error(("it did not settle within 20 s: " + why).toStdString());
    }

    // The window's picture once it is drawn at the scene's size: under X the window manager's
    // answer to a resize comes a frame or more after the window asked for it.
    static QImage grabAtSize(QQuickWindow& window, QSize size) {
        const QSize wanted = size * window.devicePixelRatio();
        QImage picture = kstest::grabWithChildWindows(window);
        for (int tries = 0; picture.size() != wanted && tries < 50; ++tries) {
            if (window.size() != size) window.resize(size);
            window.requestUpdate();
            kstest::runUntil([] { return false; }, std::chrono::milliseconds(100));
            picture = kstest::grabWithChildWindows(window);
        }
        if (picture.size() != wanted) throw std::runtime_error("the window was never drawn at its full size");
        return picture;
    }

    // Shows the scene in a borderless window of its root's size at the screen's corner, and saves
    // it once it has settled. Answers false (having said why) when it failed.
    bool render(const QFileInfo& file, const QDir& out) {
        const QString name = file.completeBaseName();
        QFile source(file.filePath());
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: unreadable\n", qPrintable(name));
            return false;
        }
        const int warningsBefore = warnings;
        bool saved = false;
        try {
            if (world_) world_->rest();
            kstest::QmlScene scene(QString::fromUtf8(source.readAll()), QSize(640, 400), [this](QQmlEngine& engine) {
                if (world_) world_->prepare(engine);
                if (prepare_) prepare_(engine);
            });
            QQuickItem* root = scene.root();
            QQuickWindow& window = scene.window();
            window.setFlags(window.flags() | Qt::FramelessWindowHint);
            window.setPosition(0, 0);
            window.resize(QSize(int(root->width()), int(root->height())));
            settle(scene);
            // In a scene that moves for ever, what the last frame started ends before the picture.
            if (root->property("endless").toBool()) clock_.skipAhead(60'000);
            const QImage picture = grabAtSize(window, QSize(int(root->width()), int(root->height())));
            const QString path = out.filePath(name + QStringLiteral(".png"));
            if (!picture.save(path)) throw std::runtime_error("the picture could not be saved");
            std::printf("%s\n", qPrintable(path));
            saved = true;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), failure.what());
        }
        if (warnings > warningsBefore) {
            std::fprintf(stderr, "%s: %d QML warnings\n", qPrintable(name), warnings - warningsBefore);
            return false;
        }
        return saved;
    }

private:
    AnimationWatch& clock_;
    SceneWorld* world_;
    std::function<void(QQmlEngine&)> prepare_;
};

} // namespace

int main(int argc, char** argv) {
    // One thread renders and animates, on the animation clock below.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) qputenv("QSG_RENDER_LOOP", "basic");
    // No session bus, from the start: neither Qt's desktop integration nor the program's media
    // controls reach the desktop the scenes are rendered on, nor start a bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ks_screenshots-no-bus");
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: ks_screenshots <scene folder> <output folder> [scene name ...]\n");
        return 2;
    }
    AnimationWatch clock;
    const QDir scenes(args[1]);
    const QDir out(args[2]);
    QDir().mkpath(out.path());
    const QStringList wanted = args.mid(3);
    previous = qInstallMessageHandler(countWarnings);

    const auto scenesIn = [&](const QString& folder) {
        QFileInfoList chosen;
        for (const QFileInfo& file : QDir(scenes.filePath(folder)).entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name))
            if (wanted.isEmpty() || wanted.contains(file.completeBaseName())) chosen << file;
        return chosen;
    };
    const QFileInfoList kit = scenesIn(QStringLiteral("."));
    const QFileInfoList start = scenesIn(QStringLiteral("start"));
    // The program's screens lie in a folder per area under library/; they render in the order of
    // their names, whichever folder holds them.
    QFileInfoList library = scenesIn(QStringLiteral("library"));
    for (const QString& area : QDir(scenes.filePath(QStringLiteral("library"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        library += scenesIn(QStringLiteral("library/") + area);
    std::sort(library.begin(), library.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    const QFileInfoList settings = scenesIn(QStringLiteral("settings"));
    const QFileInfoList ks = scenesIn(QStringLiteral("ks"));
    const QFileInfoList scopeview = scenesIn(QStringLiteral("scopeview"));
    const QFileInfoList presetCards = scenesIn(QStringLiteral("presets"));

    int failures = 0, rendered = 0;
    const auto renderAll = [&](const QFileInfoList& files, SceneWorld* world) {
        SceneRun run(clock, world);
        for (const QFileInfo& file : files) {
            if (run.render(file, out)) ++rendered;
            else ++failures;
        }
    };
    renderAll(kit, nullptr);
    // The settings dialog over real settings in a fresh folder, on the tests' registry of every
    // kind of row.
    if (!settings.isEmpty()) {
        try {
            kstest::SettingsWorld world;
            kstest::FixtureRegistry registry;
            app::StoreTree tree;
            tree.give(QStringLiteral("AppSettings"), &world.settings);
            SceneRun run(clock, nullptr, [&tree](QQmlEngine& engine) {
                engine.rootContext()->setContextProperty(QStringLiteral("stores"), &tree);
                engine.rootContext()->setContextProperty(
                    QStringLiteral("fixtureViews"), QUrl::fromLocalFile(kstest::fixtureViewsDir() + QLatin1Char('/')));
            });
            for (const QFileInfo& file : settings) {
                app::SettingsPlace::last() = app::SettingsPlace{};
                if (run.render(file, out)) ++rendered;
                else ++failures;
            }
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "the settings scenes could not be made: %s\n", failure.what());
            ++failures;
        }
    }
    // The KS Server's people screens over fake servers on 127.0.0.1.
    if (!ks.isEmpty()) {
        try {
            KsSceneWorld world;
            SceneRun run(clock, nullptr, [&world](QQmlEngine& engine) {
                engine.rootContext()->setContextProperty(QStringLiteral("ksWorld"), &world);
            });
            for (const QFileInfo& file : ks) {
                if (run.render(file, out)) ++rendered;
                else ++failures;
            }
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "the KS Server scenes could not be made: %s\n", failure.what());
            ++failures;
        }
    }
    // The presets card, each scene over a presets library of its own.
    if (!presetCards.isEmpty()) {
        try {
            PresetSceneWorld world;
            SceneRun run(clock, nullptr, [&world](QQmlEngine& engine) {
                engine.rootContext()->setContextProperty(QStringLiteral("presetWorld"), &world);
            });
            for (const QFileInfo& file : presetCards) {
                if (run.render(file, out)) ++rendered;
                else ++failures;
            }
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "the presets scenes could not be made: %s\n", failure.what());
            ++failures;
        }
    }
    if (!start.isEmpty() || !library.isEmpty()) {
        try {
            SceneWorld world;
            renderAll(start, &world);
            if (!library.isEmpty()) {
                world.fillLibrary();
                renderAll(library, &world);
            }
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "the program's scenes could not be made: %s\n", failure.what());
            ++failures;
        }
    }
    // The plug-in draws with GLX: without an X server its scenes are left out, and said so.
    if (!scopeview.isEmpty() && QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("the scopeview scenes need an X server (scripts/screenshots); left out\n");
    } else if (!scopeview.isEmpty()) {
        try {
            ScopeviewScene world(QSize(640, 360));
            SceneRun run(clock, nullptr, [&world](QQmlEngine& engine) { world.prepare(engine); });
            for (const QFileInfo& file : scopeview) {
                if (run.render(file, out)) ++rendered;
                else ++failures;
            }
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "the scopeview scenes could not be made: %s\n", failure.what());
            ++failures;
        }
    }
    std::printf("%d scenes rendered, %d failed\n", rendered, failures);
    return failures == 0 && rendered > 0 ? 0 : 1;
}
