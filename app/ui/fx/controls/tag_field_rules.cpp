/*
 * Splits text into distinct values, matches typed text against known ones and keeps the state of a
 * chip field. Values are compared by a key, not by their written form, and the same key function
 * has to serve splitting, matching and leaving out. SuggestionList sees a key press first; what it
 * leaves unhandled is meant for TagFieldState::key, whose passOn hands it further to the caller.
 * The lines are computed afresh from the typed text and the options, so the list stores only its
 * open, browsing and highlight state.
 */
#include "app/ui/fx/controls/tag_field_rules.h"

#include "app/core/combined/combined_backend.h"
#include "app/state/library_listings.h"
#include "ks_core/genre_graph.h"

#include <QtCore/qnamespace.h>

#include <algorithm>

namespace app {

QString tagKey(const QString& text) {
    const QString key = ks::GenreGraph::genreKey(text);
    return key.isEmpty() ? text.trimmed().toLower() : key;
}

QString nameKey(const QString& text) {
    return text.trimmed().toLower();
}

namespace {

QStringList splitWith(const QString& text, const QList<QChar>& separators, const TagKeyOf& keyOf) {
    // Starting with one empty part keeps parts.last() valid for the first character, even when
    // that is a separator.
    QStringList parts{QString()};
    for (QChar c : text) {
        if (separators.contains(c)) parts.append(QString());
        else parts.last().append(c);
    }
    QStringList values;
    QSet<QString> keys;
    for (const QString& part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty()) continue;
        const QString key = keyOf(trimmed);
        // The first written form stays and order is kept: "Rock; rock;; Pop" under nameKey gives
        // Rock and Pop.
        if (keys.contains(key)) continue;
        keys.insert(key);
        values.append(trimmed);
    }
    return values;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber();
}

bool startsAWord(const QString& lower, const QString& typed) {
    // The search starts at 1 because lines() has already tested for a match at the very start. For
    // "rock", "hard rock" matches after a space, while "shamrock" has a letter before it and does
    // not.
    for (qsizetype at = lower.indexOf(typed, 1); at > 0; at = lower.indexOf(typed, at + 1))
        if (!isWordChar(lower.at(at - 1))) return true;
    return false;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

QStringList splitTags(const QString& text, bool tagStyle) {
    return tagStyle ? splitWith(text, {QLatin1Char(';'), QLatin1Char(',')}, tagKey) : splitWith(text, {QLatin1Char(';')}, nameKey);
}

QStringList cleanedKnownValues(const QStringList& names) {
    QStringList values;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty()) continue;
        const QString lower = trimmed.toLower();
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        values.append(trimmed);
    }
    std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
        return a.toLower() < b.toLower(); // code unit by code unit, no locale
    });
    return values;
}

QCoro::Task<QStringList> knownArtists(LibraryListings& listings, ks::LibraryFilter libraryIds) {
    const QList<ks::Artist> artists = co_await listings.artists(libraryIds);
    QStringList names;
    for (const ks::Artist& artist : artists) names.append(artist.name);
    co_return cleanedKnownValues(names);
}

QCoro::Task<QStringList> knownGenres(CombinedBackend& library, ks::LibraryFilter libraryIds) {
    const QList<ks::Genre> genres = co_await library.genres(libraryIds);
    QStringList names;
    for (const ks::Genre& genre : genres) names.append(genre.name);
    co_return cleanedKnownValues(names);
}

// The suggestion list.

void SuggestionList::typedChanged(const QString& typed) {
    // Text already seen must not reopen a list that was closed by Escape or by a pick.
    if (picking_ || typed == lastSeen_) return;
    lastSeen_ = typed;
    open_ = true;
    browsing_ = false;
    highlighted_ = 0;
}

