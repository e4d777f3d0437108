#pragma once

#include "app/state/track_column.h"
#include "app/state/track_selection.h"
#include "app/ui/library/album/album_track_layout.h"
#include "app/ui/library/common/library_context.h"
#include "app/ui/library/listings/track_tile.h"
#include "ks_core/models/album.h"
#include "ks_core/models/library.h"
#include "ks_core/models/track.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJSValue>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class AppSettings;
class CombinedBackend;
class TrackHeaderModel;
struct TrackSort;

// The rows of one track list as the list's QML draws them (TrackTile, the heading rows, the cards
// of TrackGrid): the page's tracks in the order it shows them, with an album's disc and work
// headings between them, each row's look worked out here from what the page gives it
// (TrackTileInputs) and from the player, the ratings and the turned-off items, which the rows
// follow by themselves. It owns the list's selection. Rows are made only when the view asks for
// them; the lookup of rows by track id is filled in slices after the tracks change. UI thread only.
class TrackListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages' view-models")
    // The columns the rows draw: the page's, else the visible columns of the settings.
    Q_PROPERTY(QStringList columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY tracksChanged)
    // The height of all rows together.
    Q_PROPERTY(double rowsHeight READ rowsHeight NOTIFY tracksChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // The row the keyboard moves from (-1: none yet); a click on a row makes it current too.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
    // The context label a card of the grid plays with.
    Q_PROPERTY(QString label READ label NOTIFY tracksChanged)
    // The width of the duration column, under which a heading's total stands.
    Q_PROPERTY(double durationWidth READ durationWidth CONSTANT)
    // The settings the rows' format tags follow (the program's AppSettings), or null.
    Q_PROPERTY(QObject* settings READ settingsObject NOTIFY columnsChanged)

public:
    enum Role {
        kindRole = Qt::UserRole + 1, // "track", "disc" or "work"
        rowHeightRole,
        trackRole,      // the row data of the shared track row
        trackIdRole,
        numberRole,
        titleRole,      // the title shown instead of the track's, or undefined
        subtitleRole,   // the second line instead of the artist, or undefined
        stripedRole,
        selectedRole,
        activeRole,
        offRole,
        currentRole,
        playingRole,
        ratingRole,
        coverRole,      // the album's cover for the album cell, or ""
        libraryColourRole,
        composersRole,  // the composer cell is filled (not for audiobook tracks)
        artistLinksRole,
        artistLineRole, // the artist cell's names as links ({text, plain, refs})
        menuButtonRole,
        denseRole,
        headingRole,    // a heading's text
        totalRole,      // a heading's total length
        cardCoverRole,  // the grid card's cover at 400 px, or ""
        cardSubtitleRole,
    };
    Q_ENUM(Role)

    // Builds the row of the track at `index` of the shown order; `title` is its title within its
    // work when it stands under one.
    using TileAt = std::function<TrackTileInputs(qsizetype index, const std::optional<QString>& title)>;

    explicit TrackListModel(LibraryContext context, QObject* parent = nullptr);
    ~TrackListModel() override;

    // The tracks in the order shown, their rows and (for an album) their headings. The selection
    // keeps the ids it holds. The same tracks in the same rows (read again after an edit) refill
    // the rows in place, and the views keep their place.
    void show(QList<ks::Track> shown, TileAt tileAt, AlbumTrackLayout layout = {}, QString label = {});
    // With this on, `show` changes as many plain rows as there were in place, instead of resetting
    // the model, and emits `rowsReplaced`; the views go back to their top as after a reset. Plain
    // rows some of which are gone (tracks deleted) leave as removed rows: the views keep their
    // place.
    void setChangesInPlace(bool inPlace) { changesInPlace_ = inPlace; }
    // The album whose headings play its tracks (its thumb and pick).
    void setAlbum(std::optional<ks::Album> album);
    void setColumns(std::optional<QList<TrackColumn>> columns);

    const QList<ks::Track>& tracks() const { return tracks_; }
    const AlbumTrackLayout& layout() const { return layout_; }
    int trackCount() const { return int(tracks_.size()); }
    double rowsHeight() const;
    QString label() const { return label_; }
    static double durationWidth() { return double(trackColumnSpace(TrackColumn::duration).width.value_or(56)); }
    QStringList columns() const;
    QList<TrackColumn> columnList() const;
    const LibraryContext& context() const { return context_; }
    QObject* settingsObject() const;
    // The context of the rows' actions from now on (the library pages made theirs again).
    void setContext(LibraryContext context) { context_ = std::move(context); }

    TrackSelection& selection() { return selection_; }
    const TrackSelection& selection() const { return selection_; }
    int selectedCount() const;
    // The selected tracks in row order.
    QList<ks::Track> selectedTracks() const { return selection_.of(tracks_); }
    // Tells the rows that the selection changed (after a change made through `selection()`).
    void selectionEdited();
    // Called after every change of the selection (the page redraws what depends on it).
    std::function<void()> onSelectionChanged;

    // The row's inputs of the track at `index`, with its work title.
    TrackTileInputs tileAt(qsizetype index) const;
    // The top of the track's row within the list, or none when it is not shown.
    std::optional<double> offsetOf(const QString& trackId) const;
    // The index of the track in the shown order, or none.
    std::optional<qsizetype> indexOf(const QString& trackId) const;
    // Whether the lookup by id is complete (it is filled in slices after `show`).
    bool indexed() const { return indexedUpTo_ >= tracks_.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What a row does (the row is a row of this model).
    Q_INVOKABLE void select(int row, bool ctrl, bool shift);
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE QJSValue menu(int row);
    Q_INVOKABLE bool hasMenu(int row) const;
    Q_INVOKABLE void rate(int row, double rating);
    Q_INVOKABLE QObject* dragPayload(int row);
    // An artist name of the row (its {name, id} reference) or a composer credit ({name}).
    Q_INVOKABLE void openCredit(int row, const QVariantMap& ref);
    Q_INVOKABLE void openComposer(int row, const QVariantMap& credit);
    // The list's keys (Qt key, modifiers); true when taken.
    Q_INVOKABLE bool key(int key, int modifiers, bool autoRepeat);
    // The arrow, page and end keys move the current row over the track rows (`pageRows` rows a
    // page), the selection following it (Shift extends it); true when taken.
    Q_INVOKABLE bool moveKey(int key, int modifiers, int pageRows);
    // The list reached by the keyboard with no current row: the first track row from `firstShown`
    // (the first row in view) becomes current and selected, so that its ring shows where the keys
    // start and Enter plays it. A list that has a current row keeps it.
    Q_INVOKABLE void enterAt(int firstShown);
    int currentRow() const { return currentRow_; }
    Q_INVOKABLE void selectAll();
    // A heading row: play its tracks, its play menu, and where its total stands.
    Q_INVOKABLE void playHeading(int row);
    Q_INVOKABLE QJSValue headingMenu(int row);
    Q_INVOKABLE QVariant timeAt(double width) const;
    // The cards of the grid: play the list from a card, a card's menu and drag.
    Q_INVOKABLE void playCard(int index);
    Q_INVOKABLE QJSValue cardMenu(int index);
    Q_INVOKABLE QObject* cardPayload(int index);

    // The menu of the row of the track at `index` (the list's keys look there).
    QList<FxMenuEntry> menuOf(qsizetype index) const;
    QList<FxMenuEntry> headingEntries(int row) const;

Q_SIGNALS:
    void columnsChanged();
    void tracksChanged();
    // The rows were given other tracks in place of theirs (the view shows its top again).
    void rowsReplaced();
    void selectionChanged();
    void currentRowChanged();

private:
    void setCurrentRow(int row);
    // The first track row that can be selected from `row` on in `direction` (+1 or -1), or -1.
    int selectableFrom(int row, int direction) const;
    AlbumTrackLayout::Entry entryAt(int row) const { return layout_.entryAt(row); }
    std::optional<qsizetype> trackAt(int row) const;
    const TrackTileInputs& inputsAt(qsizetype index) const;
    QJSValue script(const QList<FxMenuEntry>& entries) const;
    void playerChanged();
    void changedRows(const std::optional<QString>& id, const QList<int>& roles);
    void changedAll(const QList<int>& roles);
    void indexInSlices(quint64 generation);
    TrackLoader loaderOf(QList<ks::Track> tracks) const;

    LibraryContext context_;
    QList<ks::Track> tracks_;
    TileAt tileAt_;
    AlbumTrackLayout layout_;
    QString label_;
    std::optional<ks::Album> album_;
    QList<ks::Library> libraries_; // of the combined library when the tracks were shown
    std::optional<QList<TrackColumn>> columns_;
    TrackSelection selection_;
    int currentRow_ = -1;
    // The rows of each track id, filled in slices; `indexedUpTo_` tracks are in it.
    QHash<QString, QList<qsizetype>> rowsById_;
    qsizetype indexedUpTo_ = 0;
    quint64 generation_ = 0;
    bool changesInPlace_ = false;
    std::optional<QString> currentId_;
    bool playing_ = false;
    // The inputs of the row read last: a row's roles are read one after another.
    mutable std::optional<qsizetype> cachedIndex_;
    mutable TrackTileInputs cached_;
};

// Makes a page's track list and its headings anew, in the page's context and sorted as the page
// sorts, in place of the old ones, which go once QML has let go of them.
void remakeTrackList(std::unique_ptr<TrackListModel>& list, std::unique_ptr<TrackHeaderModel>& header,
                     const LibraryContext& context, AppSettings* settings, CombinedBackend* library,
                     const TrackSort& sort);

} // namespace app
