#pragma once

#include "app/eq/eq_band.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cmath>
#include <optional>

namespace app {

class EqPanelState;

// The indexes of the bands as rows, which grow and shrink at the end: the view of a band keeps
// its state (a drag, the focus) for as long as the band keeps its index.
class EqBandIndexes : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return count_; }
    void setCount(int count);
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    int count_ = 0;
};

// What the views of one band read and do; the band is read afresh from the panel each time.
class EqBandViewState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_MOC_INCLUDE("app/eq/ui/panel/eq_panel.h")
    Q_PROPERTY(app::EqPanelState* panel READ panel WRITE setPanel NOTIFY panelChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY panelChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)

public:
    using QObject::QObject;
    EqPanelState* panel() const { return panel_; }
    void setPanel(EqPanelState* panel);
    int index() const { return index_; }
    void setIndex(int index);
    bool exists() const;
    // The band at the index; a default band when there is none.
    EqBand band() const;

Q_SIGNALS:
    void panelChanged();
    void changed();

protected:
    // What a view of one band shows besides the band: whether it is there, the selection, solo,
    // the plot's size and scale.
    struct Sight {
        EqBand band;
        bool exists = false;
        int selected = -1;
        bool soloOn = false;
        int soloIndex = -1;
        QSizeF plot;
        int scale = 0;
        bool operator==(const Sight&) const = default;
    };

    void set(const EqBand& band) const;
    // Whether the view shows only what `Sight` holds: a refresh of the panel that leaves that as
    // it was then tells the view nothing (24 bands, and a drag moves one).
    virtual bool followsSight() const { return false; }

    QPointer<EqPanelState> panel_;
    int index_ = -1;

private:
    void followPanel();
    Sight sight() const;

    std::optional<Sight> seen_;
};

// A band's point on the plot: where it sits and how it looks, and its drag, wheel and keys.
class EqPointState : public EqBandViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cx READ cx NOTIFY changed)
    Q_PROPERTY(double cy READ cy NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor numberColour READ numberColour NOTIFY changed)
    Q_PROPERTY(bool glow READ glow NOTIFY changed)
    Q_PROPERTY(bool isSelected READ isSelected NOTIFY changed)
    Q_PROPERTY(QString placeTag READ placeTag NOTIFY changed)
    Q_PROPERTY(bool soloTag READ soloTag NOTIFY changed)
    Q_PROPERTY(double dim READ dim NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(bool ringShown READ ringShown NOTIFY ringChanged)

public:
    static constexpr double size = 26;

    using EqBandViewState::EqBandViewState;

    double cx() const;
    double cy() const;
    QColor colour() const;
    QColor fill() const;
    QColor border() const;
    QColor numberColour() const;
    bool glow() const;
    bool isSelected() const;
    QString placeTag() const;
    bool soloTag() const;
    double dim() const;
    QString label() const;
    bool dragging() const { return dragging_; }
    bool ringShown() const { return ringShown_; }

    // A primary press: the band is selected and a drag begins.
    Q_INVOKABLE void press(QPointF scenePosition);
    Q_INVOKABLE void move(QPointF scenePosition, int modifiers);
    Q_INVOKABLE void release();
    // A wheel turn; `angleY` as Qt gives it, positive away from the user (narrower).
    Q_INVOKABLE void wheel(int angleY);
    // Key presses and repeats; true when the key was taken.
    Q_INVOKABLE bool key(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void focusChanged(bool focused);
    // Narrower (Q up, or a steeper cut) or wider.
    void narrow(bool narrower);

Q_SIGNALS:
    void dragChanged();
    void ringChanged();
    // The menu key or Shift+F10: the band's shape menu is asked for.
    void shapeMenuWanted();

private:
    bool followsSight() const override { return true; }

    bool dragging_ = false;
    double startY_ = 0;
    double startQ_ = 1;
    bool ringShown_ = false;
};

// The handle of a dynamic band's range, on the band's vertical line.
class EqRangeEndState : public EqBandViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cx READ cx NOTIFY changed)
    Q_PROPERTY(double cy READ cy NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY lookChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY lookChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QString increasedText READ increasedText NOTIFY changed)
    Q_PROPERTY(QString decreasedText READ decreasedText NOTIFY changed)

