/*
 * Holds what the smart playlist editor edits (name, limit, rule rows, any or all, sort), feeds a
 * live preview and saves the result. The constructor starts two detached reads, of the library and
 * of the genres; the library's outcome is shared, so the preview receives it and saveNow() waits
 * for the same one. The calls that change the rules, sort or limit emit their signals and then
 * notify the preview: showSoon() while text is typed, showNow() after a pick. The model can go
 * away while a coroutine waits, so each one keeps its own copy of alive_ and tests it, then
 * disposed_, before it touches a member again.
 */
#include "app/ui/smart_editor/smart_editor_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/core/combined/combined_ids.h"
#include "app/smart/smart_playlists.h"
#include "app/state/playlists_store.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"

namespace app {

namespace {

// The value hints and unit words of the fields; the others have none.
QString hintFor(SmartField field) {
    switch (field) {
    case SmartField::artist: return QStringLiteral("Miles Davis");
    case SmartField::composer: return QStringLiteral("Johann Sebastian Bach");
    case SmartField::conductor: return QStringLiteral("Herbert von Karajan");
    case SmartField::lyricist: return QStringLiteral("Bernie Taupin");
    case SmartField::genre: return QStringLiteral("Jazz");
    case SmartField::mood: return QStringLiteral("Calm");
    case SmartField::releaseType: return QStringLiteral("Live");
    case SmartField::recordLabel: return QStringLiteral("Warp");
    case SmartField::year: return QStringLiteral("1994");
    case SmartField::originalYear: return QStringLiteral("1971");
    case SmartField::bpm: return QStringLiteral("120");
    case SmartField::format: return QStringLiteral("flac");
    // A field without a hint still gets its key in the map built by rows(), with no text in it.
    default: return {};
    }
}

QString unitFor(SmartField field) {
    switch (field) {
    case SmartField::bpm: return QStringLiteral("bpm");
    case SmartField::rating: return QStringLiteral("stars");
    case SmartField::lastPlayed:
    case SmartField::added: return QStringLiteral("days");
    case SmartField::length: return QStringLiteral("min");
    default: return {};
    }
}

// One entry of a chooser. Entries carry no id: the position in the list is what chooseField,
// chooseOp and chooseSort take back.
QVariantMap choice(const QString& label, bool checked) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("checked"), checked}};
}

} // namespace

// services and playlist are moved into the members, so the body must read services_ and playlist_,
// not the parameters.
SmartEditorModel::SmartEditorModel(Services services, std::optional<ks::Playlist> playlist,
                                   std::optional<SmartRules> rules, QObject* parent)
    : QObject(parent), services_(std::move(services)), playlist_(std::move(playlist)) {
    if (playlist_) name_ = playlist_->title;
    if (rules) {
        // The limit is kept as text, the way the user types it, and is turned into a number only
        // by limitOf().
        if (rules->limit) limit_ = QString::number(*rules->limit);
        for (const SmartRule& rule : rules->rules) rows_.append(SmartRow{rule.field, rule.op, rule.value});
        any_ = rules->any;
        sort_ = rules->sort;
    } else {
        // Without rules the editor opens with one blank genre row, so there is a line to fill in.
        rows_.append(SmartRow{SmartField::genre, SmartOp::equals, QString()});
    }
    const std::optional<QString> home = playlist_ ? std::optional<QString>(playlist_->id) : std::nullopt;
    ks::Clock& clock = services_.clock ? *services_.clock : ks::Clock::system();
    // The preview keeps no rules of its own here: it gets a callback that asks current() for the
    // rules as they stand. The callback captures this, so the preview must not outlive the model,
    // which owns it. fromText() can be called already because services_ and playlist_ are set.
    preview_ = std::make_unique<SmartPreview>(services_.backend, services_.smart, home, fromText(),
                                              [this] { return current(); }, clock);
    connect(preview_.get(), &SmartPreview::changed, this, &SmartEditorModel::previewChanged);
    // Must come after preview_ is made. A QCoro::Task runs at once up to its first wait, and with
    // no library service readLibrary() reaches preview_->takeSnapshot() without waiting at all.
    ks::runDetached(readLibrary(), QStringLiteral("smart editor library not read: "));
    ks::runDetached(readGenres(), QStringLiteral("smart editor genres not read: "));
}

// The flag is shared with the running coroutines and outlives the model. It is cleared so that one
// resuming later finds false and leaves the destroyed members alone.
SmartEditorModel::~SmartEditorModel() {
    *alive_ = false;
    preview_->dispose();
}

