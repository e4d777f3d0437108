/*
 * Shows one tag sheet session in a dialog or in its own window, and moves it between the two until
 * it ends. The loop in show() awaits inWindow or inDialog; the TagSheetEnd it gets back either
 * picks the place for the next pass or finishes the sheet. One LiveSheet holds the session across
 * the passes, while every showing makes a fresh view model with hooks suited to its place.
 * currentLive names the sheet in the window, so that a further show() can hand over its tracks
 * instead of starting a second sheet.
 */
#include "app/ui/tag_sheet/tag_sheet_host.h"

#include "app/state/app_settings.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "app/ui/tag_sheet/tag_sheet_window.h"
#include "app/ui/tag_sheet/tag_sheet_windows.h"
#include "ks_core/base/clock_wait.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/base/signal_wait.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

namespace app {
namespace {

// Set while inWindow runs and cleared by its leave step. It does not own the sheet: show() holds
// the LiveSheet, and this reads null once that is destroyed.
QPointer<LiveSheet> currentLive;

const QString windowFailed = QStringLiteral("A window could not be opened, so the sheet stays in the app.");

QQuickItem* windowAnchor() {
    TagSheetWindow* window = TagSheetWindow::current();
    return window ? window->contentItem() : nullptr;
}

// Dialogs of a sheet in its window open inside that window.
QCoro::Task<QVariant> showInWindow(QString file, QVariantMap properties) {
    QQuickItem* anchor = windowAnchor();
    // The empty value converts to an invalid URL, so pickImage takes a missing window as no image
    // picked.
    if (!anchor) co_return QVariant();
    QuickLibraryDialogs dialogs(anchor);
    QCoro::Task<QVariant> showing = dialogs.show(std::move(file), std::move(properties));
    co_return co_await std::move(showing);
}

// The artwork picker through that opener, when there is a picker.
void findArtworkWith(TagSheetViewModel::Hooks& hooks, const TagSheetHost::Services& services,
                     TagSheetHost::ShowDialog show) {
    // Cleared first, since the hooks are a copy of the caller's and would otherwise keep an opener
    // meant for another place.
    hooks.findArtwork = nullptr;
    if (!services.pickArtwork || !show) return;
    hooks.findArtwork = [pick = services.pickArtwork, show](ArtworkPickRequest request) {
        return pick(std::move(request), show);
    };
}

// The questions, the open-file dialog and the artwork picker of a sheet in its window open
// inside that window.
TagSheetViewModel::Hooks windowHooks(const TagSheetHost::Services& services) {
    TagSheetViewModel::Hooks hooks = services.hooks;
    hooks.ask = [](QString title, QString text) -> QCoro::Task<bool> {
        // With no window to ask in, the answer is the same as not confirming.
        QQuickItem* anchor = windowAnchor();
        if (!anchor) co_return false;
        QuickLibraryDialogs dialogs(anchor);
        Confirmation question{.title = std::move(title),
                              .text = std::move(text),
                              .cancel = QStringLiteral("Keep editing"),
                              .confirm = QStringLiteral("Discard"),
                              .confirmId = QStringLiteral("confirmPrimary")};
        QCoro::Task<bool> asking = dialogs.confirm(std::move(question));
        co_return co_await std::move(asking);
    };
    hooks.pickImage = []() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<QVariant> picking = showInWindow(TagSheetHost::imageDialogFile(), QVariantMap());
        const QUrl url = (co_await std::move(picking)).toUrl();
        if (!url.isValid() || !url.isLocalFile()) co_return std::nullopt;
        co_return url.toLocalFile();
    };
    findArtworkWith(hooks, services, showInWindow);
    hooks.windowsAvailable = true;
    return hooks;
}

// An empty or unknown text counts as closed, so a dialog that ends without a named result finishes
// the loop in show() instead of moving the sheet.
TagSheetEnd endNamed(const QVariant& value) {
    return tagSheetEndFromString(value.toString()).value_or(TagSheetEnd::closed);
}

// The services are taken by reference across a suspension, so they must outlive the task; show()
// keeps them in its own frame while it awaits this.
QCoro::Task<TagSheetEnd> inDialog(const TagSheetHost::Services& services, std::shared_ptr<TagSheetSession> session) {
    TagSheetViewModel::Hooks hooks = services.hooks;
    hooks.windowsAvailable = TagSheetWindows::shared().available();
    findArtworkWith(hooks, services, services.showDialog);
    auto* sheet = new TagSheetViewModel(std::move(session), false, std::move(hooks));
    // A parentless object can pass to the QML engine's garbage collector; explicit C++ ownership
    // leaves its end to the deleteLater below.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    const QPointer<TagSheetViewModel> shown = sheet;
    const QVariantMap properties{{QStringLiteral("sheet"), QVariant::fromValue<QObject*>(sheet)}};
    QCoro::Task<QVariant> showing = services.showDialog(TagSheetHost::dialogFile(), properties);
    const QVariant ended = co_await std::move(showing);
    if (shown) shown->deleteLater();
    co_return endNamed(ended);
}

// The window's close button: asks the shown sheet, and ends the showing when it may go.
QCoro::Task<void> closeAsked(QPointer<LiveSheet> live, std::function<void(TagSheetEnd)> finish) {
    // A sheet or session that is gone, or one without a guard, has nobody to ask, and the showing
    // ends at once.
    const TagSheetSession::CloseGuard guard = live && live->session() ? live->session()->closeGuard() : nullptr;
    if (guard) {
        QCoro::Task<bool> asking = guard();
        const bool allowed = co_await std::move(asking);
        // A refusal leaves finish uncalled, so the window stays and the next press of its button
        // asks again.
        if (!allowed) co_return;
    }
    finish(TagSheetEnd::closed);
}

// None when no window could be opened.
QCoro::Task<std::optional<TagSheetEnd>> inWindow(const TagSheetHost::Services& services, std::shared_ptr<LiveSheet> live) {
    TagSheetWindows& windows = TagSheetWindows::shared();
    auto done = std::make_shared<ks::OneShot>();
    auto result = std::make_shared<TagSheetEnd>(TagSheetEnd::closed);
    const std::function<void(TagSheetEnd)> finish = [done, result](TagSheetEnd end) {
        // The first end wins. After a pop in, closing the window below can report closed as well;
        // without this test that would overwrite popIn before the result is returned, and show()
        // would end the sheet instead of moving it to the dialog.
        if (done->signalled()) return;
        *result = end;
        done->signal();
    };
    const TagSheetViewModel::Hooks hooks = windowHooks(services);
    // The view this showing put in the window last; gone once a later showing replaced it.
    auto ownView = std::make_shared<QPointer<TagSheetViewModel>>();
    // Each session gets a fresh view: its own scroll, find bar and messages.
    const auto showView = [&windows, hooks, finish, ownView](std::shared_ptr<TagSheetSession> session) {
        if (!session) return;
        auto* sheet = new TagSheetViewModel(std::move(session), true, hooks);
        QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
        QObject::connect(sheet, &TagSheetViewModel::ended, sheet,
                         [finish](const QString& how) { finish(endNamed(how)); });
        *ownView = sheet;
        windows.setSheet(sheet);
    };
    // Set before the opening is awaited, so current() already answers while the window is being
    // made.
    currentLive = live.get();
    showView(live->session());
    // The connection captures a plain pointer: a shared one, held by a connection of the very
    // object it owns, would keep that object alive.
    LiveSheet* raw = live.get();
    const QMetaObject::Connection swapping =
        QObject::connect(raw, &LiveSheet::sessionChanged, raw, [raw, showView] { showView(raw->session()); });
    // A window opened while this one was closing shows its own view: that one stays.
    const auto leave = [&] {
        QObject::disconnect(swapping);
        // Cleared only while it still names this sheet, so that a later showing's entry survives.
        if (currentLive == raw) currentLive = nullptr;
        if (*ownView && windows.sheet() == ownView->data()) windows.setSheet(nullptr);
    };

    TagSheetWindow::Options options;
    options.windows = windows.windows();
    options.settings = services.settings;
    options.clock = windows.clock();
    options.builder = windows.content();
    const QPointer<LiveSheet> guarded = raw;
    options.onCloseRequested = [guarded, finish] {
        // Runs detached because the question may take long while this callback has to return.
        // closeAsked takes its arguments by value for that reason: they must outlast this call.
        ks::runDetached(closeAsked(guarded, finish), QStringLiteral("tag sheet window not closed: "));
    };
    options.onGone = [finish] { finish(TagSheetEnd::closed); };
    std::exception_ptr failure;
    QPointer<TagSheetWindow> window;
    try {
        QCoro::Task<TagSheetWindow*> opening = TagSheetWindow::open(std::move(options));
        window = co_await std::move(opening);
    } catch (...) {
        // Kept and thrown again after leave(), so that a failed opening also resets currentLive
        // and takes its view out.
        failure = std::current_exception();
    }
    if (failure || !window) {
        leave();
        if (failure) std::rethrow_exception(failure);
        co_return std::nullopt;
    }
    // Closed by the app (at quit): the edits go without a question.
    QObject::connect(window.data(), &TagSheetWindow::closing, done.get(), [finish] { finish(TagSheetEnd::closed); });
    // The end may have come while the window was still opening. Waiting for the signal then would
    // never finish, hence the test first.
    if (!done->signalled()) co_await ks::nextSignal(done.get(), &ks::OneShot::fired);
    // Null when the window has already been destroyed, which leaves nothing to close.
    if (window) {
        QCoro::Task<void> closing = window->close();
        co_await std::move(closing);
    }
    leave();
    co_return *result;
}

} // namespace

