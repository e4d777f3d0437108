/*
 * Turns an editing session into the strings, lists and maps that the dialog's bindings read, and
 * hands the dialog's edits back to it. The values being edited live in the session; the model
 * itself keeps the page index, the suggestion lists, the file location and a revision number.
 * Edits arrive by field key, and when the session reports a change its callback raises the
 * revision and emits `changed`, so bindings read again. One layout table, `gridOf`, feeds both the
 * rows shown and the keyboard order, which keeps the two in step. Picture changes and saving run
 * as detached coroutines, started only after checks on the current state.
 */
#include "app/ui/info/metadata_editor_model.h"

#include "app/core/combined/combined_backend.h"
#include "app/ui/fx/controls/star_rating_rules.h"
#include "app/ui/fx/controls/tag_field_rules.h"
#include "app/ui/fx/menus/fx_menu_entry.h"
#include "app/ui/fx/menus/fx_menu_script.h"
#include "app/ui/fx/text/credit_lines.h"
#include "app/ui/info/edit_values.h"
#include "ks_core/base/detached_task.h"
#include "platform/file_reveal.h"

#include <QClipboard>
#include <QJSEngine>
#include <QPointer>
#include <QGuiApplication>

namespace app {

using ks::ItemKind;
using ks::MetadataField;

namespace {

// An unknown key gives no field, and the callers take that as nothing to do: reads return an empty
// text or false, and writes are dropped.
std::optional<MetadataField> editorFieldOf(const QString& key) { return ks::metadataFieldFromString(key); }

// A row of the details grid: a field, or (none) one of the two rows that are not text fields.
enum class GridExtra { none, rating, compilation };
// For a rating or compilation entry `extra` decides everything; `field` is read only where `extra`
// is none.
struct GridEntry {
    MetadataField field = MetadataField::title;
    GridExtra extra = GridExtra::none;
};
// Sections stack inside a group, and groups stand beside each other. A track has two groups: its
// title and album sections in the first, style and library in the second.
struct GridSection {
    QString title;
    QList<GridEntry> rows;
};
using GridGroup = QList<GridSection>;

GridEntry f(MetadataField field) { return {field, GridExtra::none}; }
const GridEntry ratingEntry{MetadataField::rating, GridExtra::rating};
const GridEntry compilationEntry{MetadataField::compilation, GridExtra::compilation};

// Lists every candidate row without asking whether the source can edit it; the callers filter by
// `editable()`. Kinds other than track and album get an empty grid, which is why `groups` and
// `order` handle an artist before they come here.
QList<GridGroup> gridOf(ItemKind kind, bool book) {
    using F = MetadataField;
    if (kind == ItemKind::track) {
        // A part of a book shows its series and place in it where a song shows moods and tempo;
        // genres stay in both.
        const QList<GridEntry> style = book ? QList<GridEntry>{f(F::series), f(F::seriesPart), f(F::genres)}
                                            : QList<GridEntry>{f(F::genres), f(F::moods), f(F::bpm)};
        return {{{book ? QStringLiteral("Part") : QStringLiteral("Song"),
                  {f(F::title), f(F::sortTitle), f(F::artist), f(F::composer), f(F::narrator), f(F::lyricist),
                   f(F::conductor)}},
                 {book ? QStringLiteral("Book") : QStringLiteral("Album"),
                  {f(F::album), f(F::trackNumber), f(F::discNumber), f(F::discSubtitle), f(F::year), f(F::originalYear)}}},
                {{book ? QStringLiteral("Series") : QStringLiteral("Style"), style},
                 {QStringLiteral("Library"), {f(F::grouping), ratingEntry}}}};
    }
    if (kind == ItemKind::album)
        return {{{book ? QStringLiteral("Book") : QStringLiteral("Album"),
                  {f(F::title), f(F::sortTitle), f(F::albumArtist), f(F::narrator), f(F::genres), ratingEntry}},
                 {QStringLiteral("Release"),
                  {f(F::releaseType), compilationEntry, f(F::label), f(F::year), f(F::originalYear)}}},
                {{QStringLiteral("Series"), {f(F::series), f(F::seriesPart)}}}};
    return {};
}

// Only sets the `mono` flag of a row. It does not check or convert what is typed.
bool numericField(MetadataField field) {
    using F = MetadataField;
    return field == F::year || field == F::trackNumber || field == F::discNumber || field == F::seriesPart ||
           field == F::originalYear || field == F::bpm;
}

// Fields of several names or tags, shown as "A  ·  B".
bool tagsField(MetadataField field) {
    using F = MetadataField;
    return field == F::genres || field == F::moods || field == F::artist || field == F::albumArtist ||
           field == F::composer || field == F::lyricist || field == F::conductor;
}

// Names the candidate only. `wide` and `order` still test that the field is editable.
MetadataField wideOf(ItemKind kind) { return kind == ItemKind::track ? MetadataField::comment : MetadataField::summary; }

} // namespace

// The session must not be null, as it is read at once. The page list is settled here for the
// model's whole life, because `pages` is a constant property. Files are gathered first, since both
// the location and an album's "files" page depend on them.
MetadataEditorModel::MetadataEditorModel(std::unique_ptr<MetadataEditSession> session, QString heading,
                                         InfoLyricsModel::Services lyrics, QObject* parent)
    : QObject(parent), session_(std::move(session)), heading_(std::move(heading)) {
    const EditTarget& target = session_->target();
    if (target.kind == ItemKind::album) {
        // Tracks without a path are skipped, so `files_` can be shorter than the track list or
        // empty while tracks exist.
        for (const EditTarget& track : session_->tracks())
            if (track.file && !track.file->isEmpty()) files_.append(*track.file);
    } else if (target.file && !target.file->isEmpty()) {
        files_.append(*target.file);
    }
    location_ = InfoLocation::of(files_, target.kind == ItemKind::album, target.kind == ItemKind::album);
    // Details always comes first, so the initial page index 0 is valid for every kind.
    pageKeys_.append(QStringLiteral("details"));
    if (target.kind == ItemKind::track) {
        pageKeys_.append(QStringLiteral("artwork"));
        // The services are tested before they are moved from. `lyrics_` stays null when the page
        // is not added, so the pointer and the page key always go together.
        if (lyrics.service && target.track) {
            lyrics_ = new InfoLyricsModel(std::move(lyrics), *target.track, sourceNameOf(target.id), this);
            pageKeys_.append(QStringLiteral("lyrics"));
        }
        pageKeys_.append(QStringLiteral("file"));
    } else if (target.kind == ItemKind::album) {
        pageKeys_.append(QStringLiteral("artwork"));
        // Tracks alone are enough for this page, because `albumFiles` falls back to a track's name
        // when it has no path.
        if (!files_.isEmpty() || !session_->tracks().isEmpty()) pageKeys_.append(QStringLiteral("files"));
    }
    // The order is asked for through a callback, so it follows the page: away from the details it
    // is empty and there is no next field to move to.
    editing_ = new InspectorEditing([this] { return page() == QStringLiteral("details") ? order() : QStringList(); }, this);
    // The revision goes up before the signal, so a binding woken by `changed` already reads the
    // new number.
    session_->onChanged = [this] {
        ++revision_;
        Q_EMIT changed();
    };
}

// The session is destroyed after this body, and its callback captures `this`, so the callback is
// cleared first. The shared flag outlives the model in a running `saving` coroutine and tells it
// not to touch the model again.
MetadataEditorModel::~MetadataEditorModel() {
    *alive_ = false;
    session_->onChanged = nullptr;
}

// An item tagged "f" has no source name, nor has one without a library or an owner in it. The
// constructor passes the result on to the lyrics page.
std::optional<QString> MetadataEditorModel::sourceNameOf(const QString& id) const {
    if (CombinedBackend::tagOf(id) == QStringLiteral("f")) return std::nullopt;
    CombinedBackend* library = session_->library();
    ks::MusicBackend* owner = library ? library->ownerOf(id) : nullptr;
    if (!owner) return std::nullopt;
    return owner->displayName();
}

QString MetadataEditorModel::kindLabel() const {
    switch (session_->kind()) {
    case ItemKind::track:
        return QStringLiteral("Track");
    case ItemKind::album:
        return session_->book() ? QStringLiteral("Audiobook") : QStringLiteral("Album");
    case ItemKind::artist:
        return QStringLiteral("Artist");
    default:
        return {};
    }
}

QString MetadataEditorModel::frameTitle() const {
    switch (session_->kind()) {
    case ItemKind::album:
        return QStringLiteral("Album info");
    case ItemKind::artist:
        return QStringLiteral("Artist info");
    default:
        return QStringLiteral("Track info");
    }
}

// Lets the header follow typing without going blank. A title typed as only spaces trims to
// nothing, so the stored name shows; a field that is not editable always gives the fallback.
QString MetadataEditorModel::now(MetadataField field, const QString& fallback) const {
    if (!session_->editable().contains(field)) return fallback;
    const QString typed = session_->text(field).trimmed();
    return typed.isEmpty() ? fallback : typed;
}

// Empty parts are dropped before joining. "A; B;; C" leaves the names A, B and C; C is taken off,
// the rest join as "A, B", and the result is "A, B & C".
QString MetadataEditorModel::credit(const QString& text) {
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
    // `value(0)` covers both short cases: one name is returned as it is, and an empty list gives
    // an empty string where plain indexing would be out of range.
    if (names.size() < 2) return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" & ") + last;
}