QCoro::Task<void> SmartEditorModel::readLibrary() {
    // Both pointers are copied before the wait, since after it the model, and alive_ and library_
    // with it, may be gone.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<SharedOutcome<SmartSnapshot>> outcome = library_;
    SmartSnapshot snapshot;
    try {
        // A missing library takes the same path as a failed read: the message lands in
        // snapshot.failure, snapshot.library stays empty and no exception leaves the coroutine.
        if (!services_.library) throw ks::Error(QStringLiteral("No library is open."));
        QCoro::Task<SmartLibrary> reading = services_.library();
        snapshot.library = co_await std::move(reading);
    } catch (...) {
        snapshot.failure = ks::messageOf(std::current_exception());
    }
    // Finished before the alive test and on failure too, because a save may be waiting for this
    // outcome. It would otherwise wait forever, even one that is to complete after the dialog has
    // closed.
    outcome->finish(snapshot);
    // The order of the tests matters: disposed_ is a member and may be read only once *alive has
    // shown that the model still exists.
    if (*alive && !disposed_) preview_->takeSnapshot(snapshot);
}

QCoro::Task<void> SmartEditorModel::readGenres() {
    if (!services_.genres) co_return;
    const std::shared_ptr<bool> alive = alive_;
    QStringList genres;
    try {
        QCoro::Task<QStringList> reading = services_.genres();
        genres = co_await std::move(reading);
    } catch (...) {
        // No suggestions then; nothing to report.
        co_return;
    }
    if (!*alive || disposed_) co_return;
    genres_ = std::move(genres);
    Q_EMIT genresChanged();
}

QString SmartEditorModel::title() const {
    return isNew() ? QStringLiteral("New smart playlist") : QStringLiteral("Edit smart playlist");
}

QString SmartEditorModel::subtitle() const {
    return isNew() ? QStringLiteral("Set the rules once. Kestrand fills the playlist and keeps it up to date.")
                   : QStringLiteral("Change the rules. Kestrand brings the playlist in line with them.");
}

QString SmartEditorModel::saveLabel() const {
    return isNew() ? QStringLiteral("Create playlist") : QStringLiteral("Save changes");
}

void SmartEditorModel::setName(const QString& name) {
    // An unchanged text emits nothing, so a field that writes back what it was just given causes
    // no further round. The preview is not told of a new name, as current() does not contain it.
    if (name == name_) return;
    name_ = name;
    Q_EMIT changed();
}

void SmartEditorModel::setLimitText(const QString& text) {
    if (text == limit_) return;
    // Text that is no valid limit is kept as well, so the user can go on typing; until it parses,
    // it counts as no limit.
    limit_ = text;
    Q_EMIT changed();
    preview_->showSoon();
}

QString SmartEditorModel::matchNote() const {
    return any_ ? QStringLiteral("A track has to meet at least one rule.") : QStringLiteral("A track has to meet every rule.");
}

// Accepts whole numbers from 1 up, with spaces around them: " 25 " gives 25. "", "0", "-3", "2.5"
// and a number too large for int, such as "3000000000", give no limit.
std::optional<int> SmartEditorModel::limitOf(const QString& text) {
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    if (!whole || value < 1) return std::nullopt;
    return value;
}

SmartRules SmartEditorModel::current() const {
    SmartRules rules;
    // The operator never takes no value, so it is sent blank, but the row keeps its text:
    // switching to another operator brings the typed value back. Blank rows are included too;
    // saveNow() looks for them.
    for (const SmartRow& row : rows_)
        rules.rules.append(SmartRule{row.field, row.op, row.op == SmartOp::never ? QString() : row.value});
    rules.any = any_;
    rules.sort = sort_;
    rules.limit = limitOf(limit_);
    return rules;
}

QVariantList SmartEditorModel::rows() const {
    QVariantList all;
    for (const SmartRow& row : rows_) {
        all.append(QVariantMap{{QStringLiteral("field"), labelOf(row.field)},
                               {QStringLiteral("op"), labelOf(row.op)},
                               {QStringLiteral("value"), row.value},
                               {QStringLiteral("hint"), hintFor(row.field)},
                               {QStringLiteral("unit"), unitFor(row.field)},
                               {QStringLiteral("valueShown"), row.op != SmartOp::never},
                               {QStringLiteral("genre"), row.field == SmartField::genre},
                               {QStringLiteral("number"), kindOf(row.field) != SmartKind::text}});
    }
    return all;
}

bool SmartEditorModel::onServer() const {
    // An existing playlist is judged by the tag in its own id. A new one has no id yet, so it
    // counts as a server playlist as soon as the backend has a server.
    if (playlist_) return CombinedBackend::tagOf(playlist_->id) != folderTag;
    return services_.backend && !services_.backend->servers().isEmpty();
}

QString SmartEditorModel::footerText() const {
    if (!error_.isEmpty()) return error_;
    return onServer() ? QStringLiteral("Saved to your server as an ordinary playlist, so your other apps play it too. "
                                       "The rules are re-applied each time you open it.")
                      : QStringLiteral("Saved with your folders as an ordinary playlist. The rules are re-applied each "
                                       "time you open it.");
}

