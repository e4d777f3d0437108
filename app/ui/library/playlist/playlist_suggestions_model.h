#pragma once

#include "app/suggestions/suggestion.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/peeks/suggestion_cards.h"
#include "ks_core/models/track.h"

#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace app {

class AppSettings;
class LibraryPages;
class SuggestionFinder;
class SuggestionPages;
class SuggestionSearch;

// The suggestions under a playlist's rows: artists like the playlist's that the user does not
// have yet. Nothing is asked of the outside services while "suggestions.online" is off (then the
// block offers to turn it on, until the offer is dismissed). The search starts from the seed
// artists of the tracks; a new list of tracks restarts it only when those seeds (or their order)
// change, turning the setting off cancels it and drops what was found, and a list of an earlier
// search never replaces the current one. UI thread only.
class PlaylistSuggestionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    Q_MOC_INCLUDE("app/suggestions/suggestion_finder.h")
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY inputsChanged)
    Q_PROPERTY(QObject* finder READ finderObject WRITE setFinder NOTIFY inputsChanged)
    // The playlist's tracks in playlist order, as track records (the page's items).
    Q_PROPERTY(QVariantList tracks READ trackMaps WRITE setTrackMaps NOTIFY inputsChanged)
    // "hidden", "offer", "searching", "failed", "empty" or "showing".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString offerText READ offerText CONSTANT)
    Q_PROPERTY(SuggestionCards* cards READ cards CONSTANT)

public:
    explicit PlaylistSuggestionsModel(QObject* parent = nullptr);
    ~PlaylistSuggestionsModel() override;

    LibraryPages* pages() const { return pages_; }
    void setPages(LibraryPages* pages);
    QObject* finderObject() const;
    void setFinder(QObject* finder);
    QVariantList trackMaps() const { return trackMaps_; }
    void setTrackMaps(const QVariantList& tracks);
    // The page hands over another list of its tracks.
    void setTracks(QList<ks::Track> tracks);

    QString state() const;
    QString errorText() const { return error_.value_or(QString()); }
    // Names every service that this block and its peeks ask.
    static QString offerText();
    SuggestionCards* cards() const { return cards_.get(); }

    // The folded seed artists of the tracks, in the finder's order.
    static QStringList seedsOf(const QList<ks::Track>& tracks);
    const QStringList& seeds() const { return seeds_; }
    // The folded artist and album-artist names of the tracks.
    static QSet<QString> namesOf(const QList<ks::Track>& tracks);
    // Those names and the folded names of the library's artists in the chosen libraries.
    QCoro::Task<QSet<QString>> owned();
    bool searching() const { return search_ != nullptr; }
    const std::optional<QList<Suggestion>>& suggestions() const { return suggestions_; }

    // The offer's "Turn on": the offer goes for good and suggestions are turned on.
    Q_INVOKABLE void turnOn();
    // The offer's "Not now": the offer goes for good.
    Q_INVOKABLE void notNow();
    // "Try again": the search starts over.
    Q_INVOKABLE void retry() { start(); }
    // The suggestion of a card, as the peek takes it.
    Q_INVOKABLE QVariantMap suggestionAt(int row) const;
    // The lookup of the listening pages for a menu of the card (owned by the script engine).
    Q_INVOKABLE QObject* pagesFor(int row);
    // The menu of a card over its pages lookup.
    Q_INVOKABLE QJSValue menu(int row, QObject* pages);
    static QList<FxMenuEntry> menuEntries(const Suggestion& suggestion, const SuggestionPages* pages,
                                          SuggestionFinder* finder);

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    AppSettings* settings() const;
    void start();
    void cancel();
    void settingsChanged();
    bool online() const;

    QPointer<LibraryPages> pages_;
    QPointer<AppSettings> listened_;
    QPointer<SuggestionFinder> finder_;
    QVariantList trackMaps_;
    QList<ks::Track> tracks_;
    QStringList seeds_;
    std::unique_ptr<SuggestionSearch> search_;
    std::optional<QList<Suggestion>> suggestions_;
    std::optional<QString> error_;
    std::unique_ptr<SuggestionCards> cards_;
};

} // namespace app