QList<SuggestionLine> SuggestionList::lines(const QString& typed, const Options& options) const {
    if (!open_) return {};
    const QString t = typed.trimmed();
    // An empty input shows lines only after Down has started browsing; then all suggestions not
    // left out are listed in their given order.
    if (t.isEmpty() && !browsing_) return {};
    const QString l = t.toLower();
    const QString k = options.keyOf(t);
    QList<SuggestionLine> starts, words, contains;
    bool known = false;
    for (const QString& s : options.suggestions) {
        const QString sk = options.keyOf(s);
        // Noted before the leave-out test and over the whole list, so a known value suppresses the
        // new-value line even when the cut below drops it.
        if (!t.isEmpty() && sk == k) known = true;
        if (options.leaveOut.contains(sk)) continue;
        if (t.isEmpty()) {
            starts.append({s, false});
            continue;
        }
        const QString lower = s.toLower();
        if (lower.startsWith(l) || (!k.isEmpty() && sk.startsWith(k))) starts.append({s, false});
        else if (startsAWord(lower, l)) words.append({s, false});
        else if (lower.contains(l) || (!k.isEmpty() && sk.contains(k))) contains.append({s, false});
    }
    QList<SuggestionLine> all = starts + words + contains;
    if (all.size() > maxLines) all.resize(maxLines);
    // Added after the cut, so a full list can hold 101 lines.
    if (options.offerNew && !t.isEmpty() && !known && !options.leaveOut.contains(k)) all.append({t, true});
    return all;
}

ListKey SuggestionList::key(int key, const QString& typed, const Options& options,
                               const std::function<void(const SuggestionLine&)>& pick,
                               const std::function<QString()>& typedAfter) {
    const QList<SuggestionLine> shown = lines(typed, options);
    if (shown.isEmpty()) {
        // With nothing shown, only Down in a blank input can open the list, and only if browsing
        // is allowed. Other keys are returned unhandled for the field to deal with.
        if (key == Qt::Key_Down && typed.trimmed().isEmpty() && options.browse && !options.suggestions.isEmpty()) {
            open_ = true;
            browsing_ = true;
            highlighted_ = 0;
            // Records the current text as seen, so that a repeated typedChanged() with it does not
            // end browsing.
            lastSeen_ = typed;
            return {true, KeyOutcome::consumed};
        }
        return {};
    }
    const int count = int(shown.size());
    // The lines may have become fewer since the highlight was set, so it is brought into range
    // before it is used as an index.
    const int current = std::clamp(highlighted_, 0, count - 1);
    switch (key) {
    case Qt::Key_Down:
        highlighted_ = (current + 1) % count;
        return {true, KeyOutcome::consumed};
    case Qt::Key_Up:
        // Adding count keeps the remainder from going negative: with 3 lines, Up from 0 gives 2.
        highlighted_ = (current + count - 1) % count;
        return {true, KeyOutcome::consumed};
    case Qt::Key_Escape:
        open_ = false;
        return {true, KeyOutcome::consumed};
    case Qt::Key_Tab:
        pickLine(shown[current], pick, typedAfter);
        // Tab picks the line and is still passed on, so the caller can act on it as well.
        return {true, KeyOutcome::passOn};
    default:
        if (isEnter(key)) {
            pickLine(shown[current], pick, typedAfter);
            return {true, options.passEnter ? KeyOutcome::passOn : KeyOutcome::consumed};
        }
        return {};
    }
}

void SuggestionList::pickLine(const SuggestionLine& line, const std::function<void(const SuggestionLine&)>& pick,
                              const std::function<QString()>& typedAfter) {
    // While this is set, typedChanged() ignores the edits that the pick makes. Settling then takes
    // the resulting text as seen and closes the list. It also runs when the pick throws, since
    // otherwise the flag would stay set and later typing would be ignored.
    picking_ = true;
    const auto settle = [&] {
        picking_ = false;
        if (typedAfter) lastSeen_ = typedAfter();
        open_ = false;
    };
    try {
        if (pick) pick(line);
    } catch (...) {
        settle();
        throw;
    }
    settle();
}

QRectF suggestionsPlacement(const QRectF& field, const QSizeF& window, int lines) {
    const double width = std::max(field.width(), 200.0);
    const double height = std::min(lines, 8) * 32.0 + 12;
    const double below = window.height() - field.bottom();
    const double above = field.top();
    // For 3 lines the height is 108. A field from 490 to 520 in a window 600 high has 80 below,
    // less than 116, and 490 above, so the list goes up to y = 378.
    const bool up = below < height + 8 && above > below;
    const double y = up ? field.top() - 4 - height : field.bottom() + 4;
    const double x = std::min(field.left(), window.width() - 8 - width);
    return QRectF(x, y, width, height);
}