QString SmartEditorModel::fromText() const {
    CombinedBackend* backend = services_.backend;
    // With fewer than two sources there is nothing to tell apart, so no source is named.
    if (!backend || backend->sources().size() < 2) return QStringLiteral("From your whole library");
    std::optional<QString> tag;
    if (playlist_) {
        tag = CombinedBackend::tagOf(playlist_->id);
    } else {
        const QStringList homes = backend->playlistHomes();
        // A new playlist is described by the first home the backend lists; with none, the text
        // falls back to the whole library.
        if (!homes.isEmpty()) tag = homes.first();
    }
    return tag ? QStringLiteral("From ") + backend->nameOf(*tag) : QStringLiteral("From your whole library");
}

QList<SmartField> SmartEditorModel::fieldsOffered(int row) const {
    const bool composers = services_.backend && services_.backend->listsComposers();
    // A row that already uses composer keeps it on offer even if the backend lists no composers;
    // otherwise its chooser would have no checked entry. validRow() comes first to guard the
    // index, so an invalid row is harmless here.
    const bool usesComposer = validRow(row) && rows_[row].field == SmartField::composer;
    QList<SmartField> offered;
    for (SmartField field : allSmartFields())
        if (field != SmartField::composer || composers || usesComposer) offered.append(field);
    return offered;
}

QVariantList SmartEditorModel::fieldChoices(int row) const {
    QVariantList all;
    if (!validRow(row)) return all;
    // Must list the fields exactly as chooseField() does for the same row. Where composer is left
    // out, the fields after it move up by one, so a position is valid only for the row it was
    // taken from.
    for (SmartField field : fieldsOffered(row)) all.append(choice(labelOf(field), field == rows_[row].field));
    return all;
}

QVariantList SmartEditorModel::opChoices(int row) const {
    QVariantList all;
    if (!validRow(row)) return all;
    for (SmartOp op : opsOf(rows_[row].field)) all.append(choice(labelOf(op), op == rows_[row].op));
    return all;
}

QVariantList SmartEditorModel::sortChoices() const {
    QVariantList all;
    for (SmartSort sort : allSmartSorts()) all.append(choice(labelOf(sort), sort == sort_));
    return all;
}

