#pragma once

#include "app/ui/library/common/library_actions.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/playlist/playlist_drop.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// The library actions as the views of one window reach them from QML: item ratings, drops on
// playlists and the track menus. Records come as the maps of record_maps.h.
class LibraryView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library shell")
    // Moves on whenever a rating in the ratings store changes.
    Q_PROPERTY(int ratingsVersion READ ratingsVersion NOTIFY ratingsChanged)

public:
    explicit LibraryView(LibraryContext context, QObject* parent = nullptr);

    LibraryActions& actions() { return actions_; }
    const LibraryContext& context() const { return actions_.context(); }
    int ratingsVersion() const { return ratingsVersion_; }

    // The rating the store holds for the item, else the fallback (a number), else 0.
    Q_INVOKABLE double ratingOf(const QString& itemId, const QVariant& fallback = QVariant()) const;
    Q_INVOKABLE void rate(const QString& itemId, double rating);
    Q_INVOKABLE bool acceptsDrop(const QVariantMap& playlist) const;
    Q_INVOKABLE void drop(const QVariantMap& playlist, PlaylistDrop* payload);
    // A track's menu, its own Play playing the track now.
    Q_INVOKABLE QJSValue trackMenu(const QVariantMap& track);
    Q_INVOKABLE QJSValue selectionMenu(const QVariantList& tracks);

Q_SIGNALS:
    void ratingsChanged();

private:
    QJSValue script(const QList<FxMenuEntry>& entries) const;

    LibraryActions actions_;
    int ratingsVersion_ = 0;
};

} // namespace app
