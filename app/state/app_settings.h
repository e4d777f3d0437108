#pragma once

#include "app/playback/loudness_settings.h"
#include "app/state/album_sort.h"
#include "app/state/preset_folders.h"
#include "app/sources/saved_server.h"
#include "app/state/settings_enums.h"
#include "app/state/track_column.h"
#include "app/state/track_sort.h"
#include "app/state/text_set.h"
#include "ks_core/models/stream_codec.h"
#include "ks_core/models/stream_quality.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

class Preferences;

// Command id to the key combinations the user chose for it, in the user's order.
using Keymap = InsertionMap<QString, QStringList>;
// Saved-server id to a text (its tag, or its server id), in the order first seen.
using IdMap = InsertionMap<QString, QString>;

// How the command table cleans a stored key map and trims one to be stored. Until the command
// table sets them, every command id counts as known and no command has default keys: `clean`
// keeps the entries whose value is a list, each text once, and `trim` keeps the map as it is.
struct KeymapRules {
    std::function<Keymap(const nlohmann::ordered_json& stored)> clean;
    std::function<Keymap(const Keymap& keymap)> trim; // may throw for an unknown command id
    static KeymapRules withoutCommandTable();
};

// The remote control's port of a stored value: a whole number from 1024 to 65535 stays; anything
// else, an absent value too, gives AppSettings::defaultRemotePort.
int cleanPort(std::optional<qint64> stored);

