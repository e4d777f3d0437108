/*
 * Builds a real presets library for each scene out of a map of wishes. It writes small preset
 * files to a temporary folder, lets the library scan them, then applies the marks, the tab and the
 * favourites folders through the same settings and library calls. The scan has to come first,
 * because folders and the current preset are matched against what it found. Every library is kept
 * until the world goes, so earlier scenes' pointers stay good.
 */
#include "tests/scenes/preset_scene_world.h"

#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"
#include "tests/support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJSEngine>

#include <stdexcept>

PresetSceneWorld::PresetSceneWorld() = default;
PresetSceneWorld::~PresetSceneWorld() = default;

// The presets hold a plain pointer to the settings, so they go first, and the settings go before
// the preferences they were loaded from. The temporary folder is the first member and so is
// removed last. This is defined here because the header only forward-declares these types.
PresetSceneWorld::Library::~Library() {
    presets.reset();
    settings.reset();
}

QObject* PresetSceneWorld::library(const QVariantMap& scene) {
    auto made = std::make_unique<Library>();
    if (!made->dir.isValid()) throw std::runtime_error("The presets scene could not make its folder.");
    const QString folder = made->dir.filePath(QStringLiteral("MilkDrop presets"));
    // A name may hold folders: "Waves/one.milk" makes "Waves" first, as opening a file for writing
    // doesn't create its folder.
    for (const QString& relative : scene.value(QStringLiteral("presets")).toStringList()) {
        const QString path = folder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("The presets scene could not write a preset.");
        file.write("[preset00]\n");
    }
    made->preferences = std::make_unique<app::Preferences>(made->dir.filePath(QStringLiteral("preferences.json")));
    made->settings = std::make_unique<app::AppSettings>();
    made->settings->load(*made->preferences);
    app::MilkdropPresets::Loaders loaders;
    loaders.folder = [folder]() -> QCoro::Task<std::optional<QString>> { co_return QString(folder); };
    // With no shipped archive and no presets of the user's own, the folder written above is the
    // only source, so the library holds just what the scene listed.
    loaders.shippedArchive = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    loaders.ownPresets = []() -> QCoro::Task<QList<std::pair<QString, QByteArray>>> { co_return {}; };
    made->presets = std::make_unique<app::MilkdropPresets>(made->settings.get(), std::move(loaders));
    app::AppSettings& settings = *made->settings;
    app::MilkdropPresets& presets = *made->presets;
    kstest::runTask(presets.load(), std::chrono::seconds(60));

    // Results come in the library's order, not the order asked for, and a name that wasn't found
    // is left out without a warning.
    const auto presetsNamed = [&presets](const QStringList& relatives) {
        QList<app::MilkdropPreset> found;
        for (const app::MilkdropPreset& each : presets.all())
            if (relatives.contains(each.relative)) found.append(each);
        return found;
    };
    kstest::runTask(settings.setMilkdropFavorites(scene.value(QStringLiteral("favorites")).toStringList(), true));
    kstest::runTask(settings.setMilkdropHiddenAll(scene.value(QStringLiteral("hidden")).toStringList(), true));
    for (const QString& kind : scene.value(QStringLiteral("openKinds")).toStringList())
        kstest::runTask(settings.setMilkdropKindOpen(kind, true));
    kstest::runTask(settings.setMilkdropAllByKind(scene.value(QStringLiteral("byKind")).toBool()));
    kstest::runTask(settings.setMilkdropPresetsTab(scene.value(QStringLiteral("tab"), QStringLiteral("all")).toString()));
    // Maps each folder's name to its id as it is made, which is why a parent must be listed before
    // its children. A parent not made yet gives an empty id, which is not the same as no parent.
    // If two folders share a name, the later one is found.
    QHash<QString, QString> ids;
    for (const QVariant& entry : scene.value(QStringLiteral("folders")).toList()) {
        const QVariantMap wanted = entry.toMap();
        const QString parentName = wanted.value(QStringLiteral("parent")).toString();
        const std::optional<QString> parent = parentName.isEmpty() ? std::nullopt : std::optional<QString>(ids.value(parentName));
        const QString id = presets.newFolder(presetsNamed(wanted.value(QStringLiteral("holding")).toStringList()), parent);
        kstest::runTask(presets.renameFolder(id, wanted.value(QStringLiteral("name")).toString()));
        ids.insert(wanted.value(QStringLiteral("name")).toString(), id);
    }
    // Closed last: a folder made inside one opens it.
    for (const QVariant& entry : scene.value(QStringLiteral("folders")).toList()) {
        const QVariantMap wanted = entry.toMap();
        // A folder is open unless the scene says otherwise, so only an explicit false closes it.
        if (!wanted.value(QStringLiteral("open"), true).toBool())
            kstest::runTask(presets.setFolderOpen(ids.value(wanted.value(QStringLiteral("name")).toString()), false));
    }
    // A missing "current" gives an empty name, which matches no preset, and nothing is then
    // selected.
    const QList<app::MilkdropPreset> current = presetsNamed({scene.value(QStringLiteral("current")).toString()});
    if (!current.isEmpty()) presets.select(current.first());
    libraries_.push_back(std::move(made));
    // The world keeps it: a scene's engine must not take it for its own.
    QJSEngine::setObjectOwnership(&presets, QJSEngine::CppOwnership);
    return &presets;
}