QString MetadataEditorModel::headerTitle() const {
    const EditTarget& target = session_->target();
    const QString stored = target.name.isEmpty()
                               ? (target.kind == ItemKind::artist ? QStringLiteral("Unknown artist") : QStringLiteral("Untitled"))
                               : target.name;
    return now(MetadataField::title, stored);
}

QString MetadataEditorModel::headerSubtitle() const {
    const EditTarget& target = session_->target();
    switch (target.kind) {
    case ItemKind::track:
        return credit(now(MetadataField::artist, target.artistName.value_or(QString())));
    case ItemKind::album:
        // The flag is tested before the album artist, so turning it on replaces the typed artist
        // in the header at once.
        if (session_->compilation()) return QStringLiteral("Various artists");
        return credit(now(MetadataField::albumArtist, target.artistName.value_or(QString())));
    default:
        return QStringLiteral("Artist");
    }
}

QString MetadataEditorModel::headerMeta() const {
    const EditTarget& target = session_->target();
    const QString separator = QStringLiteral("  ·  ");
    const QString year = now(MetadataField::year, EditValues::toText(target.value(MetadataField::year)));
    if (target.kind == ItemKind::track) {
        QStringList parts{now(MetadataField::album, EditValues::toText(target.value(MetadataField::album))), year};
        // Missing parts are removed before joining, so an album without a year leaves no separator
        // at the end.
        parts.removeAll(QString());
        return parts.join(separator);
    }
    if (target.kind == ItemKind::album) {
        const QString original = now(MetadataField::originalYear, QString());
        // The original year is added only where it tells something new. 2011 with 1969 gives "2011
        // ·  originally 1969", while 2011 with 2011 gives just "2011". Without a year, the
        // original year is not shown.
        if (!original.isEmpty() && original != year && !year.isEmpty())
            return year + separator + QStringLiteral("originally ") + original;
        return year;
    }
    return {};
}

