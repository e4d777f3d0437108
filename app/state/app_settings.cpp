/*
 * Keeps the user's settings in memory and in a Preferences store. load() reads the stored keys
 * into members, replacing what is missing or unreadable with defaults, and notifies once at the
 * end. A typical setter changes the member, notifies and returns the task of the write, so readers
 * see the new value before it is stored. Some per-view values have no member and are read from the
 * store when asked for. Until load() has set preferences_, the writers store nothing; keymap rules
 * must be set before load(), which uses them.
 */
#include "app/state/app_settings.h"

#include "app/state/preferences.h"
#include "app/state/stored_value.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/log.h"
#include "ks_core/music_backend.h"

#include <QPointer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace app {
namespace {

using nlohmann::ordered_json;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

template <typename E>
QStringList namesOf(const QList<E>& values) {
    QStringList names;
    for (E value : values) names.append(toString(value));
    return names;
}

// A missing key and a name the enum does not know both give the fallback. The stored text is left
// as it is, so an unknown name stays in the store until a setter writes over it.
template <typename E>
E readEnum(const Preferences& preferences, const char* name, E fallback) {
    const auto stored = preferences.getString(key(name));
    if (!stored) return fallback;
    return enumFromString<E>(*stored).value_or(fallback);
}

bool readBool(const Preferences& preferences, const char* name, bool fallback) {
    return preferences.getBool(key(name)).value_or(fallback);
}

// Stored names in stored order, unknown names and repeats left out.
template <typename E>
QList<E> readMembers(const Preferences& preferences, const char* name) {
    // With x unknown, the stored names a, x, a, b give a, b. A missing key gives an empty list.
    QList<E> members;
    for (const QString& stored : preferences.getStringList(key(name)).value_or(QStringList()))
        if (const auto member = enumFromString<E>(stored); member && !members.contains(*member)) members.append(*member);
    return members;
}

// The stored order, then every member it lacks in declaration order.
template <typename E>
QList<E> readOrder(const Preferences& preferences, const char* name) {
    // Members the stored list lacks are appended, so a member added to the enum later shows up at
    // the end of a user's own order instead of vanishing. Of the members a, b, c, a stored b, a
    // gives b, a, c.
    QList<E> order = readMembers<E>(preferences, name);
    for (E member : allOf<E>())
        if (!order.contains(member)) order.append(member);
    return order;
}

std::optional<QList<double>> readNumbers(const Preferences& preferences, const char* name, qsizetype count) {
    const auto stored = preferences.getStringList(key(name));
    if (!stored || stored->size() != count) return std::nullopt;
    QList<double> numbers;
    for (const QString& text : *stored) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

// Clamps in 64 bits before narrowing, so a huge stored number ends at 5 instead of wrapping round
// in the conversion to int. 9 gives 5 and -1 gives 0.
int clampSpeed(qint64 speed) {
    return int(std::clamp<qint64>(speed, 0, 5));
}

// A JSON object of texts decoded from a text; members of another type are left out.
IdMap readIdMap(const Preferences& preferences, const char* name) {
    IdMap map;
    const auto stored = preferences.getString(key(name));
    if (!stored) return map;
    const QByteArray bytes = stored->toUtf8();
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value, which is not an object and so takes the branch below. The bytes need a name because
    // both iterators must point into the same living array.
    const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!decoded.is_object()) {
        ks::debugLog(QStringLiteral("%1 unreadable: not a JSON object").arg(key(name)));
        return map;
    }
    for (const auto& [id, value] : decoded.items())
        if (value.is_string()) map[QString::fromStdString(id)] = QString::fromStdString(value.get<std::string>());
    return map;
}

// The counterpart of readIdMap(). An empty map is written as "{}", which reads back as an empty
// map.
QString idMapText(const IdMap& map) {
    ordered_json object = ordered_json::object();
    for (const auto& [id, value] : map) object[id.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump());
}

QString keymapText(const Keymap& keymap) {
    ordered_json object = ordered_json::object();
    // Gives text such as {"play":["A","B"]}. A command with no combinations is written with an
    // empty list and so stays in the map when read back.
    for (const auto& [command, keys] : keymap) {
        ordered_json list = ordered_json::array();
        for (const QString& combination : keys) list.push_back(combination.toStdString());
        object[command.toStdString()] = std::move(list);
    }
    return QString::fromStdString(object.dump());
}

} // namespace

// Rules that check the shape of a stored keymap but not whether its commands exist. clean() turns
// decoded JSON into a keymap, and trim() passes a keymap through unchanged.
KeymapRules KeymapRules::withoutCommandTable() {
    KeymapRules rules;
    rules.clean = [](const ordered_json& stored) {
        Keymap keymap;
        if (!stored.is_object()) return keymap;
        for (const auto& [command, keys] : stored.items()) {
            // A command whose value is not a list is dropped, while one with an empty list is
            // kept. {"play":["A","A",3],"stop":"B"} gives play with the single combination A and
            // no stop.
            if (!keys.is_array()) continue;
            QStringList combinations;
            for (const ordered_json& combination : keys)
                if (combination.is_string()) {
                    const QString text = QString::fromStdString(combination.get<std::string>());
                    if (!combinations.contains(text)) combinations.append(text);
                }
            keymap[QString::fromStdString(command)] = combinations;
        }
        return keymap;
    };
    rules.trim = [](const Keymap& keymap) { return keymap; };
    return rules;
}

AppSettings::AppSettings(QObject* parent) : QObject(parent) {}

AppSettings::~AppSettings() = default;

// Call this before load(): a keymap that is already loaded is not cleaned again with the new
// rules. clean() is used by load() and trim() by setKeymap().
void AppSettings::setKeymapRules(KeymapRules rules) {
    keymapRules_ = std::move(rules);
}

QString AppSettings::numberText(double value) {
    // Must come first: the text of these values has no exponent part, so the std::stoi() further
    // down would throw.
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest digits that read back as the same double, laid out as plain decimals from
    // 1e-6 up to below 1e21 and with an exponent outside that; whole numbers keep ".0".
    char buffer[64];
    // Without a precision to_chars writes the shortest digits that read back as the same double.
    // The longest such text has 24 characters, so the buffer cannot run out. It adds no
    // terminating zero, which is why the string is built from written.ptr.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, written.ptr);
    const bool negative = scientific.front() == '-';
    if (negative) scientific.erase(0, 1);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    // From here on the value is a bare run of digits and a place for the decimal point. 1234.5
    // arrives as "1.2345e+03", so digits is "12345", exponent is 3 and point is 4.
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int k = int(digits.size());
    const int point = exponent + 1; // where the decimal point goes, counted from the first digit
    std::string text;
    // Whole numbers, padded with zeros up to the point. 168 has digits "168" and point 3 and gives
    // "168.0"; 1e20 has one digit and point 21, so twenty zeros follow it. Zero itself arrives as
    // "0e+00" and gives "0.0".
    if (k <= point && point <= 21) {
        text = digits + std::string(std::size_t(point - k), '0') + ".0";
    } else if (0 < point && point <= 21) {
        // The point falls inside the digits: "12345" with point 4 gives "1234.5".
        text = digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    } else if (-6 < point && point <= 0) {
        // Below 1, with -point zeros after the decimal point. 0.05 arrives as "5e-02", so point is
        // -1 and the result is "0.05".
        text = "0." + std::string(std::size_t(-point), '0') + digits;
    } else {
        // The rest keeps an exponent without leading zeros: 1e21 gives "1e+21" and 1e-7 gives
        // "1e-7". With a single digit no decimal point is written.
        text = digits.substr(0, 1) + (k > 1 ? "." + digits.substr(1) : std::string()) + "e" +
               (exponent >= 0 ? "+" : "-") + std::to_string(std::abs(exponent));
    }
    return QString::fromStdString((negative ? "-" : "") + text);
}

