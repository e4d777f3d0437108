#pragma once

#include "app/ui/fx/models/edit_target.h"
#include "ks_core/models/item_kind.h"
#include "ks_core/models/metadata_edit.h"
#include "ks_core/models/metadata_field.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace app {

// How the metadata editor turns values into editable text and back, tells what changed, names
// its rows and picks the fields a kind and an audiobook show. Pure functions, no state.
class EditValues {
public:
    // What a save collects: the changed fields in the editor's order, or the first numeric
    // field that is not a number ("Year must be a number"), in which case nothing is saved.
    struct Collected {
        ks::MetadataValues changes;
        std::optional<QString> error;
    };

    // The numbers the whole-number fields take, as the tag sheet takes them.
    static constexpr qint64 largestNumber = 9999;

    // Lists joined with "; ", decimals as a part label (2.5, 3), nothing as an empty text.
    static QString toText(const std::optional<ks::MetadataValue>& value);
    // The trimmed text as the field's value; none for a number that is not one.
    static std::optional<ks::MetadataValue> fromText(ks::MetadataField field, const QString& text);
    // `ordered`: lists differ by the order of their items too; otherwise they are compared as
    // multisets, so a repeated item that became another one is a change.
    static bool differs(const std::optional<ks::MetadataValue>& before, const std::optional<ks::MetadataValue>& parsed,
                        bool ordered);
    // Whether the text edited for the field differs from what the target holds.
    static bool changedIn(ks::MetadataField field, const QString& text, const EditTarget& target);

    static bool isNumeric(ks::MetadataField field);
    // The seven fields edited as tags; the first five of them name people.
    static bool isTagField(ks::MetadataField field);
    static bool isNameField(ks::MetadataField field);

    static QString label(ks::MetadataField field, ks::ItemKind kind, bool book);
    // The hint of an empty field.
    static QString emptyHint(ks::MetadataField field, ks::ItemKind kind, bool book);

    // The fields the editor shows of those the source takes, in the fields' own order.
    static QList<ks::MetadataField> editable(const ks::MetadataFieldSet& offered, ks::ItemKind kind, bool book);
    // The compilation row shows for an album that is not a book and whose source takes the flag.
    static bool hasCompilation(const ks::MetadataFieldSet& offered, ks::ItemKind kind, bool book);
    // Every target is in one of the book libraries or has a book genre; false for none.
    static bool editsBook(const QList<EditTarget>& targets, const QSet<QString>& bookLibraries);

    // The changes of the texts against the target, checking every numeric field in order.
    static Collected collect(const QList<ks::MetadataField>& fields, const QHash<ks::MetadataField, QString>& texts,
                             const EditTarget& target, bool book);
    // The edit that writes the changes the source takes, with the genres the target has now;
    // none when the source takes none of them.
    static std::optional<ks::MetadataEdit> editOf(const EditTarget& target, const ks::MetadataValues& changes,
                                                  const ks::MetadataFieldSet& offered);
};

} // namespace app
