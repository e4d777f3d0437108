#include "app/ui/settings/rows/platform_wording.h"

namespace app {

const PlatformWording& platformWording() {
    // Linux: ALSA's hardware device is what exclusive output opens; the file manager's menu is
    // "Open With"; a minimised window goes to the desktop's panel or dock; a share's login is
    // kept in the desktop's keyring.
    static const PlatformWording onLinux{
        {QStringLiteral("alsa"), QStringLiteral("hw")},
        QStringLiteral("Adds it to the Open With menu of audio files in your file manager, to play them next."),
        QStringLiteral("Starts with its window minimised."),
        QStringLiteral("The folder's network address, starting with \\\\, like \\\\nas\\Music. Leave the login empty if "
                       "the share opens without one. A login is kept in the system keyring and used again before each "
                       "scan."),
        QStringLiteral("Keep the music going from the notification area instead of the panel or dock."),
    };
    return onLinux;
}

} // namespace app
