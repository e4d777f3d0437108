#include "platform/termination_requests.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

int wakeSockets[2] = {-1, -1};

void onSignal(int number) {
    const char byte = char(number);
    [[maybe_unused]] const auto written = ::write(wakeSockets[0], &byte, 1);
}

class LinuxTerminationRequests final : public TerminationRequests {
public:
    LinuxTerminationRequests() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeSockets) != 0) return;
        notifier_ = new QSocketNotifier(wakeSockets[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            if (::read(wakeSockets[1], &byte, 1) == 1) Q_EMIT requested(int(byte));
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
    }

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace

TerminationRequests* TerminationRequests::install() {
    static auto* requests = new LinuxTerminationRequests;
    return requests;
}

} // namespace platform
