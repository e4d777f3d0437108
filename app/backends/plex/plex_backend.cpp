/*
 * Answers the music backend's questions from a Plex server and turns its JSON into tracks, albums
 * and artists. load stores the sections that library filters choose from; whole-library reads go
 * through acrossLibraries and sectionAll, which read pages side by side and join them in order.
 * Albums get release types and styles from traitsCache_, which changeMark and the change feed
 * clear when content changes. Waits that can outlast the backend are guarded with life_, and
 * SourceGone is kept apart from ordinary errors where failures are tolerated.
 */
#include "app/backends/plex/plex_backend.h"
#include "app/backends/plex/plex_answer.h"
#include "app/core/file_tags/file_tag_runner.h"

#include "app/backends/plex/plex_lyrics.h"
#include "app/backends/plex/plex_notifications.h"
#include "app/core/server_socket_changes.h"
#include "app/core/json_answer.h"
#include "app/core/unreadable_answer.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/log.h"
#include "ks_core/lyrics/lrc.h"
#include "ks_core/models/release_types.h"
#include "ks_core/slices.h"
#include "ks_core/unsupported_error.h"

#include <QDateTime>
#include <QDir>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <deque>
#include <exception>
#include <vector>

namespace app {
namespace {

using plex::Json;

using plex::containerOf;
using plex::idsInPath;
using plex::isOne;
using plex::isTrack;
using plex::listIn;
using plex::member;
using plex::pagingHeaders;
using plex::sectionPath;
using plex::textForm;
using plex::totalOf;

// How a failure of UnreadableAnswer begins.
QString unreadableLead() { return QStringLiteral("The Plex server's answer could not be read"); }

// The mark of one section: when its content last changed, as the server spells it.
QString markOf(const Json& section) {
    // The first field present wins, so the scan time counts only for a section that has neither of
    // the other two. textForm makes the number 1700 and the text "1700" the same mark.
    for (const char* key : {"contentChangedAt", "updatedAt", "scannedAt"})
        if (const Json* value = member(section, key)) return textForm(*value);
    // Still a mark that can be compared: a section without these fields looks unchanged from one
    // check to the next.
    return QStringLiteral("null");
}

// Music sections are those of type "artist". The pointers lead into the answer, which must
// therefore outlive the list.
QList<const Json*> musicSectionsIn(const Json& answer) {
    QList<const Json*> sections;
    for (const Json* directory : listIn(answer, "Directory")) {
        const Json* type = member(*directory, "type");
        if (type && type->is_string() && type->get_ref<const std::string&>() == "artist") sections.append(directory);
    }
    return sections;
}

// One entry of a query written as a form would: space as "+", everything reserved percent-encoded.
QString formComponent(const QString& text) {
    // A real plus has already become "%2B" when the spaces are replaced, so the two cannot be
    // confused: "a b+c" gives "a+b%2Bc".
    QByteArray encoded = QUrl::toPercentEncoding(text);
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

// Unlike formComponent it leaves a space as "%20". The stream and picture addresses are spelled
// this way.
QString uriComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Keys are encoded like values, which matters for filters such as "userRating>>": with 0 it
// becomes "userRating%3E%3E=0". The entries keep their order.
QString queryText(const PlexBackend::Query& query, QString (*encode)(const QString&)) {
    QStringList entries;
    entries.reserve(query.size());
    for (const auto& [key, value] : query) entries.append(encode(key) + QLatin1Char('=') + encode(value));
    return entries.join(QLatin1Char('&'));
}

// The ellipsis comes on top of the length, so a text cut to 24 is 25 characters long.
QString cut(const QString& text, qsizetype length) {
    return text.size() > length ? text.left(length) + QChar(0x2026) : text;
}

template <typename T, typename Map>
plex::Page<T> itemsOf(const Json& answer, const ks::Library& section, Map& map) {
    plex::Page<T> page;
    page.total = totalOf(answer);
    const Json* container = containerOf(answer);
    const Json* metadata = container ? member(*container, "Metadata") : nullptr;
    if (!metadata || !metadata->is_array()) return page;
    page.items.reserve(qsizetype(metadata->size()));
    for (const Json& item : *metadata) {
        // Decided at compile time: a map that returns std::optional<T> can skip an item, one that
        // returns T keeps them all. The page's total stays the server's number either way.
        if constexpr (std::is_same_v<std::decay_t<std::invoke_result_t<Map&, const Json&, const ks::Library&>>,
                                     std::optional<T>>) {
            if (auto mapped = map(item, section)) page.items.append(std::move(*mapped));
        } else {
            page.items.append(map(item, section));
        }
    }
    return page;
}

// Moves the lists into one, giving way to the event loop on long runs.
template <typename T>
QCoro::Task<QList<T>> joinedInSlices(std::vector<QList<T>> lists) {
    // A single list is passed on whole, without moving its elements one by one.
    if (lists.size() == 1) co_return std::move(lists.front());
    qsizetype total = 0;
    for (const auto& list : lists) total += list.size();
    QList<T> joined;
    joined.reserve(total);
    ks::Slicer slicer;
    for (auto& list : lists) {
        for (T& item : list) {
            joined.append(std::move(item));
            if (slicer.isDue()) co_await slicer.pause();
        }
        // Frees the emptied list at once, so the storage of all the pages is not held until the
        // joining ends.
        list = QList<T>();
    }
    co_return joined;
}

// Hands out a value to every coroutine that waits for it, once it is set.
template <typename T>
class SharedResult {
public:
    // The value is stored first because the resumed coroutines read it, and they run inside this
    // call. The waiters are moved into a local list so that a coroutine which waits again, or lets
    // go of this object, does not disturb the loop. Whatever the waiters rely on has to be in
    // place before set is called.
    void set(T value) {
        value_ = std::move(value);
        const auto waiting = std::move(waiters_);
        for (const auto& handle : waiting) handle.resume();
    }
    bool isSet() const { return value_.has_value(); }
    const T& value() const { return *value_; }

    auto wait() {
        struct Awaiter {
            SharedResult* result;
            // A value that is already there lets the coroutine go on without being suspended.
            bool await_ready() const noexcept { return result->value_.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { result->waiters_.push_back(handle); }
            // Hands out a copy, since other waiters may still need the value.
            T await_resume() const { return *result->value_; }
        };
        return Awaiter{this};
    }

private:
    std::optional<T> value_;
    std::vector<std::coroutine_handle<>> waiters_;
};

// One value that albums can be filtered by: the name ends up in the album's traits, the key goes
// into the request. The order of Kind must match kindNames in readTraits, which is indexed with
// it.
struct TraitValue {
    enum Kind { format, subformat, style } kind;
    QString name;
    QString key;
};

// The sort is stable, so titles that differ only in case keep the order in which the server listed
// them.
QList<std::pair<QString, QString>> sortedByTitle(QList<std::pair<QString, QString>> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first.toLower(), b.first.toLower(), Qt::CaseSensitive) < 0;
    });
    return entries;
}

} // namespace

// A type of its own for 404 lets tracksById and tracksGone tell a missing item from other
// failures. The base is initialised first, so the message is built before the path is moved away.
PlexNotFound::PlexNotFound(QString path)
    : ks::Error(QStringLiteral("GET %1 failed (404)").arg(path)), path_(std::move(path)) {}

// One read of a section's traits, shared by traitsCache_ and the coroutines that wait for done.
// The mark is filled in early in the read. The traits stay empty unless the read succeeds, whereas
// done is also set after a failure, with an empty value, so that no waiter hangs.
struct PlexBackend::TraitsRead {
    std::optional<QString> mark;
    std::optional<SectionTraits> traits;
    SharedResult<SectionTraits> done;
};

// The address is reduced to scheme, host and port, so the builders of addresses can set a path and
// query of their own; a path in the given address is dropped. An empty support folder means the
// platform's data folder for the application.
PlexBackend::PlexBackend(QUrl serverAddress, PlexIdentity identity, bool local, bool owned, QString name,
                         QString token, Settings settings, QObject* parent)
    : ks::MusicBackend(parent),
      address_(serverAddress.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo)),
      identity_(std::move(identity)), local_(local), owned_(owned), name_(std::move(name)), token_(std::move(token)),
      appSupportDir_(settings.appSupportDir.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         : settings.appSupportDir),
      clock_(settings.clock ? *settings.clock : ks::Clock::system()), random_(std::random_device{}()) {}

PlexBackend::~PlexBackend() {
    // Comes before the rest of the teardown, so that work which asks for the backend's life from
    // here on finds it ended.
    life_.end();
    dropHeldDeletes();
}

// ---- Requests ----

