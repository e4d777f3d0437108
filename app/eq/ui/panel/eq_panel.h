#pragma once

#include "app/eq/eq_band.h"
#include "app/eq/eq_curve_model.h"
#include "app/eq/ui/panel/eq_panel_analyzer.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace ks {
class Clock;
}

namespace app {

class EqController;
class PlayerService;
class StoreTree;

// The state of one shown equalizer panel and all it derives from the controller on each
// refresh: the selected band, the open menu, the band tray, and the values that the header,
// the slots, the plot and the footer show. Every change goes through the controller; the panel
// keeps nothing of its own beyond the time it is shown. UI thread only.
//
// "The bands" are always the edited band list: the correction's bands while its layer is edited,
// else the edited output's own bands. A band index addresses that list.
class EqPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs: the store tree (reaching the controller and the player), and how the panel is shown.
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(bool inWindow READ inWindow WRITE setInWindow NOTIFY inputsChanged)
    Q_PROPERTY(QSizeF grow READ grow WRITE setGrow NOTIFY inputsChanged)
    Q_PROPERTY(bool canPop READ canPop WRITE setCanPop NOTIFY inputsChanged)
    // The laid-out plot, through which pointer positions become plot positions.
    Q_PROPERTY(QQuickItem* plot READ plot WRITE setPlot NOTIFY plotChanged)

    // Panel state.
    Q_PROPERTY(int selected READ selected NOTIFY changed)     // -1: none
    Q_PROPERTY(QString menu READ menu NOTIFY changed)        // "", "presets", "correction", "outputs", "shape"
    Q_PROPERTY(int shapeBand READ shapeBand NOTIFY changed)  // -1: none
    Q_PROPERTY(bool popupShowing READ popupShowing WRITE setPopupShowing NOTIFY changed)
    Q_PROPERTY(int focusedGraphic READ focusedGraphic NOTIFY changed) // -1: none

