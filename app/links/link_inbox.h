#pragma once

#include "app/links/app_link.h"
#include "ks_core/base/method_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace ks {
class ChannelMessenger;
}

namespace app {

// The app's end of the channel "kestrand/links": what later launches of the program hand to the
// running one arrives here once the app has said "ready" (the host holds it until then). A link
// becomes the pending link (a newer one replaces it) and brings the window forward; file batches
// go to `onFiles`, reduced to the audio files that exist, as whole paths. UI thread only.
class LinkInbox : public QObject {
    Q_OBJECT

public:
    using RaiseWindow = std::function<QCoro::Task<void>()>;

    // `pending` is the link of the command line; `raiseWindow` brings the window forward.
    LinkInbox(ks::ChannelMessenger* messenger, std::optional<AppLink> pending, RaiseWindow raiseWindow,
              QObject* parent = nullptr);
    ~LinkInbox() override;

    // Set by the composition root once the mini player exists; a batch that arrives while it is
    // unset is dropped.
    std::function<void(QStringList paths)> onFiles;
    // Whether the program is quitting: links and batches that arrive then are dropped.
    std::function<bool()> quitting;
    // Takes the sentence that a later launch's link was too long to open.
    std::function<void(QString sentence)> onRefused;

    static QString tooLongSentence();

    // Installs the handler of the channel and says "ready"; never fails. The host answers with
    // the links it held and then sends the batches it held, in the order they came.
    QCoro::Task<void> listen();
    // Takes the text as the pending link and brings the window forward; false when the text is
    // not a link or the program is quitting.
    bool deliver(const QString& text);
    // The pending link, which is then cleared.
    std::optional<AppLink> take();
    // Ends the handler; later calls of the host find none.
    void dispose();

Q_SIGNALS:
    // A new pending link.
    void changed();

private:
    void handle(const ks::MethodCall& call, ks::MethodResult result);
    void takeFiles(const QVariant& list);
    bool isQuitting() const { return quitting && quitting(); }

    ks::MethodChannel channel_;
    std::optional<AppLink> pending_;
    RaiseWindow raiseWindow_;
};

} // namespace app
