#pragma once

#include "app/ui/fx/menus/item_menus.h"

#include <QJSValue>
#include <QObject>
#include <QVariantMap>

namespace app {

// The shared item menus and album-card actions as QML views reach them (`FxItemMenus`): the
// screens' C++ gives it the menu context; QML hands back the records it was given (their JSON
// maps) and shows the entries with FxMenuHost.
class FxItemMenus : public QObject {
    Q_OBJECT
    // Moves on whenever the turned-off items change, so that cards bound to it ask albumOff again.
    Q_PROPERTY(int offVersion READ offVersion NOTIFY offChanged)

public:
    explicit FxItemMenus(MenuContext context, QObject* parent = nullptr);

    int offVersion() const { return offVersion_; }

    const MenuContext& context() const { return context_; }

    Q_INVOKABLE QJSValue albumMenu(const QVariantMap& album) const;
    Q_INVOKABLE QJSValue artistMenu(const QVariantMap& artist, bool composer = false) const;
    Q_INVOKABLE QJSValue playlistMenu(const QVariantMap& playlist) const;
    Q_INVOKABLE QJSValue nowPlayingMenu(const QVariantMap& track) const;

    // An album card's play: a book plays as a book, anything else plays its tracks with the
    // album and its artist picked.
    Q_INVOKABLE void playAlbum(const QVariantMap& album) const;
    // Whether the album is off itself or through one of its artists.
    Q_INVOKABLE bool albumOff(const QVariantMap& album) const;
    // The address of the album's picture at 400 px, or "".
    Q_INVOKABLE QString albumPicture(const QVariantMap& album) const;
    // Opens the artist a credit names ({name, id}) within the record's library; for an album,
    // its filed-under artist when the name is not found.
    Q_INVOKABLE void openAlbumArtist(const QVariantMap& album, const QVariantMap& ref) const;
    Q_INVOKABLE void openTrackArtist(const QVariantMap& track, const QVariantMap& ref) const;

Q_SIGNALS:
    void offChanged();

private:
    QJSValue script(const QList<FxMenuEntry>& entries) const;

    MenuContext context_;
    int offVersion_ = 0;
};

} // namespace app