// The row describes a field but carries no text. The view passes `key` back to `textOf`, `setText`
// and the other keyed methods, so it must stay a string that `editorFieldOf` can read.
QVariantMap MetadataEditorModel::rowOf(MetadataField field) const {
    return {{QStringLiteral("kind"), QStringLiteral("field")},
            {QStringLiteral("key"), ks::toString(field)},
            {QStringLiteral("label"), session_->label(field)},
            {QStringLiteral("hint"), EditValues::emptyHint(field, session_->kind(), session_->book())},
            {QStringLiteral("mono"), numericField(field)},
            {QStringLiteral("multiline"), field == MetadataField::summary || field == MetadataField::comment},
            {QStringLiteral("tags"), tagsField(field)},
            {QStringLiteral("options"), optionsOf(field)}};
}

QVariantList MetadataEditorModel::groups() const {
    if (session_->kind() == ItemKind::artist) {
        QVariantList rows;
        for (MetadataField field : {MetadataField::title, MetadataField::sortTitle})
            if (session_->editable().contains(field)) rows.append(rowOf(field));
        // The rating row does not depend on the editable fields, so an artist always has at least
        // one row.
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("rating")}, {QStringLiteral("label"), QStringLiteral("Rating")}});
        const QVariantMap section{{QStringLiteral("title"), QString()}, {QStringLiteral("rows"), rows}};
        // The same nesting as for the other kinds, groups of sections of rows, with one group and
        // one untitled section. The explicit QVariant keeps the inner list as a single element.
        return {QVariant(QVariantList{section})};
    }
    QVariantList shown;
    for (const GridGroup& group : gridOf(session_->kind(), session_->book())) {
        QVariantList sections;
        for (const GridSection& section : group) {
            QVariantList rows;
            for (const GridEntry& entry : section.rows) {
                // The rating is shown without a check, the compilation flag only if the session
                // has one, and a text field only if it is editable.
                if (entry.extra == GridExtra::rating)
                    rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("rating")},
                                            {QStringLiteral("label"), QStringLiteral("Rating")}});
                else if (entry.extra == GridExtra::compilation) {
                    if (session_->hasCompilation())
                        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("compilation")},
                                                {QStringLiteral("label"), QStringLiteral("Compilation")},
                                                {QStringLiteral("key"), ks::toString(MetadataField::compilation)}});
                } else if (session_->editable().contains(entry.field)) {
                    rows.append(rowOf(entry.field));
                }
            }
            if (!rows.isEmpty()) sections.append(QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("rows"), rows}});
        }
        // Appending a list to a QVariantList would add its items one by one. Wrapped in a
        // QVariant, the group stays one element.
        if (!sections.isEmpty()) shown.append(QVariant(sections));
    }
    return shown;
}

