#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class StoreTree;

// What the pin control of a side card says and allows: it pins or unpins the card (the noun
// names it: "queue" or "lyrics"), and it is disabled while the card is not pinned and the window
// is too narrow to pin it; then its tip asks for a wider window, and, when the pin setting is on,
// adds that it pins again by itself.
class PinButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QString noun READ noun WRITE setNoun NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY changed)
    Q_PROPERTY(bool canPin READ canPin WRITE setCanPin NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString tip READ tip NOTIFY changed)
    Q_PROPERTY(QString tipDetail READ tipDetail NOTIFY changed)

public:
    explicit PinButtonModel(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);
    void setSettings(AppSettings* settings);
    QString noun() const { return noun_; }
    void setNoun(const QString& noun);
    bool pinned() const { return pinned_; }
    void setPinned(bool pinned);
    bool canPin() const { return canPin_; }
    void setCanPin(bool canPin);

    bool enabled() const { return pinned_ || canPin_; }
    QString tip() const;
    QString tipDetail() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<StoreTree> stores_;
    QPointer<AppSettings> settings_;
    QString noun_ = QStringLiteral("queue");
    bool pinned_ = false;
    bool canPin_ = true;
};

} // namespace app