QString AppSettings::introTimeText(const QDateTime& localTime) {
    // Date, "T", time of day with milliseconds, no zone; the clock has no finer part to add.
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// A hand-kept list, separate from load() and the setters: a key added there does not appear here
// by itself. Keys built from a view's name at run time, such as view.<view>.sort, are not in it;
// the six grid keys at the end are spelled out.
const QStringList& AppSettings::keys() {
    static const QStringList list{
        QStringLiteral("startup.launch"), QStringLiteral("startup.minimised"), QStringLiteral("window.closeToTray"),
        QStringLiteral("window.tray"), QStringLiteral("window.collapsed"), QStringLiteral("openFile.view"),
        QStringLiteral("openFile.lastMini"), QStringLiteral("shell.openWith"), QStringLiteral("startup.view"),
        QStringLiteral("startup.lastView"), QStringLiteral("intro.played"), QStringLiteral("source.mode"),
        QStringLiteral("mini.mode"), QStringLiteral("mini.lastMode"), QStringLiteral("mini.hotCorner"),
        QStringLiteral("mini.onTop"), QStringLiteral("mini.display"), QStringLiteral("mini.corner"),
        QStringLiteral("mini.position"), QStringLiteral("sidebar.collapsed"), QStringLiteral("sidebar.analyzer"),
        QStringLiteral("sidebar.analyzer.scope"), QStringLiteral("sidebar.analyzer.postEq"),
        QStringLiteral("sidebar.analyzer.speed"), QStringLiteral("sidebar.analyzer.peaks"),
        QStringLiteral("sidebar.analyzer.colors"), QStringLiteral("sidebar.analyzer.meter"),
        QStringLiteral("sidebar.analyzer.range"), QStringLiteral("sidebar.analyzer.bands"),
        QStringLiteral("playbar.hidden"), QStringLiteral("playbar.format"), QStringLiteral("playbar.stars"),
        QStringLiteral("format.show"), QStringLiteral("format.colours"), QStringLiteral("format.bitrate"),
        QStringLiteral("format.sampleRate"), QStringLiteral("tracks.columns"), QStringLiteral("home.order"),
        QStringLiteral("home.hidden"), QStringLiteral("nav.order"), QStringLiteral("nav.hidden"),
        QStringLiteral("telemetry.crashReports"), QStringLiteral("updates.auto"), QStringLiteral("updates.checkedAt"),
        QStringLiteral("library.deleteFiles"), QStringLiteral("radio.online"), QStringLiteral("suggestions.online"),
        QStringLiteral("suggestions.offerHidden"), QStringLiteral("artwork.online"),
        QStringLiteral("artwork.spotify"), QStringLiteral("lyrics.online"), QStringLiteral("lastfm.send"),
        QStringLiteral("listenbrainz.send"), QStringLiteral("listenbrainz.user"), QStringLiteral("lastfm.user"),
        QStringLiteral("composers.sources"), QStringLiteral("quality.codec"),
        QStringLiteral("quality.remote"), QStringLiteral("quality.local"), QStringLiteral("loudness.on"),
        QStringLiteral("loudness.byAlbum"), QStringLiteral("loudness.preamp"),
        QStringLiteral("loudness.preventClipping"), QStringLiteral("output.exclusive"),
        QStringLiteral("playback.tracksFrom"), QStringLiteral("books.from"), QStringLiteral("queue.clearOnPlay"),
        QStringLiteral("queue.pinned"), QStringLiteral("books.libraries"), QStringLiteral("commands.keymap"),
        QStringLiteral("commands.remote.on"), QStringLiteral("commands.remote.port"),
        QStringLiteral("visualizer.milkdrop.favoriteFolders"), QStringLiteral("visualizer.milkdrop.favorites"),
        QStringLiteral("visualizer.milkdrop.hidden"), QStringLiteral("visualizer.milkdrop.openKinds"),
        QStringLiteral("visualizer.milkdrop.autoNext"), QStringLiteral("visualizer.milkdrop.presetsTab"),
        QStringLiteral("visualizer.milkdrop.allByKind"), QStringLiteral("visualizer.kind"),
        QStringLiteral("visualizer.speed"), QStringLiteral("visualizer.mouse"), QStringLiteral("visualizer.roll"),
        QStringLiteral("tagSheet.window"), QStringLiteral("tagSheet.bounds"), QStringLiteral("tagSheet.columns"),
        QStringLiteral("sources.open"), QStringLiteral("servers"), QStringLiteral("servers.added"),
        QStringLiteral("servers.tags"), QStringLiteral("servers.madeIds"),
        // The grid-or-list keys of the six library views whose default view the settings offer.
        QStringLiteral("view.albums.grid"), QStringLiteral("view.artists.grid"), QStringLiteral("view.composers.grid"),
        QStringLiteral("view.tracks.grid"), QStringLiteral("view.genres.grid"), QStringLiteral("view.favorites.grid"),
    };
    return list;
}

void AppSettings::load(Preferences& preferences) {
    // Set before anything else because loadTrackColumns() and loadServers() read through this
    // pointer. The settings do not own the store, which must outlive every later read and write.
    preferences_ = &preferences;
    const Preferences& p = preferences;

    launchAtLogin_ = readBool(p, "startup.launch", false);
    startMinimised_ = readBool(p, "startup.minimised", false);
    closeToTray_ = readBool(p, "window.closeToTray", false);
    minimiseToTray_ = readBool(p, "window.tray", false);
    windowCollapsed_ = readBool(p, "window.collapsed", false);
    openFileView_ = readEnum(p, "openFile.view", OpenFileView::miniPlayer);
    openFileLastMini_ = readBool(p, "openFile.lastMini", true);
    fileManagerEntry_ = readBool(p, "shell.openWith", true);
    startView_ = readEnum(p, "startup.view", StartView::home);
    // Kept as text and not decoded here; openingView() matches it against the view names and opens
    // home when none fits.
    lastView_ = p.getString(key("startup.lastView"));
    // The presence of the key is what counts. The time stored under it is not read.
    introPlayed_ = p.getString(key("intro.played")).has_value();
    sourceMode_ = p.getString(key("source.mode")).value_or(QString());

    miniMode_ = readEnum(p, "mini.mode", MiniPlayerMode::off);
    miniLastMode_ = readEnum(p, "mini.lastMode", MiniPlayerMode::always);
    // The last mode must not be off, since toggleMini() switches to it from off and would then
    // change nothing.
    if (miniLastMode_ == MiniPlayerMode::off) miniLastMode_ = MiniPlayerMode::always;
    miniHotCorner_ = readBool(p, "mini.hotCorner", false);
    miniOnTop_ = readBool(p, "mini.onTop", true);
    miniDisplay_ = p.getString(key("mini.display")).value_or(QString());
    miniCorner_ = readEnum(p, "mini.corner", ScreenCorner::bottomRight);
    // Both coordinates must be readable; otherwise the position is unset rather than half set.
    if (const auto xy = readNumbers(p, "mini.position", 2)) miniPosition_ = QPointF((*xy)[0], (*xy)[1]);
    else miniPosition_.reset();

    sidebarCollapsed_ = readBool(p, "sidebar.collapsed", false);
    analyzerOpen_ = readBool(p, "sidebar.analyzer", true);
    analyzerScope_ = readBool(p, "sidebar.analyzer.scope", false);
    analyzerPostEq_ = readBool(p, "sidebar.analyzer.postEq", true);
    analyzerSpeed_ = readEnum(p, "sidebar.analyzer.speed", AnalyzerSpeed::medium);
    analyzerPeaks_ = readEnum(p, "sidebar.analyzer.peaks", PeakHold::medium);
    analyzerColors_ = readEnum(p, "sidebar.analyzer.colors", AnalyzerColors::classic);
    analyzerMeter_ = readEnum(p, "sidebar.analyzer.meter", LevelMeter::vu);
    const qint64 range = p.getInt(key("sidebar.analyzer.range")).value_or(36);
    // Checked against the list while still 64 bits wide. A value between the steps is not rounded
    // to the nearest one: a stored 40 gives the default 36. The number of bands below is treated
    // alike and falls back to 20.
    analyzerRange_ = QList<qint64>{24, 36, 48, 60}.contains(range) ? int(range) : 36;
    const qint64 bands = p.getInt(key("sidebar.analyzer.bands")).value_or(20);
    analyzerBands_ = QList<qint64>{20, 32, 48, 64}.contains(bands) ? int(bands) : 20;

    playbarHidden_ = readMembers<PlaybarButton>(p, "playbar.hidden");
    playbarFormat_ = readBool(p, "playbar.format", true);
    playbarStars_ = readBool(p, "playbar.stars", true);
    showFormat_ = readBool(p, "format.show", true);
    formatColours_ = readBool(p, "format.colours", true);
    showFormatBitrate_ = readBool(p, "format.bitrate", true);
    showFormatSampleRate_ = readBool(p, "format.sampleRate", true);
    loadTrackColumns();

    // Orders are completed with the members they lack, hidden lists are not. A section that the
    // stored lists do not know is therefore shown, at the end.
    homeOrder_ = readOrder<HomeSection>(p, "home.order");
    homeHidden_ = readMembers<HomeSection>(p, "home.hidden");
    navOrder_ = readOrder<NavSection>(p, "nav.order");
    navHidden_ = readMembers<NavSection>(p, "nav.hidden");

    crashReports_ = readBool(p, "telemetry.crashReports", true);
    autoUpdate_ = readBool(p, "updates.auto", true);
    if (const auto checked = p.getInt(key("updates.checkedAt"))) updateCheckedAt_ = QDateTime::fromMSecsSinceEpoch(*checked);
    else updateCheckedAt_.reset();
    deleteFilesOn_ = readBool(p, "library.deleteFiles", false);
    radioOnline_ = readBool(p, "radio.online", false);
    suggestOnline_ = readBool(p, "suggestions.online", false);
    suggestOfferHidden_ = readBool(p, "suggestions.offerHidden", false);
    findArtworkOnline_ = readBool(p, "artwork.online", false);
    findArtworkOnSpotify_ = readBool(p, "artwork.spotify", true);
    findLyricsOnline_ = readBool(p, "lyrics.online", true);
    lastFmOn_ = readBool(p, "lastfm.send", true);
    listenBrainzOn_ = readBool(p, "listenbrainz.send", true);
    composerSources_ = TextSet(p.getStringList(key("composers.sources")).value_or(QStringList()));

    // A stored name that is unknown gives the default named here. When the key is missing
    // altogether, the member keeps the value it already has; the same goes for the two qualities
    // below.
    if (const auto codec = p.getString(key("quality.codec")))
        transcodeCodec_ = ks::streamCodecFromString(*codec).value_or(ks::StreamCodec::opus);
    if (const auto quality = p.getString(key("quality.remote")))
        remoteQuality_ = ks::streamQualityFromString(*quality).value_or(ks::StreamQuality::high);
    if (const auto quality = p.getString(key("quality.local")))
        localQuality_ = ks::streamQualityFromString(*quality).value_or(ks::StreamQuality::original);
    loudness_.on = readBool(p, "loudness.on", true);
    loudness_.byAlbum = readBool(p, "loudness.byAlbum", false);
    loudness_.preampDb = p.getDouble(key("loudness.preamp")).value_or(0.0);
    loudness_.preventClipping = readBool(p, "loudness.preventClipping", true);
    exclusiveOutput_ = readBool(p, "output.exclusive", false);
    tracksFrom_ = readEnum(p, "playback.tracksFrom", PlayFrom::start);
    booksFrom_ = readEnum(p, "books.from", PlayFrom::lastPlace);
    clearQueueOnPlay_ = readBool(p, "queue.clearOnPlay", false);
    queuePinned_ = readBool(p, "queue.pinned", false);
    bookLibraries_ = TextSet(p.getStringList(key("books.libraries")).value_or(QStringList()));

    // Cleared first, so that a missing key or text that is not JSON leaves an empty keymap. Any
    // valid JSON goes to clean(), which has to cope with values that are not an object.
    keymap_.clear();
    if (const auto stored = p.getString(key("commands.keymap"))) {
        const QByteArray bytes = stored->toUtf8();
        const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!decoded.is_discarded()) keymap_ = keymapRules_.clean(decoded);
    }
    remoteOn_ = readBool(p, "commands.remote.on", false);
    remotePort_ = cleanPort(p.getInt(key("commands.remote.port")));

    milkdropFolders_ = PresetFolders();
    if (const auto stored = p.getString(key("visualizer.milkdrop.favoriteFolders"))) {
        const QByteArray bytes = stored->toUtf8();
        const ordered_json decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        // The parse itself does not throw, but the decoding of its result may. Catching it here
        // gives empty folders and lets the settings after this one still load.
        try {
            if (!decoded.is_discarded()) milkdropFolders_ = PresetFolders::fromJson(decoded);
        } catch (const std::exception&) {
            milkdropFolders_ = PresetFolders();
        }
    }
    milkdropFavorites_ = TextSet(p.getStringList(key("visualizer.milkdrop.favorites")).value_or(QStringList()));
    milkdropHidden_ = TextSet(p.getStringList(key("visualizer.milkdrop.hidden")).value_or(QStringList()));
    milkdropOpenKinds_ = TextSet(p.getStringList(key("visualizer.milkdrop.openKinds")).value_or(QStringList()));
    milkdropAutoNext_ = readBool(p, "visualizer.milkdrop.autoNext", true);
    milkdropPresetsTab_ = p.getString(key("visualizer.milkdrop.presetsTab")).value_or(QStringLiteral("all"));
    milkdropAllByKind_ = readBool(p, "visualizer.milkdrop.allByKind", false);
    // An empty optional compares unequal to any text, so a missing key and any name other than
    // "tunnel" both end as "milkdrop".
    visualizerKind_ = p.getString(key("visualizer.kind")) == QStringLiteral("tunnel") ? QStringLiteral("tunnel")
                                                                                       : QStringLiteral("milkdrop");
    visualizerSpeed_ = clampSpeed(p.getInt(key("visualizer.speed")).value_or(3));
    visualizerMouse_ = readBool(p, "visualizer.mouse", false);
    visualizerRoll_ = readBool(p, "visualizer.roll", true);

    tagSheetWindowed_ = readBool(p, "tagSheet.window", false);
    // The four numbers are left, top, width and height, in the order setTagSheetBounds() writes
    // them.
    if (const auto ltwh = readNumbers(p, "tagSheet.bounds", 4))
        tagSheetBounds_ = QRectF((*ltwh)[0], (*ltwh)[1], (*ltwh)[2], (*ltwh)[3]);
    else
        tagSheetBounds_.reset();
    // Left unset when the key is missing, which differs from a stored empty list;
    // setTagSheetColumns() keeps the two apart by removing the key.
    tagSheetColumns_ = p.getStringList(key("tagSheet.columns"));

    // Unset means that no group was ever saved. setSourceGroupOpen() then starts from the defaults
    // its caller passes, whereas a saved empty set means that all groups are closed.
    if (const auto groups = p.getStringList(key("sources.open"))) openSourceGroups_ = TextSet(*groups);
    else openSourceGroups_.reset();

    loadServers();
    // One notice after the last member is set, so listeners do not see a mix of old and new
    // settings.
    notify();
}

