/*
 * Keeps the player service's queue as one JSON text in the preferences and puts it back later.
 * Signals and timers lead to save(), which raises asked_ and starts saveRounds() unless that loop
 * already runs. A round takes a snapshot with takeNow(), copies the entries in slices, has
 * jsonTextOf() make the text on another thread and stores it; done_ then catches up and
 * settleWaiters() releases the saveNow() callers it covers. restoreFor() goes the other way and
 * decodes the whole text before it touches the service. holdsQueue_ ties both ways together, as it
 * decides whether an empty queue may overwrite the stored one.
 */
#include "app/playback/queue_persistence.h"

#include "app/core/combined/combined_backend.h"
#include "app/playback/player_service.h"
#include "app/state/preferences.h"
#include "app/state/stored_value.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/own_thread_call.h"
#include "ks_core/slices.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace app {

const QString QueuePersistence::key = QStringLiteral("queue.state");

namespace {

using nlohmann::ordered_json;

std::string textOf(const QString& text) { return text.toStdString(); }

// None is written as an explicit null, which optionalText() reads back as none, just like a
// missing member.
ordered_json textOrNull(const std::optional<QString>& text) {
    return text ? ordered_json(textOf(*text)) : ordered_json(nullptr);
}

// ---- reading, where a member of the wrong type fails the whole restore

[[noreturn]] void wrongType(const char* member, const char* wanted) {
    throw ks::Error(QStringLiteral("\"%1\" is not %2.").arg(QString::fromLatin1(member), QString::fromLatin1(wanted)));
}

// The pointer leads into the object and is good only while that lives unchanged. A member that is
// present but null gives a pointer to a null value, not nullptr, so the readers below test for
// both.
const ordered_json* member(const ordered_json& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

std::optional<QString> optionalText(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) wrongType(name, "a text");
    return QString::fromStdString(value->get<std::string>());
}

bool flag(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (!value || value->is_null()) return false;
    if (!value->is_boolean()) wrongType(name, "true or false");
    return value->get<bool>();
}

// Missing or null counts as 0. A number written as 3 passes, while 3.0 is parsed as a
// floating-point value and fails.
qint64 whole(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (!value || value->is_null()) return 0;
    if (!value->is_number_integer()) wrongType(name, "a whole number");
    return value->get<qint64>();
}

// None and an empty set differ: null or a missing member gives none, which takeNow() writes when
// there is no library filter, while [] gives a filter that holds no library.
std::optional<QSet<QString>> textSet(const ordered_json& object, const char* name) {
    const ordered_json* value = member(object, name);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_array()) wrongType(name, "a list of texts");
    QSet<QString> out;
    for (const ordered_json& item : *value) {
        if (!item.is_string()) wrongType(name, "a list of texts");
        out.insert(QString::fromStdString(item.get<std::string>()));
    }
    return out;
}

// What a save needs of one entry, copied on the UI thread: the entries' tracks may be replaced
// there while the JSON is made elsewhere.
struct EntryCopy {
    ks::Track track;
    bool isExplicit = false;
    std::optional<QString> from;
    std::optional<QString> fromThumb;
    std::optional<QString> fromId;
};

// What the thread that makes the JSON text gets, and lets go of there.
struct Build {
    ordered_json head;
    // A deque, not one vector: its small blocks mostly come from memory the heap already holds,
    // where one vector of 50 MB would be fresh memory, faulted in on the UI thread.
    std::deque<EntryCopy> copies;
    QList<QueueEntryPtr> entries; // only held, so that the last hold on dropped entries ends there
};

// Takes the build by value, so the copies and the held entries are freed on the thread that runs
// this.
std::string jsonTextOf(Build build) {
    ordered_json list = ordered_json::array();
    for (const EntryCopy& copy : build.copies) {
        ordered_json element = ordered_json::object();
        element["track"] = copy.track.toSavedJson();
        element["explicit"] = copy.isExplicit;
        // Left out when there is none, not written as null: restoreFor() takes the mere presence
        // of "from" in an entry as the sign that origins were stored.
        if (copy.from) element["from"] = textOf(*copy.from);
        if (copy.fromThumb) element["fromThumb"] = textOf(*copy.fromThumb);
        if (copy.fromId) element["fromId"] = textOf(*copy.fromId);
        list.push_back(std::move(element));
    }
    ordered_json state = std::move(build.head);
    state["entries"] = std::move(list);
    return state.dump();
}

// The part of a track id before the first '~' names its source: "a~7" gives "a". Both "7" (no '~',
// so -1) and "~7" (an empty tag, so 0) give none.
std::optional<QString> tagOf(const QString& trackId) {
    const qsizetype cut = trackId.indexOf(QLatin1Char('~'));
    if (cut < 1) return std::nullopt;
    return trackId.left(cut);
}

} // namespace

