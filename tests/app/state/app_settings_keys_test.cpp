// Every key that the settings keep: its default, a good value through a save and a restart, a bad
// stored value read as the default, and how often its setter notifies.
#include "app/state/app_settings.h"
#include "app/state/preferences.h"

#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>

using namespace app;
using kstest::runTask;
using nlohmann::ordered_json;

namespace {

// One settings file in a temporary folder, with the Preferences and AppSettings that work on it.
// Members are built in this order and destroyed in reverse: path needs support, and the settings
// go before the preferences they write through, which go before the folder.
struct Store {
    kstest::TempAppSupport support;
    QString path = support.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<AppSettings> settings;
    // Counts the changed signals since the last start(), so a test can tell how often a setter
    // notified.
    int notified = 0;

    // An empty object writes no file, so the settings then start from a missing one. An object
    // with a key always writes the file, whatever the key's value is.
    explicit Store(const ordered_json& stored = ordered_json::object()) {
        if (!stored.empty()) {
            // The file object lives only in this block: its destructor closes the file and writes
            // out what is buffered before start() reads the same path.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(stored.dump()));
        }
        start();
    }
    // Loads the settings from the file, as at a start of the program.
    void start() {
        // Writes may still be waiting in memory. They have to reach the file before the old
        // Preferences is replaced, or the new one would read stale values. On the first start
        // there is nothing to flush.
        if (preferences) {
            EXPECT_TRUE(preferences->flush());
        }
        // The settings keep writing to the Preferences they were loaded from, so they are dropped
        // before that object is replaced.
        settings.reset();
        preferences = std::make_unique<Preferences>(path);
        settings = std::make_unique<AppSettings>();
        // Loading comes before the connection below, so signals sent while loading are not
        // counted.
        settings->load(*preferences);
        // The lambda keeps the address of this Store, which must therefore not move while the
        // settings live. The connection ends with the settings object, so every start() has to
        // make it again.
        QObject::connect(settings.get(), &AppSettings::changed, [this] { ++notified; });
        notified = 0;
    }
    // Reads the value back from the file itself and not from the objects in memory. Both a key
    // that is absent and a file that cannot be opened give JSON null.
    ordered_json stored(const char* key) const {
        // EXPECT and not ASSERT, since ASSERT returns without a value and so does not compile in a
        // function that returns one.
        EXPECT_TRUE(preferences->flush());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = file.readAll();
        const ordered_json all = ordered_json::parse(bytes.constBegin(), bytes.constEnd());
        return all.contains(key) ? all[key] : ordered_json();
    }
};

// Gives a list of enum values the form they are stored in: a JSON array of their toString names,
// in the same order.
template <typename E>
ordered_json names(const QList<E>& values) {
    ordered_json list = ordered_json::array();
    for (E value : values) list.push_back(toString(value).toStdString());
    return list;
}

ordered_json texts(const QStringList& items) {
    ordered_json list = ordered_json::array();
    for (const QString& item : items) list.push_back(item.toStdString());
    return list;
}

// Returns a JSON string whose text is an object, not an object itself, because the server maps are
// stored as text. An empty map gives the text {}.
ordered_json idMap(const IdMap& map) {
    ordered_json object = ordered_json::object();
    for (const auto& [id, value] : map) object[id.toStdString()] = value.toStdString();
    return object.dump();
}

// The kind is fixed, so cases vary only the id, the tag and the optional server id. Without a
// server id the field stays empty.
SavedServer savedServer(const char* id, const char* tag, std::optional<QString> serverId = std::nullopt) {
    SavedServer server;
    server.id = QString::fromLatin1(id);
    server.kind = QStringLiteral("ksserver");
    server.tag = QString::fromLatin1(tag);
    server.serverId = serverId;
    return server;
}

// Makes the content of a settings file with a single key, for a Store that starts from a given
// stored value.
ordered_json holding(const char* key, const ordered_json& value) {
    ordered_json stored = ordered_json::object();
    stored[key] = value;
    return stored;
}

using Read = std::function<ordered_json(const AppSettings&)>;
using Set = std::function<QCoro::Task<void>(AppSettings&)>;

// One row of the table. Values are compared by their dump() text, so the JSON type matters as well
// as the value: 0 and 0.0 are different defaults.
struct KeyCase {
    const char* key;
    ordered_json byDefault; // what the property reads as with nothing stored, in its stored form
    ordered_json good;      // a value other than the default, as the setter writes it
    ordered_json bad;       // a stored value that must read as the default
    Read read;
    Set set; // sets the property to `good`; none for a key without a setter of its own
    // How many changed signals one call of set must cause. Zero marks a key that is written
    // silently.
    int notifications = 1;
    std::optional<ordered_json> goodReadsAs; // when the property's form is not the stored one
};

// The good value is the opposite of the default, so the setter always has something to change. The
// bad value is the text yes, which is not a JSON boolean and must not be taken as true.
KeyCase boolKey(const char* key, bool byDefault, bool (AppSettings::*get)() const,
                QCoro::Task<void> (AppSettings::*set)(bool)) {
    // The getter and setter are pointers to members, copied into the lambdas because these run
    // long after boolKey has returned.
    return {key, byDefault, !byDefault, "yes", [get](const AppSettings& s) -> ordered_json { return (s.*get)(); },
            [set, byDefault](AppSettings& s) { return (s.*set)(!byDefault); }};
}

// Enums are stored by their toString name. The bad value has the right JSON type but names no
// member, so it tests the lookup of names and not the check of the type. The caller must pass a
// good value that differs from the default.
template <typename E>
KeyCase enumKey(const char* key, E byDefault, E good, E (AppSettings::*get)() const, QCoro::Task<void> (AppSettings::*set)(E)) {
    return {key, toString(byDefault).toStdString(), toString(good).toStdString(), "nameOfNothing",
            [get](const AppSettings& s) -> ordered_json { return toString((s.*get)()).toStdString(); },
            [set, good](AppSettings& s) { return (s.*set)(good); }};
}

// The whole table, built anew at each call. A key added to AppSettings::keys() needs a row here,
// or the comparison of the two lists in the second test fails; the per-view grid keys are added
// there by hand.
QList<KeyCase> everyKey() {
    using S = AppSettings;
    // The four loudness keys are fields of one struct with one setter. Each of their rows passes
    // the defaults (true, false, 0.0, true) with a single field changed, so the value it checks
    // comes from that field alone.
    const Read loudnessOn = [](const S& s) -> ordered_json { return s.loudness().on; };
    // Bad values come in several sorts: a wrong JSON type (5 for the source mode, the text 3 for a
    // count), a number of the right type that is not accepted (port 1023, 40 for the analyzer
    // range) and text that does not parse as JSON. A row with nullptr or {} in place of the setter
    // has its good value put into the file instead.
    QList<KeyCase> cases{
        enumKey("quality.local", ks::StreamQuality::original, ks::StreamQuality::low, &S::localQuality, &S::setLocalQuality),
        enumKey("quality.remote", ks::StreamQuality::high, ks::StreamQuality::medium, &S::remoteQuality, &S::setRemoteQuality),
        enumKey("quality.codec", ks::StreamCodec::opus, ks::StreamCodec::mp3, &S::transcodeCodec, &S::setTranscodeCodec),
        {"source.mode", "", "plex", 5, [](const S& s) -> ordered_json { return s.sourceMode().toStdString(); }, nullptr},
        {"servers", "[]", ordered_json::array({savedServer("ksserver:h:1", "s").toJson()}).dump(), "[{\"id\":",
         [](const S& s) -> ordered_json {
             // The servers are stored as text that holds a JSON array, so the list is dumped to a
             // string before it is compared. The bad value breaks off inside the first object and
             // cannot be parsed.
             ordered_json list = ordered_json::array();
             for (const SavedServer& server : s.savedServers()) list.push_back(server.toJson());
             return list.dump();
         },
         [](S& s) { return s.setServers({savedServer("ksserver:h:1", "s")}); }, 0},
        {"servers.added", 0, 3, "3", [](const S& s) -> ordered_json { return s.serversAdded(); },
         [](S& s) { return s.setServers({}, 3); }, 0},
        {"servers.tags", "{}", R"({"ksserver:h:1":"s2"})", "[1]", [](const S& s) { return idMap(s.serverTags()); },
         [](S& s) { return s.setServers({savedServer("ksserver:h:1", "s2")}); }, 0},
        {"servers.madeIds", "{}", R"({"ksserver:h:1":"u-1"})", "nope", [](const S& s) { return idMap(s.madeServerIds()); },
         [](S& s) { return s.setServers({savedServer("ksserver:h:1", "s", QStringLiteral("u-1"))}); }, 0},
        boolKey("queue.pinned", false, &S::queuePinned, &S::setQueuePinned),
        boolKey("queue.clearOnPlay", false, &S::clearQueueOnPlay, &S::setClearQueueOnPlay),
        boolKey("library.deleteFiles", false, &S::deleteFilesOn, &S::setDeleteFilesOn),
        {"commands.keymap", "{}", R"({"play":["Ctrl+P"]})", "{play",
         [](const S& s) -> ordered_json {
             // The key map is stored as text too. Each command leads to a list of key texts, so
             // one binding reads as {"play":["Ctrl+P"]}.
             ordered_json object = ordered_json::object();
             for (const auto& [command, keys] : s.keymap()) object[command.toStdString()] = texts(keys);
             return object.dump();
         },
         [](S& s) {
             // The map must hold just this one command, as the stored text is compared whole with
             // the good value.
             Keymap keymap;
             keymap[QStringLiteral("play")] = {QStringLiteral("Ctrl+P")};
             return s.setKeymap(keymap);
         }},
        boolKey("commands.remote.on", false, &S::remoteOn, &S::setRemoteOn),
        {"commands.remote.port", 47812, 8080, 1023, [](const S& s) -> ordered_json { return s.remotePort(); },
         [](S& s) { return s.setRemotePort(8080); }},
        {"visualizer.speed", 3, 1, "fast", [](const S& s) -> ordered_json { return s.visualizerSpeed(); },
         [](S& s) { return s.setVisualizerSpeed(1); }},
        boolKey("visualizer.mouse", false, &S::visualizerMouse, &S::setVisualizerMouse),
        boolKey("visualizer.roll", true, &S::visualizerRoll, &S::setVisualizerRoll),
        {"visualizer.kind", "milkdrop", "tunnel", "scenes",
         [](const S& s) -> ordered_json { return s.visualizerKind().toStdString(); }, nullptr},
        {"visualizer.milkdrop.favorites", ordered_json::array(), {"a.milk"}, "a.milk",
         [](const S& s) { return texts(s.milkdropFavorites()); },
         [](S& s) { return s.setMilkdropFavorites({QStringLiteral("a.milk")}, true); }},
        {"visualizer.milkdrop.hidden", ordered_json::array(), {"b.milk"}, ordered_json::array({1}),
         [](const S& s) { return texts(s.milkdropHidden()); },
         [](S& s) { return s.setMilkdropHiddenAll({QStringLiteral("b.milk")}, true); }},
        {"visualizer.milkdrop.favoriteFolders", R"({"folders":[],"placed":{}})",
         R"({"folders":[{"id":"f1","name":"New folder"}],"placed":{}})", "[1]",
         [](const S& s) -> ordered_json { return s.milkdropFolders().toJson().dump(); },
         [](S& s) { return s.setMilkdropFolders(PresetFolders().add().first); }},
        {"visualizer.milkdrop.presetsTab", "all", "favorites", 7,
         [](const S& s) -> ordered_json { return s.milkdropPresetsTab().toStdString(); },
         [](S& s) { return s.setMilkdropPresetsTab(QStringLiteral("favorites")); }},
        boolKey("visualizer.milkdrop.allByKind", false, &S::milkdropAllByKind, &S::setMilkdropAllByKind),
        {"visualizer.milkdrop.openKinds", ordered_json::array(), {"fractal"}, "fractal",
         [](const S& s) { return texts(s.milkdropOpenKinds()); },
         [](S& s) { return s.setMilkdropKindOpen(QStringLiteral("fractal"), true); }},
        boolKey("visualizer.milkdrop.autoNext", true, &S::milkdropAutoNext, &S::setMilkdropAutoNext),
        boolKey("telemetry.crashReports", true, &S::crashReports, &S::setCrashReports),
        {"loudness.on", true, false, 1, loudnessOn, [](S& s) { return s.setLoudness({false, false, 0.0, true}); }},
        {"loudness.byAlbum", false, true, "true", [](const S& s) -> ordered_json { return s.loudness().byAlbum; },
         [](S& s) { return s.setLoudness({true, true, 0.0, true}); }},
        // A whole number of decibels stays a double through the file.
        {"loudness.preamp", 0.0, -2.0, "-2", [](const S& s) -> ordered_json { return s.loudness().preampDb; },
         [](S& s) { return s.setLoudness({true, false, -2.0, true}); }},
        {"loudness.preventClipping", true, false, "no", [](const S& s) -> ordered_json { return s.loudness().preventClipping; },
         [](S& s) { return s.setLoudness({true, false, 0.0, false}); }},
        boolKey("updates.auto", true, &S::autoUpdate, &S::setAutoUpdate),
        boolKey("artwork.online", false, &S::findArtworkOnline, &S::setFindArtworkOnline),
        boolKey("artwork.spotify", true, &S::findArtworkOnSpotify, &S::setFindArtworkOnSpotify),
        boolKey("lyrics.online", true, &S::findLyricsOnline, &S::setFindLyricsOnline),
        boolKey("suggestions.online", false, &S::suggestOnline, &S::setSuggestOnline),
        {"suggestions.offerHidden", false, true, "true", [](const S& s) -> ordered_json { return s.suggestOfferHidden(); },
         [](S& s) { return s.hideSuggestOffer(); }},
        boolKey("radio.online", false, &S::radioOnline, &S::setRadioOnline),
        boolKey("listenbrainz.send", true, &S::listenBrainzOn, &S::setListenBrainzOn),
        boolKey("lastfm.send", true, &S::lastFmOn, &S::setLastFmOn),
        // Written by the scrobblers, not by a setter here.
        {"listenbrainz.user", nullptr, "lb listener", 7,
         [](const S& s) -> ordered_json { return s.listenBrainzUser() ? ordered_json(s.listenBrainzUser()->toStdString()) : nullptr; },
         {}},
        {"lastfm.user", nullptr, "fm listener", 7,
         [](const S& s) -> ordered_json { return s.lastFmUser() ? ordered_json(s.lastFmUser()->toStdString()) : nullptr; },
         {}},
        {"updates.checkedAt", nullptr, 1700000000123, 1.5,
         [](const S& s) -> ordered_json {
             // Without a stored time the property is empty, which reads as null. The good value
             // ends in 123 milliseconds, so rounding to seconds would show, and it needs more than
             // 32 bits. The bad value 1.5 is a number but not a whole one.
             if (!s.updateCheckedAt()) return nullptr;
             return s.updateCheckedAt()->toMSecsSinceEpoch();
         },
         [](S& s) { return s.setUpdateCheckedAt(QDateTime::fromMSecsSinceEpoch(1700000000123)); }},
        boolKey("sidebar.collapsed", false, &S::sidebarCollapsed, &S::setSidebarCollapsed),
        boolKey("sidebar.analyzer", true, &S::analyzerOpen, &S::setAnalyzerOpen),
        boolKey("sidebar.analyzer.scope", false, &S::analyzerScope, &S::setAnalyzerScope),
        boolKey("sidebar.analyzer.postEq", true, &S::analyzerPostEq, &S::setAnalyzerPostEq),
        enumKey("sidebar.analyzer.speed", AnalyzerSpeed::medium, AnalyzerSpeed::fast, &S::analyzerSpeed, &S::setAnalyzerSpeed),
        enumKey("sidebar.analyzer.peaks", PeakHold::medium, PeakHold::long_, &S::analyzerPeaks, &S::setAnalyzerPeaks),
        enumKey("sidebar.analyzer.colors", AnalyzerColors::classic, AnalyzerColors::ember, &S::analyzerColors,
                &S::setAnalyzerColors),
        enumKey("sidebar.analyzer.meter", LevelMeter::vu, LevelMeter::truePeak, &S::analyzerMeter, &S::setAnalyzerMeter),
        {"sidebar.analyzer.range", 36, 60, 40, [](const S& s) -> ordered_json { return s.analyzerRange(); },
         [](S& s) { return s.setAnalyzerRange(60); }},
        {"sidebar.analyzer.bands", 20, 64, 30, [](const S& s) -> ordered_json { return s.analyzerBands(); },
         [](S& s) { return s.setAnalyzerBands(64); }},
        boolKey("window.collapsed", false, &S::windowCollapsed, &S::setWindowCollapsed),
        enumKey("openFile.view", OpenFileView::miniPlayer, OpenFileView::window, &S::openFileView, &S::setOpenFileView),
        {"openFile.lastMini", true, false, "no", [](const S& s) -> ordered_json { return s.openFileLastMini(); },
         [](S& s) { return s.setOpenFileLastMini(false); }, 0},
        boolKey("shell.openWith", true, &S::fileManagerEntry, &S::setFileManagerEntry),
        enumKey("mini.mode", MiniPlayerMode::off, MiniPlayerMode::always, &S::miniMode, &S::setMiniMode),
        {"mini.lastMode", "always", "auto", "off", [](const S& s) -> ordered_json { return toString(s.miniLastMode()).toStdString(); },
         [](S& s) -> QCoro::Task<void> {
             // The key has no setter of its own: it follows setMiniMode. Going to auto and then to
             // off must leave auto, as off is not remembered, and a stored off reads as the
             // default, always. Two changes of mode give two signals.
             co_await s.setMiniMode(MiniPlayerMode::auto_);
             co_await s.setMiniMode(MiniPlayerMode::off);
         },
         2},
        boolKey("mini.onTop", true, &S::miniOnTop, &S::setMiniOnTop),
        enumKey("mini.corner", ScreenCorner::bottomRight, ScreenCorner::topLeft, &S::miniCorner, &S::setMiniCorner),
        {"mini.display", "", "\\\\.\\DISPLAY2", 3, [](const S& s) -> ordered_json { return s.miniDisplay().toStdString(); },
         [](S& s) { return s.setMiniDisplay(QStringLiteral("\\\\.\\DISPLAY2")); }},
        boolKey("mini.hotCorner", false, &S::miniHotCorner, &S::setMiniHotCorner),
        {"mini.position", nullptr, {"10.0", "-2.5"}, {"1", "x"},
         [](const S& s) -> ordered_json {
             // A position is stored as two number texts, x then y. The point (10, -2.5) becomes
             // 10.0 and -2.5, so a whole number keeps its decimal. One text that is not a number,
             // like the x in the bad value, makes the whole position read as none.
             if (!s.miniPosition()) return nullptr;
             return texts({AppSettings::numberText(s.miniPosition()->x()), AppSettings::numberText(s.miniPosition()->y())});
         },
         [](S& s) { return s.setMiniPosition(QPointF(10, -2.5)); }, 0},
        boolKey("window.tray", false, &S::minimiseToTray, &S::setMinimiseToTray),
        boolKey("window.closeToTray", false, &S::closeToTray, &S::setCloseToTray),
        boolKey("playbar.stars", true, &S::playbarStars, &S::setPlaybarStars),
        boolKey("playbar.format", true, &S::playbarFormat, &S::setPlaybarFormat),
        boolKey("startup.launch", false, &S::launchAtLogin, &S::setLaunchAtLogin),
        boolKey("startup.minimised", false, &S::startMinimised, &S::setStartMinimised),
        {"playbar.hidden", ordered_json::array(), {"lyrics"}, {"nothing"},
         [](const S& s) { return names(s.playbarHidden()); },
         [](S& s) { return s.setPlaybarShows(PlaybarButton::lyrics, false); }},
        {"books.libraries", ordered_json::array(), {"s~1"}, "s~1", [](const S& s) { return texts(s.bookLibraries()); },
         [](S& s) { return s.setBookLibrary(QStringLiteral("s~1"), true); }},
        {"sources.open", nullptr, {"a", "b"}, "a",
         [](const S& s) -> ordered_json {
             // Null stands for nothing stored, which the property keeps apart from a stored list
             // that is empty. Here opening a with b passed in the list leaves both of them stored.
             if (!s.openSourceGroups()) return nullptr;
             return texts(*s.openSourceGroups());
         },
         [](S& s) { return s.setSourceGroupOpen(QStringLiteral("a"), true, {QStringLiteral("b")}); }},
        {"composers.sources", ordered_json::array(), {"folders"}, ordered_json::array({2}),
         [](const S& s) { return texts(s.composerSources()); },
         [](S& s) { return s.setHasComposers(QStringLiteral("folders"), true); }},
        enumKey("playback.tracksFrom", PlayFrom::start, PlayFrom::lastPlace, &S::tracksFrom, &S::setTracksFrom),
        enumKey("books.from", PlayFrom::lastPlace, PlayFrom::start, &S::booksFrom, &S::setBooksFrom),
        {"home.order", names(allOf<HomeSection>()),
         names(QList<HomeSection>{HomeSection::random, HomeSection::played, HomeSection::added, HomeSection::radios,
                                  HomeSection::playlists, HomeSection::continueListening, HomeSection::shuffle}),
         "random", [](const S& s) { return names(s.homeOrder()); },
         [](S& s) {
             // This order repeats the good value above and has to change with it, since the file
             // is compared with that value. It must also differ from the order of allOf, which is
             // the default.
             return s.setHomeOrder({HomeSection::random, HomeSection::played, HomeSection::added, HomeSection::radios,
                                    HomeSection::playlists, HomeSection::continueListening, HomeSection::shuffle});
         }},
        {"home.hidden", ordered_json::array(), {"played"}, "played", [](const S& s) { return names(s.homeHidden()); },
         [](S& s) { return s.setHomeShown(HomeSection::played, false); }},
        {"nav.order", names(allOf<NavSection>()),
         names(QList<NavSection>{NavSection::books, NavSection::favorites, NavSection::radios, NavSection::genres,
                                 NavSection::tracks, NavSection::composers, NavSection::artists, NavSection::albums,
                                 NavSection::home}),
         5, [](const S& s) { return names(s.navOrder()); },
         [](S& s) {
             // As for the home sections, this is the same order as the good value above, written a
             // second time for the setter.
             return s.setNavOrder({NavSection::books, NavSection::favorites, NavSection::radios, NavSection::genres,
                                   NavSection::tracks, NavSection::composers, NavSection::artists, NavSection::albums,
                                   NavSection::home});
         }},
        {"nav.hidden", ordered_json::array(), {"genres"}, "genres", [](const S& s) { return names(s.navHidden()); },
         [](S& s) { return s.setNavShown(NavSection::genres, false); }},
        enumKey("startup.view", StartView::home, StartView::albums, &S::startView, &S::setStartView),
        {"startup.lastView", nullptr, "genres", 4,
         [](const S& s) -> ordered_json {
             // The setter takes a StartView, but the property gives back the stored name as text,
             // or nothing if no view was kept. Saving it sends no signal.
             if (!s.lastView()) return nullptr;
             return s.lastView()->toStdString();
         },
         [](S& s) { return s.setLastView(StartView::genres); }, 0},
        {"intro.played", false, "2026-01-02T03:04:05.006", 5, [](const S& s) -> ordered_json { return s.introPlayed(); },
         nullptr, 0, true},
        {"tracks.columns", names(QList<TrackColumn>{TrackColumn::title, TrackColumn::album, TrackColumn::format,
                                                    TrackColumn::rating, TrackColumn::duration}),
         {"title", "year", "rating"}, "title", [](const S& s) { return names(s.trackColumns()); },
         [](S& s) { return s.setTrackColumns({TrackColumn::title, TrackColumn::year, TrackColumn::rating}); }},
        boolKey("format.show", true, &S::showFormat, &S::setShowFormat),
        boolKey("format.bitrate", true, &S::showFormatBitrate, &S::setShowFormatBitrate),
        boolKey("format.sampleRate", true, &S::showFormatSampleRate, &S::setShowFormatSampleRate),
        boolKey("format.colours", true, &S::formatColours, &S::setFormatColours),
        boolKey("output.exclusive", false, &S::exclusiveOutput, &S::setExclusiveOutput),
        boolKey("tagSheet.window", false, &S::tagSheetWindowed, &S::setTagSheetWindowed),
        {"tagSheet.bounds", nullptr, {"10.0", "20.0", "100.0", "50.5"}, {"1", "2", "3"},
         [](const S& s) -> ordered_json {
             // The bounds are stored as left, top, width and height, not as two corners:
             // QRectF(10, 20, 100, 50.5) gives 10.0, 20.0, 100.0 and 50.5. A list with only three
             // numbers reads as no bounds.
             if (!s.tagSheetBounds()) return nullptr;
             const QRectF r = *s.tagSheetBounds();
             return texts({AppSettings::numberText(r.left()), AppSettings::numberText(r.top()),
                           AppSettings::numberText(r.width()), AppSettings::numberText(r.height())});
         },
         [](S& s) { return s.setTagSheetBounds(QRectF(10, 20, 100, 50.5)); }, 0},
        {"tagSheet.columns", nullptr, {"title", "album"}, ordered_json::array({1}),
         [](const S& s) -> ordered_json {
             // No stored columns reads as null and not as an empty list. An array that holds a
             // number instead of names is bad and gives null as well.
             if (!s.tagSheetColumns()) return nullptr;
             return texts(*s.tagSheetColumns());
         },
         [](S& s) { return s.setTagSheetColumns(QStringList{QStringLiteral("title"), QStringLiteral("album")}); }},
    };
    return cases;
}

} // namespace

