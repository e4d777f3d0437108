#pragma once

#include "ks_core/models/album.h"
#include "ks_core/models/artist.h"
#include "ks_core/models/genre.h"
#include "ks_core/models/playlist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// The collapsed player's pane navigator: one root pane at the bottom and the compact library
// pages opened above it. A page is described by `type` (its QML type in the Kestrand module),
// `title` (its name in the back row) and `properties`; the QML page stack follows the signals.
// Root panes come in without a transition and leave at once; pages opened above them slide in
// with the application's page transition. UI thread only.
class CompactNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The collapsed player makes its pane navigator.")
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QVariantMap top READ top NOTIFY changed)

public:
    explicit CompactNavigator(QObject* parent = nullptr) : QObject(parent) {}

    static QVariantMap page(const QString& type, const QString& title, const QVariantMap& properties = {});
    // The album's title, or "Unknown album" when it is blank.
    static QString albumTitle(const ks::Album& album);
    static QVariantMap albumPage(const ks::Album& album, const std::optional<QString>& select = std::nullopt);
    static QVariantMap artistPage(const ks::Artist& artist, bool composer = false);
    static QVariantMap playlistPage(const ks::Playlist& playlist);
    static QVariantMap genrePage(const ks::Genre& genre);

    int depth() const { return int(pages_.size()); }
    const QList<QVariantMap>& pages() const { return pages_; }
    QVariantMap top() const { return pages_.isEmpty() ? QVariantMap() : pages_.last(); }
    // The name of the top page; "Now playing" on an empty stack.
    QString title() const;

    Q_INVOKABLE void push(const QVariantMap& page);
    // Takes the top page off; the root pane stays.
    Q_INVOKABLE bool pop();
    // Makes the page the only one: every page of the old stack goes.
    void replaceAll(const QVariantMap& page);

    void openAlbum(const ks::Album& album) { push(albumPage(album)); }
    void openArtist(const ks::Artist& artist) { push(artistPage(artist)); }
    void openPlaylist(const ks::Playlist& playlist) { push(playlistPage(playlist)); }
    // The album's page when it is the top page (then only reveals `select` there), else a new
    // page for it; a second click on the same album never stacks a second page.
    void goToAlbum(const ks::Album& album, const std::optional<QString>& select = std::nullopt);
    Q_INVOKABLE void goToAlbum(const QVariantMap& album, const QString& select = {});
    Q_INVOKABLE void openArtist(const QVariantMap& artist);

Q_SIGNALS:
    void changed();
    void pushRequested(const QVariantMap& page);
    void popRequested();
    void rootRequested(const QVariantMap& page);
    // The album page on top shows this track.
    void revealRequested(const QString& trackId);

private:
    QList<QVariantMap> pages_;
};

} // namespace app
