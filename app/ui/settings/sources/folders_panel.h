#pragma once

#include "app/ui/settings/sources/source_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class AppState;
class LocalBackend;

// What the folders panel of the Sources page and its group's track total show: the folders of
// the folder library with their counts, scan state and problems, and the footer's scan line. It
// reads the app state, its folder library and the settings, and follows their changes; every
// change goes through the app state or the settings. UI thread only.
class FoldersPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY changed)
    // The folder library could be opened.
    Q_PROPERTY(bool opened READ opened NOTIFY changed)
    // One map per folder: id, name, ownName, path, state (the text right of the name), problem
    // (the state is a problem), scanning, isBook, onShare.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model whose delegates stay while their row does.
    Q_PROPERTY(QObject* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString scanLine READ scanLine NOTIFY changed)
    Q_PROPERTY(bool rescanAllEnabled READ rescanAllEnabled NOTIFY changed)
    // The group's trailing count: empty without a folder library or without folders.
    Q_PROPERTY(QString total READ total NOTIFY changed)
    // Where the folder picker opens (see pickerStart).
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY changed)

public:
    explicit FoldersPanelModel(QObject* parent = nullptr);

    QObject* appState() const;
    void setAppState(QObject* state);
    QObject* settings() const;
    void setSettings(QObject* settings);

    bool opened() const;
    QVariantList rows() const { return rows_; }
    QObject* rowModel() { return &rowModel_; }
    bool scanning() const;
    QString scanLine() const;
    bool rescanAllEnabled() const { return opened() && !scanning() && !rows_.isEmpty(); }
    QString total() const { return total_; }
    QUrl pickerFolder() const;
    // The home folder, unless a folder of the library is it or holds it; then the folder above the
    // outermost such one: the picker never starts on, or inside, a folder the library has.
    static QString pickerStart(const QString& home, const QStringList& libraryFolders);

    Q_INVOKABLE void rescan(const QString& id);
    Q_INVOKABLE void rescanAll();
    Q_INVOKABLE void rename(const QString& id, const QString& text);
    Q_INVOKABLE void setBook(const QString& id, bool on);
    Q_INVOKABLE void remove(const QString& id);
    // The system folder picker answered with a folder.
    Q_INVOKABLE void addFolder(const QUrl& folder);

Q_SIGNALS:
    void changed();

private:
    LocalBackend* folders() const;
    void follow();
    void read();

    QPointer<AppState> state_;
    QPointer<AppSettings> settings_;
    QPointer<LocalBackend> watched_;
    QMetaObject::Connection folderWatch_;
    QVariantList rows_;
    SourceRows rowModel_{QStringLiteral("id")};
    QString total_;
};

} // namespace app