// Takes each row through its own stores, so no key can affect another: first the default from no
// file, then the good value through the setter, a restart and an unrelated save, and last the bad
// value from a prepared file.
TEST(AppSettingsKeys, everyKeyHasItsDefaultKeepsAGoodValueAndReadsABadOneAsTheDefault) {
    const QList<KeyCase> cases = everyKey();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        // If the good value were the default, a setter that did nothing would pass the checks
        // below. A failure here ends the whole test, so the rows after it are not run.
        ASSERT_NE(c.good.dump(), c.byDefault.dump());
        Store fresh;
        EXPECT_EQ(c.read(*fresh.settings).dump(), c.byDefault.dump());

        if (c.set) {
            // The setter is a coroutine, so runTask has to see it through before the signals are
            // counted and the file is read.
            runTask(c.set(*fresh.settings));
            EXPECT_EQ(fresh.notified, c.notifications);
            // dump() tells 2 from 2.0, which == does not.
            EXPECT_EQ(fresh.stored(c.key).dump(), c.good.dump());
            // Checked once before the restart, for the value in memory, and once after it, for the
            // value read from the file. start() makes a new settings object, so it is fetched from
            // the store each time.
            EXPECT_EQ(c.read(*fresh.settings).dump(), c.good.dump());
            fresh.start();
            EXPECT_EQ(c.read(*fresh.settings).dump(), c.good.dump());
            // A save of another key writes the file again from what was read: the value keeps
            // its form and type.
            runTask(fresh.preferences->setString(QStringLiteral("unrelated"), QStringLiteral("x")));
            EXPECT_EQ(fresh.stored(c.key).dump(), c.good.dump());
        } else {
            // Rows without a setter get the good value straight into the file, which tests the
            // reading alone.
            Store kept(holding(c.key, c.good));
            // Most rows read back what was stored. The played intro is the exception: the file
            // holds a time, and the property only says true.
            EXPECT_EQ(c.read(*kept.settings).dump(), c.goodReadsAs.value_or(c.good).dump());
        }

        // The file is valid JSON and only the value of this key is bad, so what is tested is the
        // fallback of one key and not of a broken file.
        Store damaged(holding(c.key, c.bad));
        EXPECT_EQ(c.read(*damaged.settings).dump(), c.byDefault.dump()) << "from " << c.bad.dump();
    }
}