QueuePersistence::QueuePersistence(PlayerService& service, Preferences& preferences, ks::Clock& clock, QObject* parent)
    : QObject(parent), service_(service), preferences_(preferences), clock_(clock) {}

// Detaching first keeps signals and timers from asking for another save during the teardown. A
// saveRounds() that is still waiting finds its QPointer null when it resumes and returns without
// touching a member.
QueuePersistence::~QueuePersistence() {
    detach();
    // A save still under way stops at its next step; whoever waits for it is let go now.
    done_ = asked_;
    settleWaiters();
}

// Detaches first, so that a second call does not connect the signal twice.
void QueuePersistence::attach() {
    detach();
    watch_ = connect(&service_, &PlayerService::changed, this, &QueuePersistence::onChange);
    period_ = clock_.makeTimer();
    period_->setRepeating(true);
    // The timer goes on ticking while playback is paused; those ticks just save nothing.
    period_->onTimeout = [this] {
        if (service_.playing()) save();
    };
    period_->start(periodMs);
}

// A change still waiting for its quiet period is dropped along with the timer, so whoever needs it
// stored has to call saveNow(). A save already under way goes on.
void QueuePersistence::detach() {
    if (watch_) disconnect(watch_);
    watch_ = {};
    quiet_.reset();
    period_.reset();
}

// Each change starts the wait again: changes at 0, 500 and 900 ms lead to one save at 1700 ms.
void QueuePersistence::onChange() {
    if (!quiet_) {
        quiet_ = clock_.makeTimer();
        quiet_->onTimeout = [this] { save(); };
    }
    quiet_->start(quietMs);
}

QCoro::Task<void> QueuePersistence::saveNow() {
    // The save asked for next covers whatever change the quiet timer was waiting to store.
    if (quiet_) quiet_->stop();
    save();
    // The rounds start running inside save(), so they may be through already, as when takeNow()
    // had nothing to store. A waiter added then would have no round left to release it.
    if (done_ >= asked_) co_return;
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    const QFuture<void> saved = waiter->future();
    // The waiter carries the number of its own request. If round 3 is running and this is request
    // 4, the end of round 3 sets done_ to 3 and leaves the waiter; the next round, which sees the
    // present state, releases it.
    waiters_.emplace_back(asked_, std::move(waiter));
    // Every round ends: making the text and writing the file each have their time limit.
    co_await saved;
}

// The task is not awaited; the coroutine runs on by itself. While it runs, raising asked_ is
// enough, since its loop condition sees the new number.
void QueuePersistence::save() {
    ++asked_;
    if (!saving_) saveRounds();
}

QCoro::Task<void> QueuePersistence::saveRounds() {
    QPointer<QueuePersistence> self(this);
    saving_ = true;
    while (done_ < asked_) {
        // Read before the round starts, so that requests made during it are not counted as
        // covered. If asked_ goes from 3 to 5 while round 3 runs, done_ becomes 3 and a single
        // further round covers both 4 and 5.
        const qint64 round = asked_;
        co_await saveRound();
        // The object may have been destroyed during the wait; its destructor has then released the
        // waiters.
        if (!self) co_return;
        done_ = std::max(done_, round);
        settleWaiters();
    }
    saving_ = false;
}

void QueuePersistence::settleWaiters() {
    // With done_ at 4, the waiters numbered 3 and 4 are finished and removed, and 5 stays.
    std::erase_if(waiters_, [this](const auto& waiter) {
        if (waiter.first > done_) return false;
        waiter.second->finish();
        return true;
    });
}