    // What the controller says, for this refresh.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(int bandCount READ bandCount NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)
    Q_PROPERTY(bool bypassHeld READ bypassHeld NOTIFY changed)
    Q_PROPERTY(bool parametric READ parametric NOTIFY changed)
    Q_PROPERTY(bool points READ points NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool showSliders READ showSliders NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(double preamp READ preamp NOTIFY changed)
    Q_PROPERTY(bool preampAuto READ preampAuto NOTIFY changed)
    Q_PROPERTY(bool soloOn READ soloOn NOTIFY changed)
    Q_PROPERTY(int soloIndex READ soloIndex NOTIFY changed) // -1: none
    Q_PROPERTY(QColor totalColor READ totalColor NOTIFY changed)
    Q_PROPERTY(bool corrModified READ corrModified NOTIFY changed)
    Q_PROPERTY(bool meterOn READ meterOn NOTIFY changed)
    Q_PROPERTY(double range READ range NOTIFY changed)
    Q_PROPERTY(int scale READ scale NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(bool hasCorrection READ hasCorrection NOTIFY changed)
    Q_PROPERTY(bool correctionOn READ correctionOn NOTIFY changed)
    Q_PROPERTY(bool correctionLayer READ correctionLayer NOTIFY changed)
    Q_PROPERTY(bool editingAnother READ editingAnother NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed) // "parametric" or "graphic"

    // Sizes.
    Q_PROPERTY(double panelWidth READ panelWidth NOTIFY inputsChanged)
    Q_PROPERTY(double plotWidth READ plotWidth NOTIFY inputsChanged)
    Q_PROPERTY(double plotHeight READ plotHeight NOTIFY inputsChanged)

    // Header.
    Q_PROPERTY(bool resetShown READ resetShown NOTIFY changed)
    Q_PROPERTY(QString resetLabel READ resetLabel NOTIFY changed)
    Q_PROPERTY(QString resetTip READ resetTip NOTIFY changed)

    // Slots and the editing banner.
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(QColor presetSwatch READ presetSwatch NOTIFY changed)
    Q_PROPERTY(QString presetLabel READ presetLabel NOTIFY changed)
    Q_PROPERTY(QString correctionText READ correctionText NOTIFY changed)
    Q_PROPERTY(QColor correctionColour READ correctionColour NOTIFY changed)
    Q_PROPERTY(QString correctionLabel READ correctionLabel NOTIFY changed)
    Q_PROPERTY(QString outputGlyph READ outputGlyph NOTIFY changed)
    Q_PROPERTY(QString outputCaption READ outputCaption NOTIFY changed)
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
    Q_PROPERTY(QString outputLabel READ outputLabel NOTIFY changed)
    Q_PROPERTY(QString bannerLead READ bannerLead NOTIFY changed)
    Q_PROPERTY(QString bannerRest READ bannerRest NOTIFY changed)

    // Footer.
    Q_PROPERTY(QString trayButtonText READ trayButtonText NOTIFY changed)
    Q_PROPERTY(QString trayButtonLabel READ trayButtonLabel NOTIFY changed)
    Q_PROPERTY(QString trayTip READ trayTip NOTIFY changed)
    Q_PROPERTY(bool trayOpen READ trayOpen NOTIFY changed)
    Q_PROPERTY(int selectedShape READ selectedShape NOTIFY changed) // the EqShape's index, -1 without a selection
    Q_PROPERTY(QString preampText READ preampText NOTIFY changed)
    Q_PROPERTY(QString preampLabel READ preampLabel NOTIFY footerChanged)
    Q_PROPERTY(QColor preampColour READ preampColour NOTIFY footerChanged)
    Q_PROPERTY(QString preampTip READ preampTip NOTIFY changed)
    Q_PROPERTY(bool clipShown READ clipShown NOTIFY footerChanged)
    Q_PROPERTY(QString clipText READ clipText NOTIFY footerChanged)
    Q_PROPERTY(QString clipTip READ clipTip NOTIFY footerChanged)
    Q_PROPERTY(QString clipAlert READ clipAlert NOTIFY footerChanged)

    // The band tray: whether it is wanted, whether it is laid out, and how far it is open (0 … 1,
    // eased).
    Q_PROPERTY(bool trayWanted READ trayWanted NOTIFY changed)
    Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayChanged)
    Q_PROPERTY(double trayOut READ trayOut NOTIFY trayChanged)

    // The plot's overlays.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed) // "" without a pill
    Q_PROPERTY(QColor statusDot READ statusDot NOTIFY changed)
    Q_PROPERTY(QString legendCorrection READ legendCorrection NOTIFY changed)
    Q_PROPERTY(QColor legendCorrectionColour READ legendCorrectionColour NOTIFY changed)
    Q_PROPERTY(QString blockedTitle READ blockedTitle CONSTANT)
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)
    Q_PROPERTY(QString makeLabel READ makeLabel NOTIFY changed)

public:
    static constexpr double naturalWidth = 920;
    static constexpr double naturalPlotWidth = 880;
    static constexpr double naturalPlotHeight = 260;
    static constexpr int trayMs = 220;

    // Make the analyzers of every panel shown from now on; unset, a panel has idle ones.
    static EqPanelAnalyzer::Maker spectrumMaker;
    static EqPanelAnalyzer::Maker meterMaker;

    explicit EqPanelState(QObject* parent = nullptr);
    ~EqPanelState() override;

    QObject* stores() const;
    // Reads the tree once; a second one is ignored.
    void setStores(QObject* stores);
    // The controller directly, for a panel shown where there is no store tree.
    void setController(EqController* controller, PlayerService* player = nullptr);
    bool inWindow() const { return inWindow_; }
    void setInWindow(bool inWindow);
    QSizeF grow() const { return grow_; }
    void setGrow(QSizeF grow);
    bool canPop() const { return canPop_; }
    void setCanPop(bool canPop);
    QQuickItem* plot() const { return plot_; }
    void setPlot(QQuickItem* plot);