plex::Headers PlexBackend::headers(const plex::Headers& extra) const {
    plex::Headers all = identity_.headers(token_);
    // An extra header replaces the one of the same name instead of being sent beside it. lyrics
    // uses this to ask for XML, and the paged reads to add their range.
    for (const auto& header : extra) {
        const auto same = std::find_if(all.begin(), all.end(), [&](const auto& h) { return h.first == header.first; });
        if (same != all.end()) same->second = header.second;
        else all.append(header);
    }
    return all;
}

QCoro::Task<plex::Answer> PlexBackend::exchange(QByteArray method, QUrl url, plex::Headers headers, QByteArray body) {
    // Nothing is sent once the backend is going: the request would never end.
    life_.ensureAlive();
    // Just the failure of an unreadable answer is reworded; others pass as they are. The status is
    // not judged here, so the callers decide what a 404 means to them.
    try {
        co_return co_await plex::guarded(
            life_, plex::send(network_, std::move(method), std::move(url), std::move(headers), std::move(body)));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

// The path must arrive percent-encoded, as pathSegment and idsInPath make it: strict mode takes it
// as spelled and does not repair it. The query is encoded here.
QUrl PlexBackend::uri(const QString& path, const Query& query) const {
    QUrl url = address_;
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty()) url.setQuery(queryText(query, formComponent), QUrl::StrictMode);
    return url;
}

QCoro::Task<Json> PlexBackend::getJson(QString path, Query query, plex::Headers extra) {
    plex::Answer answer = co_await exchange("GET", uri(path, query), headers(extra));
    // Tested before the general check, which would turn a missing item into a plain error that
    // tracksById could not tell from the others.
    if (answer.status == 404) throw PlexNotFound(path);
    if (answer.status != 200) throw ks::Error(QStringLiteral("GET %1 failed (%2)").arg(path).arg(answer.status));
    const JsonAnswer::TextOf text = JsonAnswer::utf8Text;
    Json json;
    try {
        // Guarded like the request, because the decoding may outlast the backend too.
        json = co_await plex::guarded(life_, JsonAnswer::decode(std::move(answer.body), text, largeAnswerBytes, this));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
    if (!json.is_object())
        throw ks::Error(QStringLiteral("The Plex server's answer to GET %1 is not a JSON object.").arg(path));
    co_return json;
}

QCoro::Task<plex::Answer> PlexBackend::send(QByteArray method, QString path, std::optional<Query> query) {
    plex::Answer answer = co_await exchange(method, uri(path, query.value_or(Query())), headers());
    // Any 2xx counts as success. What follows serves to describe the refusal and ends in a throw.
    if (answer.status >= 200 && answer.status <= 299) co_return answer;

    QStringList entries;
    if (query)
        for (const auto& [key, value] : *query) entries.append(key + QLatin1Char('=') + cut(value, 24));
    QString sent = entries.join(QLatin1Char('&'));
    const QString methodText = QString::fromLatin1(method);
    ks::debugLog(QStringLiteral("plex %1 %2 -> %3: %4").arg(methodText, path).arg(answer.status).arg(sent));
    // Called before the query is cut to 360 characters and with the untouched body, so the record
    // holds more than the message does. A refused GET leaves no record.
    if (method != "GET") recordRefusal(method, path, answer.status, sent, answer.body);
    sent = cut(sent, 360);

    // Brings an HTML error page down to a line of text: "<h1>Bad</h1>" followed by
    // "<p>Request</p>" on a new line becomes "Bad Request". Tags turn into spaces so that the
    // words beside them do not run together.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString reason = QString::fromUtf8(answer.body);
    reason.replace(tag, QStringLiteral(" "));
    reason.replace(space, QStringLiteral(" "));
    reason = reason.trimmed();
    if (!reason.isEmpty()) reason = QStringLiteral(": ") + cut(reason, 160);
    throw PlexRefusal(answer.status, QStringLiteral("%1 %2 failed (%3)%4 \u00b7 sent: %5")
                                         .arg(methodText, path)
                                         .arg(answer.status)
                                         .arg(reason, sent));
}

// Writes to one fixed file name, so a new refusal replaces the record of the one before.
void PlexBackend::recordRefusal(const QByteArray& method, const QString& path, int status, const QString& sentQuery,
                                const QByteArray& body) const {
    const QString when =
        QDateTime::fromMSecsSinceEpoch(clock_.nowMs()).toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QStringList lines{when, QString::fromLatin1(method) + QLatin1Char(' ') + path,
                            QStringLiteral("status %1").arg(status), QStringLiteral("query: ") + sentQuery,
                            QStringLiteral("body: ") + QString::fromUtf8(body)};
    try {
        QDir().mkpath(appSupportDir_);
        ks::writeFileAtomically(QDir(appSupportDir_).filePath(QStringLiteral("last_request_error.txt")),
                                lines.join(QLatin1Char('\n')).toUtf8());
    } catch (const std::exception&) {
        // The record only helps diagnosis; the refusal itself still reaches the caller.
    }
}

PlexGate& PlexBackend::gateOf(const QString& sectionKey) {
    // The gate is made on the first use of the section and held by pointer, so the returned
    // reference stays good when gates_ takes in further sections.
    auto& gate = gates_[sectionKey];
    if (!gate) gate = std::make_shared<PlexGate>(life_, 4);
    return *gate;
}

QCoro::Task<Json> PlexBackend::sectionJson(QString sectionKey, QString path, Query query, plex::Headers extra) {
    // Captures copies because the gate may start the request later than this call.
    const auto request = [this, path, query, extra] { return getJson(path, query, extra); };
    co_return co_await gateOf(sectionKey).run(request);
}

// ---- Loading ----

QCoro::Task<void> PlexBackend::load() {
    const Json identity = co_await getJson(QStringLiteral("/identity"));
    const Json* container = containerOf(identity);
    // A missing container or field leaves the identifier empty and does not fail the load.
    machineIdentifier_ = container ? plex::textAt(*container, "machineIdentifier").value_or(QString()) : QString();

    const Json answer = co_await getJson(QStringLiteral("/library/sections"));
    // Collected apart from sections_, so a section without a key or title throws while the earlier
    // list is still in place.
    QList<ks::Library> sections;
    for (const Json* section : musicSectionsIn(answer)) {
        const std::optional<QString> key = plex::textAt(*section, "key");
        const std::optional<QString> title = plex::textAt(*section, "title");
        if (!key || !title) throw ks::Error(QStringLiteral("The Plex server listed a music library without a key or title."));
        sections.append(ks::Library{*key, *title});
    }
    sections_ = sections;
    co_await checkMediaDeletion();
}

QCoro::Task<void> PlexBackend::checkMediaDeletion() {
    // Without ownership the server is not asked and the flag stays as it was.
    if (!owned_) co_return;
    bool allowed = false;
    try {
        const Json root = co_await getJson(QStringLiteral("/"));
        const Json* container = containerOf(root);
        // The flag needs a clear yes: a missing container, a missing field or a failed request all
        // count as no. changeMark comes through here too, so a setting changed on the server is
        // picked up later.
        allowed = container && isOne(member(*container, "allowMediaDeletion"));
    } catch (const SourceGone&) {
        // The backend has ended, so the assignment below must not be reached.
        throw;
    } catch (const std::exception&) {
        allowed = false;
    }
    mediaDeletionAllowed_ = allowed;
}

// No filter means all sections, while an empty filter means none. The result follows the order of
// sections_, and ids that name no loaded section drop out.
QList<ks::Library> PlexBackend::select(const ks::LibraryFilter& libraryIds) const {
    if (!libraryIds) return sections_;
    QList<ks::Library> selected;
    for (const ks::Library& section : sections_)
        if (libraryIds->contains(section.id)) selected.append(section);
    return selected;
}

// ---- Paged section reads ----

template <typename T, typename Map>
QCoro::Task<plex::Page<T>> PlexBackend::items(QByteArray body, ks::Library section, Map map) {
    const JsonAnswer::TextOf text = JsonAnswer::utf8Text;
    // Travels with the body, so finished items come back instead of the JSON tree. It holds its
    // own copies of the section and the map and refers to nothing in this frame; it is mutable
    // because itemsOf takes the map by a plain reference.
    const auto convert = [section, map](Json answer) mutable { return itemsOf<T>(answer, section, map); };
    try {
        co_return co_await plex::guarded(life_, JsonAnswer::read(std::move(body), text, this, convert));
    } catch (const UnreadableAnswer& failure) {
        throw failure.toldAs(unreadableLead());
    }
}

template <typename T, typename Map>
QCoro::Task<plex::Page<T>> PlexBackend::page(QString path, Query query, qint64 start, qint64 size,
                                             ks::Library section, Map map) {
    const QUrl url = uri(path, query);
    const plex::Headers sent = headers(pagingHeaders(start, size));
    const auto request = [this, url, sent] { return exchange("GET", url, sent); };
    // The gate covers the request and not the reading of its body, so a long conversion does not
    // keep other requests of the section waiting.
    const plex::Answer answer = co_await gateOf(section.id).run(request);
    if (answer.status != 200) throw ks::Error(QStringLiteral("GET %1 failed (%2)").arg(path).arg(answer.status));
    co_return co_await items<T>(answer.body, section, map);
}

template <typename T, typename Map>
QCoro::Task<QList<T>> PlexBackend::sectionAll(ks::Library section, QString type, Query query, Map map,
                                              std::function<QCoro::Task<void>(QList<T>)> onPage, int pagesAtOnce) {
    const QString path = sectionPath(section.id) + QStringLiteral("/all");
    Query sent{{QStringLiteral("type"), type}};
    sent.append(query);

    // Read alone, because the ranges of the later pages are worked out from the total that comes
    // with it.
    Page<T> first = co_await page<T>(path, sent, 0, firstPageSize, section, map);
    // Counted now, since the items are moved away below.
    const qint64 firstCount = first.items.size();
    // The caller's page may take the backend with it: its life is read before the page is handed over.
    const SourceLife::Token life = life_;
    if (onPage) co_await plex::guarded(life, onPage(std::move(first.items)));
    // Ends here without a total, after an empty page or when the first page already reaches the
    // total. With onPage the items have been handed over, so the returned list is empty on
    // purpose.
    if (!first.total || firstCount == 0 || firstCount >= *first.total)
        co_return onPage ? QList<T>{} : std::move(first.items);

    const qint64 total = *first.total;
    const qint64 remaining = total - firstCount;
    // Shares the rest among the readers, rounded up: 801 items for 4 readers give ranges of 201,
    // the last one 198. Rounding down would leave one item for a fifth request. laterPageLimit
    // caps the size on large sections.
    const qint64 size = std::min<qint64>(laterPageLimit, remaining / pagesAtOnce + (remaining % pagesAtOnce != 0));
    struct Range {
        qint64 start;
        qint64 size;
    };
    // The ranges up to the total are made as they are taken; the rest of a short page is read
    // after them. The total is the server's word: an empty page ends the section where it
    // starts, and no section is read in more than mostSectionPages pages.
    qint64 nextStart = firstCount;
    qint64 end = total;
    std::deque<Range> refills;
    int pagesAsked = 1;
    const auto nextRange = [&]() -> std::optional<Range> {
        // The first page is already counted, which is why pagesAsked starts at 1. At the limit the
        // readers run out of ranges and the section ends with what was read.
        if (pagesAsked >= mostSectionPages) return std::nullopt;
        std::optional<Range> range;
        if (nextStart < end) {
            range = Range{nextStart, std::min(size, end - nextStart)};
            nextStart += range->size;
        }
        // Refills wait until no fresh range is left. One that starts at or after the end is
        // dropped, because an empty page has shown that nothing follows there.
        while (!range && !refills.empty()) {
            if (refills.front().start < end) range = refills.front();
            refills.pop_front();
        }
        if (range) ++pagesAsked;
        return range;
    };

    // Keyed by the start of the range, so the map yields the pages in list order whichever reader
    // finishes first.
    std::map<qint64, QList<T>> stored;
    if (!onPage) stored.emplace(0, std::move(first.items));
    std::exception_ptr failure;
    // Kept in a named local because the coroutines reach their captures through this lambda
    // object, which must outlive them. nextRange does not suspend, so two readers cannot take the
    // same range.
    const auto reader = [&]() -> QCoro::Task<void> {
        while (const std::optional<Range> range = nextRange()) {
            Page<T> got;
            try {
                got = co_await page<T>(path, sent, range->start, range->size, section, map);
            } catch (...) {
                // The first failure is kept and this reader stops. The others go on with the
                // remaining ranges, and the failure is thrown after they have ended.
                if (!failure) failure = std::current_exception();
                co_return;
            }
            const qint64 count = got.items.size();
            // Other readers may already have found an earlier end, so it can move down but not up.
            if (count == 0) end = std::min(end, range->start);
            // A range of 200 from 400 that brings 150 items leaves a refill of 50 from 550.
            if (count > 0 && count < range->size) refills.push_back({range->start + count, range->size - count});
            if (onPage) {
                try {
                    co_await plex::guarded(life, onPage(std::move(got.items)));
                } catch (...) {
                    if (!failure) failure = std::current_exception();
                    co_return;
                }
            } else {
                stored.emplace(range->start, std::move(got.items));
            }
        }
    };
    std::vector<QCoro::Task<void>> readers;
    // No more readers than there are ranges: 3 remaining items with 4 pages at once give a size of
    // 1 and 3 readers.
    const qsizetype readerCount = std::min<qint64>(pagesAtOnce, remaining / size + (remaining % size != 0));
    for (qsizetype i = 0; i < readerCount; ++i) readers.push_back(reader());
    // The readers work on locals of this coroutine, so each one has to end before the failure may
    // be thrown and the frame goes away.
    for (auto& running : readers) co_await running;
    if (failure) std::rethrow_exception(failure);
    if (onPage) co_return QList<T>{};
    std::vector<QList<T>> inOrder;
    inOrder.reserve(stored.size());
    for (auto& [start, list] : stored) inOrder.push_back(std::move(list));
    // Joining can pause on long lists, and the backend may end during a pause, hence the guard.
    co_return co_await plex::guarded(life_, joinedInSlices(std::move(inOrder)));
}

template <typename TaskOf>
QCoro::Task<void> PlexBackend::fourAtOnce(qsizetype count, TaskOf taskOf) {
    // The workers draw from one shared queue, so a slow task holds up its own worker while the
    // others carry on.
    std::deque<qsizetype> queue;
    for (qsizetype i = 0; i < count; ++i) queue.push_back(i);
    std::exception_ptr failure;
    const auto worker = [&]() -> QCoro::Task<void> {
        while (!queue.empty()) {
            const qsizetype index = queue.front();
            // Taken off before the wait, otherwise another worker would pick the same index.
            queue.pop_front();
            try {
                co_await taskOf(index);
            } catch (...) {
                // After a failure this worker stops while the others still empty the queue; the
                // caller gets the first failure when all have ended.
                if (!failure) failure = std::current_exception();
                co_return;
            }
        }
    };
    std::vector<QCoro::Task<void>> workers;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, 4); ++i) workers.push_back(worker());
    for (auto& running : workers) co_await running;
    if (failure) std::rethrow_exception(failure);
}

