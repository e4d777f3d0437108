#include "app/ui/info/metadata_editor_model.h"

#include "app/ui/info/edit_values.h"
#include "ks_core/base/detached_task.h"

namespace app {

using ks::ItemKind;
using ks::MetadataField;

namespace {

std::optional<MetadataField> editorFieldOf(const QString& key) { return ks::metadataFieldFromString(key); }

// A row of the details grid: a field, or (none) one of the two rows that are not text fields.
enum class GridExtra { none, rating, compilation };
struct GridEntry {
    MetadataField field = MetadataField::title;
    GridExtra extra = GridExtra::none;
};
struct GridSection {
    QString title;
    QList<GridEntry> rows;
};
using GridGroup = QList<GridSection>;

GridEntry f(MetadataField field) { return {field, GridExtra::none}; }
const GridEntry ratingEntry{MetadataField::rating, GridExtra::rating};
const GridEntry compilationEntry{MetadataField::compilation, GridExtra::compilation};

QList<GridGroup> gridOf(ItemKind kind, bool book) {
    using F = MetadataField;
    if (kind == ItemKind::track) {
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

MetadataField wideOf(ItemKind kind) { return kind == ItemKind::track ? MetadataField::comment : MetadataField::summary; }

} // namespace

MetadataEditorModel::MetadataEditorModel(std::unique_ptr<MetadataEditSession> session, QString heading, QObject* parent)
    : QObject(parent), session_(std::move(session)), heading_(std::move(heading)) {
    session_->onChanged = [this] {
        ++revision_;
        Q_EMIT changed();
    };
}

MetadataEditorModel::~MetadataEditorModel() {
    *alive_ = false;
    session_->onChanged = nullptr;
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

QString MetadataEditorModel::now(MetadataField field, const QString& fallback) const {
    if (!session_->editable().contains(field)) return fallback;
    const QString typed = session_->text(field).trimmed();
    return typed.isEmpty() ? fallback : typed;
}

QString MetadataEditorModel::credit(const QString& text) {
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names.append(name);
    }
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
        parts.removeAll(QString());
        return parts.join(separator);
    }
    if (target.kind == ItemKind::album) {
        const QString original = now(MetadataField::originalYear, QString());
        if (!original.isEmpty() && original != year && !year.isEmpty())
            return year + separator + QStringLiteral("originally ") + original;
        return year;
    }
    return {};
}

QVariantMap MetadataEditorModel::rowOf(MetadataField field) const {
    return {{QStringLiteral("kind"), QStringLiteral("field")},
            {QStringLiteral("key"), ks::toString(field)},
            {QStringLiteral("label"), session_->label(field)},
            {QStringLiteral("hint"), EditValues::emptyHint(field, session_->kind(), session_->book())}};
}

QVariantList MetadataEditorModel::groups() const {
    if (session_->kind() == ItemKind::artist) {
        QVariantList rows;
        for (MetadataField field : {MetadataField::title, MetadataField::sortTitle})
            if (session_->editable().contains(field)) rows.append(rowOf(field));
        rows.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("rating")}, {QStringLiteral("label"), QStringLiteral("Rating")}});
        const QVariantMap section{{QStringLiteral("title"), QString()}, {QStringLiteral("rows"), rows}};
        return {QVariant(QVariantList{section})};
    }
    QVariantList shown;
    for (const GridGroup& group : gridOf(session_->kind(), session_->book())) {
        QVariantList sections;
        for (const GridSection& section : group) {
            QVariantList rows;
            for (const GridEntry& entry : section.rows) {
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
        if (!sections.isEmpty()) shown.append(QVariant(sections));
    }
    return shown;
}

QVariantMap MetadataEditorModel::wide() const {
    const MetadataField field = wideOf(session_->kind());
    return session_->editable().contains(field) ? rowOf(field) : QVariantMap();
}

QStringList MetadataEditorModel::order() const {
    QStringList keys;
    const auto add = [&](MetadataField field) {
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

QString MetadataEditorModel::textOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    return field ? session_->text(*field) : QString();
}

bool MetadataEditorModel::changedOf(const QString& key, int) const {
    const std::optional<MetadataField> field = editorFieldOf(key);
    return field && session_->changed(*field);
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

void MetadataEditorModel::revertAll() { session_->revertAll(); }

void MetadataEditorModel::save() {
    if (!canSave()) return;
    ks::runDetached(saving(alive_), QStringLiteral("metadata not saved: "));
}

QCoro::Task<void> MetadataEditorModel::saving(std::shared_ptr<bool> alive) {
    QCoro::Task<bool> writing = session_->save();
    const bool closes = co_await std::move(writing);
    if (!*alive) co_return;
    if (closes) Q_EMIT finished();
}

} // namespace app
