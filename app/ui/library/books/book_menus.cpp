/*
 * Builds the menus of the playing audiobook as lists of entries whose actions run later, when the
 * user picks them. The book menu is the outer one: its flyouts call the speed, sleep and chapter
 * builders when they are opened, so these show the state of that moment. Since a menu can outlive
 * the player, actions on the player hold it weakly and do nothing once it is gone. Playback calls
 * that take time run as detached tasks with a text for their failure.
 */
#include "app/ui/library/books/book_menus.h"

#include "app/books/book.h"
#include "app/books/bookshelf.h"
#include "app/commands/app_command.h"
#include "app/playback/book_player.h"
#include "app/playback/player_service.h"
#include "app/state/app_settings.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/library/books/book_actions.h"
#include "app/ui/library/books/book_labels.h"
#include "ks_core/base/detached_task.h"

#include <QPointer>

#include <cmath>

namespace app {

namespace {

// Makes an entry that acts when tapped; an empty icon name is passed by the plain lists of speeds,
// times and chapters.
FxMenuEntry line(const QString& label, const QString& icon, std::function<void()> onTap) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.onTap = std::move(onTap);
    return entry;
}

// Makes an entry that opens a further menu. It takes a function rather than a finished list, so
// the entries are built when the function is called.
FxMenuEntry flyout(const QString& label, const QString& icon, std::function<QList<FxMenuEntry>()> submenu) {
    FxMenuEntry entry;
    entry.label = label;
    entry.icon = icon;
    entry.submenu = std::move(submenu);
    return entry;
}

// The books' side of the player, as long as both are there.
BookPlayer* booksOf(const QPointer<PlayerService>& player) { return player ? player->books() : nullptr; }

} // namespace

QList<FxMenuEntry> BookMenus::speedEntries(PlayerService& player) {
    const BookPlayer* books = player.books();
    // Without a book side the menu still lists the speeds and marks normal speed.
    const double now = books ? books->speed() : 1.0;
    const QPointer<PlayerService> service = &player;
    QList<FxMenuEntry> out;
    for (const double step : BookLabels::speedSteps()) {
        // The step is captured by value, since the loop variable is gone by the time the entry is
        // tapped.
        FxMenuEntry entry = line(BookLabels::speedLabel(step), QString(), [service, step] {
            if (service) ks::runDetached(service->setSpeed(step), QStringLiteral("setting the speed failed: "));
        });
        // At most one line is marked, as the steps lie much further apart than the tolerance. A
        // speed between steps, such as 1.15 set with the wheel, marks none.
        entry.checked = std::abs(step - now) <= BookLabels::sameSpeed;
        out.append(entry);
    }
    return out;
}

QList<FxMenuEntry> BookMenus::sleepEntries(PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return {};
    const QPointer<PlayerService> service = &player;
    QList<FxMenuEntry> out;
    // A label exists just when a timer runs, so the heading, "Turn off" and the divider appear
    // together or not at all.
    if (const std::optional<QString> label = BookLabels::sleepLabel(player)) {
        out.append(FxMenuEntry::heading(books->sleepsAtChapterEnd() ? QStringLiteral("Stops at the end of this chapter")
                                                                    : QStringLiteral("Stops in ") + *label));
        out.append(line(QStringLiteral("Turn off"), QString(), [service] {
            if (BookPlayer* b = booksOf(service)) b->cancelSleep();
        }));
        out.append(FxMenuEntry::dividerLine());
    }
    for (const int minutes : BookLabels::sleepMinutes()) {
        out.append(line(BookLabels::sleepChoice(minutes), QString(), [service, minutes] {
            if (BookPlayer* b = booksOf(service)) b->sleepIn(std::chrono::minutes(minutes));
        }));
    }
    // With a single chapter its end would be no useful stop of its own, so the entry needs at
    // least two.
    if (books->chapters().size() >= 2) {
        out.append(line(QStringLiteral("End of chapter"), QString(), [service] {
            if (BookPlayer* b = booksOf(service)) b->sleepAtChapterEnd();
        }));
    }
    return out;
}

QList<FxMenuEntry> BookMenus::chapterEntries(PlayerService& player) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return {};
    const QPointer<PlayerService> service = &player;
    const QList<Chapter> chapters = books->chapters();
    const std::optional<int> current = books->chapterIndex();
    QList<FxMenuEntry> out;
    for (int i = 0; i < chapters.size(); ++i) {
        // The entry keeps the chapter's index, not the chapter, and the player resolves it against
        // its own list when tapped.
        FxMenuEntry entry = line(chapters.at(i).title, QString(), [service, i] {
            if (BookPlayer* b = booksOf(service)) ks::runDetached(b->playChapter(i), QStringLiteral("playing a chapter failed: "));
        });
        // An empty current index equals no number, so no line is marked when the player knows no
        // current chapter.
        entry.checked = current == i;
        // The span holds the chapter's end first and its start second; the line shows the start.
        entry.trailingText = formatDuration(books->chapterSpan(i).second);
        out.append(entry);
    }
    return out;
}