template <typename T, typename PerLibrary>
QCoro::Task<QList<T>> PlexBackend::acrossLibraries(ks::LibraryFilter libraryIds, PerLibrary perLibrary) {
    std::vector<QCoro::Task<QList<T>>> running;
    // The tasks start as they are made, so the libraries are read side by side. perLibrary lives
    // in this frame and its coroutines may use its captures, so the loop below awaits all the
    // tasks even after one has failed.
    for (const ks::Library& library : select(libraryIds)) running.push_back(perLibrary(library));
    std::vector<QList<T>> lists;
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            lists.push_back(co_await task);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    // One failed library fails the whole read; a partial list is not returned as if it were
    // complete.
    if (failure) std::rethrow_exception(failure);
    if (lists.empty()) co_return QList<T>{};
    co_return co_await plex::guarded(life_, joinedInSlices(std::move(lists)));
}

// ---- Whole-library reads ----

bool PlexBackend::keptFormatted(ks::Track& track) {
    // The result false means that the track is hidden and has to be left out. The first test
    // spares a lookup per track when nothing is hidden.
    if (!hiddenIds_.isEmpty() && hiddenIds_.contains(track.id)) return false;
    // The cache carries formats from one answer to the next: a track seen with 96000 and 24 gets
    // them back when a later answer lacks both. Either value alone is enough to replace the cached
    // pair.
    if (track.sampleRate || track.bitDepth) {
        formatCache_.insert(track.id, {track.sampleRate, track.bitDepth});
    } else if (const auto known = formatCache_.constFind(track.id); known != formatCache_.cend()) {
        track.sampleRate = known->first;
        track.bitDepth = known->second;
    }
    return true;
}

// The list is worked on in place, the kept tracks closing up over the hidden ones: building a
// second list would move every track into fresh memory.
QList<ks::Track> PlexBackend::formattedNow(QList<ks::Track> tracks) {
    qsizetype kept = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (!keptFormatted(tracks[i])) continue;
        // Until the first hidden track the two positions are equal and nothing moves. With A, B
        // and C and B hidden, C moves to position 1 and the list shrinks to 2.
        if (kept != i) tracks[kept] = std::move(tracks[i]);
        ++kept;
    }
    tracks.resize(kept);
    return tracks;
}

