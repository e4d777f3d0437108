/*
 * Keeps the shell's page history as plain descriptions and tells the page stack what to do by
 * signal. Each move updates the lists first, then emits its request, then changed(), so a listener
 * to either signal reads the finished state. Sections and playlists replace the whole history,
 * while push, back and forward move pages between the open list and the forward list. Opening a
 * page, a section or a playlist also clears the visualizer flag.
 */
#include "app/ui/shell/frame/shell_navigator.h"

namespace app {

namespace {

QVariantMap page(const QString& type, const QString& title, const QVariantMap& properties = {}) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("title"), title}, {QStringLiteral("properties"), properties}};
}

} // namespace

ShellNavigator::ShellNavigator(QObject* parent) : QObject(parent) {}

QString ShellNavigator::titleOf(NavSection section) {
    switch (section) {
    case NavSection::home: return QStringLiteral("Home");
    case NavSection::albums: return QStringLiteral("Albums");
    case NavSection::artists: return QStringLiteral("Artists");
    case NavSection::composers: return QStringLiteral("Composers");
    case NavSection::tracks: return QStringLiteral("Tracks");
    case NavSection::genres: return QStringLiteral("Genres");
    case NavSection::radios: return QStringLiteral("Radios");
    case NavSection::favorites: return QStringLiteral("Favorites");
    case NavSection::books: return QStringLiteral("Books");
    }
    return {};
}

QVariantMap ShellNavigator::rootFor(NavSection section) {
    const QString title = titleOf(section);
    switch (section) {
    case NavSection::home: return page(QStringLiteral("HomeScreen"), title);
    case NavSection::albums: return page(QStringLiteral("AllAlbumsScreen"), title);
    // Artists and composers share one page type; only this property tells them apart.
    case NavSection::artists:
        return page(QStringLiteral("ArtistsScreen"), title, {{QStringLiteral("composers"), false}});
    case NavSection::composers:
        return page(QStringLiteral("ArtistsScreen"), title, {{QStringLiteral("composers"), true}});
    case NavSection::tracks: return page(QStringLiteral("TracksScreen"), title);
    case NavSection::genres: return page(QStringLiteral("GenresScreen"), title);
    case NavSection::radios: return page(QStringLiteral("RadiosScreen"), title);
    case NavSection::favorites: return page(QStringLiteral("FavoritesScreen"), title);
    case NavSection::books: return page(QStringLiteral("BooksScreen"), title);
    }
    return {};
}

QVariantMap ShellNavigator::playlistPage(const QVariantMap& playlist) {
    QVariantMap properties{{QStringLiteral("playlist"), playlist}};
    // The tracks to select once the page has read the playlist.
    if (playlist.contains(QStringLiteral("select"))) properties.insert(QStringLiteral("select"), playlist.value(QStringLiteral("select")));
    QVariantMap made = page(QStringLiteral("PlaylistScreen"), playlist.value(QStringLiteral("name")).toString(), properties);
    // Marks the description itself, beside its properties; searchScope() reads it from the top
    // page to set `here`.
    made.insert(QStringLiteral("playlistPage"), true);
    return made;
}

// The scope follows the root and `here` follows the top page, so the two can differ: a playlist
// page pushed over Albums gives the scope "albums" with `here` true.
ShellNavigator::SearchScope ShellNavigator::searchScope() const {
    SearchScope found;
    found.here = top().value(QStringLiteral("playlistPage")).toBool();
    // No section means that a playlist is the root, or that nothing has been started yet.
    if (!section_) {
        found.scope = QStringLiteral("playlists");
        return found;
    }
    switch (*section_) {
    case NavSection::albums:
    case NavSection::artists:
    case NavSection::composers:
    case NavSection::tracks:
    case NavSection::radios:
    case NavSection::books: found.scope = toString(*section_); break;
    case NavSection::home:
    case NavSection::genres:
    case NavSection::favorites: found.scope = QStringLiteral("all"); break;
    }
    return found;
}

QVariantMap ShellNavigator::searchScopeMap() const {
    const SearchScope found = searchScope();
    return {{QStringLiteral("scope"), found.scope}, {QStringLiteral("here"), found.here}};
}

void ShellNavigator::start(NavSection section) {
    section_ = section;
    playlistId_.reset();
    pages_ = {rootFor(section)};
    forward_.clear();
    Q_EMIT rootRequested(pages_.last());
    Q_EMIT changed();
}

void ShellNavigator::setVisualizerShown(bool shown) {
    if (visualizerShown_ == shown) return;
    visualizerShown_ = shown;
    Q_EMIT changed();
}

void ShellNavigator::push(const QVariantMap& page) {
    // A description without a type cannot be made into a page, so it is dropped before any state
    // changes.
    if (page.value(QStringLiteral("type")).toString().isEmpty()) return;
    pages_.append(page);
    // A step forward comes through here too and must keep the rest of the list. With A, B, C open,
    // two steps back leave C, B in it; forward then reopens B and C still waits.
    if (!forwarding_) forward_.clear();
    // Opening any page leaves the visualizer.
    visualizerShown_ = false;
    Q_EMIT pushRequested(page);
    Q_EMIT changed();
}

void ShellNavigator::replaceTop(const QVariantMap& page) {
    if (page.value(QStringLiteral("type")).toString().isEmpty()) return;
    // With nothing to replace this is an ordinary push, which also empties the forward list.
    if (pages_.isEmpty()) {
        push(page);
        return;
    }
    pages_.last() = page;
    visualizerShown_ = false;
    Q_EMIT replaceTopRequested(page);
    Q_EMIT changed();
}

void ShellNavigator::back() {
    if (visualizerShown_) {
        setVisualizerShown(false);
        return;
    }
    // The root page has nothing under it: back leaves it, and the forward list, as they are.
    if (pages_.size() < 2) return;
    forward_.append(pages_.takeLast());
    Q_EMIT popRequested();
    Q_EMIT changed();
}

void ShellNavigator::forward() {
    if (forward_.isEmpty()) return;
    const QVariantMap page = forward_.takeLast();
    forwarding_ = true;
    // The description has already left the forward list, and push() puts it back on the open
    // pages; the flag around the call is what saves the remaining entries.
    push(page);
    forwarding_ = false;
}

void ShellNavigator::select(const QString& section) {
    // A name that matches no section changes nothing.
    if (const auto chosen = enumFromString<NavSection>(section)) select(*chosen);
}

// Choosing the section already shown is not skipped: it drops the pages above the root and calls
// onSectionChosen again.
void ShellNavigator::select(NavSection section) {
    visualizerShown_ = false;
    section_ = section;
    playlistId_.reset();
    replaceRoot(rootFor(section));
    if (onSectionChosen) onSectionChosen(section);
}

void ShellNavigator::openPlaylist(const QVariantMap& playlist) {
    const QString id = playlist.value(QStringLiteral("id")).toString();
    // Without an id the current root stays. Past this point the section is cleared and the id set,
    // the reverse of select(), so a section and a playlist are never both the root.
    if (id.isEmpty()) return;
    visualizerShown_ = false;
    section_.reset();
    playlistId_ = id;
    replaceRoot(playlistPage(playlist));
}

void ShellNavigator::replaceRoot(const QVariantMap& page) {
    // The forward list belongs to the history being dropped, so it goes with it.
    pages_ = {page};
    forward_.clear();
    Q_EMIT rootRequested(page);
    Q_EMIT changed();
}

} // namespace app