QList<FxMenuEntry> BookMenus::bookMenu(const LibraryContext& context, PlayerService& player,
                                       const std::optional<PageNavigator>& navigator) {
    const BookPlayer* books = player.books();
    if (!books || !books->book()) return {};
    const Book& book = *books->book();
    const QPointer<PlayerService> service = &player;
    const qsizetype chapters = books->chapters().size();
    QList<FxMenuEntry> out;

    // The action owns a copy of the context, because the caller's reference may be gone when the
    // entry is tapped.
    FxMenuEntry bookmark = line(QStringLiteral("Add bookmark…"), QStringLiteral("bookmark"), [context] {
        ks::runDetached(BookActions::addBookmark(context), QStringLiteral("adding a bookmark failed: "));
    });
    if (context.menu.settings)
        bookmark.shortcut = commandHint(QStringLiteral("playback.bookmark"), context.menu.settings->keymap()).value_or(QString());
    out.append(bookmark);

    // The bookmarks are read once, while the menu is built, and copied into the flyout. One added
    // later shows up when the book menu is built again.
    const QList<BookMark> marks = context.shelf ? context.shelf->marksOf(book.id) : QList<BookMark>();
    if (!marks.isEmpty()) {
        out.append(flyout(QStringLiteral("Bookmarks"), QStringLiteral("bookmark"), [service, marks] {
            QList<FxMenuEntry> lines;
            const BookPlayer* b = booksOf(service);
            // The book can end between building the menu and opening the flyout; the list is then
            // empty.
            if (!b || !b->book()) return lines;
            const QList<Chapter> all = b->chapters();
            for (const BookMark& mark : marks) {
                QString label = mark.note;
                // A mark without a note is named after the chapter it lies in. With one chapter or
                // none that name would tell nothing, and an empty list must not be indexed, so a
                // fixed word is used.
                if (label.isEmpty())
                    label = all.size() <= 1 ? QStringLiteral("Bookmark") : all.at(b->chapterAt(mark.file, mark.offset)).title;
                FxMenuEntry entry = line(label, QString(), [service, mark] {
                    if (BookPlayer* p = booksOf(service))
                        ks::runDetached(p->playPlace(mark.file, mark.offset), QStringLiteral("playing a bookmark failed: "));
                });
                // The mark's offset counts from the start of its file, so the time before that
                // file is added: 5 minutes into a file that starts at 30 minutes shows 35 minutes.
                entry.trailingText = formatDuration(b->book()->before(mark.file) + mark.offset);
                lines.append(entry);
            }
            return lines;
        }));
    }
    out.append(FxMenuEntry::dividerLine());

    if (chapters >= 2) {
        out.append(flyout(QStringLiteral("Chapters"), QStringLiteral("chapters"), [service] {
            return service ? chapterEntries(*service) : QList<FxMenuEntry>();
        }));
    }
    FxMenuEntry speed = flyout(QStringLiteral("Speed"), QStringLiteral("speed"), [service] {
        return service ? speedEntries(*service) : QList<FxMenuEntry>();
    });
    // This text is fixed when the menu is built, unlike the flyout's entries; a speed changed
    // later shows after the menu is built again.
    speed.trailingText = BookLabels::speedLabel(books->speed());
    out.append(speed);
    FxMenuEntry sleep = flyout(QStringLiteral("Sleep timer"), QStringLiteral("sleep"), [service] {
        return service ? sleepEntries(*service) : QList<FxMenuEntry>();
    });
    sleep.trailingText = BookLabels::sleepLabel(player).value_or(QString());
    out.append(sleep);

    // The page needs a navigator to open in, a book with files and the services that do the
    // opening; if one is missing, the divider is left out too.
    if (navigator && !book.files.isEmpty() && context.menu.services) {
        LibraryServices* services = context.menu.services;
        // The album is made now and copied into the action, since the book reference belongs to
        // the player and may not last until the tap. The services are kept as a plain pointer and
        // have to outlive the entry.
        const ks::Album album = BookActions::albumOf(book);
        const PageNavigator pages = *navigator;
        out.append(FxMenuEntry::dividerLine());
        out.append(line(QStringLiteral("Go to book"), QStringLiteral("audiobook"),
                        [services, pages, album] { services->goToAlbum(pages, album); }));
    }
    return out;
}

} // namespace app
