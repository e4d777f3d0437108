/*
 * Turns a query, a form filter, the pinned names and the edited profile's correction into one flat
 * list of rows. A change to an input is stored in its own field, and refresh() then rebuilds
 * lines_ from results_ inside a model reset, while data() derives the texts from a row's pointers.
 * Rows, results and the current pair point into the database that database_ holds, so they must
 * not outlive it. Inputs that come before the database are kept, and arrived() applies them. Picks
 * and pins go out to the controller, and the panel's changed signal brings its state back through
 * followPanel().
 */
#include "app/eq/ui/correction/eq_headphone_search_state.h"

#include "app/eq/eq_controller.h"
#include "app/eq/ui/panel/eq_panel.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/error.h"
#include "ks_core/base/log.h"
#include "ks_core/base/thousands.h"

#include <QVariantMap>

#include <algorithm>

namespace app {
namespace {

QString kindName(EqHeadphoneSearchState::Kind kind) {
    switch (kind) {
    case EqHeadphoneSearchState::Kind::divider: return QStringLiteral("divider");
    case EqHeadphoneSearchState::Kind::model: return QStringLiteral("model");
    case EqHeadphoneSearchState::Kind::measurement: return QStringLiteral("measurement");
    }
    return {};
}

double heightOf(EqHeadphoneSearchState::Kind kind) {
    switch (kind) {
    case EqHeadphoneSearchState::Kind::divider: return EqHeadphoneSearchState::dividerHeight;
    case EqHeadphoneSearchState::Kind::model: return EqHeadphoneSearchState::modelHeight;
    case EqHeadphoneSearchState::Kind::measurement: return EqHeadphoneSearchState::measurementHeight;
    }
    return 0;
}

// The label belongs to EqMeasurement, so a blank measurement with just its form set is enough to
// ask for it; chips and rows then read the same.
QString formLabelOf(const QString& form) {
    EqMeasurement measurement;
    measurement.form = form;
    return measurement.formLabel();
}

} // namespace

const QStringList& EqHeadphoneSearchState::forms() {
    static const QStringList all{QStringLiteral("over-ear"), QStringLiteral("in-ear"), QStringLiteral("earbud")};
    return all;
}

EqHeadphoneSearchState::EqHeadphoneSearchState(QObject* parent) : QAbstractListModel(parent) {}

EqHeadphoneSearchState::~EqHeadphoneSearchState() = default;

// The old panel is disconnected first, so that its later changes cannot overwrite the new panel's
// state. The closing followPanel() fetches the current state at once instead of waiting for the
// next signal.
void EqHeadphoneSearchState::setPanelState(EqPanelState* panel) {
    if (panel_ == panel) return;
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &EqPanelState::changed, this, &EqHeadphoneSearchState::followPanel);
    emit panelStateChanged();
    followPanel();
}

// Calls during a load or after the database arrived do nothing. The flag is set before load()
// starts, because load() is what clears it.
void EqHeadphoneSearchState::open() {
    if (database_ || loading_) return;
    loading_ = true;
    ks::runDetached(load(), QStringLiteral("the headphone list: "));
}

// The path is read when load() starts; a later change does not reload anything.
void EqHeadphoneSearchState::setPath(const QString& path) {
    if (path_ == path) return;
    path_ = path;
    emit panelStateChanged();
}

EqController* EqHeadphoneSearchState::eq() const { return panel_ ? panel_->eq() : nullptr; }

QCoro::Task<void> EqHeadphoneSearchState::load() {
    // The menu can be destroyed while the read is suspended. This guarded pointer becomes null
    // then, and no member may be touched after the co_await until it was checked.
    QPointer<EqHeadphoneSearchState> self = this;
    const QString file = path_.isEmpty() ? EqHeadphones::assetPath() : path_;
    std::shared_ptr<const EqHeadphones> database;
    QString failure;
    try {
        database = co_await EqHeadphones::load(file);
    } catch (...) {
        failure = ks::messageOf(std::current_exception());
    }
    if (!self) co_return; // the menu closed meanwhile
    loading_ = false;
    if (!database) {
        ks::debugLog(QStringLiteral("the headphone list could not be read: ") + failure);
        failed_ = true;
        emit changed();
        co_return;
    }
    arrived(std::move(database));
}

