#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppState;

// What the About card says of the combined library: its display name and how many libraries
// it plays from.
struct AboutLibrary {
    QString name;
    int libraries = 0;
};

// The line under the app's name: "Not connected to a library" without a combined library, else
// "Plays from <name> · <n> library/libraries".
QString aboutLibraryLine(const std::optional<AboutLibrary>& library);
// The status beside the app's name: "Version <version>", or "Version unknown" when the
// version text is empty.
QString aboutVersionStatus(const QString& version);

// The card of "about.app": the app's name, its version and what it plays from, read again
// whenever the app state changes. UI thread only.
class AboutCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString versionStatus READ versionStatus NOTIFY changed)
    Q_PROPERTY(QString libraryLine READ libraryLine NOTIFY changed)

public:
    explicit AboutCardModel(QObject* parent = nullptr);

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setAppState(AppState* state);

    QString versionStatus() const;
    QString libraryLine() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<QObject> stores_;
    QPointer<AppState> state_;
};

} // namespace app
