/*
 * Carries what is stored under a server's old source id over to its new id. The settle functions
 * work out the moves, pairs of old and new id, from the saved entries; moveSources then applies
 * them to the databases, the JSON files, the folders, the artists index, the preferences and,
 * last, the entries themselves. That order matters: when a step throws, the entries still hold the
 * old ids, so the same moves can be worked out again, and what was already moved is passed over.
 * Mover does the replacing in texts, keys and JSON values.
 */
#include "app/sources/source_moves.h"

#include "app/core/artists/artists_index_store.h"
#include "app/state/app_settings.h"
#include "app/state/preferences.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/db/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app::source_moves {
namespace {

using Json = nlohmann::ordered_json;

const QString subsonicKind = QStringLiteral("subsonic");
const QString ksServerKind = QStringLiteral("ksserver");

// The moves with the old ids longest first, so that an id that begins another never takes the
// longer one's place.
class Mover {
public:
    explicit Mover(const Moves& moves) {
        for (const auto& [from, to] : moves) byLength_.append({from, to});
        // For the key "volume.s:a.b" and the old ids "s:a" and "s:a.b", the shorter one would
        // match too, as a "." follows it, and leave ".b" behind.
        std::stable_sort(byLength_.begin(), byLength_.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }

    // The key with the first old id that stands in it after a "." (ending the key or followed
    // by ".") replaced, else none.
    std::optional<QString> key(const QString& key) const {
        for (const auto& [from, to] : byLength_) {
            const qsizetype at = key.indexOf(QLatin1Char('.') + from);
            if (at < 0) continue;
            // With "s:1" moved to "s:2", "eq.s:1.on" has its "." at 2 and `end` at 6, and becomes
            // "eq.s:2.on". In "eq.s:10" a "0" follows, so that is another id and stays.
            const qsizetype end = at + 1 + from.size();
            if (end != key.size() && key.at(end) != QLatin1Char('.')) continue;
            return key.left(at + 1) + to + key.mid(end);
        }
        return std::nullopt;
    }

    // An old id becomes its new id; a JSON text that holds one is rewritten; else none.
    std::optional<QString> string(const QString& text) const {
        for (const auto& [from, to] : byLength_)
            if (text == from) return to;
        if (!mayHold(text)) return std::nullopt;
        // The false makes the parser give a discarded value instead of throwing, so a sentence
        // that merely mentions an id is left alone.
        Json value = Json::parse(text.toStdString(), nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        // Dumped again just when something changed: dump() writes compact JSON, so an untouched
        // text keeps its spacing.
        if (!json(value)) return std::nullopt;
        return QString::fromStdString(value.dump());
    }

    // Moves the value in place; true when anything changed.
    bool json(Json& value) const {
        if (value.is_string()) {
            // string() and json() call each other, so JSON kept as a text inside JSON is moved
            // too.
            const auto moved = string(QString::fromStdString(value.get<std::string>()));
            if (!moved) return false;
            value = moved->toStdString();
            return true;
        }
        if (value.is_array()) {
            bool changed = false;
            // json() stands left of the ||, so elements after the first change are moved as well.
            for (Json& element : value) changed = json(element) || changed;
            return changed;
        }
        if (value.is_object()) {
            bool changed = false;
            // A member can't be renamed in place, so the object is built anew in the same order
            // and swapped in if anything changed.
            Json rebuilt = Json::object();
            for (auto& [name, member] : value.items()) {
                std::string movedName = name;
                if (const auto moved = string(QString::fromStdString(name))) {
                    movedName = moved->toStdString();
                    changed = true;
                }
                Json movedMember = member;
                changed = json(movedMember) || changed;
                // When the old and the new name are both members, the later one's value stands:
                // {"old": 1, "new": 2} becomes {"new": 2}.
                rebuilt[movedName] = std::move(movedMember);
            }
            if (changed) value = std::move(rebuilt);
            return changed;
        }
        return false;
    }

    std::optional<QStringList> list(const QStringList& list) const {
        QStringList moved;
        bool changed = false;
        for (const QString& element : list) {
            const auto each = string(element);
            moved.append(each.value_or(element));
            changed = changed || (each && *each != element);
        }
        if (!changed) return std::nullopt;
        return moved;
    }

private:
    bool mayHold(const QString& text) const {
        return std::any_of(byLength_.begin(), byLength_.end(), [&text](const auto& move) { return text.contains(move.first); });
    }

    QList<std::pair<QString, QString>> byLength_;
};

// Table names can't be bound as parameters, so they are quoted into the SQL, with inner quotes
// doubled: a"b becomes "a""b".
QString quotedIdentifier(QString name) {
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool isKey(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

QString madeServerId(const AppSettings& settings, const QString& id) {
    const IdMap made = settings.madeServerIds();
    // An id made earlier for this entry is used again, so that data already stored under it still
    // belongs to the server.
    if (const auto found = made.find(id); found != made.end()) return found->second;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Meant for Subsonic entries, though the kind is not checked. Without a server id the move is
// owed; without a sourceId or user there is nothing to compare, so none is.
bool owesMove(const SavedServer& saved) {
    if (!saved.serverId) return true;
    if (!saved.sourceId || !saved.user) return false;
    return *saved.sourceId != QStringLiteral("subsonic:") + *saved.serverId + QStringLiteral(":") + *saved.user;
}

QString safeName(const QString& sourceId) {
    QString safe = sourceId;
    // Goes by UTF-16 code unit: "subsonic:A:ann" becomes "subsonic_A_ann", and an emoji outside
    // the basic plane becomes two "_".
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                          u == '_' || u == '-';
        if (!kept) c = QLatin1Char('_');
    }
    return safe;
}

Moves subsonicMoves(const AppSettings& settings) {
    Moves moves;
    for (const SavedServer& saved : settings.savedServers()) {
        if (saved.kind != subsonicKind || !saved.serverId || !saved.user || !saved.sourceId) continue;
        // An entry with sourceId "subsonic:nas:80", serverId "A" and user "ann" gives the move to
        // "subsonic:A:ann"; once the sourceId says that, it gives none.
        const QString now = QStringLiteral("subsonic:") + *saved.serverId + QLatin1Char(':') + *saved.user;
        if (now != *saved.sourceId) moves[*saved.sourceId] = now;
    }
    return moves;
}

QCoro::Task<Moves> settleSubsonicIds(AppSettings& settings) {
    QList<SavedServer> entries = settings.savedServers();
    bool changed = false;
    for (SavedServer& saved : entries) {
        if (saved.kind != subsonicKind || saved.serverId) continue;
        saved.serverId = madeServerId(settings, saved.id);
        changed = true;
    }
    // Saved before the moves are worked out, because subsonicMoves reads the settings again and
    // passes over entries without a server id.
    if (changed) co_await settings.setServers(entries);
    co_return subsonicMoves(settings);
}

QCoro::Task<Moves> settleKsServerIds(AppSettings& settings, SecretReader readSecret) {
    Moves moves;
    for (const SavedServer& saved : settings.savedServers()) {
        if (saved.kind != ksServerKind || !saved.sourceId) continue;
        std::optional<QString> secret;
        try {
            secret = co_await readSecret(saved.secretKey());
        } catch (...) {
            continue; // stays on its old id for this start
        }
        if (!secret) continue;
        const Json record = Json::parse(secret->toStdString(), nullptr, false);
        if (!record.is_object()) continue;
        const auto key = record.find("key");
        if (key == record.end() || !key->is_string()) continue;
        const QString text = QString::fromStdString(key->get<std::string>());
        if (!isKey(text)) continue;
        const QString now = QStringLiteral("ksserver:") + text;
        if (now != *saved.sourceId) moves[*saved.sourceId] = now;
    }
    // These preferences are dropped, not moved. Removed here, they are gone when movePreferences
    // runs later, which would otherwise rename them to the new id.
    if (Preferences* preferences = settings.preferences(); preferences && !moves.empty()) {
        const QString prefix = QStringLiteral("ksserver.state.given.");
        for (const QString& key : preferences->keys()) {
            if (!key.startsWith(prefix)) continue;
            for (const auto& [from, to] : moves)
                if (key.endsWith(QLatin1Char('.') + from)) {
                    co_await preferences->remove(key);
                    break;
                }
        }
    }
    co_return moves;
}

void moveInDatabase(const QString& path, const Moves& moves) {
    if (!QFileInfo::exists(path)) return;
    ks::SqliteDb::Options options;
    options.mode = ks::SqliteDb::Mode::ReadWrite;
    ks::SqliteDb db = ks::SqliteDb::open(path, options);
    // Closed by its destructor, also when a step throws.
    db.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    QStringList tables;
    {
        // The block ends the statement before the tables are changed.
        ks::SqliteStatement list = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (list.step()) tables.append(list.text(0));
    }
    for (const QString& table : tables) {
        bool holdsSourceIds = false;
        {
            ks::SqliteStatement info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quotedIdentifier(table)));
            const int nameColumn = 1;
            while (info.step())
                if (info.text(nameColumn) == QStringLiteral("source_id")) holdsSourceIds = true;
        }
        if (!holdsSourceIds) continue;
        // OR IGNORE leaves a row on its old id when the new id would break a unique constraint, so
        // the row already there wins and the other rows still move. The parameters are bound new
        // id first.
        const QString update = QStringLiteral("UPDATE OR IGNORE %1 SET source_id = ? WHERE source_id = ?").arg(quotedIdentifier(table));
        for (const auto& [from, to] : moves) db.run(update, to, from);
    }
    db.close();
}

void moveInJsonFile(const QString& path, const Moves& moves) {
    QFile file(path);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly))
        throw ks::Error(QStringLiteral("The file %1 could not be read: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The whole file is taken as one JSON text. One that does not parse or holds no old id is not
    // written at all.
    const std::optional<QString> moved = Mover(moves).string(text);
    if (!moved) return;
    ks::writeFileAtomically(path, moved->toUtf8());
}

void moveFolder(const QString& from, const QString& to) {
    const QFileInfo source(from);
    // exists() follows links, so a link with a missing target needs the second test to be moved as
    // well.
    if (!source.exists() && !source.isSymLink()) return;
    const QString failed = QStringLiteral("The folder %1 could not be moved to %2.").arg(source.fileName(), QFileInfo(to).fileName());
    // Folders are merged file by file when the target is there, and its own files win. With a.jpg
    // and b.jpg in the old one and b.jpg in the new one, a.jpg moves and both b.jpg stay.
    // Subfolders and links are left where they are.
    if (QFileInfo(to).exists()) {
        QDir fromDir(from);
        const QFileInfoList entries = fromDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) continue;
            const QString target = QDir(to).filePath(entry.fileName());
            if (QFileInfo::exists(target)) continue;
            if (!QFile::rename(entry.filePath(), target)) throw ks::Error(failed);
        }
        return;
    }
    if (!QDir().mkpath(QFileInfo(to).absolutePath())) throw ks::Error(failed);
    if (!QDir().rename(from, to)) throw ks::Error(failed);
}

QCoro::Task<void> movePreferences(Preferences& preferences, Moves moves) {
    const Mover mover(moves);
    const QStringList keys = preferences.keys();
    for (const QString& key : keys) {
        // The saved servers are left to moveSources, which sets their source ids itself at the
        // end.
        if (key == QStringLiteral("servers") || key.startsWith(QStringLiteral("servers."))) continue;
        const std::optional<Json> value = preferences.value(key);
        if (!value) continue;
        const std::optional<QString> movedKey = mover.key(key);
        // The key and the value move independently. A value that already stands under the new key
        // is overwritten.
        const QString target = movedKey.value_or(key);
        bool valueChanged = false;
        if (value->is_string()) {
            const QString text = QString::fromStdString(value->get<std::string>());
            const std::optional<QString> moved = mover.string(text);
            valueChanged = moved && *moved != text;
            if (!valueChanged && !movedKey) continue;
            co_await preferences.setString(target, moved.value_or(text));
        } else if (const std::optional<QStringList> list = preferences.getStringList(key)) {
            const std::optional<QStringList> moved = mover.list(*list);
            valueChanged = moved.has_value();
            if (!valueChanged && !movedKey) continue;
            co_await preferences.setStringList(target, moved.value_or(*list));
        } else if (!movedKey) {
            continue;
        } else if (value->is_boolean()) {
            co_await preferences.setBool(target, value->get<bool>());
        } else if (value->is_number_integer()) {
            // Asked before is_number(), which is true for integers as well.
            co_await preferences.setInt(target, value->get<qint64>());
        } else if (value->is_number()) {
            co_await preferences.setDouble(target, value->get<double>());
        } else {
            continue; // no value of the five kinds: left where it is
        }
        // Removed after the new key is written, so a stop in between leaves both rather than
        // neither.
        if (movedKey) co_await preferences.remove(key);
    }
}

QCoro::Task<void> moveSources(Moves moves, AppSettings& settings, QString supportFolder) {
    if (moves.empty()) co_return;
    const QDir folder(supportFolder);
    for (const char* name : {"tags.db", "file_tags.db"}) moveInDatabase(folder.filePath(QString::fromLatin1(name)), moves);
    for (const char* name : {"lyrics/user.json", "lyrics/online.json"}) moveInJsonFile(folder.filePath(QString::fromLatin1(name)), moves);
    for (const auto& [from, to] : moves) {
        for (const char* pictures : {"artwork/artist-photos", "artwork/backgrounds"}) {
            const QDir parent(folder.filePath(QString::fromLatin1(pictures)));
            moveFolder(parent.filePath(safeName(from)), parent.filePath(safeName(to)));
        }
        const QDir index(folder.filePath(QStringLiteral("artists-index")));
        const QString oldFile = index.filePath(ArtistsIndexStore::fileName(from));
        const QString newFile = index.filePath(ArtistsIndexStore::fileName(to));
        // An index already there under the new id wins, and the old file stays.
        if (QFileInfo::exists(oldFile) && !QFileInfo::exists(newFile) && !QFile::rename(oldFile, newFile))
            throw ks::Error(QStringLiteral("The artists index of a server could not be moved to its new name."));
    }
    if (Preferences* preferences = settings.preferences()) co_await movePreferences(*preferences, moves);
    QList<SavedServer> entries = settings.savedServers();
    for (SavedServer& saved : entries)
        if (saved.sourceId)
            if (const auto found = moves.find(*saved.sourceId); found != moves.end()) saved.sourceId = found->second;
    // Once this is saved, the entries name the new ids and no longer give these moves, so a step
    // added after it would not be repeated if it failed.
    co_await settings.setServers(entries);
}

} // namespace app::source_moves