QVariantMap MetadataEditorModel::wide() const {
    const MetadataField field = wideOf(session_->kind());
    return session_->editable().contains(field) ? rowOf(field) : QVariantMap();
}

// Walks the same table as `groups` with the same editable test, so the keyboard meets the fields
// in the order they are shown. Rating and compilation entries are passed over, as they are not
// text fields.
QStringList MetadataEditorModel::order() const {
    QStringList keys;
    const auto add = [&](MetadataField field) {
        // The release type is shown in the grid but left out here: it is chosen from the fixed
        // options of `optionMenu`, not typed.
        if (field != MetadataField::releaseType && session_->editable().contains(field)) keys.append(ks::toString(field));
    };
    if (session_->kind() == ItemKind::artist) {
        add(MetadataField::title);
        add(MetadataField::sortTitle);
        return keys;
    }
    for (const GridGroup& group : gridOf(session_->kind(), session_->book()))
        for (const GridSection& section : group)
            for (const GridEntry& entry : section.rows)
                if (entry.extra == GridExtra::none) add(entry.field);
    // The wide field lies under the grid, so it is the last stop.
    add(wideOf(session_->kind()));
    return keys;
}

int MetadataEditorModel::changeCount() const {
    return session_->changeCount();
}

QString MetadataEditorModel::saveLabel() const { return saving() ? QStringLiteral("Saving…") : QStringLiteral("Save"); }

QString MetadataEditorModel::countText() const {
    const int count = changeCount();
    if (count == 0) return {};
    return count == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(count);
}