// Reads the saved servers, the count of servers added and the two maps from server id to tag and
// to made id. One unreadable entry costs that entry alone; an unreadable list as a whole is
// remembered in unreadServers_, so that the next write keeps a copy of it.
void AppSettings::loadServers() {
    savedServers_.clear();
    unreadServers_ = false;
    const Preferences& p = *preferences_;
    // Asks for the key, not for a readable value: a list that is present but broken still counts
    // as known.
    serversKnown_ = p.contains(key("servers"));
    if (serversKnown_) {
        const auto stored = p.getString(key("servers"));
        // Starts as discarded, so a value that is not a text and a text that is not JSON both fail
        // the is_array() test below.
        ordered_json decoded = ordered_json::value_t::discarded;
        if (stored) {
            const QByteArray bytes = stored->toUtf8();
            decoded = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        }
        if (!decoded.is_array()) {
            // Makes writeServers() set the stored value aside before it writes the new list over
            // it.
            unreadServers_ = true;
            ks::debugLog(QStringLiteral("saved servers unreadable: %1")
                             .arg(stored ? QStringLiteral("not a JSON list") : QStringLiteral("not a text")));
        } else {
            int position = 0;
            for (const ordered_json& entry : decoded) {
                QStringList dropped;
                // An entry with some unreadable parts is still kept, and dropped names those parts
                // for the log.
                if (auto server = SavedServer::fromJson(entry, &dropped)) {
                    if (!dropped.isEmpty())
                        ks::debugLog(QStringLiteral("saved server %1: unreadable %2 left out")
                                         .arg(server->id, dropped.join(QStringLiteral(", "))));
                    savedServers_.append(std::move(*server));
                } else {
                    ks::debugLog(QStringLiteral("saved server %1 unreadable, skipped").arg(position));
                }
                // Counts skipped entries too, so the number in the log is the entry's index in the
                // stored list: a broken second entry is reported as 1.
                ++position;
            }
        }
    }
    // Without a stored count the servers just read stand in for it: three readable servers give 3.
    serversAdded_ = p.getInt(key("servers.added")).value_or(savedServers_.size());
    serverTags_ = readIdMap(p, "servers.tags");
    madeServerIds_ = readIdMap(p, "servers.madeIds");
    // Runs after the maps are read, so a server's own tag and id win over the stored ones. Ids in
    // the maps that have no server in the list stay there.
    for (const SavedServer& server : savedServers_) {
        serverTags_[server.id] = server.tag;
        if (server.serverId) madeServerIds_[server.id] = *server.serverId;
    }
}

