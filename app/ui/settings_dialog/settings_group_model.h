#pragma once

#include "app/ui/settings/rows/setting_page.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

// One group block of the settings dialog's content as it is drawn now: its heading, its card
// and the row models of its drawn rows, and the space above it. UI thread only.
class SettingsGroupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Group models are made by the settings dialog.")
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT) // empty: no heading
    Q_PROPERTY(QString desc READ desc CONSTANT)
    Q_PROPERTY(bool card READ card CONSTANT)
    Q_PROPERTY(QVariantMap trailing READ trailing CONSTANT) // { source, properties }; empty source: none
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(QList<QObject*> rows READ rows NOTIFY changed)
    Q_PROPERTY(double topSpace READ topSpace NOTIFY changed)

public:
    SettingsGroupModel(const SettingGroup& group, const SettingsContext& context, QObject* parent = nullptr);

    const SettingGroup& group() const { return group_; }
    QString groupId() const { return group_.id; }
    QString title() const { return group_.title.value_or(QString()); }
    QString desc() const { return group_.desc.value_or(QString()); }
    bool card() const { return group_.card; }
    QVariantMap trailing() const { return trailing_.toMap(); }
    QVariantMap preview() const { return previewShown_ ? preview_.toMap() : SettingView().toMap(); }
    QList<QObject*> rows() const { return rows_; }
    double topSpace() const { return topSpace_; }

    // Sets what is drawn now; tells the view only of a change.
    void show(QList<QObject*> rows, bool previewShown, double topSpace);

Q_SIGNALS:
    void changed();

private:
    const SettingGroup& group_;
    SettingView trailing_;
    SettingView preview_;
    QList<QObject*> rows_;
    bool previewShown_ = false;
    double topSpace_ = 0;
};

} // namespace app
