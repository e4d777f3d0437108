#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class AppSettings;

// The library shell's side panel and visualizer: which card the panel shows (queue, history or
// lyrics), whether it is pinned beside the pages or floats over the window's right edge sliding
// in and out, and whether the visualizer lies over the pages. UI thread only.
class SidePanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Slot slot READ slot NOTIFY slotChanged)
    // "queue", "lyrics" or "history".
    Q_PROPERTY(QString slotName READ slotName NOTIFY slotChanged)
    Q_PROPERTY(double slide READ slide NOTIFY slideChanged)
    Q_PROPERTY(double eased READ eased NOTIFY slideChanged)
    Q_PROPERTY(double rightMargin READ rightMargin NOTIFY slideChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY stateChanged)
    Q_PROPERTY(bool panelFits READ panelFits NOTIFY stateChanged)
    Q_PROPERTY(bool queueOpen READ queueOpen NOTIFY slideChanged)
    Q_PROPERTY(bool lyricsShown READ lyricsShown NOTIFY stateChanged)
    Q_PROPERTY(bool visualizerShown READ visualizerShown NOTIFY visualizerChanged)
    Q_PROPERTY(bool ownScene READ ownScene NOTIFY visualizerChanged)

public:
    enum class Slot { queue, lyrics, history };
    Q_ENUM(Slot)

    static constexpr int slideMs = 220;
    static constexpr double floatingWidth = 400;

    explicit SidePanelState(QObject* parent = nullptr);
    ~SidePanelState() override;

    // The pin setting is read from and saved to the settings.
    void setSettings(AppSettings* settings);
    // The shell's resolved layout: whether it pins the panel and whether a pinned panel fits.
    void setLayout(bool pins, bool fits);
    void setCompactShown(bool shown);

    Slot slot() const { return slot_; }
    QString slotName() const;
    double slide() const { return slide_; }
    // The slide through an ease-out curve; the floating card's opacity.
    double eased() const;
    // The floating card's right edge from the row's right edge: -408 hidden, 8 shown.
    double rightMargin() const;
    // The layout's pin flag, or the setting before any layout.
    bool pinned() const;
    bool panelFits() const { return fits_; }
    bool queueOpen() const { return slide_ > 0.5; }
    bool lyricsShown() const { return lyricsShownIn(layoutPins_); }
    // Whether lyrics show with a layout that does or does not pin (none: no layout yet).
    bool lyricsShownIn(std::optional<bool> layoutPins) const;
    bool visualizerShown() const { return visualizerShown_; }
    bool ownScene() const { return ownScene_; }
    bool sliding() const { return animation_.state() == QAbstractAnimation::Running; }

    Q_INVOKABLE void toggleQueue() { toggleSlot(Slot::queue); }
    Q_INVOKABLE void toggleHistory() { toggleSlot(Slot::history); }
    Q_INVOKABLE void toggleLyrics(bool byKey = false);
    Q_INVOKABLE void setPinned(bool pinned);
    Q_INVOKABLE void slideOut() { slideTo(0); }
    // The queue card's own face switch.
    Q_INVOKABLE void chooseFace(bool history) { setSlot(history ? Slot::history : Slot::queue); }
    // Whether the lyrics card just opened by the keyboard takes the focus; read once.
    Q_INVOKABLE bool takeLyricsFocus();
    // With Ctrl, Alt and Shift all held the built-in tunnel scene is forced on or off.
    Q_INVOKABLE void toggleVisualizer();
    void toggleVisualizerWith(Qt::KeyboardModifiers held);
    Q_INVOKABLE void closeVisualizer();
    // Going compact closes the floating panel at once.
    void hideAtOnce() { setSlide(0); }

Q_SIGNALS:
    void slotChanged();
    void slideChanged();
    void stateChanged();
    void visualizerChanged();

private:
    void toggleSlot(Slot slot);
    void setSlot(Slot slot);
    void slideTo(double target);
    void setSlide(double value);
    void setSlideValue(double value);

    QPointer<AppSettings> settings_;
    Slot slot_ = Slot::queue;
    double slide_ = 0;
    QVariantAnimation animation_;
    std::optional<bool> layoutPins_;
    bool fits_ = false;
    bool compactShown_ = false;
    bool lyricsByKey_ = false;
    bool visualizerShown_ = false;
    bool ownScene_ = false;
};

} // namespace app