QList<TrackColumn> AppSettings::defaultTrackColumns() {
    return {TrackColumn::title, TrackColumn::album, TrackColumn::format, TrackColumn::rating, TrackColumn::duration};
}

namespace {

// Title first and nowhere else, every other column once in the given order.
QList<TrackColumn> titleFirst(const QList<TrackColumn>& columns) {
    // Starting with the title makes contains() drop it wherever else it occurs. Album, title,
    // album, duration gives title, album, duration. An empty list gives the title alone.
    QList<TrackColumn> cleaned{TrackColumn::title};
    for (TrackColumn column : columns)
        if (!cleaned.contains(column)) cleaned.append(column);
    return cleaned;
}

} // namespace

// Reads the shown columns and, once per store, adds the rating column to a list that lacks it. The
// marker key records that this has been done, so a user who later takes the rating column away
// keeps it away.
void AppSettings::loadTrackColumns() {
    const Preferences& p = *preferences_;
    const QString columnsKey = key("tracks.columns"), markerKey = key("tracks.columns.rating");
    // Stands when no list was stored. A stored list with no known name in it becomes the title
    // alone, not these defaults.
    trackColumns_ = defaultTrackColumns();
    if (const auto stored = p.getStringList(columnsKey)) {
        QList<TrackColumn> columns;
        for (const QString& name : *stored)
            if (const auto column = enumFromString<TrackColumn>(name)) columns.append(*column);
        columns = titleFirst(columns);
        // Lists saved before the rating column existed get it once, where it goes by default.
        if (p.getBool(markerKey) != true && !columns.contains(TrackColumn::rating)) {
            // Title, album, duration becomes title, album, rating, duration. With no duration
            // column the rating goes to the end.
            const qsizetype duration = columns.indexOf(TrackColumn::duration);
            columns.insert(duration < 0 ? columns.size() : duration, TrackColumn::rating);
            // load() is not a coroutine and cannot wait for the write, so the task runs detached.
            // The member gets the new columns straight away, whatever becomes of the write.
            ks::runDetached(preferences_->setStringList(columnsKey, namesOf(columns)),
                            QStringLiteral("track columns save failed: "));
        }
        trackColumns_ = columns;
    }
    // Set even when no list was stored. Otherwise a list saved later without the rating column
    // would have it added at the next load. A missing marker and a stored false both count as not
    // done.
    if (p.getBool(markerKey) != true)
        ks::runDetached(preferences_->setBool(markerKey, true), QStringLiteral("track columns save failed: "));
}

// Filters a copy. The format column keeps its place in trackColumns_, so it comes back to the same
// spot when formats are shown again.
QList<TrackColumn> AppSettings::visibleTrackColumns() const {
    QList<TrackColumn> visible = trackColumns_;
    if (!showFormat_) visible.removeAll(TrackColumn::format);
    return visible;
}

QCoro::Task<void> AppSettings::setTrackColumns(QList<TrackColumn> columns) {
    // Whatever order the caller passes, the title ends up first and repeats are gone. The cleaned
    // list, not the argument, is what gets stored.
    trackColumns_ = titleFirst(columns);
    notify();
    return writeList(key("tracks.columns"), namesOf(trackColumns_));
}

QCoro::Task<void> AppSettings::toggleTrackColumn(TrackColumn column) {
    // The title column cannot be switched off.
    if (column == TrackColumn::title) co_return;
    QList<TrackColumn> columns = trackColumns_;
    if (columns.contains(column)) {
        columns.removeAll(column);
    } else {
        // A column that returns goes after as many columns as are shown and declared before it:
        // with three of those its index is 3. In an order the user has changed, this is a count
        // and not a search for a neighbour. Should the index be 0, setTrackColumns() moves the
        // title to the front again.
        const auto before = std::count_if(columns.cbegin(), columns.cend(), [column](TrackColumn shown) {
            return static_cast<int>(shown) < static_cast<int>(column);
        });
        columns.insert(before, column);
    }
    co_await setTrackColumns(columns);
}

