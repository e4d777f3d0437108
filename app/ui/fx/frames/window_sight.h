#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace app {

// Whether anything of one window can be seen: it is shown, not minimised and exposed (mapped on
// screen), and which of its layers hide everything behind them (a modal route's backdrop once it
// has faded in). Live pictures ask it before they draw another frame. UI thread only; it goes
// with its window.
class WindowSight : public QObject {
    Q_OBJECT

public:
    // The window's sight, made on first use.
    static WindowSight& of(QQuickWindow& window);

    // The window is shown, not minimised and exposed.
    bool seen() const;
    // A covering layer is open that does not hold `item`.
    bool hides(const QQuickItem* item) const;
    void setCovering(QQuickItem* layer, bool covering);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowSight(QQuickWindow& window);
    void tell();

    QQuickWindow& window_;
    QList<QPointer<QQuickItem>> layers_;
    bool seen_ = false;
};

} // namespace app
