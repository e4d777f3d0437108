#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace app {

// One row of a compact list as it is drawn: 52 px with a 40 px cover (or a number, or a glyph),
// a title, a second line and what ends it.
struct CompactRow {
    QString kind;        // "track", "album", "artist", "playlist", "genre", "radio", or "label" (a section label)
    QString id;          // the item's id, to find the row again
    QString title;
    QString subtitle;
    QString art;         // the cover's address, "" for none
    QString placeholder; // the glyph drawn without a cover
    bool circular = false;
    QString leadingGlyph; // drawn in the cover's place (genre rows)
    QString number;       // album pages: the track's number in the cover's place
    QString trailingText; // a track's length
    bool chevron = false; // the row opens a page
    bool current = false; // what plays now
    bool off = false;     // turned off
    QVariantMap album;    // an album row's record, whose artists are drawn as links instead of the subtitle
    int source = -1;      // the index of the item in the page's own list
};

// The rows of a compact page. The player's current track and the turned-off marks change rows in
// place. UI thread only.
class CompactRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole,
        TitleRole,
        SubtitleRole,
        ArtRole,
        PlaceholderRole,
        CircularRole,
        LeadingGlyphRole,
        NumberRole,
        TrailingTextRole,
        ChevronRole,
        CurrentRole,
        OffRole,
        AlbumRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const QList<CompactRow>& rows() const { return rows_; }
    void setRows(QList<CompactRow> rows);
    // Changes the marks of every row; only rows whose marks changed are redrawn.
    void mark(const std::function<void(CompactRow&)>& update);

Q_SIGNALS:
    void countChanged();

private:
    QList<CompactRow> rows_;
};

} // namespace app