public:
    using EqBandViewState::EqBandViewState;

    // The band has a range to show: dynamic, on, and of a gain shape.
    bool shown() const;
    double cx() const;
    double cy() const;
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool dragging() const { return dragging_; }
    QString label() const;
    QString valueText() const;
    QString increasedText() const;
    QString decreasedText() const;

    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void dragTo(QPointF scenePosition);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void increase();
    Q_INVOKABLE void decrease();
    // Sets the range, held within ±24 dB in 0.1 dB steps; an equal range changes nothing.
    void setRange(double range);

Q_SIGNALS:
    void lookChanged();

private:
    bool followsSight() const override { return true; }

    bool hovered_ = false;
    bool dragging_ = false;
};

// A fixed band's slider of the graphic view, and its value under the plot.
class EqGraphicSliderState : public EqBandViewState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cx READ cx NOTIFY changed)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY changed)
    Q_PROPERTY(double thumb READ thumb NOTIFY changed)
    Q_PROPERTY(double gain READ gain NOTIFY changed)
    Q_PROPERTY(double savedGain READ savedGain NOTIFY changed) // NaN: none
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(bool focused READ focused NOTIFY changed)
    Q_PROPERTY(QString freqLabel READ freqLabel NOTIFY changed)
    Q_PROPERTY(bool labelShown READ labelShown NOTIFY changed)
    Q_PROPERTY(bool lowerRow READ lowerRow NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(QString chipTip READ chipTip NOTIFY changed)
    Q_PROPERTY(QColor chipColour READ chipColour NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QString increasedText READ increasedText NOTIFY changed)
    Q_PROPERTY(QString decreasedText READ decreasedText NOTIFY changed)

public:
    static constexpr qint64 doublePressMs = 350;

    using EqBandViewState::EqBandViewState;

    double cx() const;
    double columnWidth() const;
    double thumb() const;
    double gain() const { return band().gain; }
    double savedGain() const;
    bool modified() const { return !std::isnan(savedGain()); }
    bool focused() const;
    QString freqLabel() const;
    bool labelShown() const;
    bool lowerRow() const;
    QString chipText() const;
    QString chipTip() const;
    QColor chipColour() const;
    QString label() const;
    QString valueText() const;
    QString increasedText() const;
    QString decreasedText() const;

    // Rounds to 0.1 dB and holds within the scale.
    Q_INVOKABLE void setGain(double db);
    // A primary press: a second within 350 ms of the first sets 0 dB, else a drag begins at the
    // pointer.
    Q_INVOKABLE void press(QPointF scenePosition, int modifiers);
    Q_INVOKABLE void move(QPointF scenePosition, int modifiers);
    Q_INVOKABLE void release();
    Q_INVOKABLE bool key(int key, int modifiers, bool autoRepeat);
    Q_INVOKABLE void focusChanged(bool focused);
    Q_INVOKABLE void increase() { setGain(gain() + 0.5); }
    Q_INVOKABLE void decrease() { setGain(gain() - 0.5); }

private:
    void at(QPointF scenePosition, bool fine);

    bool dragging_ = false;
    std::optional<qint64> lastPressMs_;
};

// The look of one graphic slider's column: the track over the scale, the fill from 0 dB, the
// saved mark, the focus ring and the thumb.
class EqSliderColumnView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double gain MEMBER gain_ WRITE setGain NOTIFY lookChanged)
    Q_PROPERTY(int dbScale MEMBER scale_ WRITE setScale NOTIFY lookChanged)
    Q_PROPERTY(double thumb MEMBER thumb_ WRITE setThumb NOTIFY lookChanged)
    Q_PROPERTY(double savedGain MEMBER savedGain_ WRITE setSavedGain NOTIFY lookChanged)
    Q_PROPERTY(bool on MEMBER on_ WRITE setOn NOTIFY lookChanged)
    Q_PROPERTY(bool focused MEMBER focused_ WRITE setFocused NOTIFY lookChanged)

public:
    explicit EqSliderColumnView(QQuickItem* parent = nullptr);
    void setGain(double gain);
    void setScale(int scale);
    void setThumb(double thumb);
    void setSavedGain(double gain);
    void setOn(bool on);
    void setFocused(bool focused);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    void changedTo(bool differs);

    double gain_ = 0;
    int scale_ = 12;
    double thumb_ = 18;
    double savedGain_ = std::nan("");
    bool on_ = true;
    bool focused_ = false;
};

} // namespace app
