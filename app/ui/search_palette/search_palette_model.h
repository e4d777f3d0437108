#pragma once

#include "app/ui/library/common/library_context.h"
#include "app/ui/search_palette/search_groups.h"
#include "app/ui/search_palette/search_here.h"
#include "app/ui/search_palette/search_hit.h"
#include "app/ui/search_palette/search_palette_rows.h"
#include "app/ui/search_palette/search_palette_texts.h"
#include "app/ui/search_palette/search_scope.h"
#include "app/ui/shell/frame/shell_navigator.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/search_results.h"

#include <QCoroTask>
#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class LibraryPages;

// How a caller opens the palette.
struct SearchPaletteOptions {
    // Where result pages are pushed when `onOpen` is not given.
    QPointer<ShellNavigator> navigator;
    // When given, opening a hit calls it instead of pushing a page.
    std::function<void(const std::optional<ks::Artist>&, const std::optional<ks::Album>&,
                       const std::optional<ks::Playlist>&)>
        onOpen;
    SearchScope scope = SearchScope::all;
    bool centered = false;
    // Add mode: chosen hits go into this playlist and the palette stays open.
    std::optional<ks::Playlist> addTo;
    // Called after an add that produced a message.
    std::function<void()> onAdded;
    std::optional<SearchHere> here;
};