// Reads everything without a suspension point, so that index, position and entries belong to the
// same moment. None means that there is nothing to store, and the stored text stays as it is.
std::optional<QueuePersistence::Taken> QueuePersistence::takeNow() const {
    const std::optional<PlayerService::Parked>& parked = service_.parked();
    const CombinedBackend* backend = parked ? parked->backend : service_.backend();
    QList<QueueEntryPtr> entries = service_.entries();
    if (!backend) return std::nullopt;
    // An empty queue is stored only when it replaces one this run stored or put back: that is a
    // cleared queue. An empty service before the restore must not wipe the stored one.
    if (entries.isEmpty() && !holdsQueue_) return std::nullopt;

    ordered_json state = ordered_json::object();
    state["source"] = textOf(backend->sourceId());
    ordered_json sources = ordered_json::object();
    // Maps each source tag to its source id. stillApplies() later compares these ids with the
    // library's to tell whether a tag still means the same source.
    for (const auto& [tag, id] : backend->sourceIds()) sources[textOf(tag)] = textOf(id);
    state["sources"] = std::move(sources);
    state["label"] = textOf(service_.contextLabel());
    state["thumb"] = textOrNull(service_.contextThumb());
    state["index"] = entries.isEmpty() ? 0 : service_.currentIndex().value_or(0);
    state["positionMs"] = entries.isEmpty() ? 0 : ks::wholeMilliseconds(service_.queuePosition());
    state["endless"] = service_.endless();
    if (const ks::LibraryFilter libraries = service_.endlessLibraries()) {
        ordered_json list = ordered_json::array();
        // A QSet has no fixed order; sorting gives the same text for the same libraries.
        QStringList sorted(libraries->begin(), libraries->end());
        sorted.sort();
        for (const QString& id : std::as_const(sorted)) list.push_back(textOf(id));
        state["endlessLibraries"] = std::move(list);
    } else {
        state["endlessLibraries"] = nullptr;
    }
    // Without a radio both members are missing, which restoreFor() reads as no radio.
    if (const std::shared_ptr<const RadioMix> radio = service_.radio()) {
        state["radio"] = radio->seed().toJson();
        state["radioLabel"] = textOf(radio->label());
    }
    state["shuffle"] = service_.shuffled();
    state["repeat"] = textOf(toString(service_.repeat()));
    return Taken{std::move(state), std::move(entries)};
}

// Failures in making or storing the text are logged here and not thrown, so that the loop in
// saveRounds() goes on and its waiters are released after a failed save too.
QCoro::Task<void> QueuePersistence::saveRound() {
    QPointer<QueuePersistence> self(this);
    std::optional<Taken> taken = takeNow();
    if (!taken) co_return;
    // After a cleared queue this turns false, so later saves of the still empty queue end in
    // takeNow().
    holdsQueue_ = !taken->entries.isEmpty();

    auto build = std::make_shared<Build>();
    build->head = std::move(taken->head);
    ks::Slicer slicer(clock_);
    // The list is this round's own, so the service may edit its queue during a pause without
    // disturbing the loop.
    for (const QueueEntryPtr& entry : std::as_const(taken->entries)) {
        build->copies.push_back(EntryCopy{entry->track, entry->isExplicit, entry->from, entry->fromThumb, entry->fromId});
        if (slicer.isDue()) {
            co_await slicer.pause();
            if (!self) co_return;
        }
    }
    build->entries = std::move(taken->entries);
    taken.reset();

    // std::function may copy what it holds; with a shared pointer that copies a pointer and not
    // the whole queue.
    std::function<std::string()> work = [build] {
        // Taken out of the shared hold, so that the copies are let go here, not where the hold ends.
        Build mine = std::move(*build);
        return jsonTextOf(std::move(mine));
    };
    // Drops this thread's hold before the work starts, leaving the function as the sole owner.
    build.reset();
    std::optional<std::string> text;
    QString failure;
    try {
        QCoro::Task<std::optional<std::string>> making =
            ks::callInOwnThread<std::string>(std::move(work), clock_, buildLimitMs);
        text = co_await making;
        // No text and no exception means that the time limit ran out; 60'000 ms is told as 60 s.
        if (!text)
            failure = QStringLiteral("The queue was not made ready to store within %1 s.").arg(buildLimitMs / 1000);
    } catch (const std::exception& error) {
        failure = ks::messageOf(error);
    }
    // Needed before preferences_ is used, as that reference is a member of an object that may be
    // gone. After the storing below, only locals are read.
    if (!self) co_return;
    if (text) {
        try {
            QCoro::Task<void> storing = preferences_.setUtf8String(key, std::move(*text));
            co_await storing;
        } catch (const std::exception& error) {
            failure = ks::messageOf(error);
        }
    }
    if (!failure.isEmpty()) ks::debugLog(QStringLiteral("queue save failed: ") + failure);
}

// ---- reading

bool QueuePersistence::stillApplies(const ordered_json& state, const CombinedBackend* library,
                                    const QList<ks::Track>& tracks) {
    // The stored sources must be an object even for an empty queue, which then passes without a
    // library. Otherwise one track that does not match rejects the whole queue: for "a~7" the
    // library must have a tag "a", and its id must equal the one stored under "a".
    const ordered_json* stored = state.is_object() ? member(state, "sources") : nullptr;
    if (!stored || !stored->is_object()) return false;
    if (tracks.isEmpty()) return true;
    if (!library) return false;
    const auto present = library->sourceIds();
    for (const ks::Track& track : tracks) {
        const std::optional<QString> tag = tagOf(track.id);
        if (!tag) return false;
        const auto now = present.find(*tag);
        if (now == present.end()) return false;
        const ordered_json* then = member(*stored, textOf(*tag).c_str());
        if (!then || !then->is_string() || QString::fromStdString(then->get<std::string>()) != now->second) return false;
    }
    return true;
}

