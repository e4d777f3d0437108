/*
 * Writes the key map to a file the user picked and merges such a file back into the settings. The
 * two free functions do the file work and hand back a sentence instead of letting a ks::Error out;
 * the model takes the key map from its settings, calls them and keeps the last sentence for
 * desc(). An export runs on the calling thread, while an import reads on another thread and
 * returns through a coroutine to store the merged map. Without settings, both requests do nothing.
 */
#include "app/ui/settings/panels/shortcuts_file.h"

#include "app/commands/app_command.h"
#include "app/start/app_info.h"
#include "app/start/store_tree.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/clock.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/own_thread_call.h"
#include "ks_core/base/picked_file.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>

namespace app {

QString exportShortcuts(const QString& path, const Keymap& keymap, const QString& app) {
    const QString cannot = QStringLiteral("Can\u2019t save there.");
    if (path.isEmpty()) return cannot;
    try {
        ks::checkPickedTarget(path);
        // Through a ".tmp" sibling that replaces the target only once the whole file is written.
        ks::writeFileAtomically(path, encodeCommandsFile(keymap, app).toUtf8());
    } catch (const ks::Error&) {
        return cannot;
    }
    return QStringLiteral("Saved.");
}

ShortcutsImport importShortcuts(const QString& path, const Keymap& current) {
    const QString unreadable = QStringLiteral("Can\u2019t read that file.");
    QByteArray bytes;
    try {
        // The handler for a non-regular file stands before the general one, so that its message
        // can name the kind of thing that was refused.
        bytes = ks::readPickedFile(path, shortcutsFileLimit);
    } catch (const ks::NotARegularFile& refused) {
        return {unreadable + QStringLiteral(" It is %1, not a file.").arg(refused.kind()), std::nullopt};
    } catch (const ks::Error&) {
        return {unreadable, std::nullopt};
    }
    // Stateless tells the decoder that these bytes are the whole input, so a character cut off at
    // the end counts as an error instead of being held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call gives a lazy object and the conversion to QString runs the decoder. With auto here,
    // hasError() would be read before any byte was decoded.
    const QString text = utf8(bytes);
    if (utf8.hasError()) return {unreadable, std::nullopt};
    const std::optional<Keymap> imported = decodeCommandsFile(text);
    if (!imported) return {QStringLiteral("Not a shortcuts file."), std::nullopt};
    // Counts the entries of the file, not the ones that differ from the current map: 1 reads
    // "Imported 1 shortcut.", 2 reads "Imported 2 shortcuts."
    const size_t count = imported->size();
    return {QStringLiteral("Imported ") + QString::number(count) + (count == 1 ? QStringLiteral(" shortcut.") : QStringLiteral(" shortcuts.")),
            mergeKeymap(current, *imported)};
}

ShortcutsFileModel::ShortcutsFileModel(QObject* parent) : QObject(parent) {}

void ShortcutsFileModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    // An object that is no StoreTree counts as null. Null on top of null returns here, so settings
    // given directly through setSettings() stay in place.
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
    // A URL that is not a local file gives an empty path, which exportShortcuts() answers with its
    // refusal.
    say(exportShortcuts(file.toLocalFile(), settings_->keymap(), appText()));
}

void ShortcutsFileModel::importFrom(const QUrl& file) {
    if (!settings_ || file.isEmpty()) return;
    ks::runDetached(importInBackground(file.toLocalFile()), QStringLiteral("settings: the shortcuts could not be imported: "));
}

// The path is taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> ShortcutsFileModel::importInBackground(QString path) {
    QPointer<ShortcutsFileModel> self(this);
    QPointer<AppSettings> settings = settings_;
    // Runs before the first wait, so the check in importFrom() still holds. The worker gets this
    // copy and never touches the settings object.
    const Keymap current = settings->keymap();
    // The file is the user's choice: it is read, and its shortcuts merged, away from the window.
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<ShortcutsImport()> work = [path, current] { return importShortcuts(path, current); };
    QCoro::Task<std::optional<ShortcutsImport>> importing =
        ks::callInOwnThread<ShortcutsImport>(std::move(work), ks::Clock::system(), importTimeLimit.count());
    std::optional<ShortcutsImport> result = co_await std::move(importing);
    // The panel or the settings may have been destroyed during the wait; no member may be used
    // before this check, and the merged map is then dropped.
    if (!self || !settings) co_return;
    // No result means that the time limit ran out; a failed read comes back as a result with its
    // own message.
    if (!result) result = ShortcutsImport{QStringLiteral("Can\u2019t read that file. Reading it took too long."), std::nullopt};
    if (result->keymap)
        ks::runDetached(settings->setKeymap(std::move(*result->keymap)), QStringLiteral("settings: the shortcuts could not be saved: "));
    say(std::move(result->message));
}

void ShortcutsFileModel::say(QString message) {
    said_ = std::move(message);
    Q_EMIT changed();
}

} // namespace app
