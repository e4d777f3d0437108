/*
 * Turns the chosen tracks into one sheet session: the sources and albums behind them, the fields
 * that can be edited or are kept, the loaded texts, and the model built from all of these. `open`
 * does this reading once; afterwards the session carries the pending cover and the close guard
 * beside the model. The pending cover is either new bytes or a removal mark, and the two setters
 * keep them from being held together.
 */
#include "app/ui/tag_sheet/tag_sheet_session.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/info/edit_values.h"

namespace app {

using ks::ItemKind;

namespace {

// What is not a string, a list or a bool falls through to QString::number, so a new kind of value
// needs its own branch unless it is a number.
QString textOf(const std::optional<ks::MetadataValue>& value, bool names) {
    if (!value) return {};
    return std::visit(
        [names](const auto& held) -> QString {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, QString>) return held;
            else if constexpr (std::is_same_v<Held, QStringList>)
                return held.join(names ? QStringLiteral("; ") : QStringLiteral(", "));
            else if constexpr (std::is_same_v<Held, bool>) return held ? QStringLiteral("true") : QStringLiteral("false");
            else return QString::number(held);
        },
        *value);
}

} // namespace

QHash<SheetColumn, QString> loadedTexts(const EditTarget& target) {
    QHash<SheetColumn, QString> texts;
    for (SheetColumn column : allColumns()) {
        const auto& field = columnInfo(column).field;
        if (!field) continue;
        // Genres are read from the target's own list and not through value(): Rock and Jazz load
        // as "Rock, Jazz".
        if (column == SheetColumn::genre) {
            texts.insert(column, target.genres.join(QStringLiteral(", ")));
            continue;
        }
        const bool names = holdsNames(column);
        texts.insert(column, textOf(target.value(*field), names));
    }
    return texts;
}

std::shared_ptr<TagSheetSession> TagSheetSession::open(CombinedBackend& library, const Settings& settings,
                                                       const QList<EditTarget>& targets, const QString& label) {
    std::shared_ptr<TagSheetSession> session(new TagSheetSession);
    // Only the address is kept, so the library has to outlive the session.
    session->library_ = &library;
    session->label_ = label;
    QStringList ids;
    for (const EditTarget& target : targets) ids.append(target.id);
    session->owners_ = ownersFor(library, ids);
    for (const EditTarget& target : targets) {
        if (!target.albumId) continue;
        // One entry per album id, in the order of first appearance: tracks on a, b, a give a, b.
        const auto known = std::find_if(session->artItems_.begin(), session->artItems_.end(),
                                        [&](const SheetAlbum& album) { return album.albumId == *target.albumId; });
        if (known == session->artItems_.end())
            session->artItems_.append({*target.albumId, target.library});
        else
            known->library = target.library; // the last track's library holds
    }
    // A union: one track that can take a field is enough to put it in the set.
    ks::MetadataFieldSet editable;
    for (const EditTarget& target : targets) editable.unite(library.editableFieldsFor(target.id, ItemKind::track));
    const bool books = EditValues::editsBook(targets, settings.bookLibraries);
    // Going through allColumns() fixes the order and skips saved names that no longer match a
    // column. No saved choice stays unset, which is different from an empty one.
    std::optional<QList<SheetColumn>> chosen;
    if (settings.columns) {
        chosen.emplace();
        for (SheetColumn column : allColumns())
            if (settings.columns->contains(toString(column))) chosen->append(column);
    }
    const bool oneSource = session->owners_.size() == 1;
    QList<SheetRow> rows;
    rows.reserve(targets.size());
    for (const EditTarget& target : targets) {
        SheetRow row;
        row.id = target.id;
        row.library = target.library;
        row.file = target.file;
        row.genres = target.genres;
        if (!oneSource) row.editable = library.editableFieldsFor(target.id, ItemKind::track);
        const ks::MetadataFieldSet kept = library.keptFields(target.id, ItemKind::track, target.albumId);
        for (SheetColumn column : allColumns()) {
            const auto& field = columnInfo(column).field;
            if (field && kept.contains(*field)) row.kept.insert(column);
        }
        row.loaded = loadedTexts(target);
        rows.append(std::move(row));
    }
    session->model_ = std::make_unique<TagSheetModel>(books, std::move(editable), std::move(rows), std::move(chosen));
    return session;
}

// Passing nullopt drops the held bytes but leaves a removal mark standing, so undoing any cover
// choice takes both setters.
void TagSheetSession::setNewArt(std::optional<QByteArray> bytes) {
    newArt_ = std::move(bytes);
    if (newArt_) artRemoved_ = false;
}

void TagSheetSession::setArtRemoved(bool removed) {
    artRemoved_ = removed;
    if (removed) newArt_.reset();
}

// Every source has to agree, and the answer is worked out on the first call and then remembered. A
// sheet without albums gets false before a source is asked.
bool TagSheetSession::canSetArt() const {
    if (!canSetArt_)
        canSetArt_ = !artItems_.isEmpty() && std::all_of(owners_.begin(), owners_.end(), [](ks::MusicBackend* owner) {
            return owner->canSetArtwork(ItemKind::album);
        });
    return *canSetArt_;
}

bool TagSheetSession::canRemoveArt() const {
    if (!canRemoveArt_)
        canRemoveArt_ = !artItems_.isEmpty() && std::all_of(owners_.begin(), owners_.end(), [](ks::MusicBackend* owner) {
            return owner->canRemoveArtwork(ItemKind::album);
        });
    return *canRemoveArt_;
}

void TagSheetSession::setCloseGuard(CloseGuard guard, const void* owner) {
    closeGuard_ = std::move(guard);
    guardOwner_ = owner;
}

// If view B has set its guard before view A is destroyed, the owner is B and the late call from A
// changes nothing.
void TagSheetSession::clearCloseGuard(const void* owner) {
    if (guardOwner_ != owner) return;
    closeGuard_ = nullptr;
    guardOwner_ = nullptr;
}

} // namespace app