// Moves a column one visible place to the left (-1) or right (1). The caller names in skipped the
// columns it does not show, so that the move passes over them instead of swapping with something
// the user cannot see.
QCoro::Task<void> AppSettings::moveTrackColumn(TrackColumn column, int step, QList<TrackColumn> skipped) {
    QList<TrackColumn> columns = trackColumns_;
    const qsizetype from = columns.indexOf(column);
    // indexOf() gives -1 for a column that is not shown and 0 for the title; neither can move.
    if (from <= 0 || (step != 1 && step != -1)) co_return;
    const auto passedOver = [&](TrackColumn other) {
        return skipped.contains(other) || (other == TrackColumn::format && !showFormat_);
    };
    // With title, album, format, rating and formats not shown, moving rating left starts at 2,
    // passes over format and stops at 1, giving title, rating, album, format.
    qsizetype to = from + step;
    while (to > 0 && to < columns.size() && passedOver(columns[to])) to += step;
    // Index 0 belongs to the title, so a column that would land there stays put, as does one that
    // would run past the end.
    if (to <= 0 || to >= columns.size()) co_return;
    columns.move(from, to);
    co_await setTrackColumns(columns);
}

namespace {

// The parts of a stored sort: "<column>:asc" or "<column>:desc".
struct StoredSort {
    QString column;
    bool ascending = true;
};

// "year:desc" gives year, descending. Without a colon the first and last part are the same text,
// so plain "year" reads as ascending, as does any ending other than "desc".
StoredSort storedSortOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    return {parts.first(), parts.last() != QStringLiteral("desc")};
}

QString storedSortText(const QString& column, bool ascending) {
    return column + (ascending ? QStringLiteral(":asc") : QStringLiteral(":desc"));
}

} // namespace

// Read from the store at each call, as no member holds it. A stored "none" is a choice of its own
// and means unsorted, while a missing key or an unknown column gives the caller's fallback.
TrackSort AppSettings::trackSortFor(const QString& view, TrackSort fallback) const {
    if (!preferences_) return fallback;
    const auto stored = preferences_->getString(QStringLiteral("view.%1.sort").arg(view));
    if (!stored) return fallback;
    if (*stored == QStringLiteral("none")) return TrackSort::unsorted();
    const StoredSort parts = storedSortOf(*stored);
    const auto column = enumFromString<TrackColumn>(parts.column);
    if (!column) return fallback;
    return TrackSort::by(*column, parts.ascending);
}

// Sends no notice and changes no member; the next trackSortFor() with the same view name finds the
// value in the store.
QCoro::Task<void> AppSettings::setTrackSort(QString view, TrackSort sort) {
    return writeString(QStringLiteral("view.%1.sort").arg(view),
                       sort.column ? storedSortText(toString(*sort.column), sort.ascending) : QStringLiteral("none"));
}

AlbumSort AppSettings::albumSortFor() const {
    const AlbumSort fallback{AlbumColumn::added, false};
    if (!preferences_) return fallback;
    const auto stored = preferences_->getString(key("view.albums.albumSort"));
    if (!stored) return fallback;
    const StoredSort parts = storedSortOf(*stored);
    // "added" and "year" are read through the EnumNames list of the columns, so renaming an entry
    // there makes sorts stored under the old name fall back to newest first.
    const auto column = enumFromString<AlbumColumn>(parts.column);
    if (!column) return fallback;
    return {*column, parts.ascending};
}

QCoro::Task<void> AppSettings::setAlbumSort(AlbumSort sort) {
    return writeString(key("view.albums.albumSort"), storedSortText(toString(sort.column), sort.ascending));
}

// Writers of the stored forms; without a store they write nothing.

QCoro::Task<void> AppSettings::writeBool(QString key, bool value) {
    // The writers take key and value by value: a coroutine outlives the call that started it, and
    // a reference to a caller's temporary would dangle once the write suspends. The parameter also
    // hides the helper key() in here.
    if (preferences_) co_await preferences_->setBool(std::move(key), value);
}

QCoro::Task<void> AppSettings::writeInt(QString key, qint64 value) {
    if (preferences_) co_await preferences_->setInt(std::move(key), value);
}

QCoro::Task<void> AppSettings::writeDouble(QString key, double value) {
    if (preferences_) co_await preferences_->setDouble(std::move(key), value);
}

QCoro::Task<void> AppSettings::writeString(QString key, QString value) {
    if (preferences_) co_await preferences_->setString(std::move(key), std::move(value));
}

QCoro::Task<void> AppSettings::writeList(QString key, QStringList value) {
    if (preferences_) co_await preferences_->setStringList(std::move(key), std::move(value));
}

QCoro::Task<void> AppSettings::removeKey(QString key) {
    if (preferences_) co_await preferences_->remove(std::move(key));
}

// The common shape of a setter: member first, then the notice, then the write, so a listener that
// reads the setting during notify() gets the new value. There is no test for an equal value, so
// each call notifies and writes. The generated method is no coroutine itself; it hands on the
// writer's task. The key must be the one load() reads, since nothing ties the two together.
#define KS_COMMON_SETTER(Setter, member, Type, name, writer, stored)                                \
    QCoro::Task<void> AppSettings::Setter(Type value) {                                             \
        member = value;                                                                             \
        notify();                                                                                   \
        return writer(key(name), stored);                                                           \
    }
#define KS_BOOL_SETTER(Setter, member, name) KS_COMMON_SETTER(Setter, member, bool, name, writeBool, value)
// Enums are stored by name, not by number, so their members can be reordered without changing what
// a stored value means.
#define KS_ENUM_SETTER(Setter, member, Type, name) KS_COMMON_SETTER(Setter, member, Type, name, writeString, toString(value))

KS_BOOL_SETTER(setLaunchAtLogin, launchAtLogin_, "startup.launch")
KS_BOOL_SETTER(setStartMinimised, startMinimised_, "startup.minimised")
KS_BOOL_SETTER(setCloseToTray, closeToTray_, "window.closeToTray")
KS_BOOL_SETTER(setMinimiseToTray, minimiseToTray_, "window.tray")
KS_BOOL_SETTER(setWindowCollapsed, windowCollapsed_, "window.collapsed")
KS_ENUM_SETTER(setOpenFileView, openFileView_, OpenFileView, "openFile.view")
KS_BOOL_SETTER(setFileManagerEntry, fileManagerEntry_, "shell.openWith")
KS_ENUM_SETTER(setStartView, startView_, StartView, "startup.view")
KS_COMMON_SETTER(setSourceMode, sourceMode_, QString, "source.mode", writeString, value)

KS_BOOL_SETTER(setMiniHotCorner, miniHotCorner_, "mini.hotCorner")
KS_BOOL_SETTER(setMiniOnTop, miniOnTop_, "mini.onTop")
KS_COMMON_SETTER(setMiniDisplay, miniDisplay_, QString, "mini.display", writeString, value)
KS_ENUM_SETTER(setMiniCorner, miniCorner_, ScreenCorner, "mini.corner")

