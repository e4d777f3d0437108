#include "app/ui/settings/panels/mini_position_picker.h"

#include "app/mini/mini_player.h"
#include "app/state/app_settings.h"
#include "app/start/store_tree.h"
#include "app/ui/settings/rows/setting_row_model.h"
#include "ks_core/base/detached_task.h"

#include <QVariantMap>

namespace app {

namespace {

const ChoiceRow* choiceOf(const SettingRowPtr& row) { return dynamic_cast<const ChoiceRow*>(row.get()); }

} // namespace

QString miniPositionCaption(const MiniPositionDef& picker, const AppSettings& settings) {
    const ChoiceRow* corner = choiceOf(picker.corner);
    QString caption = corner ? corner->labelOf(corner->value(settings)) : QString();
    if (const ChoiceRow* screen = choiceOf(picker.screen)) {
        const QString id = screen->value(settings).toString();
        caption += QStringLiteral(" \u00B7 ") + (id.isEmpty() ? QStringLiteral("the main window\u2019s screen") : screen->labelOf(id));
    }
    return caption;
}

QString miniPositionNote(bool screenRow) {
    return screenRow ? QStringLiteral("Slides in on that screen, as it does on a track change.")
                     : QStringLiteral("Slides in, as it does on a track change.");
}

bool miniPositionSideBySide(double width) { return width >= 448; }

MiniPositionModel::MiniPositionModel(QObject* parent) : QObject(parent) {}

MiniPositionModel::~MiniPositionModel() = default;

QVariant MiniPositionModel::picker() const { return QVariant::fromValue(picker_); }

void MiniPositionModel::setPicker(const QVariant& picker) {
    picker_ = picker.value<std::shared_ptr<const MiniPositionDef>>();
    remakeScreenRow();
    Q_EMIT changed();
}

void MiniPositionModel::setStores(QObject* stores) {
    auto* tree = qobject_cast<StoreTree*>(stores);
    if (tree == stores_) return;
    stores_ = tree;
    setSettings(tree ? qobject_cast<AppSettings*>(tree->reach(QStringLiteral("AppSettings"))) : nullptr,
                tree ? tree->reach(QStringLiteral("MiniPlayer")) : nullptr);
}

void MiniPositionModel::setSettings(AppSettings* settings, QObject* miniPlayer) {
    mini_ = miniPlayer;
    if (settings != settings_) {
        if (settings_) disconnect(settings_, nullptr, this, nullptr);
        settings_ = settings;
        if (settings_)
            connect(settings_, &AppSettings::changed, this, [this] {
                if (screenRow_) screenRow_->refresh();
                Q_EMIT changed();
            });
    }
    remakeScreenRow();
    Q_EMIT changed();
}

void MiniPositionModel::remakeScreenRow() {
    delete screenRow_;
    screenRow_ = nullptr;
    if (picker_ && picker_->screen && settings_)
        screenRow_ = new SettingRowModel(picker_->screen, SettingsContext{settings_, qobject_cast<StoreTree*>(stores_)}, this);
}

QVariantList MiniPositionModel::corners() const {
    QVariantList list;
    const ChoiceRow* corner = picker_ ? choiceOf(picker_->corner) : nullptr;
    if (!corner) return list;
    const QVariant chosen = settings_ ? corner->value(*settings_) : corner->defaultValue();
    for (const SettingOption& option : corner->options())
        list.append(QVariantMap{{QStringLiteral("value"), option.value.toString()},
                                {QStringLiteral("label"), option.label},
                                {QStringLiteral("chosen"), option.value == chosen}});
    return list;
}

QString MiniPositionModel::caption() const {
    if (!picker_ || !settings_) return {};
    return miniPositionCaption(*picker_, *settings_);
}

QString MiniPositionModel::screenLabel() const {
    const ChoiceRow* screen = picker_ ? choiceOf(picker_->screen) : nullptr;
    if (!screen || !settings_) return {};
    return screen->labelOf(screen->value(*settings_));
}

bool MiniPositionModel::screenModified() const {
    return picker_ && picker_->screen && settings_ && picker_->screen->isModified(*settings_);
}

QObject* MiniPositionModel::screenRow() const { return screenRow_; }

void MiniPositionModel::pickCorner(const QString& value) {
    const ChoiceRow* corner = picker_ ? choiceOf(picker_->corner) : nullptr;
    if (!corner || !settings_) return;
    ks::runDetached(corner->pick(*settings_, value), QStringLiteral("settings: mini.corner: "));
}

void MiniPositionModel::preview() {
    if (auto* mini = qobject_cast<MiniPlayer*>(mini_)) mini->peek();
}

} // namespace app
