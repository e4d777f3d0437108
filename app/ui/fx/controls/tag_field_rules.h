#pragma once

#include "ks_core/music_backend.h"

#include <QCoroTask>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace app {

class CombinedBackend;
class LibraryListings;

using TagKeyOf = std::function<QString(const QString&)>;

// The key that tells genre-like values apart: the genre key, or the trimmed lower-cased text
// when that is empty ("&&" stays "&&").
QString tagKey(const QString& text);
// The key that tells names apart: the trimmed lower-cased text.
QString nameKey(const QString& text);
// The values in a text: split at ";" and, with the tag style, also at ","; trimmed, empty ones
// dropped, and a value whose key was taken already dropped (the first written form wins).
QStringList splitTags(const QString& text, bool tagStyle);

// The suggestion lists of the editors: the names trimmed, empty ones and repeats by lower-cased
// form dropped (the first written form wins), sorted by their lower-cased form.
QStringList cleanedKnownValues(const QStringList& names);
QCoro::Task<QStringList> knownArtists(LibraryListings& listings, ks::LibraryFilter libraryIds);
QCoro::Task<QStringList> knownGenres(CombinedBackend& library, ks::LibraryFilter libraryIds);

// A line of the suggestion list.
struct SuggestionLine {
    QString text;
    bool isNew = false; // the typed text offered as a new value

    friend bool operator==(const SuggestionLine&, const SuggestionLine&) = default;
};

// What a key does: taken where it is, or passed on to the caller (a dialog, the sheet, focus).
enum class KeyOutcome { consumed, passOn };

// What the suggestion list did with a key: nothing (the field looks at it next), or its answer.
struct ListKey {
    bool handled = false;
    KeyOutcome outcome = KeyOutcome::passOn;
};

// The list of known values that match the typed text, shown under a text input.
class SuggestionList {
public:
    static constexpr int maxLines = 100;

    struct Options {
        QStringList suggestions;
        QSet<QString> leaveOut; // keys of the values already present
        TagKeyOf keyOf = nameKey;
        bool offerNew = false;
        bool browse = false;
        bool passEnter = false;
    };

    bool isOpen() const { return open_; }
    bool browsing() const { return browsing_; }
    int highlighted() const { return highlighted_; }

    // The typed text changed while the input has focus.
    void typedChanged(const QString& typed);
    void close() { open_ = false; }
    void setHighlighted(int line) { highlighted_ = line; }

    // The lines for the typed text: the values that start with it, then those with a word that
    // starts with it, then those that contain it (at most 100), and the new-value line.
    QList<SuggestionLine> lines(const QString& typed, const Options& options) const;

    // A key pressed in the input; picks through `pick`, which receives the line.
    ListKey key(int key, const QString& typed, const Options& options, const std::function<void(const SuggestionLine&)>& pick,
                   const std::function<QString()>& typedAfter = {});
    // Picks a line (a click, or a key): the typed-text change the pick causes does not reopen the list.
    void pickLine(const SuggestionLine& line, const std::function<void(const SuggestionLine&)>& pick,
                  const std::function<QString()>& typedAfter);

private:
    bool open_ = false;
    bool browsing_ = false;
    int highlighted_ = 0;
    QString lastSeen_;
    bool picking_ = false;
};

// Where the suggestion list hangs: as wide as the field and at least 200 px, 8 lines of 32 px at
// most plus 12, 4 px below the field, or above it when the room below is short and the room above
// larger, and shifted left to stay 8 px inside the window's right edge.
QRectF suggestionsPlacement(const QRectF& field, const QSizeF& window, int lines);

// The state of a tag field: chips and the typed text, over a text value that the caller holds
// (the chips joined by the separator and a space, then the typed text).
class TagFieldState {
public:
    struct Options {
        QString separator = QStringLiteral(";");
        bool tagStyle = false;
        bool cell = false;
        QStringList suggestions;
    };

    TagFieldState(const QString& value, const Options& options, const std::optional<QString>& startText = std::nullopt);

    const QStringList& chips() const { return chips_; }
    const QString& typed() const { return typed_; }
    const Options& options() const { return options_; }
    void setSuggestions(const QStringList& suggestions) { options_.suggestions = suggestions; }
    QString keyOf(const QString& text) const { return options_.tagStyle ? tagKey(text) : nameKey(text); }
    QSet<QString> chipKeys() const;

    // The value as the field writes it.
    QString value() const;
    // The caller changed the value: the chips are split again when it differs from the field's own.
    bool callerChanged(const QString& value);

    // Adds the values of a text as chips (a suggestion's written form when one has its key).
    void add(const QString& text);
    // The typed text after an edit: the part before the last separator becomes chips.
    void type(const QString& text);
    void removeChip(int index);
    // Enter, Tab and Backspace once the suggestion list ignored them.
    KeyOutcome key(int key);
    void focusLost();

private:
    QStringList splitValue(const QString& value) const;

    Options options_;
    QStringList chips_;
    QString typed_;
};

} // namespace app
