#pragma once

#include "app/state/saved_radios.h"
#include "app/state/settings_enums.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/library/common/library_view.h"
#include "app/ui/library/radios/radio_clicks.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/playlist.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class Bookshelf;
class LibraryFilter;
class PlayerService;
class PlaylistsStore;
class SmartPlaylists;
class StoreTree;
struct NavInputs;

// The sidebar's state: its collapsed or full form and whether a change of it animates, the
// sections in the user's order with their menu, the playlists and pinned radios with their
// marks and menus, the radio click detector and the foot's analyzer choices. It reads its
// stores from the store tree and tells the view only when what it shows changes. UI thread only.
class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    // The stores the source switcher reads.
    Q_PROPERTY(QObject* appState READ appState NOTIFY storesChanged)
    Q_PROPERTY(QObject* filter READ filter NOTIFY storesChanged)
    Q_PROPERTY(QObject* settings READ settings NOTIFY storesChanged)
    Q_PROPERTY(QObject* artistsPass READ artistsPass NOTIFY storesChanged)
    // What the analyzer measures.
    Q_PROPERTY(QObject* player READ player NOTIFY storesChanged)
    Q_PROPERTY(QObject* equalizer READ equalizer NOTIFY storesChanged)
    // The library actions of the window: playlist and radio menus, drops, playing a radio.
    Q_PROPERTY(LibraryView* libraryView READ libraryView WRITE setLibraryView NOTIFY libraryViewChanged)
    // Whether someone opens the settings dialog when "Nav settings…" asks for it.
    Q_PROPERTY(bool settingsAvailable MEMBER settingsAvailable_ NOTIFY libraryViewChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY formChanged)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY formChanged)
    // A change of form the user chose animates; one forced by the window's width jumps.
    Q_PROPERTY(bool animateWidth READ animateWidth NOTIFY formChanged)
    Q_PROPERTY(double targetWidth READ targetWidth NOTIFY formChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(bool analyzerOpen READ analyzerOpen NOTIFY footChanged)
    Q_PROPERTY(bool analyzerScope READ analyzerScope NOTIFY footChanged)
    Q_PROPERTY(int analyzerBands READ analyzerBands NOTIFY footChanged)
    // The analyzer's choices as SpectrumAnalyzerView takes them.
    Q_PROPERTY(QVariantMap analyzerParams READ analyzerParams NOTIFY footChanged)
    Q_PROPERTY(QString playlistId READ playlistId WRITE setPlaylistId NOTIFY playlistIdChanged)
    // The playlists on show, in the store's order: id, name, smart, cover (an address or ""),
    // playlist (the record), and the collapsed row's tip lines: tip, and playingTip while the
    // queue plays from it.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY playlistsChanged)
    // Their count, read without making the list in the script engine.
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY playlistsChanged)
    // The user keeps an own order of the playlists (A to Z otherwise).
    Q_PROPERTY(bool ownOrder READ ownOrder NOTIFY playlistsChanged)
    // The pinned radios on show: id, name, and the collapsed row's tip lines tip and liveTip.
    Q_PROPERTY(QVariantList radios READ radios NOTIFY radiosChanged)
    Q_PROPERTY(QString selectedRadio READ selectedRadio NOTIFY selectedRadioChanged)
    // The playlist on show that the queue plays from ("" when none), whether playback runs
    // (no audiobook loaded), and the pinned radio whose mix plays ("" when none).
    Q_PROPERTY(QString playingPlaylistId READ playingPlaylistId NOTIFY playbackChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(QString liveRadioId READ liveRadioId NOTIFY playbackChanged)

public:
    static constexpr double collapsedWidth = 56;
    static constexpr double fullWidth = 232;

    // The clock times the radio clicks.
    explicit SidebarModel(QObject* parent = nullptr, const ks::Clock& clock = ks::Clock::system());
    ~SidebarModel() override;

    QObject* stores() const;
    void setStores(QObject* stores); // reads the tree once
    QObject* appState() const;
    QObject* filter() const;
    QObject* settings() const;
    QObject* artistsPass() const { return artistsPass_; }
    QObject* player() const;
    QObject* equalizer() const { return equalizer_; }
    LibraryView* libraryView() const { return view_; }
    void setLibraryView(LibraryView* view);
    QString section() const { return toString(section_); }
    void setSection(const QString& name);
    bool narrow() const { return narrow_; }
    void setNarrow(bool narrow);
    bool collapsed() const;
    bool animateWidth() const { return !jump_; }
    double targetWidth() const { return collapsed() ? collapsedWidth : fullWidth; }
    QVariantList sections() const;
    QList<NavSection> shownSections() const { return shown_; }

    // A dragged row dropped: from and to are places in the shown list.
    Q_INVOKABLE void moveSection(int from, int to);
    // The right-click menu of a section's row.
    Q_INVOKABLE QJSValue navMenu(const QString& section);
    QList<FxMenuEntry> navMenuEntries(NavSection section);
    // The analyzer's right-click menu for the current form.
    Q_INVOKABLE QJSValue analyzerMenu();

    // The foot.
    bool analyzerOpen() const;
    bool analyzerScope() const;
    int analyzerBands() const;
    QVariantMap analyzerParams() const;
    Q_INVOKABLE void toggleAnalyzer();
    Q_INVOKABLE void flipScope(); // the full sidebar's bars and scope
    Q_INVOKABLE void toggleCollapsed();
    Q_INVOKABLE QVariantMap footHeights(double below) const; // "closed" and "open"
    Q_INVOKABLE QVariantMap analyzerTip() const;             // "title" and "text"
    Q_INVOKABLE QVariantMap collapseTip() const;

    QString playlistId() const { return playlistId_; }
    void setPlaylistId(const QString& id);
    QVariantList playlists() const { return playlists_; }
    int playlistCount() const { return int(playlists_.size()); }
    // One row of `playlists`, or an empty map past the end.
    Q_INVOKABLE QVariantMap playlistAt(int index) const {
        return index >= 0 && index < playlists_.size() ? playlists_.at(index).toMap() : QVariantMap();
    }
    bool ownOrder() const;
    QVariantList radios() const;
    Q_INVOKABLE void sortAToZ();
    // A dragged playlist dropped at another place of the shown list.
    Q_INVOKABLE void movePlaylist(int from, int to);
    // The collapsed row's tip line of a playlist.
    static QString playlistTip(qint64 count, bool smart, bool playing);
    static QString radioTip(bool live);
    // The right-click menu of a playlist's row, by the playlist's id.
    Q_INVOKABLE QJSValue playlistMenu(const QString& playlistId);
    QList<FxMenuEntry> playlistMenuEntries(const QString& playlistId) const;

    // One click on a pinned radio's row: selects it, and plays it when it was the second click
    // on the same radio within the double-click time (the answer).
    Q_INVOKABLE bool clickRadio(const QString& radioId);
    Q_INVOKABLE void playRadio(const QString& radioId);
    Q_INVOKABLE QJSValue radioMenu(const QString& radioId);
    QList<FxMenuEntry> radioMenuEntries(const QString& radioId) const;
    QString selectedRadio() const { return clicks_.lastId().value_or(QString()); }

    QString playingPlaylistId() const { return playingPlaylist_; }
    bool playing() const { return playing_; }
    QString liveRadioId() const { return liveRadio_; }

    // Reads the stores again now (the reaction to their notices).
    void refresh();

Q_SIGNALS:
    void storesChanged();
    void formChanged();
    void sectionsChanged();
    void sectionChanged();
    void footChanged();
    void radiosChanged();
    void playlistsChanged();
    void playlistIdChanged();
    void selectedRadioChanged();
    void playbackChanged();
    void libraryViewChanged();
    // "Nav settings…": the settings dialog at that row.
    void settingsAsked(const QString& row);

private:
    NavInputs inputs() const;
    void askTaggedBooks();
    void updateForm();
    void updateFoot();
    void updatePlaylists();
    void updateRadios();
    void updatePlayback();
    std::optional<SavedRadio> radioNamed(const QString& id) const;

    QPointer<StoreTree> stores_;
    QPointer<AppSettings> settings_;
    QPointer<AppState> state_;
    QPointer<LibraryFilter> filter_;
    QPointer<Bookshelf> shelf_;
    QPointer<QObject> artistsPass_;
    QPointer<PlaylistsStore> playlistsStore_;
    QPointer<SmartPlaylists> smart_;
    QPointer<SavedRadios> savedRadios_;
    QPointer<PlayerService> player_;
    QPointer<QObject> equalizer_;
    QPointer<LibraryView> view_;
    QString playlistId_;
    QVariantList playlists_;
    QList<ks::Playlist> shownPlaylists_;
    QStringList playlistIds_;
    bool seenOwnOrder_ = false;
    QList<SavedRadio> radios_; // the pinned ones on show
    NavSection section_ = NavSection::albums;
    bool narrow_ = false;
    std::optional<bool> seenSetting_;
    bool seenNarrow_ = false;
    bool jump_ = false;
    QList<NavSection> shown_;
    QVariantList seenFoot_; // what the foot shows, at the last refresh
    RadioClicks clicks_;
    bool settingsAvailable_ = false;
    QString playingPlaylist_;
    bool playing_ = false;
    QString liveRadio_;
};

} // namespace app
