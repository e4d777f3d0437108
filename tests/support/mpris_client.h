#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace kstest {

// A media-player client on a bus of its own connection, as a desktop shell would be: it reads the
// properties of one MPRIS player, calls its methods and records the changes it is told.
class MprisClient : public QObject {
    Q_OBJECT

public:
    // Connects to the bus at the address under a connection name of its own.
    MprisClient(const QString& busAddress, QString playerName);
    ~MprisClient() override;

    bool connected() const { return connection_.isConnected(); }

    // A property of org.mpris.MediaPlayer2.Player (or the interface given); invalid when the
    // call fails or takes more than 5 s.
    QVariant property(const QString& name, const QString& interface = QStringLiteral("org.mpris.MediaPlayer2.Player"));
    // Sets a property of the Player interface; empty when it answered, else the error's text.
    QString setProperty(const QString& name, const QVariant& value);
    QVariantMap metadata();
    QString playbackStatus() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    // Calls a method of the Player interface and waits for its answer (at most 5 s); empty when
    // it answered, else the error's text.
    QString call(const QString& method, const QVariantList& arguments = {});

    // What PropertiesChanged told of the Player interface, oldest first, and the Seeked positions.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

private Q_SLOTS:
    void onPropertiesChanged(const QDBusMessage& message);
    void onSeeked(qlonglong position);

private:
    QDBusMessage wait(const QDBusMessage& message);

    QString name_;
    QDBusConnection connection_;
};

} // namespace kstest