QCoro::Task<QList<ks::Track>> PlexBackend::formatted(QList<ks::Track> tracks) {
    // Shorter lists are done in one go. From 2000 tracks on, the same closing up runs with pauses
    // for the event loop, and after a pause the backend may be gone, hence the guard.
    if (tracks.size() < 2000) co_return formattedNow(std::move(tracks));
    ks::Slicer slicer;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (keptFormatted(tracks[i])) {
            if (kept != i) tracks[kept] = std::move(tracks[i]);
            ++kept;
        }
        if (slicer.isDue()) co_await plex::guarded(life_, slicer.pause());
    }
    tracks.resize(kept);
    co_return tracks;
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracks(ks::LibraryFilter libraryIds) {
    const auto perSection = [this](ks::Library section) {
        const Query withStreams{{QStringLiteral("includeElements"), QStringLiteral("Stream")}};
        // Type "10" selects tracks, as "9" does albums and "8" artists in the other section reads.
        return sectionAll<ks::Track>(section, QStringLiteral("10"), withStreams, &plex::trackOf);
    };
    QList<ks::Track> all = co_await acrossLibraries<ks::Track>(libraryIds, perSection);
    QList<ks::Track> shown = co_await formatted(std::move(all));
    co_return wholeReads_.handOut(std::move(shown));
}

QCoro::Task<void> PlexBackend::readTracks(ks::LibraryFilter libraryIds, TrackPages onPage) {
    // Puts the same hiding and format filling between the page and the caller that tracks applies
    // to its whole list.
    const std::function<QCoro::Task<void>(QList<ks::Track>)> handOver =
        [this, onPage](QList<ks::Track> page) -> QCoro::Task<void> {
        QList<ks::Track> ready = co_await formatted(std::move(page));
        co_await onPage(std::move(ready));
    };
    const Query withStreams{{QStringLiteral("includeElements"), QStringLiteral("Stream")}};
    // The sections are read one after another, so pages of two libraries do not mix. Within a
    // section, pages after the first can arrive in the order in which their reads finish, and a
    // call of onPage may begin while another is still waiting.
    for (const ks::Library& section : select(libraryIds))
        co_await sectionAll<ks::Track>(section, QStringLiteral("10"), withStreams, &plex::trackOf, handOver);
}

