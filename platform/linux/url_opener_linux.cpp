#include "platform/url_opener.h"

#include <QDesktopServices>

namespace platform {
namespace {

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& address) override { return QDesktopServices::openUrl(address); }
};

} // namespace

UrlOpener& UrlOpener::system() {
    static DesktopUrlOpener opener;
    return opener;
}

} // namespace platform