QCoro::Task<bool> QueuePersistence::restoreFor(CombinedBackend* library) {
    if (service_.hasQueue()) co_return false;
    if (!preferences_.contains(key)) co_return false;

    // Filled completely before the service sees it, so a text that turns out unreadable halfway
    // leaves the service unchanged.
    SavedQueue saved;
    QString unreadable;
    try {
        const std::optional<QString> text = preferences_.getString(key);
        if (!text) throw ks::Error(QStringLiteral("The stored queue is not a text."));
        const QByteArray bytes = text->toUtf8();
        // The last argument turns parse exceptions off; a broken text comes back as a discarded
        // value, checked next.
        const ordered_json state = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (state.is_discarded()) throw ks::Error(QStringLiteral("The stored queue is not JSON."));
        if (!state.is_object()) throw ks::Error(QStringLiteral("The stored queue is not a JSON object."));
        const ordered_json* entries = member(state, "entries");
        if (!entries) throw ks::Error(QStringLiteral("The stored queue has no entries."));
        if (!entries->is_array()) wrongType("entries", "a list");
        QList<ks::Track> tracks;
        bool withOrigins = false;
        for (const ordered_json& element : *entries) {
            if (!element.is_object()) wrongType("entries", "a list of objects");
            const ordered_json* track = member(element, "track");
            if (!track) throw ks::Error(QStringLiteral("An entry of the stored queue has no track."));
            if (!track->is_object()) wrongType("track", "an object");
            SavedQueue::Entry entry{ks::Track::fromJson(*track), flag(element, "explicit")};
            tracks.append(entry.track);
            saved.entries.append(std::move(entry));
            withOrigins = withOrigins || element.contains("from");
        }
        // A readable queue from other sources is left in the preferences, not set aside, so a
        // later call with a fitting library can still restore it.
        if (!stillApplies(state, library, tracks)) co_return false;
        if (saved.entries.isEmpty()) co_return false; // a cleared queue: nothing to put back
        // Clamped before the cast, so that a huge number does not wrap: 3000000000 becomes
        // 2147483647.
        saved.index = static_cast<int>(std::clamp<qint64>(whole(state, "index"), INT_MIN, INT_MAX));
        saved.position = std::chrono::milliseconds(whole(state, "positionMs"));
        saved.label = optionalText(state, "label").value_or(QString());
        saved.thumb = optionalText(state, "thumb");
        // One "from" in any entry is enough. The second pass then adds an origin for every entry,
        // also those without one, so that origins and entries line up by index.
        if (withOrigins) {
            QList<SavedQueue::Origin> origins;
            for (const ordered_json& element : *entries)
                origins.append(SavedQueue::Origin{optionalText(element, "from"), optionalText(element, "fromThumb"),
                                                  optionalText(element, "fromId")});
            saved.origins = std::move(origins);
        }
        saved.shuffle = flag(state, "shuffle");
        const std::optional<QString> repeat = optionalText(state, "repeat");
        saved.repeat = repeat ? repeatModeFromString(*repeat).value_or(RepeatMode::off) : RepeatMode::off;
        saved.endless = flag(state, "endless");
        saved.endlessLibraries = textSet(state, "endlessLibraries");
        if (const ordered_json* radio = member(state, "radio")) {
            // Caught here because the outer handler would give up the whole queue for a bad seed.
            try {
                saved.radioSeed = ks::RadioSeed::fromJson(*radio);
            } catch (const std::exception&) {
                saved.radioSeed.reset(); // an unreadable seed is no radio
            }
        }
        saved.radioLabel = optionalText(state, "radioLabel");
    } catch (const std::exception& failure) {
        unreadable = ks::messageOf(failure);
    }
    if (!unreadable.isEmpty()) {
        ks::debugLog(QStringLiteral("queue restore failed: ") + unreadable);
        setAsideStored(preferences_, key);
        co_return false;
    }

    QPointer<QueuePersistence> self(this);
    // A coroutine cannot await inside a catch block, so the failure is noted there and handled
    // after it. The stored text is not set aside in this case, as it was readable.
    bool failed = false;
    QString why;
    try {
        co_await service_.restore(library, std::move(saved));
    } catch (...) {
        failed = true;
        why = ks::messageOf(std::current_exception());
    }
    if (failed) {
        ks::debugLog(QStringLiteral("queue restore failed: ") + why);
        co_return false;
    }
    // From now on an emptied queue counts as cleared and is stored as such.
    if (self) holdsQueue_ = true;
    co_return true;
}

} // namespace app