// Runs on every change of the panel, whatever changed. The two setters compare with what they
// hold, so an unrelated change does not reset the model. Without a controller the last correction
// and pins stay.
void EqHeadphoneSearchState::followPanel() {
    EqController* controller = eq();
    if (!controller) return;
    setCorrection(controller->editedProfile().correction());
    setPinned(controller->pinnedHeadphones());
}

void EqHeadphoneSearchState::setDatabase(std::shared_ptr<const EqHeadphones> database) {
    failed_ = false;
    arrived(std::move(database));
}

// Applies what was stored while there was no database: the query is searched, the correction is
// matched, and the rows are built. The order matters, since the expansion needs the current pair
// and refresh() needs both.
void EqHeadphoneSearchState::arrived(std::shared_ptr<const EqHeadphones> database) {
    database_ = std::move(database);
    results_ = database_->search(query_);
    formCounts_.clear();
    // Counts models, not measurements: a model with two in-ear measurements and one over-ear adds
    // one to each of those two forms. The counts ignore the query, and hint() reads them.
    for (const QString& form : forms()) {
        int count = 0;
        for (const EqHeadphone& model : database_->models())
            if (std::any_of(model.measurements.begin(), model.measurements.end(),
                            [&](const EqMeasurement& m) { return m.form == form; }))
                ++count;
        formCounts_.insert(form, count);
    }
    setCorrection(correction_);
    // A closed model shows no measurement rows, so the current model is opened when its match is
    // not the first measurement, or when no measurement matched.
    if (current_ && currentMeasurement_ != &current_->measurements.first()) expanded_ = current_->name;
    refresh();
    // Sent after refresh(), because centredOffset() looks for the current row in lines_.
    if (current_) emit centreCurrent();
}

void EqHeadphoneSearchState::setPinned(const QStringList& pinned) {
    if (pinned == pinned_) return;
    pinned_ = pinned;
    refresh();
}

// Matches the correction to a model and measurement of the database; without one both are null and
// the correction waits for arrived(). Only a different pair rebuilds the rows, so editing a
// correction that still matches the same pair leaves the list alone.
void EqHeadphoneSearchState::setCorrection(std::optional<EqCorrection> correction) {
    const EqHeadphone* before = current_;
    const EqMeasurement* beforeMeasurement = currentMeasurement_;
    correction_ = std::move(correction);
    current_ = database_ && correction_ ? database_->of(*correction_) : nullptr;
    currentMeasurement_ = current_ ? current_->measurementOf(*correction_) : nullptr;
    if (before != current_ || beforeMeasurement != currentMeasurement_) refresh();
}

// Gives the addresses of the model's own measurements, not of copies, so that they can be compared
// with currentMeasurement_.
QList<const EqMeasurement*> EqHeadphoneSearchState::measurementsOf(const EqHeadphone& model) const {
    QList<const EqMeasurement*> shown;
    for (const EqMeasurement& measurement : model.measurements)
        if (form_.isEmpty() || measurement.form == form_) shown.append(&measurement);
    return shown;
}

// A model row stands for the measurement in use if the filter lets it through, otherwise for the
// first one shown. It is null when none is shown.
const EqMeasurement* EqHeadphoneSearchState::rowMeasurement(const EqHeadphone& model) const {
    const QList<const EqMeasurement*> shown = measurementsOf(model);
    if (&model == current_ && shown.contains(currentMeasurement_)) return currentMeasurement_;
    return shown.value(0, nullptr);
}

// The null check matters when the current model has no matched measurement: a row without one
// would otherwise compare equal and be marked. In an open current model, both its model row and
// the matching measurement row count as current.
bool EqHeadphoneSearchState::isCurrent(const EqHeadphone& model, const EqMeasurement* measurement) const {
    return &model == current_ && measurement == currentMeasurement_ && measurement != nullptr;
}

