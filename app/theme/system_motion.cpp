/*
 * Reports whether the theme asks for fewer animations and passes on its change signal, with a
 * theme that can be replaced.
 */
#include "app/theme/system_motion.h"

#include "platform/system_theme.h"

namespace app {
namespace {

// A QPointer, so a chosen theme that is deleted counts as none.
QPointer<platform::SystemTheme>& chosenTheme() {
    static QPointer<platform::SystemTheme> theme;
    return theme;
}

} // namespace

SystemMotion::SystemMotion(platform::SystemTheme* theme, QObject* parent)
    : QObject(parent),
      theme_(theme ? theme : chosenTheme() ? chosenTheme().data() : &platform::SystemTheme::instance()) {
    connect(theme_, &platform::SystemTheme::changed, this, &SystemMotion::changed);
}

void SystemMotion::useTheme(platform::SystemTheme* theme) { chosenTheme() = theme; }

// False once the theme is gone.
bool SystemMotion::reduced() const { return theme_ && theme_->reducesAnimations(); }

} // namespace app
