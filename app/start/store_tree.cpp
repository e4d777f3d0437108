/*
 * Keeps a fixed table of 32 named slots and hands out the object in a slot by its type name. The
 * constructor copies names and watch modes from the table; the start then fills slots with give(),
 * create() or awaitOwner(), and readers call reach(), which makes a created object on first
 * demand. For observed slots watch() ties the object's changed() signal to noteChanged(), which
 * turns it into rebuild() with the slot's index and name.
 */
#include "app/start/store_tree.h"

#include "ks_core/base/error.h"

#include <QQmlEngine>

#include <algorithm>

namespace app {
namespace {

struct Kind {
    const char* type;
    StoreTree::Watch watch;
};

constexpr StoreTree::Watch observed = StoreTree::Watch::observed;
constexpr StoreTree::Watch plain = StoreTree::Watch::plain;

// The position in this table is the slot's index, used by entries_ and by rebuild(), and it also
// sets the order of disposal. The row count must equal StoreTree::size: an extra row does not
// compile, while a missing one would leave a null type name.
const Kind kinds[StoreTree::size] = {
    {"AppSettings", observed},      {"AppState", observed},          {"PlayerService", observed},
    {"EqController", observed},     {"PlayHistory", observed},       {"ListenBrainzScrobbler", observed},
    {"LastFmScrobbler", observed},  {"Bookshelf", observed},         {"PlaybackFailures", plain},
    {"Notices", plain},             {"ExclusiveOutput", observed},   {"CastController", observed},
    {"Updater", observed},          {"LinkInbox", observed},         {"LibraryFilter", observed},
    {"TurnedOff", observed},        {"ArtistSplits", observed},      {"ArtistBackgrounds", observed},
    {"TagStore", observed},         {"ArtistsPass", observed},       {"RatingsStore", observed},
    {"PlaylistsStore", observed},   {"SmartPlaylists", observed},    {"SavedRadios", observed},
    {"ArtworkFinder", plain},       {"SuggestionFinder", plain},     {"ApplePreviews", plain},
    {"PreviewPlayer", observed},    {"MiniPlayer", plain},           {"Tray", plain},
    {"CommandRunner", plain},       {"RemoteControl", observed},
};

} // namespace

const QStringList& StoreTree::types() {
    static const QStringList names = [] {
        QStringList list;
        for (const Kind& kind : kinds) list.append(QString::fromLatin1(kind.type));
        return list;
    }();
    return names;
}

// Sizes the vector once; entries hold a unique_ptr and so cannot be copied.
StoreTree::StoreTree(QObject* parent) : QObject(parent), entries_(size) {
    for (int i = 0; i < size; ++i) {
        entries_[i].type = types().at(i);
        entries_[i].watch = kinds[i].watch;
    }
}

StoreTree::~StoreTree() {
    // Created objects go with the tree, the innermost first.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) it->owned.reset();
}

void StoreTree::give(const QString& type, QObject* object) {
    const int index = indexOf(type);
    if (index < 0) throw ks::Error(QStringLiteral("The store tree has no entry for %1.").arg(type));
    // The slot keeps a QPointer, so it reads as null once the given object is destroyed.
    entries_[index].object = object;
    watch(index);
}

void StoreTree::create(const QString& type, std::function<QObject*()> make) {
    const int index = indexOf(type);
    if (index < 0) throw ks::Error(QStringLiteral("The store tree has no entry for %1.").arg(type));
    // Nothing is made here; the factory waits for the first reach().
    entries_[index].created = true;
    entries_[index].make = std::move(make);
}

void StoreTree::awaitOwner(const QString& type, const QString& owner) {
    const int index = indexOf(type);
    if (index < 0) throw ks::Error(QStringLiteral("The store tree has no entry for %1.").arg(type));
    entries_[index].owner = owner;
}

QObject* StoreTree::reach(const QString& type) {
    const int index = indexOf(type);
    if (index < 0) return nullptr;
    Entry& entry = entries_[index];
    // A factory that returns null leaves owned empty and is tried again at the next call. It must
    // not reach its own type, since the slot stays empty until it returns and the call would
    // recurse.
    if (entry.created && !entry.owned && entry.make) {
        entry.owned.reset(entry.make());
        entry.object = entry.owned.get();
        watch(index);
    }
    // A screen that reaches an object without a parent must not make the QML engine its owner,
    // which would delete it with the screen's script objects: the composition root owns them all.
    if (entry.object) QQmlEngine::setObjectOwnership(entry.object.data(), QQmlEngine::CppOwnership);
    return entry.object.data();
}

int StoreTree::observedCount() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.watch == Watch::observed; }));
}

void StoreTree::watch(int index) {
    Entry& entry = entries_[index];
    if (entry.watch != Watch::observed || !entry.object) return;
    // Every store says `changed()`; an object without that signal has nothing to tell.
    if (entry.object->metaObject()->indexOfSignal("changed()") < 0) return;
    // UniqueConnection keeps an object given twice from reporting each change twice.
    connect(entry.object.data(), SIGNAL(changed()), this, SLOT(noteChanged()), Qt::UniqueConnection);
}

void StoreTree::noteChanged() {
    // sender() is set only while a signal runs this slot, so a direct call would not work. The
    // loop goes on after a match because one object may fill several slots.
    QObject* from = sender();
    for (int i = 0; i < size; ++i)
        if (entries_[i].object == from && entries_[i].watch == Watch::observed) Q_EMIT rebuild(i, entries_[i].type);
}

} // namespace app
