#pragma once

#include "app/state/app_settings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace app {

// The largest shortcuts file that is read: a real one holds a few kilobytes.
inline constexpr qint64 shortcutsFileLimit = 1024 * 1024;

// Writes the shortcuts file of the key map to the path, replacing a file there only once the new
// one is whole; "Saved." or "Can’t save there.".
QString exportShortcuts(const QString& path, const Keymap& keymap, const QString& app);

// What an import gives: the message to show and, when the file was a shortcuts file, the key
// map merged from it.
struct ShortcutsImport {
    QString message;
    std::optional<Keymap> keymap;
};
// Reads the shortcuts file at the path (at most `shortcutsFileLimit` bytes of UTF-8) and merges
// its shortcuts into the current key map. What is not a regular file (a named pipe, a device) is
// refused unopened. Blocking: the panel runs it on a thread of its own.
ShortcutsImport importShortcuts(const QString& path, const Keymap& current);

// The panel of "commands.file": "Export…" and "Import…", with the last result as the row's
// description. The file dialogs are the QML's; the model writes and reads. UI thread only.
class ShortcutsFileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString desc READ desc NOTIFY changed)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)

public:
    explicit ShortcutsFileModel(QObject* parent = nullptr);

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    // Works directly on settings, for a panel made without a store tree.
    void setSettings(AppSettings* settings);
    QString desc() const;

    // The app text the file names: "Kestrand " and the version.
    static QString appText();
    // Where an export is offered to go: "Kestrand shortcuts.json" in the user's documents folder,
    // else in the home folder.
    static QUrl suggestedFile();

    // The longest an import may take before the panel says it could not read the file.
    static constexpr std::chrono::milliseconds importTimeLimit{10'000};

    Q_INVOKABLE void exportTo(const QUrl& file);
    // Reads and merges the file away from the UI thread; the row tells the outcome when it ends.
    Q_INVOKABLE void importFrom(const QUrl& file);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> importInBackground(QString path);
    void say(QString message);

    QPointer<QObject> stores_;
    QPointer<AppSettings> settings_;
    std::optional<QString> said_;
};

} // namespace app
