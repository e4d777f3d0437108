/*
 * Owns the radio cards made for the given pages and tells QML their count and the grid choice.
 * Setting other pages replaces the cards and announces what hangs on them; the grid choice is read
 * once from the settings and written back when set.
 */
#include "app/ui/library/radios/radios_page.h"

#include "app/state/app_settings.h"
#include "app/ui/library/common/library_pages.h"
#include "ks_core/base/detached_task.h"

#include <QQmlEngine>

namespace app {

RadiosPage::RadiosPage(QObject* parent) : QObject(parent) {}

RadiosPage::~RadiosPage() = default;

LibraryPages* RadiosPage::pages() const { return pages_; }

void RadiosPage::setPages(LibraryPages* pages) {
    if (pages == pages_) return;
    pages_ = pages;
    cards_.reset();
    if (pages_) {
        cards_ = std::make_unique<RadioCards>(*pages_, RadioCards::Order::made);
        // The unique_ptr owns the cards, so the QML engine must not delete them.
        QQmlEngine::setObjectOwnership(cards_.get(), QQmlEngine::CppOwnership);
        connect(cards_.get(), &RadioCards::radiosChanged, this, &RadiosPage::subtitleChanged);
    }
    Q_EMIT pagesChanged();
    Q_EMIT subtitleChanged();
    Q_EMIT gridChanged();
}

bool RadiosPage::grid() const {
    if (!grid_) {
        AppSettings* settings = pages_ ? pages_->stores().settings : nullptr;
        // The default is returned without being stored, so a later call can still read the saved
        // choice.
        if (!settings) return true;
        grid_ = settings->gridFor(QString::fromLatin1(gridKey), true);
    }
    return *grid_;
}

void RadiosPage::setGrid(bool grid) {
    if (grid_ == grid) return;
    grid_ = grid;
    Q_EMIT gridChanged();
    if (AppSettings* settings = pages_ ? pages_->stores().settings : nullptr)
        ks::runDetached(settings->setGrid(QString::fromLatin1(gridKey), grid), QStringLiteral("radios view failed: "));
}

QString RadiosPage::subtitle() const {
    const int count = cards_ ? cards_->count() : 0;
    return count > 0 ? QString::number(count) : QString();
}

} // namespace app