    int selected() const { return selected_.value_or(-1); }
    std::optional<int> selectedBand() const { return selected_; }
    QString menu() const { return menu_; }
    int shapeBand() const { return shapeBand_.value_or(-1); }
    bool popupShowing() const { return popupShowing_; }
    void setPopupShowing(bool showing);
    int focusedGraphic() const { return focusedGraphic_.value_or(-1); }

    bool ready() const;
    EqController* eq() const;
    const QList<EqBand>& bands() const { return bands_; }
    int bandCount() const { return int(bands_.size()); }
    bool on() const;
    bool bypassHeld() const;
    bool parametric() const { return parametric_; }
    bool points() const { return points_; }
    int count() const { return count_; }
    bool showSliders() const { return showSliders_; }
    bool blocked() const { return blocked_; }
    bool live() const { return live_; }
    bool modified() const { return modified_; }
    double preamp() const { return preamp_; }
    bool preampAuto() const;
    bool soloOn() const { return soloOn_; }
    int soloIndex() const;
    QColor totalColor() const;
    bool corrModified() const { return corrModified_; }
    bool meterOn() const { return meterOn_; }
    double range() const { return scale() + 1.5; }
    int scale() const;
    bool canUndo() const;
    bool canRedo() const;
    bool hasCorrection() const;
    bool correctionOn() const;
    bool correctionLayer() const { return correctionLayer_; }
    bool editingAnother() const;
    QString view() const { return parametric_ ? QStringLiteral("parametric") : QStringLiteral("graphic"); }
    // The saved bands the view compares with: the correction's saved bands while it is edited,
    // else the preset's; none when that preset is gone.
    const std::optional<QList<EqBand>>& saved() const { return saved_; }
    const std::shared_ptr<const EqCurveModel>& curves() const { return curves_; }
    EqCurveScene scene() const;

    double panelWidth() const { return naturalWidth + grow_.width(); }
    double plotWidth() const { return naturalPlotWidth + grow_.width(); }
    double plotHeight() const { return naturalPlotHeight + grow_.height(); }
    QSizeF plotSize() const { return {plotWidth(), plotHeight()}; }

    bool resetShown() const;
    QString resetLabel() const;
    QString resetTip() const;

    QString presetName() const;
    QColor presetSwatch() const;
    QString presetLabel() const;
    QString correctionText() const;
    QColor correctionColour() const;
    QString correctionLabel() const;
    QString outputGlyph() const;
    QString outputCaption() const;
    QString outputName() const;
    QString outputLabel() const;
    QString bannerLead() const;
    QString bannerRest() const;

    QString trayButtonText() const;
    QString trayButtonLabel() const;
    QString trayTip() const;
    bool trayOpen() const;
    int selectedShape() const;
    QString preampText() const;
    QString preampLabel() const;
    QColor preampColour() const;
    QString preampTip() const;
    bool clipShown() const;
    QString clipText() const;
    QString clipTip() const;
    QString clipAlert() const;

    bool trayWanted() const;
    bool trayShown() const;
    double trayOut() const;

    QString statusText() const;
    QColor statusDot() const;
    QString legendCorrection() const;
    QColor legendCorrectionColour() const;
    QString blockedTitle() const;
    QString blockedText() const;
    QString makeLabel() const;

    // The plot's mapping, over the plot's size and the scale's range.
    Q_INVOKABLE double px(double freq) const;
    Q_INVOKABLE double freqAt(double x) const;
    Q_INVOKABLE double py(double db) const;
    Q_INVOKABLE double dbAt(double y) const;
    // A window position in plot coordinates; (0, 0) while the plot is not laid out.
    Q_INVOKABLE QPointF plotLocal(QPointF scenePosition) const;

    // Actions of the regions.
    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void deleteBand(int index);
    void setBand(int index, const EqBand& band);
    Q_INVOKABLE void toggleSolo(int index);
    Q_INVOKABLE void openMenu(const QString& menu, int band = -1);
    Q_INVOKABLE void toggleMenu(const QString& menu);
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void history(bool undo);
    // The panel's own keys, for key presses no control in it took; true when handled.
    Q_INVOKABLE bool onKey(int key, int modifiers, bool autoRepeat, QQuickItem* focused);
    Q_INVOKABLE void focusGraphic(int index, bool focused);

