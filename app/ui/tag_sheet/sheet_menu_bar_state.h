#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// Which title of the tag sheet's menu bar has its menu open. Every opening takes a new number;
// a menu that closes clears the open title only while no later opening happened, since the menu
// system closes the previous menu after the next one has been asked for.
class SheetMenuBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString openTitle READ openTitle NOTIFY openTitleChanged)

public:
    using QObject::QObject;

    QString openTitle() const { return openTitle_; }

    // Marks the title open; the number its closing is reported with.
    Q_INVOKABLE int opening(const QString& title);
    // The menu of that opening has closed.
    Q_INVOKABLE void closed(int opening);

signals:
    void openTitleChanged();
    // True when a menu of the bar opened while none was, false when the bar's menu has closed.
    void openChanged(bool open);

private:
    QString openTitle_;
    int openings_ = 0;
};

} // namespace app
