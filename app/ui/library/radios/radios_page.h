#pragma once

#include "app/ui/library/radios/radio_cards.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace app {

class LibraryPages;

// The radios page: the saved radios of the connected sources as cards or rows, the header's
// count and the grid or list choice, which is kept in the settings ("view.radios.grid").
class RadiosPage : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("app/ui/library/common/library_pages.h")
    QML_ELEMENT
    Q_PROPERTY(LibraryPages* pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(RadioCards* cards READ cards NOTIFY pagesChanged)
    Q_PROPERTY(bool grid READ grid WRITE setGrid NOTIFY gridChanged)
    // The number of radios, or "" when there are none.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)

public:
    static constexpr const char* gridKey = "radios";

    explicit RadiosPage(QObject* parent = nullptr);
    ~RadiosPage() override;

    LibraryPages* pages() const;
    void setPages(LibraryPages* pages);
    RadioCards* cards() const { return cards_.get(); }
    bool grid() const;
    void setGrid(bool grid);
    QString subtitle() const;

Q_SIGNALS:
    void pagesChanged();
    void gridChanged();
    void subtitleChanged();

private:
    QPointer<LibraryPages> pages_;
    std::unique_ptr<RadioCards> cards_;
    mutable std::optional<bool> grid_; // read from the settings when first needed
};

} // namespace app