    Q_INVOKABLE void setOn(bool on);
    Q_INVOKABLE void holdBypass(bool held);
    Q_INVOKABLE void chooseView(const QString& view);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setPreampAuto(bool automatic);
    Q_INVOKABLE void setPreampDb(double db);
    Q_INVOKABLE void toggleTray();
    Q_INVOKABLE void backToOutputInUse();
    Q_INVOKABLE void chooseScale(int scale);
    Q_INVOKABLE void chooseCount(int count);
    Q_INVOKABLE void makeGraphicBands();
    Q_INVOKABLE void backToParametric();
    Q_INVOKABLE void chooseLayer(const QString& layer);
    // A click on empty plot at (x, y) in plot coordinates; nothing at 24 bands.
    Q_INVOKABLE void addBandAtPlot(double x, double y);
    // Adds a bell at that place and selects it; gives its index, none at 24 bands.
    std::optional<int> addBandAt(double freq, double db);

    // The panel's first frame was drawn; the panel was closed.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void closed();
    // False once the panel was closed.
    bool open() const { return !closed_; }

    // Correction imports of this panel, whichever menu started them: each takes a ticket, and
    // only the newest may still change anything when its file has been read.
    quint64 startImport() { return ++imports_; }
    bool isNewestImport(quint64 ticket) const { return ticket == imports_; }

    EqPanelAnalyzer& spectrum() const { return *spectrum_; }
    EqPanelAnalyzer& meter() const { return *meter_; }
    // The clock that times double presses: the controller's.
    ks::Clock& clock() const;

Q_SIGNALS:
    void storesChanged();
    void inputsChanged();
    void plotChanged();
    void changed();
    // Only the footer's clip note and preamp colour.
    void footerChanged();
    void trayChanged();
    // Escape with no menu open: the panel is to close.
    void closeRequested();

private:
    // Holds the refreshes of a step that makes several changes, and refreshes once at its end.
    class Batch {
    public:
        explicit Batch(EqPanelState& state) : state_(state) { ++state_.holding_; }
        ~Batch() {
            if (--state_.holding_ == 0 && state_.pending_) {
                state_.pending_ = false;
                state_.refresh();
            }
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        EqPanelState& state_;
    };

    void connectController();
    void refresh();
    void driveTray(bool wanted);
    void trayStep();
    void afterFrame(std::function<void()> step);
    std::optional<double> over() const;

    QPointer<StoreTree> stores_;
    QPointer<EqController> eq_;
    QPointer<PlayerService> player_;
    bool inWindow_ = false;
    QSizeF grow_{0, 0};
    bool canPop_ = false;
    QPointer<QQuickItem> plot_;

    std::optional<int> selected_;
    QString menu_;
    std::optional<int> shapeBand_;
    bool popupShowing_ = false;
    std::optional<int> focusedGraphic_;
    std::optional<bool> spectrumWanted_;

    QList<EqBand> bands_;
    std::shared_ptr<const EqCurveModel> curves_;
    std::optional<QList<EqBand>> saved_;
    bool parametric_ = true;
    bool points_ = true;
    int count_ = 10;
    bool showSliders_ = false;
    bool blocked_ = false;
    bool live_ = false;
    bool modified_ = false;
    double preamp_ = 0;
    bool soloOn_ = false;
    bool corrModified_ = false;
    bool meterOn_ = true;
    bool correctionLayer_ = false;

    std::unique_ptr<EqPanelAnalyzer> spectrum_;
    std::unique_ptr<EqPanelAnalyzer> meter_;
    QVariantAnimation tray_;
    bool trayForward_ = true;
    bool started_ = false;
    bool closed_ = false;
    int holding_ = 0;
    bool pending_ = false;
    quint64 imports_ = 0;
};

// The accessible label of a band point: "Band 2, Bell, 1,000 Hz, +3.0 dB, Q 1.00".
QString pointLabel(int index, const EqBand& band);

} // namespace app
