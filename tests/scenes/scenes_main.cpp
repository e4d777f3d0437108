// Renders named scenes: ks_screenshots <scene folder> <output folder> [scene name ...]. Each scene
// is a QML file whose root item has the scene's size; it is shown in a window, given a moment for
// its first animations to settle, and saved as <output folder>/<name>.png. Any QML warning or
// error fails the run, so a broken scene cannot pass unseen.
#include "tests/support/qml_scene.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTextStream>
#include "tests/support/app_qml_plugin.h"

#include <cstdio>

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
} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: ks_screenshots <scene folder> <output folder> [scene name ...]\n");
        return 2;
    }
    const QDir scenes(args[1]);
    const QDir out(args[2]);
    QDir().mkpath(out.path());
    const QStringList wanted = args.mid(3);
    previous = qInstallMessageHandler(countWarnings);
    int failures = 0, rendered = 0;
    for (const QFileInfo& file : scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
        const QString name = file.completeBaseName();
        if (!wanted.isEmpty() && !wanted.contains(name)) continue;
        QFile source(file.filePath());
        if (!source.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: unreadable\n", qPrintable(name));
            ++failures;
            continue;
        }
        const int warningsBefore = warnings;
        try {
            kstest::QmlScene scene(QString::fromUtf8(source.readAll()));
            QQuickItem* root = scene.root();
            scene.window().resize(QSize(int(root->width()), int(root->height())));
            kstest::runUntil([] { return false; }, std::chrono::milliseconds(400));
            const QString path = out.filePath(name + QStringLiteral(".png"));
            if (!scene.grab().save(path)) throw std::runtime_error("the picture could not be saved");
            std::printf("%s\n", qPrintable(path));
            ++rendered;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), failure.what());
            ++failures;
        }
        if (warnings > warningsBefore) {
            std::fprintf(stderr, "%s: %d QML warnings\n", qPrintable(name), warnings - warningsBefore);
            ++failures;
        }
    }
    std::printf("%d scenes rendered, %d failed\n", rendered, failures);
    return failures == 0 && rendered > 0 ? 0 : 1;
}