QStringList MetadataEditorModel::pages() const {
    QStringList labels;
    // One label for each key in the same order, so a tab's index can go straight to `goTo`. The
    // last branch stands for "files"; a new page key needs its own branch above it.
    for (const QString& key : pageKeys_) {
        if (key == QLatin1String("details")) labels.append(QStringLiteral("Details"));
        else if (key == QLatin1String("artwork")) labels.append(QStringLiteral("Artwork"));
        else if (key == QLatin1String("lyrics")) labels.append(QStringLiteral("Lyrics"));
        else if (key == QLatin1String("file")) labels.append(QStringLiteral("File"));
        else labels.append(QStringLiteral("Files"));
    }
    return labels;
}

QString MetadataEditorModel::page() const { return pageKeys_.value(pageIndex_); }

// Does nothing during a save. Otherwise the field being edited is closed even when the index is
// invalid or already current, and this happens while `page()` still names the page being left.
void MetadataEditorModel::goTo(int index) {
    if (saving()) return;
    editing_->close();
    if (index < 0 || index >= pageKeys_.size() || index == pageIndex_) return;
    pageIndex_ = index;
    Q_EMIT changed();
}

QString MetadataEditorModel::artTitle() const {
    switch (session_->kind()) {
    case ItemKind::track:
        return QStringLiteral("Album cover");
    case ItemKind::artist:
        return QStringLiteral("Photo");
    default:
        return QStringLiteral("Front cover");
    }
}

// Describes only a pending picture, so the text is empty while the stored one is shown.
QString MetadataEditorModel::artDetail() const {
    const std::optional<QByteArray>& bytes = session_->art().bytes;
    return bytes ? PendingPicture::detailOf(*bytes) : QString();
}

QString MetadataEditorModel::artNote() const {
    const PendingPicture& art = session_->art();
    // A pending removal is told first, then a new picture with its own credit if it has one. The
    // explanation for a track's cover appears only when nothing is pending.
    if (art.removed) return QStringLiteral("Removed when you save");
    if (art.bytes) return art.credit.value_or(QStringLiteral("New, saved with your changes"));
    if (session_->kind() == ItemKind::track && session_->canSetArt())
        return QStringLiteral("The album’s cover, shown for every track on it.");
    return {};
}

void MetadataEditorModel::useArtFile(const QUrl& file) {
    if (saving()) return;
    // A local address becomes a plain path; any other is passed on as its full text.
    // `useBackgroundFile` does the same.
    ks::runDetached(session_->useArtFile(file.isLocalFile() ? file.toLocalFile() : file.toString()),
                    QStringLiteral("artwork not read: "));
}

void MetadataEditorModel::findArt() {
    // The busy test keeps a second search from starting while one is under way.
    if (saving() || artBusy() || !canSetArt()) return;
    ks::runDetached(session_->findArt(), QStringLiteral("artwork not found online: "));
}

void MetadataEditorModel::findBackground() {
    if (saving() || backgroundBusy() || !editsBackground()) return;
    ks::runDetached(session_->findBackground(), QStringLiteral("background not found online: "));
}

void MetadataEditorModel::removeArt() {
    if (!canRemoveArt()) return;
    ks::runDetached(session_->confirmRemoveArt(), QStringLiteral("artwork not removed: "));
}

void MetadataEditorModel::revertArt() {
    // Ignored during a save, so the pending picture does not change while it is being written.
    if (!saving()) session_->revertArt();
}

QString MetadataEditorModel::backgroundAddress() const {
    const PendingPicture& background = session_->background();
    // A removal must hide the artist's own background too, or the address at the end would bring
    // it back. A removal already saved gives way to a picture chosen after it, which is why
    // `bytes` is tested with it.
    if (background.removed || (background.savedRemoved && !background.bytes)) return {};
    if (const std::optional<QByteArray> bytes = background.shownBytes()) return PendingPicture::addressOf(*bytes);
    const std::optional<QUrl>& address = session_->backgroundAddress();
    return address ? address->toString() : QString();
}

bool MetadataEditorModel::canRemoveBackground() const {
    const PendingPicture& background = session_->background();
    if (!session_->editsBackground() || saving()) return false;
    // A pending picture is enough by itself, even where the stored background cannot be removed.
    // Without one, there must be a removable background that is not already marked for removal.
    return background.bytes || (session_->backgroundRemovable() && !background.removed);
}