// Every user setting, in memory over the preferences store. A setter changes the value in
// memory, tells the listeners through `changed` (unless said otherwise) and writes its key;
// its task completes when the write has completed and fails when the write fails (the value in
// memory stays). Without a store the setters change memory and notify only. UI thread only.
class AppSettings : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultRemotePort = 47812;

    explicit AppSettings(QObject* parent = nullptr); // every default, no store
    ~AppSettings() override;

    // Reads every key with its default and keeps the store; notifies once at the end. Unreadable,
    // unknown or out-of-range values read as their defaults and stay in the store until written.
    void load(Preferences& preferences);
    Preferences* preferences() const { return preferences_; }
    // Set before `load`; the command table brings its own.
    void setKeymapRules(KeymapRules rules);

    // Start-up, window and tray.
    bool launchAtLogin() const { return launchAtLogin_; }
    bool startMinimised() const { return startMinimised_; }
    bool closeToTray() const { return closeToTray_; }
    bool minimiseToTray() const { return minimiseToTray_; }
    bool windowCollapsed() const { return windowCollapsed_; }
    OpenFileView openFileView() const { return openFileView_; }
    bool openFileLastMini() const { return openFileLastMini_; }
    bool fileManagerEntry() const { return fileManagerEntry_; }
    StartView startView() const { return startView_; }
    std::optional<QString> lastView() const { return lastView_; }
    bool introPlayed() const { return introPlayed_; }
    QString sourceMode() const { return sourceMode_; }
    QCoro::Task<void> setLaunchAtLogin(bool on);
    QCoro::Task<void> setStartMinimised(bool on);
    QCoro::Task<void> setCloseToTray(bool on);
    QCoro::Task<void> setMinimiseToTray(bool on);
    QCoro::Task<void> setWindowCollapsed(bool on);
    QCoro::Task<void> setOpenFileView(OpenFileView view);
    QCoro::Task<void> setOpenFileLastMini(bool on); // never notifies
    QCoro::Task<void> setFileManagerEntry(bool on);
    QCoro::Task<void> setStartView(StartView view);
    QCoro::Task<void> setLastView(StartView view); // only when the name changes; never notifies
    QCoro::Task<void> markIntroPlayed();            // never notifies
    QCoro::Task<void> setSourceMode(QString mode = QString()); // the migration clears it

    // Mini player.
    MiniPlayerMode miniMode() const { return miniMode_; }
    MiniPlayerMode miniLastMode() const { return miniLastMode_; }
    bool miniHotCorner() const { return miniHotCorner_; }
    bool miniOnTop() const { return miniOnTop_; }
    QString miniDisplay() const { return miniDisplay_; }
    ScreenCorner miniCorner() const { return miniCorner_; }
    std::optional<QPointF> miniPosition() const { return miniPosition_; }
    QCoro::Task<void> setMiniMode(MiniPlayerMode mode);
    QCoro::Task<void> toggleMini();
    QCoro::Task<void> setMiniHotCorner(bool on);
    QCoro::Task<void> setMiniOnTop(bool on);
    QCoro::Task<void> setMiniDisplay(QString display);
    QCoro::Task<void> setMiniCorner(ScreenCorner corner);
    QCoro::Task<void> setMiniPosition(QPointF topLeft); // never notifies

    // Sidebar and its analyzer.
    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    bool analyzerOpen() const { return analyzerOpen_; }
    bool analyzerScope() const { return analyzerScope_; }
    bool analyzerPostEq() const { return analyzerPostEq_; }
    AnalyzerSpeed analyzerSpeed() const { return analyzerSpeed_; }
    PeakHold analyzerPeaks() const { return analyzerPeaks_; }
    AnalyzerColors analyzerColors() const { return analyzerColors_; }
    LevelMeter analyzerMeter() const { return analyzerMeter_; }
    int analyzerRange() const { return analyzerRange_; }
    int analyzerBands() const { return analyzerBands_; }
    QCoro::Task<void> setSidebarCollapsed(bool on);
    QCoro::Task<void> setAnalyzerOpen(bool on);
    QCoro::Task<void> setAnalyzerScope(bool on);
    QCoro::Task<void> setAnalyzerPostEq(bool on);
    QCoro::Task<void> setAnalyzerSpeed(AnalyzerSpeed speed);
    QCoro::Task<void> setAnalyzerPeaks(PeakHold hold);
    QCoro::Task<void> setAnalyzerColors(AnalyzerColors colors);
    QCoro::Task<void> setAnalyzerMeter(LevelMeter meter);
    QCoro::Task<void> setAnalyzerRange(int range);
    QCoro::Task<void> setAnalyzerBands(int count);

    // Play bar, format badges and library views.
    QList<PlaybarButton> playbarHidden() const { return playbarHidden_; }
    bool playbarShows(PlaybarButton button) const { return !playbarHidden_.contains(button); }
    bool playbarFormat() const { return playbarFormat_; }
    bool playbarStars() const { return playbarStars_; }
    bool showFormat() const { return showFormat_; }
    bool formatColours() const { return formatColours_; }
    bool showFormatBitrate() const { return showFormatBitrate_; }
    bool showFormatSampleRate() const { return showFormatSampleRate_; }
    QCoro::Task<void> setPlaybarShows(PlaybarButton button, bool shows);
    QCoro::Task<void> setPlaybarFormat(bool on);
    QCoro::Task<void> setPlaybarStars(bool on);
    QCoro::Task<void> setShowFormat(bool on);
    QCoro::Task<void> setFormatColours(bool on);
    QCoro::Task<void> setShowFormatBitrate(bool on);
    QCoro::Task<void> setShowFormatSampleRate(bool on);
    // Keys read and written on demand, one per view ("view.<view>.grid" and so on).
    bool gridFor(const QString& view, bool fallback) const;
    QCoro::Task<void> setGrid(QString view, bool grid); // notifies first, holds nothing
    bool mapFor() const;
    QCoro::Task<void> setMap(bool on); // notifies first, holds nothing
    bool albumsByArtistFor() const;
    QCoro::Task<void> setAlbumsByArtist(bool on); // never notifies
    double cardSizeFor() const;
    QCoro::Task<void> setCardSize(double width); // never notifies

    // Track columns, in order; title is always first.
    QList<TrackColumn> trackColumns() const { return trackColumns_; }
    // The columns without the format column while format badges are off.
    QList<TrackColumn> visibleTrackColumns() const;
    // Puts title first (and only there) and each column once, then stores, notifies and writes.
    QCoro::Task<void> setTrackColumns(QList<TrackColumn> columns);
    // Hides a shown column, or shows a hidden one after the shown columns declared before it;
    // the title column stays.
    QCoro::Task<void> toggleTrackColumn(TrackColumn column);
    // Moves a column one place right (+1) or left (-1), past the columns the list does not show
    // (`skipped`) and the hidden format column; never before the title column.
    QCoro::Task<void> moveTrackColumn(TrackColumn column, int step, QList<TrackColumn> skipped);

    // Sorts kept on demand: "view.<view>.sort" for track lists, "view.albums.albumSort" for the
    // albums page (newest added first until one is chosen).
    TrackSort trackSortFor(const QString& view, TrackSort fallback) const;
    QCoro::Task<void> setTrackSort(QString view, TrackSort sort); // never notifies
    AlbumSort albumSortFor() const;
    QCoro::Task<void> setAlbumSort(AlbumSort sort); // never notifies

    // Home and navigation.
    QList<HomeSection> homeOrder() const { return homeOrder_; }
    QList<HomeSection> homeHidden() const { return homeHidden_; }
    QList<NavSection> navOrder() const { return navOrder_; }
    QList<NavSection> navHidden() const { return navHidden_; }
    QList<HomeSection> homeShown() const; // the home order without the hidden sections
    bool homeOn() const { return !homeShown().isEmpty(); }
    bool navShows(NavSection section) const { return !navHidden_.contains(section); }
    StartView openingView() const;
    QCoro::Task<void> setHomeShown(HomeSection section, bool shown);
    QCoro::Task<void> setHomeOrder(QList<HomeSection> order);
    QCoro::Task<void> setNavShown(NavSection section, bool shown);
    QCoro::Task<void> setNavOrder(QList<NavSection> order);
    // Moves the visible section at `from` to `to` within the shown order; hidden ones keep their places.
    QCoro::Task<void> moveNav(QList<NavSection> visible, int from, int to);
    QCoro::Task<void> resetNav();

    // Online services, privacy and library.
    bool crashReports() const { return crashReports_; }
    bool autoUpdate() const { return autoUpdate_; }
    std::optional<QDateTime> updateCheckedAt() const { return updateCheckedAt_; }
    bool deleteFilesOn() const { return deleteFilesOn_; }
    bool radioOnline() const { return radioOnline_; }
    bool suggestOnline() const { return suggestOnline_; }
    bool suggestOfferHidden() const { return suggestOfferHidden_; }
    bool findArtworkOnline() const { return findArtworkOnline_; }
    bool findArtworkOnSpotify() const { return findArtworkOnSpotify_; }
    bool findLyricsOnline() const { return findLyricsOnline_; }
    bool lastFmOn() const { return lastFmOn_; }
    bool listenBrainzOn() const { return listenBrainzOn_; }
    // The account names the scrobblers keep, read on demand; each scrobbler writes its own.
    std::optional<QString> listenBrainzUser() const;
    std::optional<QString> lastFmUser() const;
    QStringList composerSources() const { return composerSources_.items(); }
    bool hasComposersFor(const QString& scope) const { return composerSources_.contains(scope); }
    QCoro::Task<void> setCrashReports(bool on);
    QCoro::Task<void> setAutoUpdate(bool on);
    QCoro::Task<void> setUpdateCheckedAt(QDateTime time);
    QCoro::Task<void> setDeleteFilesOn(bool on);
    QCoro::Task<void> setRadioOnline(bool on);
    QCoro::Task<void> setSuggestOnline(bool on);
    QCoro::Task<void> hideSuggestOffer();
    QCoro::Task<void> setFindArtworkOnline(bool on);
    QCoro::Task<void> setFindArtworkOnSpotify(bool on);
    QCoro::Task<void> setFindLyricsOnline(bool on);
    QCoro::Task<void> setLastFmOn(bool on);
    QCoro::Task<void> setListenBrainzOn(bool on);
    QCoro::Task<void> setHasComposers(QString scope, bool has); // only when membership changes

    // Playback, quality and output.
    ks::StreamCodec transcodeCodec() const { return transcodeCodec_; }
    ks::StreamQuality remoteQuality() const { return remoteQuality_; }
    ks::StreamQuality localQuality() const { return localQuality_; }
    ks::StreamQuality qualityFor(const ks::MusicBackend& source) const;
    LoudnessSettings loudness() const { return loudness_; }
    bool exclusiveOutput() const { return exclusiveOutput_; }
    PlayFrom tracksFrom() const { return tracksFrom_; }
    PlayFrom booksFrom() const { return booksFrom_; }
    bool clearQueueOnPlay() const { return clearQueueOnPlay_; }
    bool queuePinned() const { return queuePinned_; }
    std::optional<QString> castingTo() const { return castingTo_; }
    QStringList bookLibraries() const { return bookLibraries_.items(); }
    bool isBookLibrary(const QString& libraryId) const { return bookLibraries_.contains(libraryId); }
    QCoro::Task<void> setTranscodeCodec(ks::StreamCodec codec);
    QCoro::Task<void> setRemoteQuality(ks::StreamQuality quality);
    QCoro::Task<void> setLocalQuality(ks::StreamQuality quality);
    QCoro::Task<void> setLoudness(LoudnessSettings settings);
    QCoro::Task<void> setExclusiveOutput(bool on);
    QCoro::Task<void> setTracksFrom(PlayFrom from);
    QCoro::Task<void> setBooksFrom(PlayFrom from);
    QCoro::Task<void> setClearQueueOnPlay(bool on);
    QCoro::Task<void> setQueuePinned(bool on);
    void setCastingTo(std::optional<QString> name); // memory only; notifies when it changes
    QCoro::Task<void> setBookLibrary(QString libraryId, bool on);

    // Commands and remote control.
    Keymap keymap() const { return keymap_; }
    bool remoteOn() const { return remoteOn_; }
    int remotePort() const { return remotePort_; }
    QCoro::Task<void> setKeymap(Keymap keymap);
    QCoro::Task<void> setRemoteOn(bool on);
    QCoro::Task<void> setRemotePort(int port); // outside 1024 to 65535 becomes 47812

    // Visualizer.
    const PresetFolders& milkdropFolders() const { return milkdropFolders_; }
    QStringList milkdropFavorites() const { return milkdropFavorites_.items(); }
    QStringList milkdropHidden() const { return milkdropHidden_.items(); }
    QStringList milkdropOpenKinds() const { return milkdropOpenKinds_.items(); }
    bool milkdropAutoNext() const { return milkdropAutoNext_; }
    QString milkdropPresetsTab() const { return milkdropPresetsTab_; }
    bool milkdropAllByKind() const { return milkdropAllByKind_; }
    QString visualizerKind() const { return visualizerKind_; }
    int visualizerSpeed() const { return visualizerSpeed_; }
    bool visualizerMouse() const { return visualizerMouse_; }
    bool visualizerRoll() const { return visualizerRoll_; }
    QCoro::Task<void> setMilkdropFolders(PresetFolders folders); // only when it differs
    QCoro::Task<void> setMilkdropFavorites(QStringList keys, bool on);    // only when the set changes
    QCoro::Task<void> setMilkdropHiddenAll(QStringList keys, bool hidden); // only when the set changes
    QCoro::Task<void> setMilkdropKindOpen(QString kind, bool open);       // only when the set changes
    QCoro::Task<void> setMilkdropAutoNext(bool on);
    QCoro::Task<void> setMilkdropPresetsTab(QString tab); // only when it differs
    QCoro::Task<void> setMilkdropAllByKind(bool on);      // only when it differs
    QCoro::Task<void> setVisualizerSpeed(int speed);      // clamped to 0..5
    QCoro::Task<void> setVisualizerMouse(bool on);
    QCoro::Task<void> setVisualizerRoll(bool on);

    // Tag sheet.
    bool tagSheetWindowed() const { return tagSheetWindowed_; }
    std::optional<QRectF> tagSheetBounds() const { return tagSheetBounds_; }
    std::optional<QStringList> tagSheetColumns() const { return tagSheetColumns_; }
    QCoro::Task<void> setTagSheetWindowed(bool on);
    QCoro::Task<void> setTagSheetBounds(QRectF bounds); // never notifies
    QCoro::Task<void> setTagSheetColumns(std::optional<QStringList> columns); // none removes the key

    // The source menu's unfolded groups; nothing until first saved.
    std::optional<QStringList> openSourceGroups() const;
    QCoro::Task<void> setSourceGroupOpen(QString key, bool open, QStringList defaults);

    // Saved servers.
    QList<SavedServer> savedServers() const { return savedServers_; }
    bool serversKnown() const { return serversKnown_; } // "servers" is stored
    qint64 serversAdded() const { return serversAdded_; }
    IdMap serverTags() const { return serverTags_; }
    IdMap madeServerIds() const { return madeServerIds_; }
    // Replaces the list and writes "servers", "servers.added", "servers.tags" and, when not
    // empty, "servers.madeIds"; never notifies. A stored list that could not be read is first
    // moved to "servers.bad", so no save ever writes over it.
    QCoro::Task<void> setServers(QList<SavedServer> servers, std::optional<qint64> added = std::nullopt);

    // Every preferences key the settings read and write at fixed names, in the order they are read,
    // with the grid keys of the six library views that the settings page sets; the other keys kept
    // on demand, one per view ("view.<view>.sort" and the like), are not among them.
    static const QStringList& keys();

    // Texts of the stored forms.
    static QString numberText(double value); // shortest round-trip decimal, whole numbers with ".0"
    static QString introTimeText(const QDateTime& localTime);

