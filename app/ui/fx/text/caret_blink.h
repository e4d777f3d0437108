#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace app {

// The blink of the text caret in every text field of the program. The caret blinks at the
// desktop's rate while the user types, clicks or moves the focus; after `rest` without any of
// these it stops and shows steadily, so that a field nobody types in draws no more frames.
// One per program, on the UI thread; it gives the desktop's rate back when it goes.
class CaretBlink final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultRest{10'000};

    explicit CaretBlink(std::chrono::milliseconds rest = defaultRest, QObject* parent = nullptr);
    ~CaretBlink() override;

    bool blinking() const { return blinking_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void settle();

    QTimer rest_;
    // The desktop's flash time of one blink (on and off), in milliseconds; 0 where it never blinks.
    int flashTime_ = 0;
    bool blinking_ = true;
};

} // namespace app