QString TagSheetHost::dialogFile() { return QStringLiteral("qrc:/Kestrand/ui/tag_sheet/TagSheetDialog.qml"); }

QString TagSheetHost::imageDialogFile() { return QStringLiteral("qrc:/Kestrand/ui/tag_sheet/TagSheetImageDialog.qml"); }

LiveSheet* TagSheetHost::current() { return currentLive.data(); }

QCoro::Task<std::optional<ks::MetadataValues>> TagSheetHost::show(Services services, LiveSheet::Maker open) {
    // A sheet in its window takes the new tracks in place of its own.
    if (LiveSheet* live = current(); live && TagSheetWindow::bringToFront()) {
        // The outcome is not passed on: the show() call that opened the window reports how the
        // sheet ends.
        QCoro::Task<bool> replacing = live->replaceWith(std::move(open));
        co_await std::move(replacing);
        co_return std::nullopt;
    }
    const std::shared_ptr<TagSheetSession> session = open();
    if (!session) co_return std::nullopt;
    auto live = std::make_shared<LiveSheet>(session);
    // Held weakly, since the settings are used again after waits that last as long as the sheet is
    // open.
    const QPointer<AppSettings> settings = services.settings;
    bool inWindowNow = TagSheetWindows::shared().available() && settings && settings->tagSheetWindowed();
    try {
        for (;;) {
            TagSheetEnd end = TagSheetEnd::closed;
            if (inWindowNow) {
                QCoro::Task<std::optional<TagSheetEnd>> showing = inWindow(services, live);
                const std::optional<TagSheetEnd> ended = co_await std::move(showing);
                if (!ended) {
                    // Put on the session's model, which the dialog of the next pass shows. The
                    // stored setting stays as it is, so the next sheet tries a window again.
                    if (live->session()) live->session()->model().setMessage(windowFailed);
                    inWindowNow = false;
                    continue;
                }
                end = *ended;
            } else {
                if (!services.showDialog || !live->session()) break;
                QCoro::Task<TagSheetEnd> showing = inDialog(services, live->session());
                end = co_await std::move(showing);
            }
            switch (end) {
            case TagSheetEnd::popOut:
                // Stored in the background; the move itself relies on inWindowNow, so it works
                // without settings and does not wait for the write.
                if (settings) ks::runDetached(settings->setTagSheetWindowed(true), QStringLiteral("tag sheet window not kept: "));
                inWindowNow = true;
                continue;
            case TagSheetEnd::popIn:
                if (settings) ks::runDetached(settings->setTagSheetWindowed(false), QStringLiteral("tag sheet window not kept: "));
                inWindowNow = false;
                continue;
            case TagSheetEnd::saved: live->dispose(); co_return ks::MetadataValues{};
            case TagSheetEnd::closed: live->dispose(); co_return std::nullopt;
            }
        }
    } catch (...) {
        // The session is disposed of on this way out too, as after a save, a close or a break.
        live->dispose();
        throw;
    }
    live->dispose();
    co_return std::nullopt;
}

} // namespace app
