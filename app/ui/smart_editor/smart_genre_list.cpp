/*
 * Keeps the typed genre text and whether its input has the focus, and hands both to the toolkit's
 * suggestion list, which works out the lines. Each change ends in `stateChanged`, on which the
 * view reads the lines and the highlight again. A pick by key or by index goes through `choose`,
 * which stores the text and emits `picked`.
 */
#include "app/ui/smart_editor/smart_genre_list.h"

#include <Qt>

namespace app {

void SmartGenreList::setSuggestions(const QStringList& suggestions) {
    if (suggestions == suggestions_) return;
    suggestions_ = suggestions;
    Q_EMIT stateChanged();
}

SuggestionList::Options SmartGenreList::options() const {
    SuggestionList::Options given;
    given.suggestions = suggestions_;
    given.keyOf = tagKey;
    given.browse = true;
    given.offerNew = false;
    // The value already typed is no suggestion.
    if (!typed_.trimmed().isEmpty()) given.leaveOut = {tagKey(typed_)};
    return given;
}

QVariantList SmartGenreList::lines() const {
    QVariantList out;
    for (const SuggestionLine& line : shown())
        out.append(QVariantMap{{QStringLiteral("text"), line.text}, {QStringLiteral("isNew"), false}});
    return out;
}

void SmartGenreList::type(const QString& text) {
    typed_ = text;
    // Without the focus the text is only stored, and the list is not told of it.
    if (focused_) list_.typedChanged(text);
    Q_EMIT stateChanged();
}

void SmartGenreList::choose(const SuggestionLine& line) {
    // Stored before the signal, so that whoever reads `typed_` from then on gets the picked text.
    typed_ = line.text;
    Q_EMIT picked(line.text);
}

bool SmartGenreList::key(int key) {
    if (!focused_) return false;
    const ListKey answer = list_.key(key, typed_, options(), [this](const SuggestionLine& line) { choose(line); },
                                     [this] { return typed_; });
    Q_EMIT stateChanged();
    // Handled alone is not enough: only a consumed key answers true.
    return answer.handled && answer.outcome == KeyOutcome::consumed;
}

void SmartGenreList::focusChanged(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) list_.close();
    Q_EMIT stateChanged();
}

void SmartGenreList::pick(int line) {
    const QList<SuggestionLine> lines = shown();
    // Without the focus `shown()` is empty, so every index is refused here.
    if (line < 0 || line >= lines.size()) return;
    list_.pickLine(lines[line], [this](const SuggestionLine& picked) { choose(picked); }, [this] { return typed_; });
    Q_EMIT stateChanged();
}

void SmartGenreList::highlight(int line) {
    list_.setHighlighted(line);
    Q_EMIT stateChanged();
}

QRectF SmartGenreList::placement(const QRectF& field, const QSizeF& window) const {
    return suggestionsPlacement(field, window, int(shown().size()));
}

} // namespace app