// The search palette: a debounced search of the combined library as the user types, the hits in
// groups kept to the library scope, the scopes offered as tabs, a filter over the page's own
// tracks in the "here" scope, and what keys, clicks and the row menus do with a hit (play,
// queue, start a radio, open its page, show a row of the page, add it to a playlist in add mode).
// Every answer and failure is judged by the generation of the search that asked: only the newest
// search counts. Every action but adding closes the palette first (`closeRequested`) and goes on
// without it. UI thread only.
class SearchPaletteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    // What QML opens it with; `start` takes them.
    Q_PROPERTY(LibraryPages* pages MEMBER pagesIn_ NOTIFY inputsChanged)
    Q_PROPERTY(QObject* navigator MEMBER navigatorIn_ NOTIFY inputsChanged)
    Q_PROPERTY(QString startScope MEMBER scopeIn_ NOTIFY inputsChanged)
    Q_PROPERTY(bool centered MEMBER centered_ NOTIFY inputsChanged)
    // A playlist record (its map); empty outside add mode.
    Q_PROPERTY(QVariantMap addTo MEMBER addToIn_ NOTIFY inputsChanged)
    // The here scope is that of the navigator's top playlist page, when there is one.
    Q_PROPERTY(bool hereFromNavigator MEMBER hereIn_ NOTIFY inputsChanged)
    // (artist, album, playlist) maps, any of them null; when callable, opening calls it.
    Q_PROPERTY(QJSValue openCallback READ openCallback WRITE setOpenCallback NOTIFY inputsChanged)
    Q_PROPERTY(QJSValue addedCallback READ addedCallback WRITE setAddedCallback NOTIFY inputsChanged)

    // What the view shows.
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString scope READ scopeName NOTIFY changed)
    Q_PROPERTY(bool inHere READ inHere NOTIFY changed)
    Q_PROPERTY(bool addMode READ addMode NOTIFY inputsChanged)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY inputsChanged)
    Q_PROPERTY(QString hereLabel READ hereLabel NOTIFY inputsChanged)
    Q_PROPERTY(QString hereArt READ hereArt NOTIFY inputsChanged)
    // {scope, label, shown, here} per scope offered, in tab order.
    Q_PROPERTY(QVariantList tabs READ shownTabs NOTIFY tabsChanged)
    // The group headings ({type: "label", heading}) and the hits ({type: "hit", index, …}) in
    // flat-list order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The same rows as a list model that changes them in place, for the view's list.
    Q_PROPERTY(QAbstractItemModel* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(int selected READ selected NOTIFY selectedChanged)
    // The rows the list keeps in view for the selection: {first, last}, the selected hit's row and
    // from the heading above it when the hit is its group's first; empty when nothing is listed.
    Q_PROPERTY(QVariantMap selectedRows READ selectedRows NOTIFY selectedChanged)
    // How many hits Page Down and Page Up move the selection by: about a list's height of rows.
    Q_PROPERTY(int pageHits READ pageHits WRITE setPageHits NOTIFY pageHitsChanged)
    // "typeHere", "noHereMatches", "typeToSearch", "failed", "loading", "noResults" or "list".
    Q_PROPERTY(QString resultsState READ resultsStateName NOTIFY changed)
    Q_PROPERTY(QString typingHint READ typingHint NOTIFY changed)
    // The text field's hint, wide and slim: they follow the mode, the scope and the playlist.
    Q_PROPERTY(QString wideFieldHint READ wideFieldHint NOTIFY changed)
    Q_PROPERTY(QString slimFieldHint READ slimFieldHint NOTIFY changed)
    Q_PROPERTY(QVariantMap error READ error NOTIFY changed)
    // {keys: [..], label} per hint of the footer.
    Q_PROPERTY(QVariantList footerHints READ shownFooterHints NOTIFY footerHintsChanged)
    Q_PROPERTY(QString resultCount READ resultCount NOTIFY changed)
    // The library scope chip: whether it shows, its dots ({colour}), label, tooltip, and whether
    // it toggles.
    Q_PROPERTY(QVariantMap chip READ shownChip NOTIFY chipChanged)
    // Moves on whenever an add starts or ends.
    Q_PROPERTY(int addRevision READ addRevision NOTIFY addsChanged)

public:
    static constexpr qint64 debounceMs = 180;
    static constexpr int limit = 6;
    static constexpr int scopedLimit = 24;
    static constexpr int hereRows = 200;
    static constexpr int imageSize = 68;
    static constexpr int chipDots = 4;

    explicit SearchPaletteModel(QObject* parent = nullptr);
    ~SearchPaletteModel() override;

    // The library-scope toggle, one for the whole run and never saved.
    static bool scopeToggle();
    static void setScopeToggle(bool on);
    // Narrower than 720 or lower than 520.
    static bool slimIn(QSizeF size);
    Q_INVOKABLE bool isSlim(double width, double height) const { return slimIn(QSizeF(width, height)); }

    // Opens the palette over the pages' library and stores (the clock of the pages times the
    // debounce).
    void open(LibraryPages* pages, SearchPaletteOptions options);
    // Opens it with what QML gave.
    Q_INVOKABLE void start();
    QJSValue openCallback() const { return onOpenIn_; }
    void setOpenCallback(const QJSValue& call) { onOpenIn_ = call; }
    QJSValue addedCallback() const { return onAddedIn_; }
    void setAddedCallback(const QJSValue& call) { onAddedIn_ = call; }

    QString query() const { return query_; }
    bool loading() const { return loading_; }
    SearchScope shownScope() const { return type_; }
    QString scopeName() const { return toString(type_); }
    bool inHere() const { return type_ == SearchScope::here && here_.has_value(); }
    bool addMode() const { return addTo_.has_value(); }
    QString playlistName() const { return addTo_ ? addTo_->title : QString(); }
    QString hereLabel() const { return here_ ? here_->label : QString(); }
    QString hereArt() const { return here_ ? here_->art.value_or(QString()) : QString(); }
    bool centeredOption() const { return centered_; }
    const std::optional<ks::SearchResults>& results() const { return results_; }
    std::exception_ptr failure() const { return error_; }
    // The scopes offered, in tab order.
    QList<SearchScope> types() const;
    const QList<SearchGroup>& groups() const { return groups_; }
    const QList<SearchHit>& flat() const { return flat_; }
    qsizetype hereTotal() const { return hereTotal_; }
    // The hit at `selected` clamped to the flat list, or none.
    const SearchHit* selectedHit() const;
    int selected() const { return selected_; }
    QVariantMap selectedRows() const;
    int pageHits() const { return pageHits_; }
    void setPageHits(int hits);
    // The library ids the search is kept to: those on in the sidebar while the toggle is on.
    std::optional<QSet<QString>> scopeIds() const;
    bool scopeActive() const { return scopeIds().has_value(); }
    QHash<QString, QString> addedMessages() const { return added_; }
    bool isAdding(const QString& key) const { return adding_.contains(key); }
    bool closed() const { return closed_; }

    QVariantList tabs() const;
    QVariantList rows() const { return rows_; }
    QAbstractItemModel* rowModel() const { return rowModel_; }
    int count() const { return int(flat_.size()); }
    ResultsState resultsState() const;
    QString resultsStateName() const { return toString(resultsState()); }
    QString typingHint() const;
    Q_INVOKABLE QString fieldHint(bool slim) const { return palette_text::fieldHint(situation(slim)); }
    QString wideFieldHint() const { return fieldHint(false); }
    QString slimFieldHint() const { return fieldHint(true); }
    QVariantMap error() const;
    QVariantList footerHints() const;
    QString resultCount() const;
    QVariantMap chip() const;
    int addRevision() const { return addRevision_; }
    // The tabs, the chip and the footer's hints as last told: their signals come only when they
    // change, so the view does not make its tabs and hints again for every key.
    QVariantList shownTabs() const { return shownTabs_; }
    QVariantMap shownChip() const { return shownChip_; }
    QVariantList shownFooterHints() const { return shownHints_; }
    palette_text::Situation situation(bool slim = false) const;

    // Typing: the whole text of the field after every change.
    Q_INVOKABLE void typed(const QString& text);
    Q_INVOKABLE void toggleScope();
    Q_INVOKABLE void showScope(const QString& scope);
    void showScope(SearchScope scope);
    Q_INVOKABLE void select(int index);
    // A key pressed (or repeating) in the text field; true when the palette took it.
    Q_INVOKABLE bool key(int key, int modifiers);
    // Esc, the close button, a click outside.
    Q_INVOKABLE void close();

    // What a row does, by its index in the flat list.
    Q_INVOKABLE void primary(int index);
    Q_INVOKABLE void doubleClicked(int index);
    Q_INVOKABLE QJSValue menu(int index);
    QList<FxMenuEntry> menuEntries(int index);
    // An artist of an album row's credits ({name, id}) opens its page.
    Q_INVOKABLE void openArtistRef(int index, const QVariantMap& ref);
    // {adding, message} of the hit in add mode.
    Q_INVOKABLE QVariantMap addStatus(const QString& key) const;

    // The actions on a hit.
    void openHit(const SearchHit& hit);
    void openArtist(const ks::Artist& artist);
    void play(const SearchHit& hit);
    void queue(const SearchHit& hit, PlayAction action);
    void radio(const SearchHit& hit);
    void showRow(qsizetype position);
    void playFromRow(qsizetype position);
    void add(const SearchHit& hit);

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void rowsChanged();
    void selectedChanged();
    void pageHitsChanged();
    void addsChanged();
    void tabsChanged();
    void chipChanged();
    void footerHintsChanged();
    // The palette should close now.
    void closeRequested();
    // A search was sent, an answer or a failure arrived (accepted or not): for tests.
    void searchSent(const QString& text, int limit);
    void searchSettled(bool accepted);

private:
    struct Inputs;

    void watch();
    void refreshTabsAndChip();
    void refreshFooterHints();
    void search(const QString& text);
    QCoro::Task<void> runSearch(QString text, int limit, quint64 generation);
    QCoro::Task<void> addHit(SearchHit hit);
    void takeAnswer(quint64 generation, ks::SearchResults answer);
    void takeFailure(quint64 generation, std::exception_ptr failure);
    void derive();
    void buildRows();
    QVariantMap rowOf(const SearchHit& hit, int index) const;
    QSet<QString> bookLibraries() const;
    void setSelected(int index);
    std::optional<SearchHit> hitAt(int index) const;
    void enter(const SearchHit& hit, int modifiers);
    const LibraryContext& context() const;
    TrackLoader loaderOf(const SearchHit& hit) const;
    QList<ks::Library> chipLibraries() const;
    bool hasManyLibraries() const;

    QPointer<LibraryPages> pages_;
    SearchPaletteOptions options_;
    std::optional<ks::Playlist> addTo_;
    std::optional<SearchHere> here_;
    QList<ks::Track> hereTracks_;
    QStringList hereTexts_;
    SearchScope opened_ = SearchScope::all;
    bool offersComposers_ = false;
    bool offersBooks_ = false;
    bool started_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ks::Clock* clock_ = nullptr;
    std::unique_ptr<ks::ClockTimer> timer_;
    QList<QMetaObject::Connection> watching_;

    QString query_;
    bool loading_ = false;
    std::optional<ks::SearchResults> results_;
    std::exception_ptr error_;
    SearchScope type_ = SearchScope::all;
    int selected_ = 0;
    int pageHits_ = 8;
    quint64 generation_ = 0;
    QHash<QString, QString> added_;
    QSet<QString> adding_;
    int addRevision_ = 0;

    QList<SearchGroup> groups_;
    QList<SearchHit> flat_;
    qsizetype hereTotal_ = 0;
    QVariantList rows_;
    SearchPaletteRows* rowModel_ = nullptr;
    QVariantList shownTabs_;
    QVariantMap shownChip_;
    QVariantList shownHints_;

    // What QML gives.
    LibraryPages* pagesIn_ = nullptr;
    QObject* navigatorIn_ = nullptr;
    QString scopeIn_ = QStringLiteral("all");
    bool centered_ = false;
    QVariantMap addToIn_;
    bool hereIn_ = false;
    QJSValue onOpenIn_;
    QJSValue onAddedIn_;
};

} // namespace app
