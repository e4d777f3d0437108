#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_output.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class EqController;
class EqPanelState;

// The presets menu of the panel: the user's presets with their rename and delete buttons, the
// built-in ones, and Revert, Save and Save as new for the edited bands. It lives while the menu
// is open, so the naming it holds ends with the menu; every preset is the controller's.
// A deleted preset can be put back from the menu, in its place, while the menu stays open.
// UI thread only.
class EqPresetsMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    // [{ name, count, current, renaming }] in the controller's order.
    Q_PROPERTY(QVariantList yours READ yours NOTIFY changed)
    // [{ name, current }] in their fixed order.
    Q_PROPERTY(QVariantList builtIn READ builtIn NOTIFY changed)
    Q_PROPERTY(bool naming READ naming NOTIFY changed)
    Q_PROPERTY(QString newPresetName READ newPresetName NOTIFY changed)
    Q_PROPERTY(QString renaming READ renaming NOTIFY changed)
    Q_PROPERTY(bool emptyNoteShown READ emptyNoteShown NOTIFY changed)
    Q_PROPERTY(bool canRevert READ canRevert NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString saveTip READ saveTip NOTIFY changed)
    // The preset just deleted, which Undo puts back; "" when there is none.
    Q_PROPERTY(QString deleted READ deleted NOTIFY changed)
    Q_PROPERTY(QString deletedNote READ deletedNote NOTIFY changed)

public:
    explicit EqPresetsMenuState(QObject* parent = nullptr);

    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);

    QVariantList yours() const;
    QVariantList builtIn() const;
    bool naming() const { return newPresetName_.has_value(); }
    QString newPresetName() const { return newPresetName_.value_or(QString()); }
    QString renaming() const { return renaming_.value_or(QString()); }
    bool emptyNoteShown() const;
    bool canRevert() const;
    bool canSave() const;
    QString saveTip() const;
    QString deleted() const { return deleted_ ? deleted_->name : QString(); }
    QString deletedNote() const;

    // The first of "My preset 1", "My preset 2", … that names no preset.
    static QString newName(const EqController& eq);

    // Applies the preset, selects its first band (none when the edited layer has none) and
    // closes the menu.
    Q_INVOKABLE void choose(const QString& name);
    Q_INVOKABLE void startNew();
    // Saves the edited bands under the trimmed name; false when it was refused (a built-in
    // preset's name), and the field stays for another try.
    Q_INVOKABLE bool saveNamed(const QString& name);
    Q_INVOKABLE void cancelNew();
    Q_INVOKABLE void startRename(const QString& name);
    Q_INVOKABLE void rename(const QString& from, const QString& to);
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void remove(const QString& name);
    Q_INVOKABLE void undoDelete();
    Q_INVOKABLE void revert();
    Q_INVOKABLE void save();

Q_SIGNALS:
    void panelStateChanged();
    void changed();

private:
    struct Deleted {
        QString name;
        QList<EqBand> bands;
        int place = 0;
    };

    EqController* eq() const;
    QString current() const;

    QPointer<EqPanelState> panel_;
    std::optional<QString> newPresetName_;
    std::optional<QString> renaming_;
    std::optional<Deleted> deleted_;
};

// The outputs menu of the panel: every output the equalizer knows, the one in use first, with
// what its profile holds, and the button that makes the panel edit that output's profile.
// UI thread only.
class EqOutputsMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    // [{ id, name, glyph, inUse, editing, detail, button, buttonLabel }] in the controller's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit EqOutputsMenuState(QObject* parent = nullptr);

    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);
    QVariantList rows() const;

    // The line under an output's name: its kind, its preset (", modified" when the bands are not
    // the preset's) and its correction, joined by " · ".
    static QString detailOf(const EqController& eq, const EqOutput& output);

    // Edits that output's profile (unless it is already the edited one) and closes the menu.
    Q_INVOKABLE void edit(const QString& outputId);

Q_SIGNALS:
    void panelStateChanged();
    void changed();

private:
    QPointer<EqPanelState> panel_;
};

// The shape menu of one band, beside its point on the plot: the band's shape, its cut slope,
// solo, on and off, and delete. It reads the band afresh for each step. UI thread only.
class EqShapeMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panelState READ panelState WRITE setPanelState NOTIFY panelStateChanged)
    Q_PROPERTY(int band READ band NOTIFY changed) // -1 while no band of the edited layer is addressed
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // [{ shape, label, current }] in menu order.
    Q_PROPERTY(QVariantList shapes READ shapes NOTIFY changed)
    Q_PROPERTY(bool slopeActive READ slopeActive NOTIFY changed)
    Q_PROPERTY(int slope READ slope NOTIFY changed)
    Q_PROPERTY(QString soloText READ soloText NOTIFY changed)
    Q_PROPERTY(QString onText READ onText NOTIFY changed)
    // Where the menu's top-left corner stands in the plot.
    Q_PROPERTY(QPointF at READ at NOTIFY changed)

public:
    static constexpr double width = 220;

    explicit EqShapeMenuState(QObject* parent = nullptr);

    EqPanelState* panelState() const { return panel_; }
    void setPanelState(EqPanelState* panel);

    int band() const;
    QString title() const;
    QVariantList shapes() const;
    bool slopeActive() const;
    int slope() const;
    QString soloText() const;
    QString onText() const;
    QPointF at() const;

    // The menu's top-left corner in a plot of that size and half-range for the band: 22 right
    // of its frequency, kept within 4 … width − 224; 20 above its point (at 0 dB for shapes
    // without a gain), kept within 4 … 30.
    static QPointF placement(const EqBand& band, QSizeF plot, double range);

    Q_INVOKABLE void setShape(int shape);
    Q_INVOKABLE void setSlope(int slope);
    Q_INVOKABLE void toggleSolo();
    Q_INVOKABLE void toggleOn();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void panelStateChanged();
    void changed();

private:
    std::optional<EqBand> current() const;

    QPointer<EqPanelState> panel_;
};

} // namespace app
