/*
 * Holds the fixed plan of the program's start as data: a table of 64 numbered rows, with no code
 * that runs them. Whoever performs the start walks the list from front to back, so a row's
 * position is its moment in the start, and its number identifies it in a StepDone record. A row
 * with an empty owner is run; a row with an owner is recorded as waiting for that part. The table
 * is built on the first call of startSteps() and then shared read-only by its callers.
 */
#include "app/start/start_steps.h"

namespace app {
namespace {

// Owner names used by more than one row live here as constants, so that the rows of one part carry
// the same text. They are built during static initialisation and copied into the table later, so
// startSteps() must not be called from the static initialiser of another source file, where these
// strings may not exist yet.
const QString desktop = QStringLiteral("desktop integration and scrobbling");
const QString shell = QStringLiteral("shell, navigation and windows");
const QString artwork = QStringLiteral("artwork and suggestions");
// Marks steps 51, 52 and 61. The rows of one owner need not stand together: the art is made at 51
// and started at 61, once the window steps between them have had their turn.
const QString nowPlaying = QStringLiteral("the now-playing views");

} // namespace

// Returns a reference to one list that lives until the program ends, so callers can keep the
// reference or pointers to its rows.
const QList<StartStep>& startSteps() {
    // A function-local static is built once, even when two threads make the first call together.
    // The numbers are written by hand and run from 1 to 64 without a gap, so step n sits at index
    // n - 1, as step 20 at index 19. A row put in the middle means renumbering the rows after it,
    // and the count stated in the header changes too.
    static const QList<StartStep> steps{
        {1, QStringLiteral("playback bridge and its libmpv properties"), {}},
        {2, QStringLiteral("equalizer engine over the bridge"), {}},
        {3, QStringLiteral("output watcher, capabilities and equalizer controller"), {}},
        {4, QStringLiteral("player service with play log, saved volume, quality and levelling"), {}},
        {5, QStringLiteral("levelling follows the settings"), {}},
        {6, QStringLiteral("equalizer headroom follows the player"), {}},
        {7, QStringLiteral("equalizer track scan"), {}},
        {8, QStringLiteral("loudness store and loudness scan, not waited for"), {}},
        {9, QStringLiteral("system media controls"), {}},
        {10, QStringLiteral("playback reporter every 10 s"), {}},
        {11, QStringLiteral("secret store"), {}},
        {12, QStringLiteral("command runner and remote control"), shell},
        {13, QStringLiteral("ListenBrainz and Last.fm scrobblers"), desktop},
        {14, QStringLiteral("play counter"), desktop},
        {15, QStringLiteral("scrobbler queues read"), desktop},
        {16, QStringLiteral("source moves"), {}},
        {17, QStringLiteral("play history"), {}},
        {18, QStringLiteral("playback failures"), {}},
        {19, QStringLiteral("notices"), {}},
        {20, QStringLiteral("cast controller"), QStringLiteral("casting")},
        {21, QStringLiteral("output reports and exclusive output"), {}},
        {22, QStringLiteral("queue persistence"), {}},
        {23, QStringLiteral("bookshelf and book player"), {}},
        {24, QStringLiteral("track places and where tracks and books resume"), {}},
        {25, QStringLiteral("package information"), {}},
        {26, QStringLiteral("opened files and the combined library"), {}},
        {27, QStringLiteral("files of the command line opened"), {}},
        {28, QStringLiteral("how the window first shows"), {}},
        {29, QStringLiteral("media controls ready"), {}},
        {30, QStringLiteral("window state"), {}},
        {31, QStringLiteral("kept hidden at login"), {}},
        {32, QStringLiteral("second windows"), {}},
        {33, QStringLiteral("main window instead of the mini player"), {}},
        {34, QStringLiteral("kept hidden for the mini player"), {}},
        {35, QStringLiteral("library filter and playlists order"), {}},
        {36, QStringLiteral("turned-off items"), {}},
        {37, QStringLiteral("artist splits and artist backgrounds"), {}},
        {38, QStringLiteral("kept-tags store"), {}},
        {39, QStringLiteral("artists index store"), {}},
        {40, QStringLiteral("file-tags store and file-tag reading"), {}},
        {41, QStringLiteral("artist photos"), {}},
        {42, QStringLiteral("artist moves followed by the stores"), {}},
        {43, QStringLiteral("audiobook libraries for the player"), {}},
        {44, QStringLiteral("updater"), desktop},
        {45, QStringLiteral("links inbox and the file-batch chain"), {}},
        {46, QStringLiteral("saved radios"), {}},
        {47, QStringLiteral("artwork finder and its sources"), artwork},
        {48, QStringLiteral("left-over hidden browsers swept"), artwork},
        {49, QStringLiteral("suggestion finder"), artwork},
        {50, QStringLiteral("similar artists for radio mixes"), artwork},
        {51, QStringLiteral("now-playing art"), nowPlaying},
        {52, QStringLiteral("mini player"), nowPlaying},
        {53, QStringLiteral("files handed over later"), {}},
        {54, QStringLiteral("tray"), desktop},
        {55, QStringLiteral("taskbar preview"), desktop},
        {56, QStringLiteral("close, tray and quit hooks"), {}},
        {57, QStringLiteral("live resize"), {}},
        {58, QStringLiteral("store tree and app view"), {}},
        {59, QStringLiteral("app view runs"), {}},
        {60, QStringLiteral("window shown on the first frame"), {}},
        {61, QStringLiteral("now-playing art started"), nowPlaying},
        {62, QStringLiteral("start away at login"), {}},
        {63, QStringLiteral("file manager and login entries"), desktop},
        {64, QStringLiteral("taskbar preview started"), desktop},
    };
    return steps;
}

} // namespace app
