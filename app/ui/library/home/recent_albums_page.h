#pragma once

#include "app/ui/library/common/play_target.h"
#include "ks_core/models/album.h"
#include "ks_core/music_backend.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class LibraryPages;

// Which recent albums a page lists: the ones added last or the ones played last.
enum class RecentKind { added, played };
// "RecentKind.added", "RecentKind.played".
QString toString(RecentKind kind);
// From that form or the bare name.
std::optional<RecentKind> recentKindFrom(const QString& text);

// The page of the music albums most recently added to, or played in, the selected libraries
// (at most 100, audiobooks left out), with play controls for the first 60. It reads again when
// the selected libraries or the library change; while it reads again the albums shown stay.
class RecentAlbumsPage : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    QML_ELEMENT
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY kindChanged)
    // "loading" until the first answer, then "error" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY resultChanged)
    Q_PROPERTY(QVariant error READ error NOTIFY resultChanged)
    Q_PROPERTY(QVariantList albums READ albums NOTIFY resultChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY resultChanged)
    Q_PROPERTY(PlayTarget* target READ target NOTIFY resultChanged)

public:
    static constexpr int queryLimit = 100;
    static constexpr int playLimit = 60;

    explicit RecentAlbumsPage(QObject* parent = nullptr);
    ~RecentAlbumsPage() override;

    // The navigator's description of the page for the kind.
    static QVariantMap pageFor(RecentKind kind);
    static QString titleOf(RecentKind kind);
    static QString emptyTextOf(RecentKind kind);

    LibraryPages* pages() const;
    void setPages(LibraryPages* pages);
    RecentKind kind() const { return kind_; }
    QString kindName() const;
    void setKindName(const QString& name);
    QString title() const { return titleOf(kind_); }
    QString emptyText() const { return emptyTextOf(kind_); }
    QString state() const;
    QVariant error() const;
    QVariantList albums() const;
    const QList<ks::Album>& shown() const { return albums_; }
    QString subtitle() const;
    PlayTarget* target() const { return target_.get(); }

    // The tracks the play controls play: those of the first 60 albums shown, album after album.
    TrackLoader playLoader() const;

    // Reads again when the selection or the library version moved since the last read.
    void runIfInputsChanged();

Q_SIGNALS:
    void pagesChanged();
    void kindChanged();
    void resultChanged();

private:
    void makeTarget();
    QCoro::Task<void> read(ks::LibraryFilter selection, quint64 run);

    QPointer<LibraryPages> pages_;
    RecentKind kind_ = RecentKind::added;
    bool ran_ = false;
    ks::LibraryFilter ranWith_;
    qint64 ranAt_ = -1;
    quint64 run_ = 0;
    bool answered_ = false;
    std::exception_ptr failure_;
    QList<ks::Album> albums_;
    std::unique_ptr<PlayTarget> target_;
    bool kindSet_ = false;
};

} // namespace app
