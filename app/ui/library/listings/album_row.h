#pragma once

#include "app/ui/library/home/home_memory.h"
#include "ks_core/models/album.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace app {

// A titled row of album cards on the home page. It loads its albums when it is first given a key
// and again only when the key changes; what it loaded is kept in the home memory under its title,
// so a later visit with the same key shows those albums at once and asks nothing. A failed load
// shows its error; the albums of an older key are not shown for a newer one.
class AlbumRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page makes its rows.")
    Q_PROPERTY(QString title READ title CONSTANT)
    // "loading", "error", "empty" or "albums".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using Loader = std::function<QCoro::Task<QList<ks::Album>>()>;

    AlbumRow(HomeMemory& memory, QString title, QString emptyText = {}, QObject* parent = nullptr);

    QString title() const { return title_; }
    QString key() const { return key_; }
    QString state() const;
    QVariantList albums() const;
    QList<ks::Album> shownAlbums() const;
    QString emptyText() const { return emptyText_.isEmpty() ? QStringLiteral("Nothing here yet") : emptyText_; }
    QString errorText() const;

    // Shows the row for this key, loading it when the memory holds nothing for the key yet.
    void ensure(const QString& key, Loader loader);

Q_SIGNALS:
    void changed();

private:
    const HomeRow* row() const;
    static QCoro::Task<void> run(QPointer<HomeMemory> memory, QString title, quint64 which, Loader loader);

    HomeMemory& memory_;
    QString title_;
    QString emptyText_;
    QString key_;
};

} // namespace app
