#include "app/ui/settings/panels/shortcuts_file.h"

#include "app/commands/app_command.h"
#include "app/start/app_info.h"
#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QStringDecoder>

namespace app {

QString exportShortcuts(const QString& path, const Keymap& keymap, const QString& app) {
    const QString cannot = QStringLiteral("Can\u2019t save there.");
    if (path.isEmpty()) return cannot;
    // QSaveFile writes beside the target and replaces it only when the whole file is written.
    // Unbuffered, so that a short write (a full disk) shows here: a buffered one is lost in its
    // flush, and the cut file would still replace the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return cannot;
    const QByteArray bytes = encodeCommandsFile(keymap, app).toUtf8();
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return cannot;
    }
    return file.commit() ? QStringLiteral("Saved.") : cannot;
}

ShortcutsImport importShortcuts(const QString& path, const Keymap& current) {
    const QString unreadable = QStringLiteral("Can\u2019t read that file.");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {unreadable, std::nullopt};
    if (file.size() > shortcutsFileLimit) return {unreadable, std::nullopt};
    const QByteArray bytes = file.read(shortcutsFileLimit + 1);
    if (bytes.size() > shortcutsFileLimit) return {unreadable, std::nullopt};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return {unreadable, std::nullopt};
    const std::optional<Keymap> imported = decodeCommandsFile(text);
    if (!imported) return {QStringLiteral("Not a shortcuts file."), std::nullopt};
    const size_t count = imported->size();
    return {QStringLiteral("Imported ") + QString::number(count) + (count == 1 ? QStringLiteral(" shortcut.") : QStringLiteral(" shortcuts.")),
            mergeKeymap(current, *imported)};
}

ShortcutsFileModel::ShortcutsFileModel(QObject* parent) : QObject(parent) {}

void ShortcutsFileModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setSettings(tree ? qobject_cast<AppSettings*>(tree->reach(QStringLiteral("AppSettings"))) : nullptr);
}

void ShortcutsFileModel::setSettings(AppSettings* settings) {
    settings_ = settings;
    Q_EMIT changed();
}

QString ShortcutsFileModel::desc() const { return said_.value_or(QStringLiteral("The file holds the shortcuts you changed.")); }

QString ShortcutsFileModel::appText() { return QStringLiteral("Kestrand ") + AppInfo::version(); }

QUrl ShortcutsFileModel::suggestedFile() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return QUrl::fromLocalFile(folder + QStringLiteral("/Kestrand shortcuts.json"));
}

void ShortcutsFileModel::exportTo(const QUrl& file) {
    if (!settings_ || file.isEmpty()) return;
    say(exportShortcuts(file.toLocalFile(), settings_->keymap(), appText()));
}

void ShortcutsFileModel::importFrom(const QUrl& file) {
    if (!settings_ || file.isEmpty()) return;
    ShortcutsImport result = importShortcuts(file.toLocalFile(), settings_->keymap());
    if (result.keymap)
        ks::runDetached(settings_->setKeymap(std::move(*result.keymap)), QStringLiteral("settings: the shortcuts could not be saved: "));
    say(std::move(result.message));
}

void ShortcutsFileModel::say(QString message) {
    said_ = std::move(message);
    Q_EMIT changed();
}

} // namespace app