KS_BOOL_SETTER(setSidebarCollapsed, sidebarCollapsed_, "sidebar.collapsed")
KS_BOOL_SETTER(setAnalyzerOpen, analyzerOpen_, "sidebar.analyzer")
KS_BOOL_SETTER(setAnalyzerScope, analyzerScope_, "sidebar.analyzer.scope")
KS_BOOL_SETTER(setAnalyzerPostEq, analyzerPostEq_, "sidebar.analyzer.postEq")
KS_ENUM_SETTER(setAnalyzerSpeed, analyzerSpeed_, AnalyzerSpeed, "sidebar.analyzer.speed")
KS_ENUM_SETTER(setAnalyzerPeaks, analyzerPeaks_, PeakHold, "sidebar.analyzer.peaks")
KS_ENUM_SETTER(setAnalyzerColors, analyzerColors_, AnalyzerColors, "sidebar.analyzer.colors")
KS_ENUM_SETTER(setAnalyzerMeter, analyzerMeter_, LevelMeter, "sidebar.analyzer.meter")
KS_COMMON_SETTER(setAnalyzerRange, analyzerRange_, int, "sidebar.analyzer.range", writeInt, value)
KS_COMMON_SETTER(setAnalyzerBands, analyzerBands_, int, "sidebar.analyzer.bands", writeInt, value)

KS_BOOL_SETTER(setPlaybarFormat, playbarFormat_, "playbar.format")
KS_BOOL_SETTER(setPlaybarStars, playbarStars_, "playbar.stars")
KS_BOOL_SETTER(setShowFormat, showFormat_, "format.show")
KS_BOOL_SETTER(setFormatColours, formatColours_, "format.colours")
KS_BOOL_SETTER(setShowFormatBitrate, showFormatBitrate_, "format.bitrate")
KS_BOOL_SETTER(setShowFormatSampleRate, showFormatSampleRate_, "format.sampleRate")

KS_BOOL_SETTER(setCrashReports, crashReports_, "telemetry.crashReports")
KS_BOOL_SETTER(setAutoUpdate, autoUpdate_, "updates.auto")
KS_BOOL_SETTER(setDeleteFilesOn, deleteFilesOn_, "library.deleteFiles")
KS_BOOL_SETTER(setRadioOnline, radioOnline_, "radio.online")
KS_BOOL_SETTER(setSuggestOnline, suggestOnline_, "suggestions.online")
KS_BOOL_SETTER(setFindArtworkOnline, findArtworkOnline_, "artwork.online")
KS_BOOL_SETTER(setFindArtworkOnSpotify, findArtworkOnSpotify_, "artwork.spotify")
KS_BOOL_SETTER(setFindLyricsOnline, findLyricsOnline_, "lyrics.online")
KS_BOOL_SETTER(setLastFmOn, lastFmOn_, "lastfm.send")
KS_BOOL_SETTER(setListenBrainzOn, listenBrainzOn_, "listenbrainz.send")

KS_COMMON_SETTER(setTranscodeCodec, transcodeCodec_, ks::StreamCodec, "quality.codec", writeString, ks::toString(value))
KS_COMMON_SETTER(setRemoteQuality, remoteQuality_, ks::StreamQuality, "quality.remote", writeString, ks::toString(value))
KS_COMMON_SETTER(setLocalQuality, localQuality_, ks::StreamQuality, "quality.local", writeString, ks::toString(value))
KS_BOOL_SETTER(setExclusiveOutput, exclusiveOutput_, "output.exclusive")
KS_ENUM_SETTER(setTracksFrom, tracksFrom_, PlayFrom, "playback.tracksFrom")
KS_ENUM_SETTER(setBooksFrom, booksFrom_, PlayFrom, "books.from")
KS_BOOL_SETTER(setClearQueueOnPlay, clearQueueOnPlay_, "queue.clearOnPlay")
KS_BOOL_SETTER(setQueuePinned, queuePinned_, "queue.pinned")

KS_BOOL_SETTER(setRemoteOn, remoteOn_, "commands.remote.on")

KS_BOOL_SETTER(setMilkdropAutoNext, milkdropAutoNext_, "visualizer.milkdrop.autoNext")
KS_BOOL_SETTER(setVisualizerMouse, visualizerMouse_, "visualizer.mouse")
KS_BOOL_SETTER(setVisualizerRoll, visualizerRoll_, "visualizer.roll")

KS_BOOL_SETTER(setTagSheetWindowed, tagSheetWindowed_, "tagSheet.window")

#undef KS_ENUM_SETTER
#undef KS_BOOL_SETTER
#undef KS_COMMON_SETTER

QCoro::Task<void> AppSettings::setOpenFileLastMini(bool on) {
    // Stored without a notice, unlike the setters generated above.
    openFileLastMini_ = on;
    return writeBool(key("openFile.lastMini"), on);
}

QCoro::Task<void> AppSettings::setLastView(StartView view) {
    const QString name = toString(view);
    // The same view again costs no write. A change of view is stored without a notice to the
    // listeners.
    if (lastView_ == name) co_return;
    lastView_ = name;
    co_await writeString(key("startup.lastView"), name);
}

QCoro::Task<void> AppSettings::markIntroPlayed() {
    introPlayed_ = true;
    // The time is informative; load() looks at the presence of the key alone.
    return writeString(key("intro.played"), introTimeText(QDateTime::currentDateTime()));
}

QCoro::Task<void> AppSettings::setMiniMode(MiniPlayerMode mode) {
    if (mode == miniMode_) co_return;
    // Remembers the mode being left, unless that is off. Going from always to off therefore
    // records always, and the next toggleMini() returns to it.
    if (miniMode_ != MiniPlayerMode::off) miniLastMode_ = miniMode_;
    miniMode_ = mode;
    notify();
    co_await writeMiniModes();
}

QCoro::Task<void> AppSettings::writeMiniModes() {
    // Both modes are copied before the first wait, because another setMiniMode() may change the
    // members while the first write is under way. The pointer tells after the wait whether the
    // settings still exist.
    const MiniPlayerMode mode = miniMode_, last = miniLastMode_;
    const QPointer<AppSettings> self(this);
    co_await writeString(key("mini.mode"), toString(mode));
    if (!self) co_return;
    co_await writeString(key("mini.lastMode"), toString(last));
}

QCoro::Task<void> AppSettings::toggleMini() {
    return setMiniMode(miniMode_ == MiniPlayerMode::off ? miniLastMode_ : MiniPlayerMode::off);
}

QCoro::Task<void> AppSettings::setMiniPosition(QPointF topLeft) {
    miniPosition_ = topLeft;
    // Stored as texts, such as "100.0" and "20.5", which readNumbers() turns back into the same
    // doubles.
    return writeList(key("mini.position"), {numberText(topLeft.x()), numberText(topLeft.y())});
}

QCoro::Task<void> AppSettings::setPlaybarShows(PlaybarButton button, bool shows) {
    // What is stored is the list of hidden buttons, so a button that no list mentions is shown.
    // The contains() test keeps a button that is hidden twice from being listed twice.
    QList<PlaybarButton> hidden = playbarHidden_;
    if (shows) hidden.removeAll(button);
    else if (!hidden.contains(button)) hidden.append(button);
    playbarHidden_ = hidden;
    notify();
    return writeList(key("playbar.hidden"), namesOf(hidden));
}

// Read from the store at each call, so a name written there by other code is seen without a new
// load().
std::optional<QString> AppSettings::listenBrainzUser() const {
    return preferences_ ? preferences_->getString(QStringLiteral("listenbrainz.user")) : std::nullopt;
}

std::optional<QString> AppSettings::lastFmUser() const {
    return preferences_ ? preferences_->getString(QStringLiteral("lastfm.user")) : std::nullopt;
}

// The default belongs to the caller, since one view may start as a grid and another as a list. It
// also applies before load().
bool AppSettings::gridFor(const QString& view, bool fallback) const {
    if (!preferences_) return fallback;
    return preferences_->getBool(QStringLiteral("view.%1.grid").arg(view)).value_or(fallback);
}