// Checks the list of keys from both sides: what the setters write must be in the list, and the
// list must match the table above exactly. A key missing from either one fails.
TEST(AppSettingsKeys, everyStoredKeyIsInTheExportedListAndEveryListedKeyHasItsCase) {
    // Every key some setter writes, gathered by running them all over one store.
    Store store;
    // The rows share one store here, so later setters overwrite values of earlier ones. That does
    // no harm, as only the names of the written keys are looked at.
    for (const KeyCase& c : everyKey())
        if (c.set) runTask(c.set(*store.settings));
    // The rows for the source mode and the intro have no setter in the table, so the functions
    // that write those two keys are called by hand.
    runTask(store.settings->setSourceMode());
    runTask(store.settings->markIntroPlayed());
    ASSERT_TRUE(store.preferences->flush());
    const QStringList& listed = AppSettings::keys();
    for (const QString& written : store.preferences->keys()) {
        // This one key is let through without a check: it may be written although the list does
        // not name it.
        if (written != QStringLiteral("tracks.columns.rating")) {
            EXPECT_TRUE(listed.contains(written)) << written.toStdString();
        }
    }
    QStringList tabled;
    for (const KeyCase& c : everyKey()) tabled.append(QString::fromLatin1(c.key));
    // The views' grid keys are read on demand (their test is below).
    for (const char* view : {"albums", "artists", "composers", "tracks", "genres", "favorites"})
        tabled.append(QStringLiteral("view.%1.grid").arg(QString::fromLatin1(view)));
    // Sorting needs a copy, as the list is held by const reference. The order of the keys is not
    // part of what is tested.
    QStringList sortedListed = listed;
    sortedListed.sort();
    tabled.sort();
    EXPECT_EQ(sortedListed, tabled);
    // The comparison above would still pass if a key stood twice in both the list and the table. A
    // set drops repeats, so three entries with one repeated would give a size of 2 against 3.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), listed.size()) << "a key listed twice";
}