void SmartEditorModel::chooseField(int row, int choice) {
    // Taken before the row changes, since the list depends on the row's present field and choice
    // is a position in that list.
    const QList<SmartField> offered = fieldsOffered(row);
    if (!validRow(row) || choice < 0 || choice >= offered.size()) return;
    SmartRow& line = rows_[row];
    line.field = offered[choice];
    const QList<SmartOp> ops = opsOf(line.field);
    // The old operator stays if the new field has it too, else the field's first one is taken, so
    // a row never holds an operator its chooser lacks. This needs opsOf() to return at least one.
    // The value text is left as it was.
    if (!ops.contains(line.op)) line.op = ops.first();
    Q_EMIT rowsChanged();
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::chooseOp(int row, int choice) {
    if (!validRow(row)) return;
    // The range is checked against the operators of the row's current field, the same list
    // opChoices() showed.
    const QList<SmartOp> ops = opsOf(rows_[row].field);
    if (choice < 0 || choice >= ops.size()) return;
    rows_[row].op = ops[choice];
    Q_EMIT rowsChanged();
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::chooseSort(int choice) {
    const QList<SmartSort> sorts = allSmartSorts();
    if (choice < 0 || choice >= sorts.size()) return;
    sort_ = sorts[choice];
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::chooseAny(bool any) {
    any_ = any;
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::setValue(int row, const QString& text) {
    // Typing changes neither field nor operator, so only changed is emitted, not rowsChanged. The
    // preview is updated with showSoon(), as more keystrokes are likely to follow.
    if (!validRow(row) || rows_[row].value == text) return;
    rows_[row].value = text;
    Q_EMIT changed();
    preview_->showSoon();
}

// For a value chosen whole, such as a suggestion: the preview is refreshed at once, and also when
// the same value is picked again.
void SmartEditorModel::pickValue(int row, const QString& text) {
    if (!validRow(row)) return;
    rows_[row].value = text;
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::addRule() {
    rows_.append(SmartRow{SmartField::artist, SmartOp::equals, QString()});
    Q_EMIT rowsChanged();
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::removeRule(int row) {
    // The last remaining row cannot be removed; with one row left the call does nothing.
    if (!validRow(row) || rows_.size() < 2) return;
    rows_.removeAt(row);
    Q_EMIT rowsChanged();
    Q_EMIT changed();
    preview_->showNow();
}

void SmartEditorModel::dispose() {
    // From here on results of the detached coroutines are dropped, though the object still exists.
    // A save already under way is not stopped, only its report is.
    disposed_ = true;
    preview_->dispose();
}

QString SmartEditorModel::previewState() const {
    switch (preview_->state()) {
    case SmartPreview::State::failed: return QStringLiteral("failed");
    case SmartPreview::State::ready: return QStringLiteral("ready");
    // Any state other than failed and ready is shown as counting.
    default: return QStringLiteral("counting");
    }
}

QString SmartEditorModel::previewFailure() const {
    return QStringLiteral("Could not read the library: ") + preview_->failure();
}

QVariantList SmartEditorModel::samples() const {
    QVariantList lines;
    const QList<ks::Track>& picked = preview_->picked();
    // Shows at most sampleLines tracks, or all of them when fewer were picked. The picture is an
    // empty string when the track has no thumb or no picture service is set.
    for (qsizetype i = 0; i < std::min(picked.size(), SmartPreview::sampleLines); ++i) {
        const ks::Track& track = picked[i];
        const QString thumb = track.thumb.value_or(QString());
        lines.append(QVariantMap{{QStringLiteral("title"), track.title},
                                 {QStringLiteral("artist"), track.artistName},
                                 {QStringLiteral("picture"),
                                  services_.picture && !thumb.isEmpty() ? services_.picture(thumb) : QString()}});
    }
    return lines;
}

void SmartEditorModel::save() {
    // saveNow() sets saving_ before its first wait, and it runs that far within this call, so a
    // second press already finds the flag set.
    if (saving_) return;
    ks::runDetached(saveNow(), QStringLiteral("smart playlist not saved: "));
}

QCoro::Task<void> SmartEditorModel::saveNow() {
    const SmartRules rules = current();
    const bool allBlank = std::all_of(rules.rules.begin(), rules.rules.end(), [](const SmartRule& r) { return r.isBlank(); });
    // Also holds for an empty list of rules, as all_of is true there. A valid limit alone is
    // enough to save; blank rules with a limit of "0" are refused, because limitOf() gives nothing
    // for it.
    if (allBlank && !rules.limit) {
        error_ = blankError();
        Q_EMIT changed();
        co_return;
    }
    const QString typed = name_.trimmed();
    // A name of spaces only counts as empty and gets the name suggested by the rules.
    const QString name = typed.isEmpty() ? rules.suggestedName() : typed;
    saving_ = true;
    error_.clear();
    Q_EMIT changed();
    // What the rest needs is copied into locals now. After a wait the model may be destroyed, and
    // the save still runs to its end without it.
    const std::shared_ptr<bool> alive = alive_;
    CombinedBackend* backend = services_.backend;
    SmartPlaylists* smart = services_.smart;
    PlaylistsStore* store = services_.playlists;
    const std::optional<ks::Playlist> playlist = playlist_;
    std::optional<ks::Playlist> made;
    QString failure;
    try {
        if (!backend || !smart || !store) throw ks::Error(QStringLiteral("No library is open."));
        // Waits for the read the constructor started instead of reading again. If that read
        // failed, its message becomes the reason the save fails.
        QCoro::Task<SmartSnapshot> waiting = SharedOutcome<SmartSnapshot>::wait(library_);
        const SmartSnapshot snapshot = co_await std::move(waiting);
        if (!snapshot.library) throw ks::Error(QStringLiteral("Could not read the library: ") + snapshot.failure);
        const SmartLibrary& library = *snapshot.library;
        if (!playlist) {
            // A named local, not a temporary: the task is awaited in a later statement, by which
            // time a temporary passed by reference would be gone. It is empty because a new
            // playlist has no tracks yet.
            const QList<ks::Track> noCurrent;
            QCoro::Task<QList<ks::Track>> picking =
                smart->pickInSlices(*backend, rules, library.albums, library.tracks, noCurrent, std::nullopt);
            const QList<ks::Track> picked = co_await std::move(picking);
            QCoro::Task<ks::Playlist> creating = smart->create(*backend, *store, name, rules, picked);
            made = co_await std::move(creating);
        } else {
            QCoro::Task<ks::Playlist> updating =
                smart->update(*backend, *store, *playlist, name, rules, library.albums, library.tracks);
            made = co_await std::move(updating);
        }
    } catch (...) {
        // made stays empty on failure, and that is how the code below tells a failure from a
        // success.
        failure = ks::messageOf(std::current_exception());
    }
    // A save that ends after the dialog went away reaches no one.
    if (!*alive || disposed_) co_return;
    // Cleared on both outcomes, so after a failure the user can press save again.
    saving_ = false;
    if (!made) {
        error_ = QStringLiteral("Could not save it: ") + failure;
        Q_EMIT changed();
        co_return;
    }
    // Set before the signals, so a slot on finished can already read the saved playlist. finished
    // comes last because a slot may close the dialog; no member is touched after it.
    saved_ = made;
    Q_EMIT changed();
    Q_EMIT finished();
}

} // namespace app