Q_SIGNALS:
    void changed();

private:
    void notify() { Q_EMIT changed(); }
    QCoro::Task<void> writeBool(QString key, bool value);
    QCoro::Task<void> writeInt(QString key, qint64 value);
    QCoro::Task<void> writeDouble(QString key, double value);
    QCoro::Task<void> writeString(QString key, QString value);
    QCoro::Task<void> writeList(QString key, QStringList value);
    QCoro::Task<void> removeKey(QString key);
    QCoro::Task<void> writeMiniModes();
    QCoro::Task<void> writeLoudness(LoudnessSettings settings);
    QCoro::Task<void> writeServers();
    void loadServers();
    void loadTrackColumns();
    static QList<TrackColumn> defaultTrackColumns();

    Preferences* preferences_ = nullptr;
    KeymapRules keymapRules_ = KeymapRules::withoutCommandTable();

    bool launchAtLogin_ = false;
    bool startMinimised_ = false;
    bool closeToTray_ = false;
    bool minimiseToTray_ = false;
    bool windowCollapsed_ = false;
    OpenFileView openFileView_ = OpenFileView::miniPlayer;
    bool openFileLastMini_ = true;
    bool fileManagerEntry_ = true;
    StartView startView_ = StartView::home;
    std::optional<QString> lastView_;
    bool introPlayed_ = false;
    QString sourceMode_;

    MiniPlayerMode miniMode_ = MiniPlayerMode::off;
    MiniPlayerMode miniLastMode_ = MiniPlayerMode::always;
    bool miniHotCorner_ = false;
    bool miniOnTop_ = true;
    QString miniDisplay_;
    ScreenCorner miniCorner_ = ScreenCorner::bottomRight;
    std::optional<QPointF> miniPosition_;

    bool sidebarCollapsed_ = false;
    bool analyzerOpen_ = true;
    bool analyzerScope_ = false;
    bool analyzerPostEq_ = true;
    AnalyzerSpeed analyzerSpeed_ = AnalyzerSpeed::medium;
    PeakHold analyzerPeaks_ = PeakHold::medium;
    AnalyzerColors analyzerColors_ = AnalyzerColors::classic;
    LevelMeter analyzerMeter_ = LevelMeter::vu;
    int analyzerRange_ = 36;
    int analyzerBands_ = 20;

    QList<PlaybarButton> playbarHidden_;
    bool playbarFormat_ = true;
    bool playbarStars_ = true;
    bool showFormat_ = true;
    bool formatColours_ = true;
    bool showFormatBitrate_ = true;
    bool showFormatSampleRate_ = true;

    QList<TrackColumn> trackColumns_ = defaultTrackColumns();

    QList<HomeSection> homeOrder_ = allOf<HomeSection>();
    QList<HomeSection> homeHidden_;
    QList<NavSection> navOrder_ = allOf<NavSection>();
    QList<NavSection> navHidden_;

    bool crashReports_ = true;
    bool autoUpdate_ = true;
    std::optional<QDateTime> updateCheckedAt_;
    bool deleteFilesOn_ = false;
    bool radioOnline_ = false;
    bool suggestOnline_ = false;
    bool suggestOfferHidden_ = false;
    bool findArtworkOnline_ = false;
    bool findArtworkOnSpotify_ = true;
    bool findLyricsOnline_ = true;
    bool lastFmOn_ = true;
    bool listenBrainzOn_ = true;
    TextSet composerSources_;

    ks::StreamCodec transcodeCodec_ = ks::StreamCodec::opus;
    ks::StreamQuality remoteQuality_ = ks::StreamQuality::high;
    ks::StreamQuality localQuality_ = ks::StreamQuality::original;
    LoudnessSettings loudness_;
    bool exclusiveOutput_ = false;
    PlayFrom tracksFrom_ = PlayFrom::start;
    PlayFrom booksFrom_ = PlayFrom::lastPlace;
    bool clearQueueOnPlay_ = false;
    bool queuePinned_ = false;
    std::optional<QString> castingTo_;
    TextSet bookLibraries_;

    Keymap keymap_;
    bool remoteOn_ = false;
    int remotePort_ = defaultRemotePort;

    PresetFolders milkdropFolders_;
    TextSet milkdropFavorites_;
    TextSet milkdropHidden_;
    TextSet milkdropOpenKinds_;
    bool milkdropAutoNext_ = true;
    QString milkdropPresetsTab_ = QStringLiteral("all");
    bool milkdropAllByKind_ = false;
    QString visualizerKind_ = QStringLiteral("milkdrop");
    int visualizerSpeed_ = 3;
    bool visualizerMouse_ = false;
    bool visualizerRoll_ = true;

    bool tagSheetWindowed_ = false;
    std::optional<QRectF> tagSheetBounds_;
    std::optional<QStringList> tagSheetColumns_;

    std::optional<TextSet> openSourceGroups_;

    QList<SavedServer> savedServers_;
    bool serversKnown_ = false;
    qint64 serversAdded_ = 0;
    IdMap serverTags_;
    IdMap madeServerIds_;
    bool unreadServers_ = false; // "servers" holds what could not be read
};

} // namespace app