QCoro::Task<void> AppSettings::setGrid(QString view, bool grid) {
    notify();
    return writeBool(QStringLiteral("view.%1.grid").arg(view), grid);
}

bool AppSettings::mapFor() const {
    return preferences_ && preferences_->getBool(key("view.genres.map")).value_or(false);
}

QCoro::Task<void> AppSettings::setMap(bool on) {
    notify();
    return writeBool(key("view.genres.map"), on);
}

bool AppSettings::albumsByArtistFor() const {
    return preferences_ && preferences_->getBool(key("view.albums.byArtist")).value_or(false);
}

QCoro::Task<void> AppSettings::setAlbumsByArtist(bool on) {
    return writeBool(key("view.albums.byArtist"), on);
}

double AppSettings::cardSizeFor() const {
    constexpr double defaultWidth = 168.0;
    return preferences_ ? preferences_->getDouble(key("view.albums.cardSize")).value_or(defaultWidth) : defaultWidth;
}

QCoro::Task<void> AppSettings::setCardSize(double width) {
    return writeDouble(key("view.albums.cardSize"), width);
}

QList<HomeSection> AppSettings::homeShown() const {
    QList<HomeSection> shown;
    for (HomeSection section : homeOrder_)
        if (!homeHidden_.contains(section)) shown.append(section);
    return shown;
}

StartView AppSettings::openingView() const {
    StartView view = startView_;
    if (view == StartView::last) {
        // Home stands unless the stored name matches a view. The member last is passed over in the
        // search, because it names no page and would come back unresolved.
        view = StartView::home;
        for (StartView candidate : allOf<StartView>())
            if (candidate != StartView::last && lastView_ == toString(candidate)) {
                view = candidate;
                break;
            }
    }
    // With all home sections hidden the home page would be empty, so the albums open instead. This
    // also covers a start view that was resolved to home just above.
    if (view == StartView::home && homeShown().isEmpty()) return StartView::albums;
    return view;
}

QCoro::Task<void> AppSettings::setHomeShown(HomeSection section, bool shown) {
    QList<HomeSection> hidden = homeHidden_;
    if (shown) hidden.removeAll(section);
    else if (!hidden.contains(section)) hidden.append(section);
    homeHidden_ = hidden;
    notify();
    return writeList(key("home.hidden"), namesOf(hidden));
}

QCoro::Task<void> AppSettings::setHomeOrder(QList<HomeSection> order) {
    homeOrder_ = order;
    notify();
    return writeList(key("home.order"), namesOf(order));
}

QCoro::Task<void> AppSettings::setNavShown(NavSection section, bool shown) {
    QList<NavSection> hidden = navHidden_;
    if (shown) hidden.removeAll(section);
    else if (!hidden.contains(section)) hidden.append(section);
    navHidden_ = hidden;
    notify();
    return writeList(key("nav.hidden"), namesOf(hidden));
}

QCoro::Task<void> AppSettings::setNavOrder(QList<NavSection> order) {
    navOrder_ = order;
    notify();
    return writeList(key("nav.order"), namesOf(order));
}

// The positions from and to count in the visible list, as the user sees it, not in navOrder_. The
// moved sections are then dealt back into the slots that visible sections held before.
QCoro::Task<void> AppSettings::moveNav(QList<NavSection> visible, int from, int to) {
    // A move onto itself or with a position outside the list changes nothing, and sends no notice.
    if (from == to || from < 0 || to < 0 || from >= visible.size() || to >= visible.size()) co_return;
    const QList<NavSection> shown = visible;
    visible.move(from, to);
    // Sections the list does not show (hidden, or without a page) keep their slots.
    QList<NavSection> order;
    qsizetype next = 0;
    // With order a, b, c, d and b hidden, moving d to the front makes the visible list d, a, c.
    // The slots of a, c and d take those in turn, while b keeps the second slot: d, b, a, c.
    for (NavSection section : navOrder_) {
        if (!shown.contains(section) || next >= visible.size()) order.append(section);
        else order.append(visible[next++]);
    }
    co_await setNavOrder(order);
}

QCoro::Task<void> AppSettings::resetNav() {
    // Cleared before setNavOrder(), whose notice then covers both changes. The key is removed
    // rather than written empty, and load() reads a missing key as nothing hidden.
    navHidden_.clear();
    const QPointer<AppSettings> self(this);
    co_await setNavOrder(allOf<NavSection>());
    if (!self) co_return;
    co_await removeKey(key("nav.hidden"));
}

QCoro::Task<void> AppSettings::setUpdateCheckedAt(QDateTime time) {
    updateCheckedAt_ = time;
    notify();
    return writeInt(key("updates.checkedAt"), time.toMSecsSinceEpoch());
}

QCoro::Task<void> AppSettings::hideSuggestOffer() {
    suggestOfferHidden_ = true;
    notify();
    return writeBool(key("suggestions.offerHidden"), true);
}

QCoro::Task<void> AppSettings::setHasComposers(QString scope, bool has) {
    // Repeating what is already known neither notifies nor writes.
    if (composerSources_.contains(scope) == has) co_return;
    TextSet sources = composerSources_;
    if (has) sources.insert(scope);
    else sources.remove(scope);
    composerSources_ = sources;
    notify();
    co_await writeList(key("composers.sources"), sources.items());
}

// The choice is made per source, by whether its connection is local, so two sources in use
// together may have different qualities.
ks::StreamQuality AppSettings::qualityFor(const ks::MusicBackend& source) const {
    return source.isLocalConnection() ? localQuality_ : remoteQuality_;
}

// Takes the four loudness values together, so that listeners get one notice for the whole change
// instead of one per value.
QCoro::Task<void> AppSettings::setLoudness(LoudnessSettings settings) {
    loudness_ = settings;
    notify();
    return writeLoudness(settings);
}

QCoro::Task<void> AppSettings::writeLoudness(LoudnessSettings settings) {
    // The settings were passed by value, so a later setLoudness() does not alter what this call
    // still has to write. If this object goes between two writes, the remaining keys keep their
    // earlier stored values.
    const QPointer<AppSettings> self(this);
    co_await writeBool(key("loudness.on"), settings.on);
    if (!self) co_return;
    co_await writeBool(key("loudness.byAlbum"), settings.byAlbum);
    if (!self) co_return;
    co_await writeDouble(key("loudness.preamp"), settings.preampDb);
    if (!self) co_return;
    co_await writeBool(key("loudness.preventClipping"), settings.preventClipping);
}

// Held in memory only: no key is written and load() does not touch it. Setting the same name again
// gives no notice.
void AppSettings::setCastingTo(std::optional<QString> name) {
    if (name == castingTo_) return;
    castingTo_ = std::move(name);
    notify();
}

QCoro::Task<void> AppSettings::setBookLibrary(QString libraryId, bool on) {
    TextSet libraries = bookLibraries_;
    if (on) libraries.insert(libraryId);
    else libraries.remove(libraryId);
    bookLibraries_ = libraries;
    notify();
    return writeList(key("books.libraries"), libraries.items());
}

QCoro::Task<void> AppSettings::setKeymap(Keymap keymap) {
    Keymap trimmed = keymapRules_.trim(keymap); // an unknown command fails here, before anything changes
    keymap_ = trimmed;
    notify();
    return writeString(key("commands.keymap"), keymapText(trimmed));
}