void EqHeadphoneSearchState::refresh() {
    beginResetModel();
    lines_.clear();
    QList<const EqHeadphone*> pinnedGroup;
    QList<const EqHeadphone*> others;
    for (const EqHeadphone* model : results_) {
        // A model without measurements is dropped only under a filter. Without one it keeps its
        // row, so users of a row must expect a null measurement.
        if (!form_.isEmpty() && measurementsOf(*model).isEmpty()) continue;
        (pinned_.contains(model->name) ? pinnedGroup : others).append(model);
    }
    const auto addGroup = [this](const QList<const EqHeadphone*>& group) {
        for (const EqHeadphone* model : group) {
            lines_.append(Line{Kind::model, model, nullptr});
            if (model->name != expanded_) continue;
            for (const EqMeasurement* measurement : measurementsOf(*model))
                lines_.append(Line{Kind::measurement, model, measurement});
        }
    };
    addGroup(pinnedGroup);
    // A default Line is the divider, with no model. It is added only between two groups that both
    // have rows.
    if (!pinnedGroup.isEmpty() && !others.isEmpty()) lines_.append(Line{});
    addGroup(others);
    endResetModel();
    emit changed();
}

void EqHeadphoneSearchState::search(const QString& text) {
    query_ = text;
    results_ = database_ ? database_->search(text) : QList<const EqHeadphone*>();
    expanded_.clear();
    refresh();
    emit scrollToTop();
}

// Choosing the active form again clears the filter. The query's results stay as they are, since
// refresh() applies the filter to them.
void EqHeadphoneSearchState::showForm(const QString& form) {
    form_ = form_ == form ? QString() : form;
    expanded_.clear();
    refresh();
    emit scrollToTop();
}

// One name is kept, so opening a model closes the one open before.
void EqHeadphoneSearchState::toggleExpanded(const QString& model) {
    expanded_ = expanded_ == model ? QString() : model;
    refresh();
}

// The correction is built before anything is sent, and picked goes out even without a panel.
// Setting it can lead back into refresh(), which clears lines_; the two references stay usable
// because they point into the database, not into a row. The panel is checked again after that
// call.
void EqHeadphoneSearchState::pickPair(const EqHeadphone& model, const EqMeasurement& measurement) {
    const EqCorrection correction = model.correction(measurement);
    emit picked(correction);
    if (EqController* controller = eq()) {
        controller->setCorrection(correction);
        if (panel_) panel_->closeMenu();
    }
}

void EqHeadphoneSearchState::pick(int line) {
    if (line < 0 || line >= lines_.size()) return;
    const Line& chosen = lines_[line];
    // A divider has no model and cannot be picked.
    if (!chosen.model) return;
    const EqMeasurement* measurement = chosen.measurement ? chosen.measurement : rowMeasurement(*chosen.model);
    if (measurement) pickPair(*chosen.model, *measurement);
}

void EqHeadphoneSearchState::pickFirst() {
    for (const Line& line : lines_) {
        if (line.kind != Kind::model) continue;
        if (const EqMeasurement* first = measurementsOf(*line.model).value(0, nullptr)) pickPair(*line.model, *first);
        // Stops at the first model row, even if it had no measurement to pick. It also keeps the
        // loop from going on over rows that the pick may have rebuilt.
        return;
    }
}

// pinned_ is not changed here; it follows the controller's list through setPinned().
void EqHeadphoneSearchState::pin(const QString& model, bool pinned) {
    if (EqController* controller = eq()) controller->setPinned(model, pinned);
}

QString EqHeadphoneSearchState::hint() const {
    if (!database_) return QStringLiteral("Search headphones");
    if (form_.isEmpty())
        return QStringLiteral("Search %1 headphones").arg(ks::thousands(database_->models().size()));
    const QString count = ks::thousands(formCounts_.value(form_, 0));
    if (form_ == QLatin1String("earbud")) return QStringLiteral("Search %1 earbuds").arg(count);
    return QStringLiteral("Search %1 %2 headphones").arg(count, form_);
}

