/*
 * Joins the chip state, the suggestion list and the caller's text value into one model for QML.
 * User input goes through ensureState to the state or the list, then through write, which copies
 * the state's text to `value_` and signals if it differs. A value from the caller goes the other
 * way, through setValue into the state. The list gets fresh options at each query, so it holds no
 * copy of the flags that could fall behind.
 */
#include "app/ui/fx/controls/fx_tag_field_model.h"

namespace app {

FxTagFieldModel::FxTagFieldModel(QObject* parent) : QObject(parent) {}

FxTagFieldModel::~FxTagFieldModel() = default;

void FxTagFieldModel::componentComplete() {
    // QML has assigned the declared properties by now, so the state starts with the final
    // separator, flags and start text.
    ensureState();
}

void FxTagFieldModel::ensureState() {
    // Runs once; `separator_`, `tagStyle_` and `cell_` enter the state here and are not passed to
    // it again.
    if (state_) return;
    TagFieldState::Options options{separator_.isEmpty() ? QStringLiteral(";") : separator_, tagStyle_, cell_, suggestions_};
    state_ = std::make_unique<TagFieldState>(value_, options, hasStartText_ ? std::optional<QString>(startText_) : std::nullopt);
    // The start text can change the state's value, so the caller is told at once.
    if (hasStartText_) write();
    Q_EMIT stateChanged();
}

void FxTagFieldModel::setValue(const QString& value) {
    // While write is signalling, a caller's binding may set the value again; `writing_` stops that
    // echo from reaching the state as a caller's change.
    if (writing_ || value == value_) return;
    value_ = value;
    Q_EMIT valueChanged();
    if (state_ && state_->callerChanged(value)) Q_EMIT stateChanged();
}

void FxTagFieldModel::setSuggestions(const QStringList& suggestions) {
    if (suggestions == suggestions_) return;
    suggestions_ = suggestions;
    if (state_) state_->setSuggestions(suggestions);
    Q_EMIT optionsChanged();
    Q_EMIT stateChanged();
}

QStringList FxTagFieldModel::chips() const {
    return state_ ? state_->chips() : QStringList();
}

QString FxTagFieldModel::typed() const {
    return state_ ? state_->typed() : QString();
}

SuggestionList::Options FxTagFieldModel::listOptions() const {
    SuggestionList::Options options;
    options.suggestions = suggestions_;
    // Values that are already chips are left out of the suggestions.
    options.leaveOut = state_ ? state_->chipKeys() : QSet<QString>();
    options.keyOf = tagStyle_ ? TagKeyOf(tagKey) : TagKeyOf(nameKey);
    options.offerNew = offerNew_;
    // In a cell the list does not browse, and Enter is passed on.
    options.browse = browse_ && !cell_;
    options.passEnter = cell_;
    return options;
}

QList<SuggestionLine> FxTagFieldModel::shownLines() const {
    // Without focus there are no lines, so pick finds nothing to take and placement is computed
    // for zero lines.
    if (!state_ || !focused_) return {};
    return list_.lines(state_->typed(), listOptions());
}

QVariantList FxTagFieldModel::lines() const {
    QVariantList out;
    for (const SuggestionLine& line : shownLines())
        out.append(QVariantMap{{QStringLiteral("text"), line.text}, {QStringLiteral("isNew"), line.isNew}});
    return out;
}

// Needs an existing state; the public calls that lead here run ensureState first.
void FxTagFieldModel::write() {
    const QString next = state_->value();
    if (next != value_) {
        writing_ = true;
        value_ = next;
        Q_EMIT valueChanged();
        writing_ = false;
    }
}

void FxTagFieldModel::type(const QString& text) {
    ensureState();
    if (text == state_->typed()) return;
    state_->type(text);
    if (focused_) list_.typedChanged(state_->typed());
    write();
    Q_EMIT stateChanged();
}

void FxTagFieldModel::addPicked(const SuggestionLine& line) {
    // A new entry is added from the typed text, a known one from the line's own text.
    state_->add(line.isNew ? state_->typed() : line.text);
    write();
}

bool FxTagFieldModel::key(int key) {
    ensureState();
    ListKey answer;
    if (focused_)
        answer = list_.key(key, state_->typed(), listOptions(), [this](const SuggestionLine& line) { addPicked(line); },
                           [this] { return state_->typed(); });
    // The field gets the key when the list did not handle it.
    const KeyOutcome outcome = answer.handled ? answer.outcome : state_->key(key);
    write();
    Q_EMIT stateChanged();
    return outcome == KeyOutcome::consumed;
}

void FxTagFieldModel::focusChanged(bool focused) {
    ensureState();
    if (focused == focused_) return;
    focused_ = focused;
    if (!focused) {
        // Leaving closes the list first, then lets the state settle its typed text, and writes
        // what came of that.
        list_.close();
        state_->focusLost();
        write();
    }
    Q_EMIT stateChanged();
}

void FxTagFieldModel::removeChip(int index) {
    ensureState();
    state_->removeChip(index);
    write();
    Q_EMIT stateChanged();
}

void FxTagFieldModel::pick(int line) {
    ensureState();
    const QList<SuggestionLine> shown = shownLines();
    // The index is checked against the lines as they are now, so one from an older, longer list is
    // ignored.
    if (line < 0 || line >= shown.size()) return;
    list_.pickLine(shown[line], [this](const SuggestionLine& picked) { addPicked(picked); }, [this] { return state_->typed(); });
    Q_EMIT stateChanged();
}

QRectF FxTagFieldModel::placement(const QRectF& field, const QSizeF& window) const {
    return suggestionsPlacement(field, window, int(shownLines().size()));
}

void FxTagFieldModel::highlight(int line) {
    list_.setHighlighted(line);
    Q_EMIT stateChanged();
}

} // namespace app
