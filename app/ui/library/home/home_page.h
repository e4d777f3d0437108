#pragma once

#include "app/ui/books/continue_books.h"
#include "app/ui/library/listings/album_row.h"
#include "app/ui/library/common/collage.h"
#include "app/ui/library/radios/radio_cards.h"

#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class LibraryPages;
class LocalBackend;

// The home page: the sections the user chose, in their order, each over the selected libraries.
// The hero holds the collection's numbers, the shuffle pills and the cover wall; then the
// audiobooks in progress, the playlists, the saved radios (newest first) and the album rows "Recently added", "Recently
// played" and "Random albums". What it loads it keeps in the shell's home memory, so coming back
// shows everything at once and asks the library again only for what changed: the hero when the
// combined library, the library version or the selection changed, a row when its key changed.
class HomePage : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    QML_ELEMENT
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY pagesChanged)
    // The sections that show, in order: "shuffle", "continue", "playlists", "radios", "added",
    // "played", "random".
    Q_PROPERTY(QStringList blocks READ blocks NOTIFY blocksChanged)
    Q_PROPERTY(bool numbersShown READ numbersShown NOTIFY heroChanged)
    Q_PROPERTY(bool statsSpacer READ statsSpacer NOTIFY heroChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY heroChanged)
    Q_PROPERTY(QString albumsText READ albumsText NOTIFY heroChanged)
    // The words after the two numbers: " tracks · " or " track · ", " albums" or " album".
    Q_PROPERTY(QString tracksWord READ tracksWord NOTIFY heroChanged)
    Q_PROPERTY(QString albumsWord READ albumsWord NOTIFY heroChanged)
    Q_PROPERTY(QString fromText READ fromText NOTIFY heroChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY heroChanged)
    Q_PROPERTY(bool playRecentEnabled READ playRecentEnabled NOTIFY heroChanged)
    Q_PROPERTY(bool wallShown READ wallShown NOTIFY heroChanged)
    Q_PROPERTY(Collage* wall READ wall NOTIFY pagesChanged)
    Q_PROPERTY(bool scanShown READ scanShown NOTIFY scanChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
    Q_PROPERTY(bool scanAtTop READ scanAtTop NOTIFY scanChanged)
    Q_PROPERTY(QString scanText READ scanText NOTIFY scanChanged)
    // Each playlist card as {playlist, name, subtitle, address}.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(RadioCards* radios READ radios NOTIFY pagesChanged)
    // The audiobooks in progress in the selected libraries.
    Q_PROPERTY(ContinueBooks* continueBooks READ continueBooks CONSTANT)
    Q_PROPERTY(AlbumRow* addedRow READ addedRow NOTIFY pagesChanged)
    Q_PROPERTY(AlbumRow* playedRow READ playedRow NOTIFY pagesChanged)
    Q_PROPERTY(AlbumRow* randomRow READ randomRow NOTIFY pagesChanged)

public:
    static constexpr int recentLimit = 20;
    static constexpr int heroRecent = 15;
    static constexpr int randomCount = 12;
    static constexpr int recentPlayed = 8;

    explicit HomePage(QObject* parent = nullptr);
    ~HomePage() override;

    LibraryPages* pages() const;
    void setPages(LibraryPages* pages);

    // 1234567 as "1,234,567".
    static QString grouped(qint64 count);
    // "", "from A", "from A and B", "from A, B and C".
    static QString fromLine(const QStringList& names);
    // What the folder scan says under the numbers; "" when it says nothing.
    struct ScanLine {
        bool scanning = false;
        QString text;
    };
    static ScanLine scanLineOf(LocalBackend& local);

    // The keys that decide when the hero and the rows load again.
    QString heroKey() const;
    QString rowKey(const QString& kind) const;
    QString randomPickKey() const;

    QStringList blocks() const { return blocks_; }
    bool numbersShown() const { return numbersShown_; }
    bool statsSpacer() const { return statsSpacer_; }
    QString totalText() const { return totalText_; }
    QString albumsText() const { return albumsText_; }
    QString tracksWord() const;
    QString albumsWord() const;
    QString fromText() const { return fromText_; }
    bool shuffleEnabled() const { return shuffleEnabled_; }
    bool playRecentEnabled() const { return !recent_.isEmpty(); }
    bool wallShown() const { return wallShown_; }
    Collage* wall() const { return wall_.get(); }
    bool scanShown() const { return !scan_.text.isEmpty(); }
    bool scanning() const { return scan_.scanning; }
    bool scanAtTop() const { return scanAtTop_; }
    QString scanText() const { return scan_.text; }
    QVariantList playlists() const { return playlists_; }
    RadioCards* radios() const { return radios_.get(); }
    ContinueBooks* continueBooks() const { return continue_; }
    AlbumRow* addedRow() const { return added_.get(); }
    AlbumRow* playedRow() const { return played_.get(); }
    AlbumRow* randomRow() const { return random_.get(); }

    Q_INVOKABLE void shuffleEverything();
    Q_INVOKABLE void playRecentlyAdded();
    Q_INVOKABLE void reroll();
    Q_INVOKABLE void openPlaylist(const QVariantMap& playlist) const;
    Q_INVOKABLE void playPlaylist(const QVariantMap& playlist) const;
    Q_INVOKABLE QJSValue playlistMenu(const QVariantMap& playlist) const;
    // The page the row's "See all" opens: "added" or "played".
    Q_INVOKABLE QVariantMap recentPage(const QString& kind) const;

    // Builds the page again from the stores: the sections, the hero, the rows, the cards.
    void refresh();

Q_SIGNALS:
    void pagesChanged();
    void blocksChanged();
    void heroChanged();
    void scanChanged();
    void playlistsChanged();

private:
    void listen();
    void followLocal();
    void refreshHero();
    void refreshRows();
    void refreshPlaylists();
    void refreshScan();
    void traceFilled();
    QString selectionText(const QString& absent) const;

    QPointer<LibraryPages> pages_;
    std::unique_ptr<Collage> wall_;
    std::unique_ptr<RadioCards> radios_;
    ContinueBooks* continue_;
    std::unique_ptr<AlbumRow> added_;
    std::unique_ptr<AlbumRow> played_;
    std::unique_ptr<AlbumRow> random_;
    QPointer<LocalBackend> local_;
    QMetaObject::Connection localChanged_;
    QStringList blocks_;
    bool numbersShown_ = false;
    bool filledTraced_ = false;
    bool statsSpacer_ = true;
    QString totalText_;
    QString albumsText_;
    QString fromText_;
    bool shuffleEnabled_ = true;
    bool wallShown_ = false;
    bool scanAtTop_ = false;
    qint64 total_ = -1; // none while there is no result
    qint64 albums_ = 0;
    ScanLine scan_;
    QList<ks::Album> recent_;
    QVariantList playlists_;
    bool refreshing_ = false;
};

} // namespace app