QCoro::Task<qint64> PlexBackend::trackTotal(ks::LibraryFilter libraryIds) {
    std::vector<QCoro::Task<Json>> running;
    // Asks for a page of size 0, so the answer is wanted for its total and not for items. A
    // section that gives no total adds 0.
    for (const ks::Library& section : select(libraryIds))
        running.push_back(getJson(sectionPath(section.id) + QStringLiteral("/all"),
                                  {{QStringLiteral("type"), QStringLiteral("10")}}, pagingHeaders(0, 0)));
    qint64 sum = 0;
    std::exception_ptr failure;
    for (auto& task : running) {
        try {
            sum += totalOf(co_await task).value_or(0);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return sum;
}

QCoro::Task<QList<ks::Album>> PlexBackend::albumsWhere(ks::LibraryFilter libraryIds, Query query) {
    const auto perSection = [this, query](ks::Library section) -> QCoro::Task<QList<ks::Album>> {
        // Started before the album list is read, so the two run side by side; withTraits then
        // waits for whatever is left of it.
        QCoro::Task<SectionTraits> traits = traitsOf(section);
        QList<ks::Album> listed = co_await sectionAll<ks::Album>(section, QStringLiteral("9"), query, &plex::albumOf);
        co_return co_await withTraits(section, std::move(listed), std::move(traits));
    };
    const QList<ks::Album> all = co_await acrossLibraries<ks::Album>(libraryIds, perSection);
    const auto keyOf = [](const ks::Album& album) { return album.sortTitle.toLower(); };
    // Sorted again over all libraries, because the joined list is just one library's albums after
    // another's.
    co_return co_await plex::guarded(life_, ks::sortedInSlices(all, keyOf));
}

QCoro::Task<QList<ks::Album>> PlexBackend::albums(ks::LibraryFilter libraryIds) {
    co_return co_await albumsWhere(std::move(libraryIds), Query());
}

QCoro::Task<QList<ks::Artist>> PlexBackend::artistsWhere(ks::LibraryFilter libraryIds, Query query) {
    const auto perSection = [this, query](ks::Library section) {
        return sectionAll<ks::Artist>(section, QStringLiteral("8"), query, &plex::artistOf);
    };
    const QList<ks::Artist> all = co_await acrossLibraries<ks::Artist>(libraryIds, perSection);
    const auto keyOf = [](const ks::Artist& artist) { return artist.sortName.toLower(); };
    co_return co_await plex::guarded(life_, ks::sortedInSlices(all, keyOf));
}

QCoro::Task<QList<ks::Artist>> PlexBackend::artists(ks::LibraryFilter libraryIds) {
    co_return co_await artistsWhere(std::move(libraryIds), Query());
}

// ---- Album traits ----

bool PlexBackend::hasTraitsOf(const QString& sectionKey) const {
    const auto found = traitsCache_.find(sectionKey);
    // A read still under way has an entry without traits and so does not count.
    return found != traitsCache_.end() && found->second->traits.has_value();
}

QCoro::Task<PlexBackend::SectionTraits> PlexBackend::traitsOf(ks::Library section) {
    const auto found = traitsCache_.find(section.id);
    // Joins a read that is already under way instead of starting a second one, since startTraits
    // files the entry before the read ends. The shared pointer keeps the result alive even if the
    // cache drops the entry meanwhile.
    const std::shared_ptr<TraitsRead> read = found != traitsCache_.end() ? found->second : startTraits(section);
    // Copied before the wait, because afterwards the backend may be gone and its own member could
    // not be asked.
    const SourceLife::Token life = life_;
    SectionTraits traits = co_await read->done.wait();
    life.ensureAlive();
    co_return traits;
}

std::shared_ptr<PlexBackend::TraitsRead> PlexBackend::startTraits(const ks::Library& section) {
    auto read = std::make_shared<TraitsRead>();
    // Filed before the read starts, because the coroutine runs at once up to its first wait. If it
    // failed right there, forget would find nothing and the failed read would then stay in the
    // cache.
    traitsCache_[section.id] = read;
    runTraitsRead(section, read); // runs on by itself; its callers wait for `done`
    return read;
}

QCoro::Task<void> PlexBackend::runTraitsRead(ks::Library section, std::shared_ptr<TraitsRead> read) {
    // Removes the entry only if it is still this read's own: the cache may have been cleared
    // meanwhile and a newer read have taken the place.
    const auto forget = [this, &section, &read] {
        const auto found = traitsCache_.find(section.id);
        if (found != traitsCache_.end() && found->second == read) traitsCache_.erase(found);
    };
    SectionTraits traits;
    bool gone = false;
    std::optional<QString> failure;
    try {
        traits = co_await readTraits(section, read);
    } catch (const SourceGone&) {
        gone = true;
    } catch (const std::exception& error) {
        // The failure is logged and not passed to the waiters. They get empty traits, and their
        // albums are listed without the additions.
        failure = ks::messageOf(error);
    }
    if (gone) {
        // Only the waiters are told; nothing of the backend is left to forget the read.
        read->done.set({});
        co_return;
    }
    if (failure) {
        ks::debugLog(QStringLiteral("plex: the release types and styles of section %1 were not read: %2")
                         .arg(section.id, *failure));
        // Comes before the waiters are woken, so one that asks again at once starts a new read and
        // does not meet the failed one.
        forget();
        read->done.set({});
        co_return;
    }
    // Stored before done is set, because the waiters run inside set and may look into the cache.
    read->traits = traits;
    // Without a mark changeMark could not tell when these traits grow old, so they serve the
    // present waiters and are not kept.
    if (!read->mark) forget();
    read->done.set(std::move(traits));
}

QCoro::Task<PlexBackend::SectionTraits> PlexBackend::readTraits(ks::Library section, std::shared_ptr<TraitsRead> read) {
    const QString base = sectionPath(section.id);
    // The mark is taken before the values are read. If the section changes during the read, the
    // stored mark is the older one and the next changeMark drops the entry.
    const Json list = co_await sectionJson(section.id, QStringLiteral("/library/sections"));
    for (const Json* directory : listIn(list, "Directory")) {
        const Json* key = member(*directory, "key");
        if (key && textForm(*key) == section.id) read->mark = markOf(*directory);
    }

    const auto valueList = [this, &section, &base](QString kind) -> QCoro::Task<QList<std::pair<QString, QString>>> {
        const Query albumsOnly{{QStringLiteral("type"), QStringLiteral("9")}};
        const Json answer = co_await sectionJson(section.id, base + QLatin1Char('/') + kind, albumsOnly);
        QList<std::pair<QString, QString>> entries;
        for (const Json* directory : listIn(answer, "Directory")) {
            const std::optional<QString> title = plex::textAt(*directory, "title");
            const std::optional<QString> key = plex::textAt(*directory, "key");
            if (!title || !key) throw ks::Error(QStringLiteral("The Plex server listed a %1 without a title or key.").arg(kind));
            entries.append({*title, *key});
        }
        co_return entries;
    };
    // The three requests start here and are under way together.
    QCoro::Task<QList<std::pair<QString, QString>>> formatsRead = valueList(QStringLiteral("format"));
    QCoro::Task<QList<std::pair<QString, QString>>> subformatsRead = valueList(QStringLiteral("subformat"));
    QCoro::Task<QList<std::pair<QString, QString>>> stylesRead = valueList(QStringLiteral("style"));
    QList<std::pair<QString, QString>> formats, subformats, styles;
    // Held back while the other two reads are awaited, since their coroutines use valueList and
    // base from this frame.
    std::exception_ptr formatFailure;
    try {
        formats = co_await formatsRead;
    } catch (...) {
        formatFailure = std::current_exception();
    }
    // Subformats and styles are extras: if one of these lists fails, the read goes on without it,
    // whereas failed formats fail the whole read.
    try {
        subformats = co_await subformatsRead;
    } catch (const SourceGone&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        styles = co_await stylesRead;
    } catch (const SourceGone&) {
        throw;
    } catch (const std::exception&) {
    }
    if (formatFailure) std::rethrow_exception(formatFailure);

    QList<TraitValue> values;
    // The format "Album" is left out, which saves reading the list of albums under it. An album
    // that turns up under no value gets no entry, and traited returns it unchanged.
    for (const auto& [title, key] : sortedByTitle(formats))
        if (title.trimmed().toLower() != QLatin1String("album")) values.append({TraitValue::format, title, key});
    QStringList subformatTitles;
    // Repeated titles count once; the value then takes the key of the first entry with that title.
    for (const auto& [title, key] : subformats)
        if (!subformatTitles.contains(title)) subformatTitles.append(title);
    for (const QString& title : plex::ranked(subformatTitles)) {
        const auto first = std::find_if(subformats.cbegin(), subformats.cend(), [&](const auto& e) { return e.first == title; });
        values.append({TraitValue::subformat, title, first->second});
    }
    for (const auto& [title, key] : sortedByTitle(styles)) values.append({TraitValue::style, title, key});

    // There are two ways to the same traits: one filtered album list per value, or the details of
    // all albums in batches. The second costs at least one page and one batch, so with two values
    // or fewer it cannot win and the count is not asked for.
    if (values.size() > 2) {
        const Query albumsOnly{{QStringLiteral("type"), QStringLiteral("9")}};
        const Json counted = co_await sectionJson(section.id, base + QStringLiteral("/all"), albumsOnly, pagingHeaders(0, 0));
        const qint64 n = totalOf(counted).value_or(0);
        // Rounds up. If the first page held 100 and later ones 500, 1200 albums would take 1 + 3 =
        // 4 pages.
        const qint64 pages = n <= firstPageSize ? 1 : 1 + (n - firstPageSize + laterPageLimit - 1) / laterPageLimit;
        const qint64 batches = (n + detailBatch - 1) / detailBatch;
        // With 2 pages and 20 batches against 30 values, 22 requests beat 30 and the albums are
        // read directly. An empty section stays with the filtered lists.
        if (n > 0 && pages + batches < values.size()) co_return co_await readTraitsByAlbum(section);
    }

    // One slot per value, so the merge below follows the order of the values and not the order in
    // which the reads finish.
    std::vector<QStringList> albumsOfValue(values.size());
    const auto readValue = [this, &values, &albumsOfValue, &section](qsizetype index) -> QCoro::Task<void> {
        const TraitValue& value = values[index];
        static const char* const kindNames[] = {"format", "subformat", "style"};
        const Query filter{{QLatin1String(kindNames[value.kind]), value.key}};
        const std::function<QCoro::Task<void>(QList<QString>)> noPages;
        // The empty onPage makes sectionAll return the list, and the 1 gives it a single reader
        // for later pages, because fourAtOnce already runs up to four values together.
        albumsOfValue[size_t(index)] = co_await sectionAll<QString>(section, QStringLiteral("9"), filter, &plex::idOf, noPages, 1);
    };
    co_await fourAtOnce(values.size(), readValue);

    SectionTraits traits;
    // Turns the lists around, from albums per value to values per album: an id found under the
    // format "EP" and the style "Jazz" ends with one kind and one style. Formats come before
    // subformats in kinds, as in the list of values.
    for (qsizetype i = 0; i < values.size(); ++i) {
        for (const QString& id : albumsOfValue[size_t(i)]) {
            plex::AlbumTraits& entry = traits[id];
            if (values[i].kind == TraitValue::style) entry.styles.append(values[i].name);
            else entry.kinds.append(values[i].name);
        }
    }
    co_return traits;
}

QCoro::Task<PlexBackend::SectionTraits> PlexBackend::readTraitsByAlbum(ks::Library section) {
    const std::function<QCoro::Task<void>(QList<QString>)> noPages;
    const QStringList ids = co_await sectionAll<QString>(section, QStringLiteral("9"), Query(), &plex::idOf, noPages, 1);
    QStringList batches;
    // The last batch may be shorter. The ids are encoded and joined here, so a batch is ready to
    // serve as a path segment.
    for (qsizetype from = 0; from < ids.size(); from += detailBatch) batches.append(idsInPath(ids.mid(from, detailBatch)));
    using Entry = std::pair<QString, plex::AlbumTraits>;
    std::vector<QList<Entry>> found(batches.size());
    const auto readBatch = [this, &batches, &found, &section](qsizetype index) -> QCoro::Task<void> {
        const QUrl url = uri(QStringLiteral("/library/metadata/") + batches[index]);
        const plex::Headers sent = headers();
        const auto request = [this, url, sent] { return exchange("GET", url, sent); };
        const plex::Answer answer = co_await gateOf(section.id).run(request);
        if (answer.status != 200)
            throw ks::Error(QStringLiteral("GET /library/metadata/\u2026 failed (%1)").arg(answer.status));
        // Converted straight into pairs of id and traits, which is why the request goes through
        // exchange and not through sectionJson.
        Page<Entry> page = co_await items<Entry>(answer.body, section, &plex::traitsOfAlbum);
        found[size_t(index)] = std::move(page.items);
    };
    co_await fourAtOnce(batches.size(), readBatch);
    SectionTraits traits;
    for (const auto& batch : found)
        for (const auto& [id, entry] : batch) traits.insert(id, entry);
    co_return traits;
}

ks::Album PlexBackend::traited(const ks::Album& album, const SectionTraits& traits) {
    const auto entry = traits.constFind(album.id);
    // No entry means nothing is known of the album beyond its own listing, so it keeps the release
    // type and genres it came with.
    if (entry == traits.cend()) return album;
    ks::Album::Replacements changes;
    changes.releaseType = ks::releaseTypeOf(entry->kinds);
    changes.genres = plex::withStyles(album.genres, entry->styles);
    return album.copyWith(changes);
}

QCoro::Task<QList<ks::Album>> PlexBackend::withTraits(ks::Library section, QList<ks::Album> albums,
                                                      std::optional<QCoro::Task<SectionTraits>> traits) {
    if (albums.isEmpty()) co_return albums;
    SectionTraits known;
    // Uses the read that the caller has already started, or else joins or starts one now.
    if (traits) known = co_await *traits;
    else known = co_await traitsOf(section);
    // Empty traits are also what a failed read gives; the albums then pass through as listed.
    if (known.isEmpty()) co_return albums;
    const auto apply = [&known](const ks::Album& album) { return traited(album, known); };
    co_return co_await plex::guarded(life_, ks::mapInSlices(albums, apply));
}

ks::Album PlexBackend::withCachedTraits(const ks::Album& album) const {
    // Neither waits for a read nor starts one, so the short lists and the search answer at once
    // and carry the additions only after some other call has loaded them.
    const auto found = traitsCache_.find(album.library.id);
    if (found == traitsCache_.end() || !found->second->traits) return album;
    return traited(album, *found->second->traits);
}

// ---- Change feed ----

QCoro::Task<std::optional<QString>> PlexBackend::changeMark() {
    co_await checkMediaDeletion();
    const Json answer = co_await getJson(QStringLiteral("/library/sections"));
    const QList<const Json*> sections = musicSectionsIn(answer);
    bool refreshing = false;
    QStringList marks;
    for (const Json* section : sections) {
        const Json* key = member(*section, "key");
        const QString keyText = key ? textForm(*key) : QString();
        const QString mark = markOf(*section);
        const auto cached = traitsCache_.find(keyText);
        // Drops traits read under another mark. A read that has not found its mark yet is left
        // alone, and one that is dropped while running still serves its waiters through their
        // shared pointer.
        if (cached != traitsCache_.end() && cached->second->mark && *cached->second->mark != mark)
            traitsCache_.erase(cached);
        // The loop goes on after this, so the caches of the remaining sections are checked as
        // well.
        if (isOne(member(*section, "refreshing"))) refreshing = true;
        marks.append(keyText + QLatin1Char(':') + mark);
    }
    // While a section is being refreshed its content may still be moving, so no mark is given, not
    // even for the sections at rest.
    if (refreshing) co_return std::nullopt;
    // Two sections with the keys 1 and 4 could give "1:1700,4:1650"; a change in either alters the
    // whole text.
    co_return marks.join(QLatin1Char(','));
}

void PlexBackend::connectNotify(const QMetaMethod& signal) {
    // The socket is opened for the first listener of pushedChanges. Other signals do not matter
    // here, and further listeners share the one that exists.
    if (signal != QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges) || changes_) return;
    // Asked anew for each message that could be read, so sections loaded after the socket was
    // opened count too.
    const auto sectionKeys = [this] {
        QSet<QString> keys;
        for (const ks::Library& section : sections_) keys.insert(section.id);
        return keys;
    };
    ServerSocketChanges::Options options;
    options.onDown = [this] {
        // Looked up when the connection goes down, so the callback may be set or replaced after
        // the socket was opened.
        if (onNoConnection) onNoConnection();
    };
    const auto isChange = [sectionKeys](const std::optional<plex::Json>& message) {
        return message && plexLibraryChanged(*message, sectionKeys());
    };
    changes_ = new ServerSocketChanges(isChange, plexNotificationsUri(address_), headers(), std::move(options), clock_, this);
    connect(changes_, &ServerSocketChanges::changed, this, [this] {
        // Cleared before the signal goes out, because a listener may ask for albums right away and
        // would otherwise get the old traits.
        traitsCache_.clear();
        Q_EMIT pushedChanges();
    });
    // Comes last, when the slot is already connected, so that an early change is not lost.
    changes_->listen();
}

void PlexBackend::disconnectNotify(const QMetaMethod& signal) {
    const QMetaMethod pushed = QMetaMethod::fromSignal(&ks::MusicBackend::pushedChanges);
    if (signal != pushed) return;
    // Other listeners may still be connected, so the helper is given a test to ask and not a plain
    // order to close.
    ServerSocketChanges::dropWhenUnheard(this, changes_, [this, pushed] { return isSignalConnected(pushed); });
}

// ---- Queries ----

QCoro::Task<std::optional<ks::Album>> PlexBackend::album(QString albumId) {
    const Json answer = co_await getJson(QStringLiteral("/library/metadata/") + plex::pathSegment(albumId));
    const Json items = plex::metadataOf(answer);
    // An empty answer means no album, whereas a 404 leaves getJson as PlexNotFound and reaches the
    // caller.
    if (items.empty()) co_return std::nullopt;
    co_return plex::albumOf(items[0], plex::libraryFor(items[0], sections_));
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracksOfAnswer(QString path, Query query) {
    const Json answer = co_await getJson(path, query);
    const Json items = plex::metadataOf(answer);
    QList<ks::Track> found;
    // Items of other types are skipped. The library is worked out for each item, since one answer
    // can hold tracks of several sections.
    for (const Json& item : items)
        if (isTrack(item)) found.append(plex::trackOf(item, plex::libraryFor(item, sections_)));
    co_return co_await formatted(std::move(found));
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracksOfBatch(QStringList ids) {
    co_return co_await tracksOfAnswer(QStringLiteral("/library/metadata/") + idsInPath(ids), Query());
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracksById(QStringList ids) {
    QList<ks::Track> found;
    for (qsizetype from = 0; from < ids.size(); from += detailBatch) {
        const QStringList batch = ids.mid(from, detailBatch);
        // A flag carries the 404 out of the handler, because C++ does not allow co_await inside a
        // catch block.
        bool missing = false;
        try {
            found.append(co_await tracksOfBatch(batch));
        } catch (const PlexNotFound&) {
            missing = true;
        }
        if (!missing) continue;
        // A 404 for the batch does not say which id is missing, so its ids are asked one by one.
        // Those that are missing drop out of the result; any other failure ends the whole call.
        for (const QString& id : batch) {
            try {
                const QStringList single{id};
                found.append(co_await tracksOfBatch(single));
            } catch (const PlexNotFound&) {
            }
        }
    }
    co_return found;
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracksForAlbum(QString albumId) {
    const Query withStreams{{QStringLiteral("includeElements"), QStringLiteral("Stream")}};
    co_return co_await tracksOfAnswer(QStringLiteral("/library/metadata/%1/children").arg(plex::pathSegment(albumId)),
                                      withStreams);
}

QCoro::Task<QList<ks::Track>> PlexBackend::tracksForArtist(QString artistId) {
    co_return co_await tracksOfAnswer(QStringLiteral("/library/metadata/%1/allLeaves").arg(plex::pathSegment(artistId)),
                                      Query());
}

QCoro::Task<QSet<QString>> PlexBackend::tracksGone(QStringList ids) {
    QSet<QString> gone;
    // Asked singly, because a 404 for a batch would not tell which of its tracks is gone. An id is
    // reported only on a 404 of its own.
    for (const QString& id : ids) {
        try {
            co_await getJson(QStringLiteral("/library/metadata/") + plex::pathSegment(id));
        } catch (const PlexNotFound&) {
            gone.insert(id);
        } catch (const SourceGone&) {
            throw;
        } catch (const std::exception&) {
            // Not reachable or refused: the track may well be there.
        }
    }
    co_return gone;
}

QCoro::Task<QList<ks::Album>> PlexBackend::albumsForArtist(QString artistId) {
    const auto perSection = [this, artistId](ks::Library section) -> QCoro::Task<QList<ks::Album>> {
        // The order is the server's, newest year first. Nothing sorts afterwards, so it holds
        // within a section while the sections follow one another.
        const Query byArtist{{QStringLiteral("artist.id"), artistId},
                             {QStringLiteral("sort"), QStringLiteral("year:desc,originallyAvailableAt:desc")}};
        QList<ks::Album> listed = co_await sectionAll<ks::Album>(section, QStringLiteral("9"), byArtist, &plex::albumOf);
        co_return co_await withTraits(section, std::move(listed));
    };
    co_return co_await acrossLibraries<ks::Album>(std::nullopt, perSection);
}

QCoro::Task<std::optional<ks::Artist>> PlexBackend::artistNamed(QString name, ks::Library library) {
    const QString wanted = name.trimmed().toLower();
    // A blank name is answered without a request.
    if (wanted.isEmpty()) co_return std::nullopt;
    const ks::LibraryFilter only = QSet<QString>{library.id};
    const Query byTitle{{QStringLiteral("title"), name.trimmed()}};
    const QList<ks::Artist> found = co_await artistsWhere(only, byTitle);
    // The title filter merely narrows the list; this comparison decides, ignoring case and outer
    // blanks. Of several equal names the first in sort order is taken.
    for (const ks::Artist& artist : found)
        if (artist.name.trimmed().toLower() == wanted) co_return artist;
    co_return std::nullopt;
}

QCoro::Task<QList<ks::Track>> PlexBackend::favoriteTracks(ks::LibraryFilter libraryIds) {
    const auto perSection = [this](ks::Library section) -> QCoro::Task<QList<ks::Track>> {
        // A rating above 0 makes a favourite, as in the album and artist lists below. This list is
        // read in a single answer, without the paging of sectionAll.
        const Query favourites{{QStringLiteral("type"), QStringLiteral("10")},
                               {QStringLiteral("userRating>>"), QStringLiteral("0")},
                               {QStringLiteral("includeElements"), QStringLiteral("Stream")}};
        const Json answer = co_await sectionJson(section.id, sectionPath(section.id) + QStringLiteral("/all"), favourites);
        QList<ks::Track> found;
        for (const Json& item : plex::metadataOf(answer)) found.append(plex::trackOf(item, section));
        co_return co_await formatted(std::move(found));
    };
    co_return co_await acrossLibraries<ks::Track>(libraryIds, perSection);
}

QCoro::Task<QList<ks::Album>> PlexBackend::favoriteAlbums(ks::LibraryFilter libraryIds) {
    const Query rated{{QStringLiteral("userRating>>"), QStringLiteral("0")}};
    co_return co_await albumsWhere(std::move(libraryIds), rated);
}

QCoro::Task<QList<ks::Artist>> PlexBackend::favoriteArtists(ks::LibraryFilter libraryIds) {
    const Query rated{{QStringLiteral("userRating>>"), QStringLiteral("0")}};
    co_return co_await artistsWhere(std::move(libraryIds), rated);
}

QCoro::Task<QList<ks::Album>> PlexBackend::recentlyPlayed(ks::LibraryFilter libraryIds, int limit) {
    using Played = std::pair<qint64, ks::Album>;
    // Asks each library for up to limit albums. That is enough, because an album among the newest
    // overall is also among the newest of its own library: two libraries with a limit of 20 give
    // at most 40 to choose from.
    const auto perSection = [this, limit](ks::Library section) -> QCoro::Task<QList<Played>> {
        const Query played{{QStringLiteral("type"), QStringLiteral("9")},
                           {QStringLiteral("sort"), QStringLiteral("lastViewedAt:desc")},
                           {QStringLiteral("lastViewedAt>>"), QStringLiteral("0")}};
        const Json answer = co_await sectionJson(section.id, sectionPath(section.id) + QStringLiteral("/all"), played,
                                                 pagingHeaders(0, limit));
        QList<Played> found;
        for (const Json& item : plex::metadataOf(answer)) {
            const std::optional<qint64> viewed = plex::integerAt(item, "lastViewedAt");
            // Without a time the album could not be placed among the others.
            if (!viewed) continue;
            found.append({*viewed, withCachedTraits(plex::albumOf(item, section))});
        }
        co_return found;
    };
    QList<Played> all = co_await acrossLibraries<Played>(libraryIds, perSection);
    // Puts the libraries' lists into one order by time; on equal times the order of the libraries
    // stays.
    std::stable_sort(all.begin(), all.end(), [](const Played& a, const Played& b) { return a.first > b.first; });
    QList<ks::Album> result;
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), limit); ++i) result.append(all[i].second);
    co_return result;
}

QCoro::Task<QList<ks::Album>> PlexBackend::recentlyAdded(int limit, ks::LibraryFilter libraryIds) {
    const auto perSection = [this, limit](ks::Library section) -> QCoro::Task<QList<ks::Album>> {
        const Query added{{QStringLiteral("type"), QStringLiteral("9")}, {QStringLiteral("sort"), QStringLiteral("addedAt:desc")}};
        const Json answer = co_await sectionJson(section.id, sectionPath(section.id) + QStringLiteral("/all"), added,
                                                 pagingHeaders(0, limit));
        QList<ks::Album> found;
        for (const Json& item : plex::metadataOf(answer)) found.append(withCachedTraits(plex::albumOf(item, section)));
        co_return found;
    };
    QList<ks::Album> all = co_await acrossLibraries<ks::Album>(libraryIds, perSection);
    std::stable_sort(all.begin(), all.end(), [](const ks::Album& a, const ks::Album& b) {
        // Albums without a date go to the end. Two such albums compare as equal, which keeps this
        // a valid ordering for the sort.
        if (!a.added || !b.added) return a.added.has_value() && !b.added.has_value();
        return *a.added > *b.added;
    });
    // Cut after the sort, so the newest of all libraries remain and not just the first library's.
    if (all.size() > limit) all.resize(limit);
    co_return all;
}

QCoro::Task<QList<ks::Track>> PlexBackend::randomTracks(ks::LibraryFilter libraryIds, int count) {
    const auto perSection = [this, count](ks::Library section) -> QCoro::Task<QList<ks::Track>> {
        const Query random{{QStringLiteral("type"), QStringLiteral("10")},
                           {QStringLiteral("sort"), QStringLiteral("random")},
                           {QStringLiteral("includeElements"), QStringLiteral("Stream")}};
        const Json answer = co_await sectionJson(section.id, sectionPath(section.id) + QStringLiteral("/all"), random,
                                                 pagingHeaders(0, count));
        QList<ks::Track> found;
        for (const Json& item : plex::metadataOf(answer)) found.append(plex::trackOf(item, section));
        co_return co_await formatted(std::move(found));
    };
    QList<ks::Track> all = co_await acrossLibraries<ks::Track>(libraryIds, perSection);
    // The joined list is still grouped by library. Cutting it without this shuffle would favour
    // the first library.
    std::shuffle(all.begin(), all.end(), random_);
    if (all.size() > count) all.resize(count);
    co_return all;
}

QCoro::Task<QList<ks::Track>> PlexBackend::radioTracks(ks::RadioSeed seed, ks::LibraryFilter libraryIds, int count) {
    // A genre is no item whose neighbours the server could be asked for, so it gives an empty
    // radio without a request.
    if (seed.kind == ks::RadioKind::genre) co_return QList<ks::Track>{};
    const bool fromTrack = seed.kind == ks::RadioKind::track;
    // A track's neighbours are themselves the radio, so many are asked for. Neighbouring albums or
    // artists each need a further read for their tracks, so 12 must do.
    const Query limit{{QStringLiteral("limit"), fromTrack ? QStringLiteral("100") : QStringLiteral("12")}};
    const Json answer = co_await getJson(QStringLiteral("/library/metadata/%1/nearest").arg(plex::pathSegment(seed.id)), limit);
    const Json items = plex::metadataOf(answer);
    QList<ks::Track> radio;
    if (fromTrack) {
        for (const Json& item : items)
            if (isTrack(item)) radio.append(plex::trackOf(item, plex::libraryFor(item, sections_)));
        radio = co_await formatted(std::move(radio));
    } else {
        // The tracks taken from each neighbour, rounded up: 50 tracks from 12 albums give (50 +
        // 11) / 12 = 5 each, 60 in all, which the end cuts to 50. The max keeps an empty answer
        // from dividing by zero.
        const qsizetype share = (count + std::max<qsizetype>(qsizetype(items.size()), 1) - 1) /
                                std::max<qsizetype>(qsizetype(items.size()), 1);
        std::vector<QCoro::Task<QList<ks::Track>>> reads;
        for (const Json& item : items) {
            const Json* key = member(item, "ratingKey");
            if (!key || !(key->is_string() || key->is_number_integer())) continue;
            const QString id = textForm(*key);
            // The reads start here and run side by side; the loop below collects them in the order
            // of the neighbours.
            reads.push_back(seed.kind == ks::RadioKind::album ? tracksForAlbum(id) : tracksForArtist(id));
        }
        for (auto& read : reads) {
            QList<ks::Track> tracks;
            try {
                tracks = co_await read;
            } catch (const SourceGone&) {
                throw;
            } catch (const std::exception&) {
                // A neighbour whose tracks cannot be read is left out, and the radio goes on with
                // the others.
                continue;
            }
            // Shuffled before the share is taken, so it is a random pick and not the opening
            // tracks of the album.
            std::shuffle(tracks.begin(), tracks.end(), random_);
            radio.append(tracks.mid(0, share));
        }
    }
    // The request for neighbours carries no library filter, so it is applied here. It runs before
    // the final cut, so tracks of other libraries do not use up places; the radio may still end up
    // shorter than count.
    if (libraryIds) {
        QList<ks::Track> kept;
        for (const ks::Track& track : radio)
            if (libraryIds->contains(track.library.id)) kept.append(track);
        radio = kept;
    }
    if (radio.size() > count) radio.resize(count);
    co_return radio;
}

QCoro::Task<ks::SearchResults> PlexBackend::search(QString query, int limit, ks::LibraryFilter libraryIds) {
    ks::SearchResults results;
    const QString trimmed = query.trimmed();
    // A blank query gives empty results without asking the server.
    if (trimmed.isEmpty()) co_return results;
    const Query asked{{QStringLiteral("query"), trimmed},
                      {QStringLiteral("limit"), QString::number(limit)},
                      {QStringLiteral("includeCollections"), QStringLiteral("0")},
                      {QStringLiteral("includeExternalMedia"), QStringLiteral("0")}};
    const Json answer = co_await getJson(QStringLiteral("/hubs/search"), asked);
    // Collected apart from the results, because formatted has yet to drop the hidden tracks and
    // fill in known formats.
    QList<ks::Track> tracks;
    for (const Json* hub : listIn(answer, "Hub")) {
        const QString type = plex::textAt(*hub, "type").value_or(QString());
        const Json* metadata = member(*hub, "Metadata");
        if (!metadata || !metadata->is_array()) continue;
        for (const Json& item : *metadata) {
            if (!item.is_object()) continue;
            if (type == QLatin1String("playlist")) {
                // Playlists are judged by their type alone: the library filter below is not
                // applied to them, and those not marked as audio are left out.
                if (plex::textAt(item, "playlistType") == QLatin1String("audio")) results.playlists.append(plex::playlistOf(item));
                continue;
            }
            const ks::Library library = plex::libraryFor(item, sections_);
            // Drops items outside the loaded music sections even when no filter is given.
            if (!sections_.contains(library) || (libraryIds && !libraryIds->contains(library.id))) continue;
            if (type == QLatin1String("artist")) results.artists.append(plex::artistOf(item, library));
            else if (type == QLatin1String("album")) results.albums.append(withCachedTraits(plex::albumOf(item, library)));
            else if (type == QLatin1String("track")) tracks.append(plex::trackOf(item, library));
        }
    }
    results.tracks = co_await formatted(std::move(tracks));
    co_return results;
}

// ---- Addresses ----

QUrl PlexBackend::directUri(const ks::Track& track) const {
    QUrl url = address_;
    if (!track.mediaKey.isEmpty()) {
        // Only the key's path is used: a key naming another host ("//host/…", "http://host/…")
        // must not take the token there.
        QString path = QUrl(track.mediaKey, QUrl::TolerantMode).path(QUrl::FullyEncoded);
        // An address with a host needs a path that begins with a slash; without it QUrl would call
        // the whole address invalid.
        if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
        url.setPath(path, QUrl::StrictMode);
    }
    // The token is the whole query, since nothing but the path was taken from the key. Whoever
    // opens the address needs no header from the backend.
    url.setQuery(QStringLiteral("X-Plex-Token=") + uriComponent(token_), QUrl::StrictMode);
    return url;
}

std::optional<ks::StreamCodec> PlexBackend::transcodeFor(const ks::Track&, std::optional<ks::StreamCodec> preferred,
                                                         ks::StreamQuality quality) const {
    // Uses the same test and the same default codec as streamUri. The two have to stay in step, or
    // the codec announced would differ from the one streamed.
    if (!ks::musicBitrate(quality)) return std::nullopt;
    return preferred.value_or(ks::StreamCodec::opus);
}

QUrl PlexBackend::streamUri(const ks::Track& track, ks::StreamQuality quality, std::optional<ks::StreamCodec> codec) const {
    const std::optional<int> bitrate = ks::musicBitrate(quality);
    // A quality without a bit rate means the file as it is, whatever codec was asked for.
    if (!bitrate) return directUri(track);
    const ks::StreamCodec target = codec.value_or(ks::StreamCodec::opus);
    const bool opus = target == ks::StreamCodec::opus;
    const QString kbit = QString::number(*bitrate);
    // Built from client, track, bit rate and codec: "abc", track 42 and 128 give "abc-42-128", or
    // "abc-42-128-mp3" for MP3. The same request thus names the same session again, while another
    // quality or codec gets its own.
    const QString session = identity_.clientIdentifier() + QLatin1Char('-') + track.id + QLatin1Char('-') + kbit +
                            (opus ? QString() : QStringLiteral("-mp3"));
    Query query{{QStringLiteral("path"), QStringLiteral("/library/metadata/") + track.id},
                {QStringLiteral("mediaIndex"), QStringLiteral("0")},
                {QStringLiteral("partIndex"), QStringLiteral("0")},
                {QStringLiteral("protocol"), QStringLiteral("http")},
                {QStringLiteral("directPlay"), QStringLiteral("0")},
                {QStringLiteral("directStream"), QStringLiteral("0")},
                {QStringLiteral("audioCodec"), ks::toString(target)},
                {QStringLiteral("musicBitrate"), kbit},
                {QStringLiteral("session"), session},
                {QStringLiteral("X-Plex-Session-Identifier"), session}};
    if (opus) {
        query.append({QStringLiteral("X-Plex-Client-Profile-Name"), QStringLiteral("Generic")});
        // The value has "&" and "=" of its own. queryText encodes them, so the server receives one
        // parameter and not several. The container named here has to match the "mkv" ending of the
        // path below.
        query.append({QStringLiteral("X-Plex-Client-Profile-Extra"),
                      QStringLiteral("add-transcode-target(type=musicProfile&context=streaming&protocol=http&"
                                     "container=mkv&audioCodec=opus)")});
    }
    query.append({QStringLiteral("X-Plex-Token"), token_});
    query.append({QStringLiteral("X-Plex-Client-Identifier"), identity_.clientIdentifier()});
    query.append({QStringLiteral("X-Plex-Product"), QString::fromLatin1(PlexIdentity::product)});
    query.append({QStringLiteral("X-Plex-Version"), QString::fromLatin1(PlexIdentity::version)});
    query.append({QStringLiteral("X-Plex-Platform"), identity_.device().platform});
    QUrl url = address_;
    url.setPath(QStringLiteral("/music/:/transcode/universal/start.") + (opus ? QStringLiteral("mkv") : QStringLiteral("mp3")),
                QUrl::StrictMode);
    url.setQuery(queryText(query, uriComponent), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> PlexBackend::imageUri(const QString& pictureKey, int sizePx) const {
    // No picture gives no address, so callers need not request one that leads nowhere.
    if (pictureKey.isEmpty()) return std::nullopt;
    // The picture's key travels as a parameter and is encoded, so a "?" or "&" inside it does not
    // break the query. One size serves for both width and height.
    const Query query{{QStringLiteral("width"), QString::number(sizePx)},
                      {QStringLiteral("height"), QString::number(sizePx)},
                      {QStringLiteral("minSize"), QStringLiteral("1")},
                      {QStringLiteral("upscale"), QStringLiteral("1")},
                      {QStringLiteral("url"), pictureKey},
                      {QStringLiteral("X-Plex-Token"), token_}};
    QUrl url = address_;
    url.setPath(QStringLiteral("/photo/:/transcode"), QUrl::StrictMode);
    url.setQuery(queryText(query, uriComponent), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> PlexBackend::backgroundUri(const QString& backgroundKey, int widthPx) const {
    if (backgroundKey.isEmpty()) return std::nullopt;
    // Differs from imageUri in that the height is fixed at 1080 and just the width follows the
    // caller, and in that upscale is 0.
    const Query query{{QStringLiteral("width"), QString::number(widthPx)},
                      {QStringLiteral("height"), QStringLiteral("1080")},
                      {QStringLiteral("minSize"), QStringLiteral("1")},
                      {QStringLiteral("upscale"), QStringLiteral("0")},
                      {QStringLiteral("url"), backgroundKey},
                      {QStringLiteral("X-Plex-Token"), token_}};
    QUrl url = address_;
    url.setPath(QStringLiteral("/photo/:/transcode"), QUrl::StrictMode);
    url.setQuery(queryText(query, uriComponent), QUrl::StrictMode);
    return url;
}

std::optional<QString> PlexBackend::fileSignature(const ks::Track& track) const {
    // The media key serves as the signature and needs no request. A track without one has no
    // signature, which keeps such tracks from all looking like the same file.
    if (track.mediaKey.isEmpty()) return std::nullopt;
    return track.mediaKey;
}

QUrl PlexBackend::fileTagUri(const ks::Track& track) const { return plexPartForReading(directUri(track)); }

// ---- Lyrics ----

QCoro::Task<std::optional<ks::Lyrics>> PlexBackend::lyrics(ks::Track track) {
    const Json answer = co_await getJson(plex::metadataPath(track.id));
    const Json items = plex::metadataOf(answer);
    if (items.empty()) co_return std::nullopt;
    const Json* media = member(items[0], "Media");
    // Looks at the first media entry alone; a missing or empty list ends in no part and so in no
    // streams.
    const Json* parts = media && media->is_array() && !media->empty() ? member((*media)[0], "Part") : nullptr;
    const Json* part = nullptr;
    if (parts && parts->is_array()) {
        // Seeks the part whose key is the track's media key, so the lyrics belong to the file that
        // is played. If none matches, the first part is used.
        for (const Json& each : *parts)
            if (const Json* key = member(each, "key"); key && key->is_string() && textForm(*key) == track.mediaKey) {
                part = &each;
                break;
            }
        if (!part && !parts->empty()) part = &(*parts)[0];
    }
    const Json* streams = part ? member(*part, "Stream") : nullptr;
    // A missing stream list is passed on as an empty array, so plexLyricsStream alone decides
    // whether there are lyrics.
    const std::optional<Json> stream = plexLyricsStream(streams ? *streams : Json::array());
    if (!stream) co_return std::nullopt;

    // Relies on plexLyricsStream choosing a stream with a text under "key"; at and get throw
    // otherwise.
    const QString key = QString::fromStdString(stream->at("key").get<std::string>());
    // Only the key's path and query are used: a key naming another host must not take the token there.
    const QUrl keyUrl(key, QUrl::TolerantMode);
    QUrl url = address_;
    QString path = keyUrl.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    url.setPath(path, QUrl::StrictMode);
    if (keyUrl.hasQuery()) url.setQuery(keyUrl.query(QUrl::FullyEncoded), QUrl::StrictMode);
    const plex::Headers asXml = headers({{"Accept", "application/xml"}});
    const plex::Answer lyricsAnswer = co_await exchange("GET", url, asXml);
    // A refusal or a missing file counts as having no lyrics, so the player shows none and reports
    // no error. Other statuses are failures.
    if (lyricsAnswer.status == 403 || lyricsAnswer.status == 404) co_return std::nullopt;
    if (lyricsAnswer.status != 200) throw ks::Error(QStringLiteral("GET %1 failed (%2)").arg(key).arg(lyricsAnswer.status));
    co_return plexLyrics(ks::decodeLyricsBytes(lyricsAnswer.body), *stream);
}

} // namespace app