// Each picture adds at most one note, with removal ahead of a new picture, so the line holds none,
// one or two.
QString MetadataEditorModel::pictureNotes() const {
    QStringList notes;
    const PendingPicture& art = session_->art();
    if (art.removed) notes.append(QStringLiteral("Photo removed when you save"));
    else if (art.bytes) notes.append(art.credit.value_or(QStringLiteral("New photo, saved with your changes")));
    const PendingPicture& background = session_->background();
    if (background.removed) notes.append(QStringLiteral("Background removed when you save"));
    else if (background.bytes) notes.append(background.credit.value_or(QStringLiteral("New background, saved with your changes")));
    return notes.join(QStringLiteral("  ·  "));
}

void MetadataEditorModel::useBackgroundFile(const QUrl& file) {
    if (saving()) return;
    ks::runDetached(session_->useBackgroundFile(file.isLocalFile() ? file.toLocalFile() : file.toString()),
                    QStringLiteral("background not read: "));
}

void MetadataEditorModel::removeBackground() {
    if (!canRemoveBackground()) return;
    ks::runDetached(session_->confirmRemoveBackground(), QStringLiteral("background not removed: "));
}

namespace {

// Values are set in the mono style unless the caller says otherwise; the source's name does.
QVariantMap factRow(const QString& label, const QString& value, bool mono = true) {
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("mono"), mono}};
}

// Whole kilohertz are written without decimals, others with one: 48000 gives "48", 44100 gives
// "44.1", and 11025 is rounded to "11.0".
QString kiloHertz(qint64 rate) {
    if (rate % 1000 == 0) return QString::number(rate / 1000);
    return QString::number(double(rate) / 1000.0, 'f', 1);
}

} // namespace

// Reads the stored track, not the typed texts, in keeping with its constant property. A figure
// below 1 counts as unknown and is left out like a missing one.
QVariantList MetadataEditorModel::fileSections() const {
    const std::optional<ks::Track>& track = session_->target().track;
    if (session_->kind() != ItemKind::track || !track) return {};
    QVariantList audio;
    if (track->codec && !track->codec->isEmpty()) audio.append(factRow(QStringLiteral("Format"), track->codec->toUpper()));
    if (track->sampleRate && *track->sampleRate >= 1)
        audio.append(factRow(QStringLiteral("Sample rate"), kiloHertz(*track->sampleRate) + QStringLiteral(" kHz")));
    if (track->bitDepth && *track->bitDepth >= 1)
        audio.append(factRow(QStringLiteral("Bit depth"), QStringLiteral("%1-bit").arg(*track->bitDepth)));
    if (track->bitrate && *track->bitrate >= 1)
        audio.append(factRow(QStringLiteral("Bitrate"), QStringLiteral("%1 kbps").arg(*track->bitrate)));
    QVariantList file;
    const QString owner = session_->ownerName();
    if (!owner.isEmpty()) file.append(factRow(QStringLiteral("Source"), owner, false));
    // The duration is added without a condition, so the "File" section is never empty; only
    // "Audio" can be left out.
    file.append(factRow(QStringLiteral("Duration"), formatDuration(track->duration)));
    QVariantList sections;
    if (!audio.isEmpty()) sections.append(QVariantMap{{QStringLiteral("title"), QStringLiteral("Audio")}, {QStringLiteral("rows"), audio}});
    sections.append(QVariantMap{{QStringLiteral("title"), QStringLiteral("File")}, {QStringLiteral("rows"), file}});
    return sections;
}

QVariantList MetadataEditorModel::locationRows() const { return location_.rowsForView(); }