// These values belong to a view and are looked up when asked for. Some getters take a fallback
// from the caller, the others have a default of their own.
TEST(AppSettingsKeys, keysReadOnDemandFollowTheStoreAndKeepTheirTypes) {
    Store store;
    // The reference is good only until store.start() replaces the settings object. After that call
    // the test goes through store.settings.
    AppSettings& s = *store.settings;
    const TrackSort titleUp = TrackSort::by(TrackColumn::title);
    // With nothing stored, the fallback comes back unchanged, be it a column or no sort at all.
    EXPECT_EQ(s.trackSortFor(QStringLiteral("tracks"), titleUp), titleUp);
    EXPECT_EQ(s.trackSortFor(QStringLiteral("playlist"), TrackSort::unsorted()), TrackSort::unsorted());
    // No fallback is passed here, so these are the built-in defaults: newest added first, a card
    // size of 168 and no grouping by artist.
    EXPECT_EQ(s.albumSortFor(), (AlbumSort{AlbumColumn::added, false}));
    EXPECT_TRUE(s.gridFor(QStringLiteral("albums"), true));
    EXPECT_FALSE(s.albumsByArtistFor());
    EXPECT_EQ(s.cardSizeFor(), 168.0);
    EXPECT_FALSE(s.mapFor());

    runTask(s.setTrackSort(QStringLiteral("tracks"), TrackSort::by(TrackColumn::year, false)));
    // Unsorted is a choice of its own and is stored as the word none, so that it differs from a
    // view that has no stored sort.
    runTask(s.setTrackSort(QStringLiteral("playlist"), TrackSort::unsorted()));
    runTask(s.setAlbumSort({AlbumColumn::title, true}));
    runTask(s.setAlbumsByArtist(true));
    runTask(s.setCardSize(200));
    EXPECT_EQ(store.notified, 0); // the on-demand writers are silent but for the grid and the map
    runTask(s.setGrid(QStringLiteral("albums"), false));
    runTask(s.setMap(true));
    EXPECT_EQ(store.notified, 2);

    EXPECT_EQ(store.stored("view.tracks.sort"), "year:desc");
    EXPECT_EQ(store.stored("view.playlist.sort"), "none");
    EXPECT_EQ(store.stored("view.albums.albumSort"), "title:asc");
    // The size was set with the whole number 200 but must be stored as a double. Comparing the
    // dump shows this, where == would accept 200 as well.
    EXPECT_EQ(store.stored("view.albums.cardSize").dump(), "200.0");
    store.start();
    EXPECT_EQ(store.settings->trackSortFor(QStringLiteral("tracks"), titleUp), TrackSort::by(TrackColumn::year, false));
    // The fallback differs from the stored choice on purpose: getting unsorted back shows that
    // none was read from the file and not taken for a missing value.
    EXPECT_EQ(store.settings->trackSortFor(QStringLiteral("playlist"), titleUp), TrackSort::unsorted());
    EXPECT_EQ(store.settings->albumSortFor(), (AlbumSort{AlbumColumn::title, true}));
    // The fallback is true, so false can only come from the file.
    EXPECT_FALSE(store.settings->gridFor(QStringLiteral("albums"), true));
    EXPECT_TRUE(store.settings->albumsByArtistFor());
    EXPECT_EQ(store.settings->cardSizeFor(), 200.0);
    EXPECT_TRUE(store.settings->mapFor());
}

