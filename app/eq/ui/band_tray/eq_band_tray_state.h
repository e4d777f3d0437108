#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/ui/panel/eq_panel_bands.h"
#include "app/ui/fx/menus/fx_menu_entry.h"

#include <QColor>
#include <QJSValue>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class EqPanelAnalyzer;

// What the band inspector shows of the selected band and how it writes each change. Every value
// is read from the panel's refresh of the controller, and every change is one field of the band as
// the controller holds it now, handed to the panel's `setBand`. The live levels of the threshold
// meter follow the panel's band meter on their own signal. UI thread only.
class EqBandTrayState : public EqBandViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool hasGain READ hasGain NOTIFY changed)
    Q_PROPERTY(bool isCut READ isCut NOTIFY changed)
    Q_PROPERTY(bool isTilt READ isTilt NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed) // "" when the band can be dynamic
    Q_PROPERTY(bool dynActive READ dynActive NOTIFY changed)
    Q_PROPERTY(bool soloed READ soloed NOTIFY changed)
    Q_PROPERTY(bool bandOn READ bandOn NOTIFY changed)
    Q_PROPERTY(int shape READ shape NOTIFY changed)
    Q_PROPERTY(QString shapeLabel READ shapeLabel NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(int place READ place NOTIFY changed)

    Q_PROPERTY(double freq READ freq NOTIFY changed)
    Q_PROPERTY(QString freqText READ freqText NOTIFY changed)
    Q_PROPERTY(QString freqUnit READ freqUnit NOTIFY changed)
    Q_PROPERTY(QString freqEdit READ freqEdit NOTIFY changed)
    Q_PROPERTY(double gain READ gain NOTIFY changed)
    Q_PROPERTY(QString gainCaption READ gainCaption NOTIFY changed)
    Q_PROPERTY(QString gainText READ gainText NOTIFY changed)
    Q_PROPERTY(QString gainUnit READ gainUnit NOTIFY changed)
    Q_PROPERTY(QString gainLabel READ gainLabel NOTIFY changed)
    Q_PROPERTY(double slope READ slope NOTIFY changed)
    Q_PROPERTY(QString slopeText READ slopeText NOTIFY changed)
    Q_PROPERTY(double q READ q NOTIFY changed)
    Q_PROPERTY(QString qText READ qText NOTIFY changed)
    Q_PROPERTY(double range READ range NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(double attack READ attack NOTIFY changed)
    Q_PROPERTY(QString attackText READ attackText NOTIFY changed)
    Q_PROPERTY(double release READ release NOTIFY changed)
    Q_PROPERTY(QString releaseText READ releaseText NOTIFY changed)
    Q_PROPERTY(double threshold READ threshold NOTIFY changed)

    // The keys.
    Q_PROPERTY(QString onLabel READ onLabel NOTIFY changed)
    Q_PROPERTY(QString onTip READ onTip NOTIFY changed)
    Q_PROPERTY(QString soloLabel READ soloLabel NOTIFY changed)
    Q_PROPERTY(QString slopeKeyText READ slopeKeyText NOTIFY changed)
    Q_PROPERTY(QString slopeKeyLabel READ slopeKeyLabel NOTIFY changed)
    Q_PROPERTY(QString slopeTip READ slopeTip NOTIFY changed)
    Q_PROPERTY(QString shapeKeyLabel READ shapeKeyLabel NOTIFY changed)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY changed)

    // The choices: [{ value, label, semantics }].
    Q_PROPERTY(QVariantList places READ places CONSTANT)
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)

    // The threshold meter's live levels in dB, undefined for none.
    Q_PROPERTY(QVariant meterLeft READ meterLeft NOTIFY levelsChanged)
    Q_PROPERTY(QVariant meterRight READ meterRight NOTIFY levelsChanged)

public:
    explicit EqBandTrayState(QObject* parent = nullptr);

    QString name() const;
    bool hasGain() const { return eqHasGain(band().shape); }
    bool isCut() const { return eqIsCut(band().shape); }
    bool isTilt() const { return band().shape == EqShape::tilt; }
    QString reason() const;
    bool dynActive() const;
    bool soloed() const;
    bool bandOn() const { return band().on; }
    int shape() const { return int(band().shape); }
    QString shapeLabel() const { return labelOf(band().shape); }
    QColor colour() const;
    int place() const { return int(band().place); }

    double freq() const { return band().freq; }
    QString freqText() const;
    QString freqUnit() const;
    QString freqEdit() const;
    double gain() const { return hasGain() ? band().gain : 0; }
    QString gainCaption() const;
    QString gainText() const;
    QString gainUnit() const;
    QString gainLabel() const;
    double slope() const { return double(band().slope); }
    QString slopeText() const { return QString::number(band().slope); }
    double q() const { return band().q; }
    QString qText() const;
    double range() const { return band().range; }
    QString rangeText() const;
    double attack() const { return band().attack; }
    QString attackText() const;
    double release() const { return band().release; }
    QString releaseText() const;
    double threshold() const { return band().threshold; }

    QString onLabel() const { return name() + QStringLiteral(" on"); }
    QString onTip() const;
    QString soloLabel() const;
    QString slopeKeyText() const { return slopeText() + QStringLiteral(" dB"); }
    QString slopeKeyLabel() const;
    QString slopeTip() const;
    QString shapeKeyLabel() const { return name() + QStringLiteral(" shape, ") + shapeLabel(); }
    QString deleteLabel() const { return QStringLiteral("Delete ") + name(); }

    QVariantList places() const;
    QVariantList modes() const;

    QVariant meterLeft() const;
    QVariant meterRight() const;
    // The band meter's left and right levels, while they are shown.
    std::optional<std::pair<double, double>> levels() const;

    // What the controls write: each value as the knob gives it.
    Q_INVOKABLE void setFreq(double value);
    Q_INVOKABLE void setGain(double value);
    Q_INVOKABLE void setSlopeKnob(double value);
    Q_INVOKABLE void setQ(double value);
    Q_INVOKABLE void setRange(double value);
    Q_INVOKABLE void setAttack(double value);
    Q_INVOKABLE void setRelease(double value);
    Q_INVOKABLE void setThreshold(double value);
    Q_INVOKABLE void toggleOn();
    Q_INVOKABLE void setPlace(int place);
    Q_INVOKABLE void setMode(bool dynamic);
    Q_INVOKABLE void setShape(int shape);
    Q_INVOKABLE void setSlope(int slope);
    Q_INVOKABLE void toggleSolo();
    Q_INVOKABLE void remove();

    QList<FxMenuEntry> shapeEntries();
    QList<FxMenuEntry> slopeEntries();
    // The same, as the menu system's entry objects.
    Q_INVOKABLE QJSValue shapeMenu();
    Q_INVOKABLE QJSValue slopeMenu();

Q_SIGNALS:
    void levelsChanged();

private:
    // The band as the controller holds it at this moment, from the edited list.
    std::optional<EqBand> now() const;
    template <typename Change> void put(Change change);
    void followMeter();

    QPointer<EqPanelAnalyzer> meter_;
    QMetaObject::Connection meterChanged_;
};

} // namespace app