// One entry for each track, with or without a path, so the list can be longer than `files_`.
QVariantList MetadataEditorModel::albumFiles() const {
    QVariantList entries;
    for (const EditTarget& track : session_->tracks()) {
        const QString name = track.file && !track.file->isEmpty() ? splitPath(*track.file).name : track.name;
        entries.append(QVariantMap{{QStringLiteral("name"), name},
                                   {QStringLiteral("number"), EditValues::toText(track.value(MetadataField::trackNumber))}});
    }
    return entries;
}

void MetadataEditorModel::copyLocation() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(location_.copyText);
}

void MetadataEditorModel::revealLocation() const {
    if (!location_.exists) return;
    // A reveal given through `setReveal` is held as a plain pointer and not owned, so it must live
    // as long as this model may use it.
    platform::FileReveal& reveal = reveal_ ? *reveal_ : platform::FileReveal::system();
    // A file to point at is preferred; the folder is used only without one.
    if (location_.revealFile) reveal.reveal(*location_.revealFile, false);
    else if (location_.revealFolder) reveal.reveal(*location_.revealFolder, true);
}

// The unnamed argument is not used. A QML binding that passes `revision` here depends on that
// property and runs again when it changes. `changedOf`, `noteOf` and `revertTipOf` work the same
// way.
QString MetadataEditorModel::textOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    return field ? session_->text(*field) : QString();
}

bool MetadataEditorModel::changedOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    return field && session_->changed(*field);
}

QVariantList MetadataEditorModel::headerChips() const {
    QVariantList chips;
    const auto add = [&](const QString& text, bool mono) {
        if (!text.isEmpty()) chips.append(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("mono"), mono}});
    };
    const EditTarget& target = session_->target();
    if (target.kind == ItemKind::track && target.track) {
        const ks::Track& track = *target.track;
        if (track.codec && !track.codec->isEmpty()) {
            // A missing figure becomes an invalid QVariant, which QML sees as undefined, so the
            // badge can tell "unknown" from 0.
            const auto number = [](const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); };
            // This chip has no `text` or `mono`; the view has to recognise it by `badge`.
            chips.append(QVariantMap{{QStringLiteral("badge"), true},
                                     {QStringLiteral("codec"), *track.codec},
                                     {QStringLiteral("bitrate"), number(track.bitrate)},
                                     {QStringLiteral("sampleRate"), number(track.sampleRate)},
                                     {QStringLiteral("bitDepth"), number(track.bitDepth)}});
        }
        add(formatDuration(target.track->duration), true);
        add(session_->ownerName(), false);
    } else if (target.kind == ItemKind::album) {
        // With an empty fallback, a blank or non-editable field gives no text, and `add` then
        // leaves the chip out.
        add(now(MetadataField::releaseType, QString()), false);
        add(now(MetadataField::label, QString()), false);
    }
    return chips;
}

QString MetadataEditorModel::ratingRevertTip() const {
    const double initial = session_->ratingInitial();
    // A rating of 0 stands for none, so only a positive one is written as stars.
    return QStringLiteral("Back to ") + (initial > 0 ? star_rating::starsText(initial) : QStringLiteral("no rating"));
}

QString MetadataEditorModel::compilationRevertTip() const {
    return session_->compilationInitial() ? QStringLiteral("Back to a compilation") : QStringLiteral("Back to not a compilation");
}

QString MetadataEditorModel::revertTipOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    if (!field) return {};
    const QString start = session_->startText(*field);
    return QStringLiteral("Back to ") + (start.isEmpty() ? QStringLiteral("(empty)") : start);
}

void MetadataEditorModel::revertField(const QString& key) {
    // Writes the starting text back through the same session call as typing does.
    if (const std::optional<MetadataField> field = editorFieldOf(key); field && !saving())
        session_->setText(*field, session_->startText(*field));
}

// These words are both the labels of the menu and the text put in the field, so changing one also
// changes what is saved.
QStringList MetadataEditorModel::optionsOf(MetadataField field) {
    if (field != MetadataField::releaseType) return {};
    return {QStringLiteral("Album"), QStringLiteral("EP"),         QStringLiteral("Single"), QStringLiteral("Live"),
            QStringLiteral("Compilation"), QStringLiteral("Soundtrack"), QStringLiteral("Remix"), QStringLiteral("DJ-mix"),
            QStringLiteral("Demo"), QStringLiteral("Other")};
}