// A stored sort is a column name, with a colon and a direction after it if there is one. The
// column decides whether the text is usable; an unknown direction does not spoil it.
TEST(AppSettingsKeys, storedSortsThatNameNoColumnGiveTheFallback) {
    struct Case {
        const char* stored;
        TrackSort sort;
    };
    // No case below stores the album column, so a result with it can only be the fallback.
    const TrackSort fallback = TrackSort::by(TrackColumn::album);
    // year:desc gives year descending, while plain year and year:sideways both give year
    // ascending. lyrics names no column to sort by, and Title fails because names are matched with
    // their case.
    const Case cases[] = {
        {"year:desc", TrackSort::by(TrackColumn::year, false)},
        {"year", TrackSort::by(TrackColumn::year)},
        {"year:sideways", TrackSort::by(TrackColumn::year)},
        {"none", TrackSort::unsorted()},
        {"lyrics:asc", fallback},
        {"", fallback},
        {"Title:asc", fallback},
    };
    for (const Case& c : cases) {
        // Each case needs a store of its own, since the value has to be in the file before the
        // settings load.
        Store store(holding("view.tracks.sort", c.stored));
        EXPECT_EQ(store.settings->trackSortFor(QStringLiteral("tracks"), fallback), c.sort) << c.stored;
    }
    // An album sort that names no album column gives the same result as nothing stored: added,
    // newest first.
    Store unknown(holding("view.albums.albumSort", "rating:asc"));
    EXPECT_EQ(unknown.settings->albumSortFor(), (AlbumSort{AlbumColumn::added, false}));
    // The stored direction wins over the one a column starts with: a click on year begins
    // descending, but year:asc reads as ascending.
    Store year(holding("view.albums.albumSort", "year:asc"));
    EXPECT_EQ(year.settings->albumSortFor(), (AlbumSort{AlbumColumn::year, true}));
}
