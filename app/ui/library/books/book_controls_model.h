#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

class LibraryView;
class PlayerService;

// What the speed and sleep buttons of a playing audiobook show, and the menus they and the
// players open: the speed menu, the sleep menu and the book menu. It reads the player and tells
// of every change the player tells (open menus build their entries again then). UI thread only.
class BookControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* service READ service WRITE setService NOTIFY serviceChanged)
    // The library actions of the window, for the book menu's bookmark prompt and pages.
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY serviceChanged)
    Q_PROPERTY(bool book READ book NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool speedActive READ speedActive NOTIFY changed)
    Q_PROPERTY(bool sleepActive READ sleepActive NOTIFY changed)
    Q_PROPERTY(QString sleepTip READ sleepTip NOTIFY changed)

public:
    static constexpr double speedMenuWidth = 120;
    static constexpr double sleepMenuWidth = 200;

    explicit BookControlsModel(QObject* parent = nullptr);

    QObject* service() const;
    void setService(QObject* service);
    void setPlayer(PlayerService* player);
    QObject* library() const;
    void setLibrary(QObject* library);

    bool book() const;
    double speed() const;
    QString speedText() const;
    bool speedActive() const;
    bool sleepActive() const;
    QString sleepTip() const;

    // One wheel step of the speed, up or down.
    Q_INVOKABLE void wheel(bool up);
    Q_INVOKABLE QJSValue speedMenu();
    Q_INVOKABLE QJSValue sleepMenu();
    // The book menu; `navigator` (a page opener, or a function giving one) opens "Go to book".
    Q_INVOKABLE QJSValue bookMenu(const QJSValue& navigator);

Q_SIGNALS:
    void serviceChanged();
    void changed();

private:
    QPointer<PlayerService> player_;
    QPointer<LibraryView> library_;
    QMetaObject::Connection watch_;
};

} // namespace app