QVariantList EqHeadphoneSearchState::chips() const {
    QVariantList chips;
    for (const QString& form : forms())
        chips.append(QVariantMap{{QStringLiteral("form"), form},
                                 {QStringLiteral("label"), formLabelOf(form)}});
    return chips;
}

QString EqHeadphoneSearchState::note() const {
    if (failed_) return QStringLiteral("The headphone list could not be read.");
    // The rows are also empty while loading, so the note waits for the database.
    if (database_ && lines_.isEmpty()) return QStringLiteral("No headphones match.");
    return {};
}

// Must agree with HeightRole, which uses the same heights: three models, a divider and one
// measurement give 3 × 44 + 9 + 32 = 173.
double EqHeadphoneSearchState::contentHeight() const {
    double height = 0;
    for (const Line& line : lines_) height += heightOf(line.kind);
    return height;
}

double EqHeadphoneSearchState::centredOffset(double viewportHeight, double maxOffset) const {
    if (!current_ || lines_.isEmpty()) return -1;
    if (lines_.first().kind == Kind::model && pinned_.contains(lines_.first().model->name)) return -1;
    double top = 0;
    for (const Line& line : lines_) {
        // With ten closed models above, top is 440; a viewport of 300 gives 440 - (300 - 44) / 2 =
        // 312, or 250 if maxOffset is 250.
        if (line.kind == Kind::model && line.model == current_)
            return std::clamp(top - (viewportHeight - modelHeight) / 2, 0.0, std::max(0.0, maxOffset));
        top += heightOf(line.kind);
    }
    return -1;
}

int EqHeadphoneSearchState::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant EqHeadphoneSearchState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const Line& line = lines_[index.row()];
    // Kind and height are answered before the model check, because a divider has them too.
    if (role == KindRole) return kindName(line.kind);
    if (role == HeightRole) return heightOf(line.kind);
    if (!line.model) return {};
    const EqHeadphone& model = *line.model;
    const QList<const EqMeasurement*> shown = measurementsOf(model);
    const EqMeasurement* measurement = line.measurement ? line.measurement : rowMeasurement(model);
    const bool pinned = pinned_.contains(model.name);
    switch (role) {
    case NameRole: return model.name;
    case FormRole: return measurement ? measurement->form : QString();
    case FormLabelRole: return measurement ? measurement->formLabel() : QString();
    case SourceRole: return measurement ? measurement->source : QString();
    case DetailRole: {
        if (!measurement) return QString();
        QString detail = measurement->formLabel() + QStringLiteral(" · ") + measurement->source;
        // The row already names one measurement, so three shown ones read "2 more". Those the
        // filter hides are not counted.
        if (shown.size() > 1) detail += QStringLiteral(" · %1 more").arg(shown.size() - 1);
        return detail;
    }
    case LabelRole: {
        if (!measurement) return model.name;
        QString label = model.name + QStringLiteral(", ") + measurement->formLabel() + QStringLiteral(", measured by ") +
                        measurement->source;
        if (line.kind == Kind::model && pinned) label += QStringLiteral(", pinned");
        return label;
    }
    case CurrentRole: return isCurrent(model, measurement);
    case PinnedRole: return pinned;
    case ExpandableRole: return shown.size() > 1;
    case ExpandedRole: return model.name == expanded_;
    default: return {};
    }
}

QHash<int, QByteArray> EqHeadphoneSearchState::roleNames() const {
    return {{KindRole, "kind"},         {NameRole, "name"},         {FormRole, "form"},
            {FormLabelRole, "formLabel"}, {SourceRole, "source"},   {DetailRole, "detail"},
            {LabelRole, "label"},       {CurrentRole, "current"},   {PinnedRole, "pinned"},
            {ExpandableRole, "expandable"}, {ExpandedRole, "expanded"}, {HeightRole, "lineHeight"}};
}

} // namespace app
