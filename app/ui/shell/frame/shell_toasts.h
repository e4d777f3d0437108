#pragma once

#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

namespace app {

class ShellToast;
class ToastHost;

// The library shell's own toasts: failures (the same text again within 10 s shows once) and the
// one "working" toast of long work. Texts are scrubbed before they show, as crash reports are:
// a failure may quote a server address with its token. Gaps are measured on the steady clock.
class ShellToasts {
public:
    static constexpr qint64 repeatMs = 10'000;
    static constexpr qint64 workingMs = 120'000;

    explicit ShellToasts(ToastHost* host);

    void showFailure(const QString& text);
    // A text shows the working toast in place of the current toast; none closes it.
    void showWorking(const std::optional<QString>& text);

private:
    QPointer<ToastHost> host_;
    QPointer<ShellToast> working_;
    std::optional<std::pair<QString, qint64>> lastFailure_; // text and when it was shown
};

} // namespace app