QJSValue MetadataEditorModel::optionMenu(const QString& key) {
    QJSEngine* engine = qjsEngine(this);
    const std::optional<MetadataField> field = editorFieldOf(key);
    // An object has an engine only once QML knows it. Without one, or for an unknown key, the
    // result is undefined.
    if (!engine || !field) return QJSValue();
    const QString value = session_->text(*field);
    // The menu's callbacks are held by the script and may outlive the model, so they reach it
    // through a pointer that turns null when it is destroyed.
    const QPointer<MetadataEditorModel> self = this;
    // Makes one callback for each entry, with its own copies of the key and text. Saving is tested
    // on the tap, not when the menu is built, because a save can begin while the menu is open.
    const auto choose = [self, key](QString text) {
        return [self, key, text] {
            if (self && !self->saving()) self->setText(key, text);
        };
    };
    QList<FxMenuEntry> entries;
    FxMenuEntry none;
    none.label = QStringLiteral("None");
    none.checked = value.isEmpty();
    none.onTap = choose(QString());
    entries.append(none);
    FxMenuEntry divider;
    divider.divider = true;
    entries.append(divider);
    for (const QString& option : optionsOf(*field)) {
        FxMenuEntry entry;
        entry.label = option;
        // An exact, case-sensitive match. A stored value outside the list leaves every entry
        // unchecked, "None" included, since that one needs an empty text.
        entry.checked = value == option;
        entry.onTap = choose(option);
        entries.append(entry);
    }
    return FxMenuScript::toScript(*engine, entries);
}

QString MetadataEditorModel::noteOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    return field && session_->showsKeptNote(*field) ? QStringLiteral("Kept by Kestrand") : QString();
}

void MetadataEditorModel::setText(const QString& key, const QString& text) {
    if (const std::optional<MetadataField> field = editorFieldOf(key)) session_->setText(*field, text);
}

void MetadataEditorModel::setRating(double rating) { session_->setRating(rating); }

void MetadataEditorModel::setCompilation(bool on) { session_->setCompilation(on); }

void MetadataEditorModel::revertAll() {
    // Closed first, so no field stays open in place over text that is being replaced.
    editing_->close();
    session_->revertAll();
}

// Suggestions have a signal of their own, so their arrival neither raises the revision nor makes
// the field texts be read again.
void MetadataEditorModel::setKnownGenres(QStringList genres) {
    knownGenres_ = std::move(genres);
    Q_EMIT knownChanged();
}

void MetadataEditorModel::setKnownArtists(QStringList artists) {
    knownArtists_ = std::move(artists);
    Q_EMIT knownChanged();
}

void MetadataEditorModel::setKnownMoods(const QStringList& loaded, const QStringList& kept) {
    // Takes the text the field started from, so moods typed since then are not among the
    // suggestions.
    QStringList all = splitTags(session_->startText(ks::MetadataField::moods), true);
    all << loaded << kept;
    knownMoods_ = cleanedKnownValues(all);
    Q_EMIT knownChanged();
}

// `canSave` is false during a save and when nothing has changed, so a second click starts no
// second write.
void MetadataEditorModel::save() {
    if (!canSave()) return;
    editing_->close();
    ks::runDetached(saving(alive_), QStringLiteral("metadata not saved: "));
}

// A coroutine, separate from the `saving()` state it shares its name with. The flag is taken by
// value, so the coroutine's frame keeps it alive after the model is gone.
QCoro::Task<void> MetadataEditorModel::saving(std::shared_ptr<bool> alive) {
    QCoro::Task<bool> writing = session_->save();
    const bool closes = co_await std::move(writing);
    // The model may have been destroyed during the wait, so the flag is read before any member is
    // touched.
    if (!*alive) co_return;
    // On false the dialog gets no `finished` and stays open.
    if (closes) Q_EMIT finished();
}

} // namespace app