int cleanPort(std::optional<qint64> stored) {
    // Both ends are allowed: 1024 and 65535 are kept. A value outside is replaced by the default,
    // not moved to the nearer end, so 80 gives the default port and not 1024.
    return stored && *stored >= 1024 && *stored <= 65535 ? int(*stored) : AppSettings::defaultRemotePort;
}

QCoro::Task<void> AppSettings::setRemotePort(int port) {
    // The cleaned port is what is both used and stored, so the member and the store agree even
    // after a port out of range was asked for.
    remotePort_ = cleanPort(port);
    notify();
    return writeInt(key("commands.remote.port"), remotePort_);
}

QCoro::Task<void> AppSettings::setMilkdropFolders(PresetFolders folders) {
    if (folders == milkdropFolders_) co_return;
    milkdropFolders_ = std::move(folders);
    notify();
    co_await writeString(key("visualizer.milkdrop.favoriteFolders"),
                         QString::fromStdString(milkdropFolders_.toJson().dump()));
}

QCoro::Task<void> AppSettings::setMilkdropFavorites(QStringList keys, bool on) {
    // Comparing sizes is enough to see a change: one call either only adds or only removes, so a
    // swap that leaves the size alone cannot happen. Several presets share one notice and one
    // write.
    const qsizetype before = milkdropFavorites_.size();
    for (const QString& presetKey : keys) {
        if (on) milkdropFavorites_.insert(presetKey);
        else milkdropFavorites_.remove(presetKey);
    }
    if (milkdropFavorites_.size() == before) co_return;
    notify();
    co_await writeList(key("visualizer.milkdrop.favorites"), milkdropFavorites_.items());
}

QCoro::Task<void> AppSettings::setMilkdropHiddenAll(QStringList keys, bool hidden) {
    const qsizetype before = milkdropHidden_.size();
    for (const QString& presetKey : keys) {
        if (hidden) milkdropHidden_.insert(presetKey);
        else milkdropHidden_.remove(presetKey);
    }
    if (milkdropHidden_.size() == before) co_return;
    notify();
    co_await writeList(key("visualizer.milkdrop.hidden"), milkdropHidden_.items());
}

QCoro::Task<void> AppSettings::setMilkdropKindOpen(QString kind, bool open) {
    // Here a single entry is touched, so the result of insert() or remove() says whether anything
    // changed.
    const bool changed = open ? milkdropOpenKinds_.insert(kind) : milkdropOpenKinds_.remove(kind);
    if (!changed) co_return;
    notify();
    co_await writeList(key("visualizer.milkdrop.openKinds"), milkdropOpenKinds_.items());
}

QCoro::Task<void> AppSettings::setMilkdropPresetsTab(QString tab) {
    if (tab == milkdropPresetsTab_) co_return;
    milkdropPresetsTab_ = tab;
    notify();
    co_await writeString(key("visualizer.milkdrop.presetsTab"), tab);
}

QCoro::Task<void> AppSettings::setMilkdropAllByKind(bool on) {
    if (on == milkdropAllByKind_) co_return;
    milkdropAllByKind_ = on;
    notify();
    co_await writeBool(key("visualizer.milkdrop.allByKind"), on);
}

QCoro::Task<void> AppSettings::setVisualizerSpeed(int speed) {
    visualizerSpeed_ = clampSpeed(speed);
    notify();
    return writeInt(key("visualizer.speed"), visualizerSpeed_);
}

QCoro::Task<void> AppSettings::setTagSheetBounds(QRectF bounds) {
    tagSheetBounds_ = bounds;
    // Left, top, width and height, as load() expects them. No notice is sent for the new bounds.
    return writeList(key("tagSheet.bounds"), {numberText(bounds.left()), numberText(bounds.top()),
                                              numberText(bounds.right() - bounds.left()),
                                              numberText(bounds.bottom() - bounds.top())});
}

QCoro::Task<void> AppSettings::setTagSheetColumns(std::optional<QStringList> columns) {
    tagSheetColumns_ = columns;
    notify();
    // No value removes the key, so that load() gives no columns again; an empty list would be
    // stored as an empty list.
    if (columns) return writeList(key("tagSheet.columns"), *columns);
    return removeKey(key("tagSheet.columns"));
}

std::optional<QStringList> AppSettings::openSourceGroups() const {
    if (!openSourceGroups_) return std::nullopt;
    return openSourceGroups_->items();
}

QCoro::Task<void> AppSettings::setSourceGroupOpen(QString groupKey, bool open, QStringList defaults) {
    // Noted before the member is set below, as it decides whether an unchanged set is still saved.
    const bool neverSaved = !openSourceGroups_;
    // The first change starts from the defaults the caller shows. With a default of b open,
    // opening a saves a, b, and b does not close because of it.
    TextSet groups = openSourceGroups_.value_or(TextSet(defaults));
    const bool changed = open ? groups.insert(groupKey) : groups.remove(groupKey);
    // The first call is saved even when it changes nothing, which fixes the defaults as the user's
    // own set. Later calls without a change stop here.
    if (!changed && !neverSaved) co_return;
    QStringList sorted = groups.items();
    // Sorted so that the stored list does not depend on the order in which the groups were opened.
    std::sort(sorted.begin(), sorted.end());
    openSourceGroups_ = TextSet(sorted);
    notify();
    co_await writeList(key("sources.open"), sorted);
}

// Replaces the list of servers and stores it with its count and maps, without a notice. When added
// is not given, the count stays as it was.
QCoro::Task<void> AppSettings::setServers(QList<SavedServer> servers, std::optional<qint64> added) {
    savedServers_ = servers;
    serversKnown_ = true;
    if (added) serversAdded_ = *added;
    // The maps are added to and not rebuilt, so the tag and made id of a server that has left the
    // list remain on record.
    for (const SavedServer& server : servers) {
        serverTags_[server.id] = server.tag;
        if (server.serverId) madeServerIds_[server.id] = *server.serverId;
    }
    return writeServers();
}

QCoro::Task<void> AppSettings::writeServers() {
    // Needed ahead of the rest, because setAsideStored() below uses the store directly and not
    // through a writer that checks for it.
    if (!preferences_) co_return;
    ordered_json list = ordered_json::array();
    for (const SavedServer& server : savedServers_) list.push_back(server.toJson());
    // All four values are turned into local copies before the first wait. A setServers() that
    // arrives during a write then cannot mix its list with the count or maps of this one.
    const QString servers = QString::fromStdString(list.dump());
    const qint64 added = serversAdded_;
    const QString tags = idMapText(serverTags_);
    // The null text stands for no made ids at all and makes the last write below be skipped; a map
    // with entries gives a text that is not null.
    const QString madeIds = madeServerIds_.empty() ? QString() : idMapText(madeServerIds_);
    if (unreadServers_) {
        // What could not be read moves to "servers.bad" before anything is written over it.
        setAsideStored(*preferences_, key("servers"));
        // The broken value is set aside once. From here on the stored list is this program's own,
        // and later writes simply replace it.
        unreadServers_ = false;
    }
    // Each write ends on a later turn, when a quit may have ended these settings.
    const QPointer<AppSettings> self(this);
    co_await writeString(key("servers"), servers);
    if (!self) co_return;
    co_await writeInt(key("servers.added"), added);
    if (!self) co_return;
    co_await writeString(key("servers.tags"), tags);
    if (!self) co_return;
    if (!madeIds.isNull()) co_await writeString(key("servers.madeIds"), madeIds);
}

} // namespace app