// The tag field.

TagFieldState::TagFieldState(const QString& value, const Options& options, const std::optional<QString>& startText)
    : options_(options) {
    // A start text takes the place of the value: the field begins with it as typed text and
    // without chips.
    if (startText) typed_ = *startText;
    else chips_ = splitValue(value);
}

QStringList TagFieldState::splitValue(const QString& value) const {
    // Only the first character of the separator splits, so an empty separator needs the fallback
    // before at(0).
    const QString separator = options_.separator.isEmpty() ? QStringLiteral(";") : options_.separator;
    return splitWith(value, {separator.at(0)}, [this](const QString& text) { return keyOf(text); });
}

QSet<QString> TagFieldState::chipKeys() const {
    QSet<QString> keys;
    for (const QString& chip : chips_) keys.insert(keyOf(chip));
    return keys;
}

QString TagFieldState::value() const {
    QStringList parts = chips_;
    // Unfinished text counts as part of the value: chips Rock and Pop with "ja" typed give "Rock;
    // Pop; ja".
    if (!typed_.trimmed().isEmpty()) parts.append(typed_.trimmed());
    return parts.join(options_.separator + QLatin1Char(' '));
}

bool TagFieldState::callerChanged(const QString& value) {
    // The field's own value coming back from the caller must change nothing, or the text being
    // typed would turn into a chip at each keystroke.
    if (value == this->value()) return false;
    chips_ = splitValue(value);
    typed_.clear();
    return true;
}

void TagFieldState::add(const QString& text) {
    for (const QString& part : splitTags(text, options_.tagStyle)) {
        const QString key = keyOf(part);
        if (chipKeys().contains(key)) continue;
        const auto known = std::find_if(options_.suggestions.begin(), options_.suggestions.end(),
                                        [&](const QString& s) { return keyOf(s) == key; });
        chips_.append(known != options_.suggestions.end() ? *known : part.trimmed());
    }
    // Cleared only after the loop, because the callers below may pass typed_ itself as the text.
    typed_.clear();
}

void TagFieldState::type(const QString& text) {
    qsizetype last = text.lastIndexOf(QLatin1Char(';'));
    if (options_.tagStyle) last = std::max(last, text.lastIndexOf(QLatin1Char(',')));
    if (last < 0) {
        typed_ = text;
        return;
    }
    // With the tag style, "Rock, Pop; ja" adds Rock and Pop and leaves "ja" typed. add() empties
    // typed_, so the remainder has to be stored afterwards. Only its leading spaces go; a trailing
    // one stays so that a second word can follow.
    add(text.left(last));
    QString rest = text.mid(last + 1);
    qsizetype lead = 0;
    while (lead < rest.size() && rest.at(lead).isSpace()) ++lead;
    typed_ = rest.mid(lead);
}

void TagFieldState::removeChip(int index) {
    if (index >= 0 && index < chips_.size()) chips_.removeAt(index);
}

KeyOutcome TagFieldState::key(int key) {
    if (isEnter(key)) {
        if (typed_.trimmed().isEmpty()) return KeyOutcome::passOn;
        add(typed_);
        // In a cell, Enter both adds the text and reaches the caller; elsewhere the first Enter
        // adds and the next, with nothing typed, is passed on.
        return options_.cell ? KeyOutcome::passOn : KeyOutcome::consumed;
    }
    if (key == Qt::Key_Tab) {
        if (!typed_.trimmed().isEmpty()) add(typed_);
        return KeyOutcome::passOn;
    }
    // Typed spaces count as text here, so Backspace deletes those before it removes a chip.
    if (key == Qt::Key_Backspace && typed_.isEmpty() && !chips_.isEmpty()) {
        chips_.removeLast();
        return KeyOutcome::consumed;
    }
    return KeyOutcome::passOn;
}

void TagFieldState::focusLost() {
    if (!typed_.trimmed().isEmpty()) add(typed_);
}

} // namespace app
