#pragma once

#include "app/state/insertion_map.h"
#include "app/sources/saved_server.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {
class AppSettings;
class Preferences;
} // namespace app

// Source ids of Subsonic and KS Server sources changed form once. Everything kept under the old
// id of a source (preference keys and values, rows of the kept-tags and file-tags databases, the
// lyrics caches, artist picture and background folders, the artists index file, the saved entry)
// follows it to the new one at start. A run that stops half way leaves the saved entries on their
// old ids, so the next start works out the same moves and runs them again.
namespace app::source_moves {

// Old source id to new source id, in the order the moves were found.
using Moves = InsertionMap<QString, QString>;
// Reads one secret by key.
using SecretReader = std::function<QCoro::Task<std::optional<QString>>(QString key)>;

// Whether a saved Subsonic entry still owes the move of its data to the source id that its
// server id and user give ("subsonic:" + server id + ":" + user).
bool owesMove(const SavedServer& saved);

// Gives every Subsonic entry without a server id one (the one remembered for its id, else a new
// UUID), saves the entries when any changed, and answers subsonicMoves.
QCoro::Task<Moves> settleSubsonicIds(AppSettings& settings);
// The moves of the Subsonic entries whose stored source id is not yet "subsonic:<server id>:<user>".
Moves subsonicMoves(const AppSettings& settings);
// The moves of the KS Server entries whose secret knows the server key; drops the turned-off sync
// marks ("ksserver.state.given.*.<old id>") of the moved ones.
QCoro::Task<Moves> settleKsServerIds(AppSettings& settings, SecretReader readSecret);

// Moves everything kept under the old ids in the support folder and the preferences, then the
// saved entries. Nothing without moves; a failing step throws and leaves the rest undone.
QCoro::Task<void> moveSources(Moves moves, AppSettings& settings, QString supportFolder);
// Rewrites keys that name an old id and values that are or hold one (JSON texts, nested too),
// but never the saved servers ("servers", "servers.*").
QCoro::Task<void> movePreferences(Preferences& preferences, Moves moves);

// The steps on their own, for the tests.
void moveInDatabase(const QString& path, const Moves& moves);
void moveInJsonFile(const QString& path, const Moves& moves);
void moveFolder(const QString& from, const QString& to);
// Every character but A-Z, a-z, 0-9, ".", "_" and "-" as "_".
QString safeName(const QString& sourceId);

} // namespace app::source_moves
