#pragma once

#include "app/ui/settings/rows/setting_page.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace app {

class AppSettings;
class EqController;

// The group "Equalizer" of the Audio page: the main row, the profiles by output and the
// shortcut; shown while a controller is there.
SettingGroup eqSettingsGroup();
// The row "Equalizer" at the end of "Player bar buttons": shows or hides the bar's button.
SettingRowPtr eqPlayerBarButtonRow();

// The main row's one line: the preset, correction and output the equalizer plays through, or
// that it is off.
QString eqSummary(const EqController& controller);

// Where the main row puts its controls: beside the text from 460 wide, else under it, shrunk
// (never grown) to the width offered.
struct EqMainRowPlacement {
    bool stacked = false;
    double scale = 1;
};
EqMainRowPlacement eqMainRowPlacement(double width, double controlsWidth);

// What the equalizer's settings rows show and do, over the one controller. UI thread only.
class EqSettingsRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool playerBarButton READ playerBarButton NOTIFY changed)
    // [{ id, name, glyph, inUse, detail, editLabel }], the output in use first.
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY changed)

public:
    explicit EqSettingsRows(QObject* parent = nullptr);

    QObject* controller() const;
    void setController(QObject* controller);
    bool on() const;
    QString summary() const;
    bool playerBarButton() const;
    QVariantList profiles() const;

    Q_INVOKABLE void setOn(bool on);
    Q_INVOKABLE void setPlayerBarButton(bool shown);
    // { stacked, scale } of the main row's controls.
    Q_INVOKABLE QVariantMap placement(double width, double controlsWidth) const;
    // Edits that output's profile, then opens the panel as `openPanel` does.
    Q_INVOKABLE void edit(const QString& outputId, QQuickItem* from);
    // Closes the settings dialog that holds `from` and, once the next frame is drawn, opens the
    // equalizer panel over the bare window.
    Q_INVOKABLE static void openPanel(QQuickItem* from);

Q_SIGNALS:
    void changed();

private:
    QPointer<EqController> eq_;
};

// The key caps of the shortcut row: the command's hint combination under the user's key map,
// split into its keys; none while only media keys or no keys are assigned.
class EqShortcutKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY changed)
    Q_PROPERTY(QStringList keys READ keys NOTIFY changed)

public:
    explicit EqShortcutKeys(QObject* parent = nullptr);

    QObject* settings() const;
    void setSettings(QObject* settings);
    QStringList keys() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<AppSettings> settings_;
};

} // namespace app
