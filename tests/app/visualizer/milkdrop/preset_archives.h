#pragma once

#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "app/visualizer/milkdrop/milkdrop_presets.h"

#include "tests/support/temp_app_support.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace kstest {

// One entry of an archive made by libarchive's writer.
struct ArchiveEntry {
    enum class Kind { file, folder, link, hardLink, device };
    QString name;
    QByteArray bytes;
    Kind kind = Kind::file;
    QString target; // of a link or a hard link
};

// A tar archive compressed with XZ, in memory.
QByteArray presetArchive(const QList<ArchiveEntry>& entries);
// `count` tiny presets "p<i>.milk" in the folder "Pack".
QList<ArchiveEntry> tinyPresets(int count, const QString& folder = QStringLiteral("Pack"));

// A presets library over a private application-support folder, with the archive and the own
// presets the test gives; `restart` is a new start of the program over the same folder and
// preferences.
struct PresetWorld {
    TempAppSupport support;
    QString folder = support.filePath(QStringLiteral("MilkDrop presets"));
    QString preferencesFile = support.filePath(QStringLiteral("preferences.json"));
    std::optional<QByteArray> archive;
    QList<std::pair<QString, QByteArray>> own;
    std::unique_ptr<app::Preferences> preferences;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<app::MilkdropPresets> presets;
    QList<std::pair<int, int>> progress; // the unpacking's, as the listeners saw it

    PresetWorld();
    ~PresetWorld();
    void restart();
    // Starts the library and waits for its scan.
    void load();
    QStringList relatives() const;
    QString file(const QString& relative) const { return folder + QLatin1Char('/') + relative; }
};

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace kstest
