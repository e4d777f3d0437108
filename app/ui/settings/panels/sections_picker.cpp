#include "app/ui/settings/panels/sections_picker.h"

#include "app/state/app_settings.h"
#include "app/start/store_tree.h"
#include "ks_core/base/detached_task.h"

#include <QVariantMap>

namespace app {

namespace {

std::shared_ptr<const SwitchRow> switchOf(const SectionsPickerDef& picker, const QVariant& item) {
    for (const auto& [value, row] : picker.shown)
        if (value == item) return row;
    return nullptr;
}

} // namespace

QList<SectionLine> sectionLines(const SectionsPickerDef& picker, const AppSettings& settings) {
    QList<SectionLine> lines;
    if (!picker.order) return lines;
    for (const QVariant& item : picker.order->value(settings)) {
        const std::shared_ptr<const SwitchRow> shown = switchOf(picker, item);
        if (!shown) continue;
        SectionLine line;
        line.item = item;
        line.label = shown->label();
        line.desc = shown->desc();
        line.switchLabel = picker.switchLabelFor ? picker.switchLabelFor(shown->label()) : shown->label();
        line.on = shown->value(settings);
        lines.append(line);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].first = i == 0;
        lines[i].canMoveUp = i > 0;
        lines[i].canMoveDown = i + 1 < lines.size();
    }
    return lines;
}

QCoro::Task<void> moveSection(const SectionsPickerDef& picker, AppSettings& settings, int from, int to) {
    if (!picker.order) co_return;
    QVariantList order = picker.order->value(settings);
    if (from < 0 || from >= order.size() || to < 0 || to >= order.size() || to == from) co_return;
    const QVariant item = order.takeAt(from);
    order.insert(to, item);
    co_await picker.order->set(settings, std::move(order));
}

int sectionDropPosition(const QList<double>& centres, int from, double droppedCentre) {
    int above = 0;
    for (qsizetype i = 0; i < centres.size(); ++i)
        if (i != from && centres[i] < droppedCentre) ++above;
    return above;
}

SectionsPickerModel::SectionsPickerModel(QObject* parent) : QObject(parent) {}

QVariant SectionsPickerModel::picker() const { return QVariant::fromValue(picker_); }

void SectionsPickerModel::setPicker(const QVariant& picker) {
    picker_ = picker.value<std::shared_ptr<const SectionsPickerDef>>();
    Q_EMIT changed();
}

void SectionsPickerModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setSettings(tree ? qobject_cast<AppSettings*>(tree->reach(QStringLiteral("AppSettings"))) : nullptr);
}

void SectionsPickerModel::setSettings(AppSettings* settings) {
    if (settings == settings_) return;
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) connect(settings_, &AppSettings::changed, this, &SectionsPickerModel::changed);
    Q_EMIT changed();
}

QVariantList SectionsPickerModel::lines() const {
    QVariantList list;
    if (!picker_ || !settings_) return list;
    for (const SectionLine& line : sectionLines(*picker_, *settings_))
        list.append(QVariantMap{{QStringLiteral("key"), line.item.toString()},
                                {QStringLiteral("label"), line.label},
                                {QStringLiteral("desc"), line.desc.value_or(QString())},
                                {QStringLiteral("switchLabel"), line.switchLabel},
                                {QStringLiteral("on"), line.on},
                                {QStringLiteral("first"), line.first},
                                {QStringLiteral("canMoveUp"), line.canMoveUp},
                                {QStringLiteral("canMoveDown"), line.canMoveDown}});
    return list;
}

void SectionsPickerModel::setShown(int index, bool on) {
    if (!picker_ || !settings_) return;
    const QList<SectionLine> all = sectionLines(*picker_, *settings_);
    if (index < 0 || index >= all.size()) return;
    const std::shared_ptr<const SwitchRow> shown = switchOf(*picker_, all[index].item);
    if (shown) run(shown->set(*settings_, on));
}

void SectionsPickerModel::move(int from, int to) {
    if (!picker_ || !settings_) return;
    run(moveSection(*picker_, *settings_, from, to));
}

void SectionsPickerModel::drop(int from, const QVariantList& centres, double centre) {
    QList<double> values;
    for (const QVariant& value : centres) values.append(value.toDouble());
    move(from, sectionDropPosition(values, from, centre));
}

void SectionsPickerModel::run(QCoro::Task<void> task) {
    ks::runDetached(std::move(task), QStringLiteral("settings: sections: "));
}

} // namespace app
