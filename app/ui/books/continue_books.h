#pragma once

#include "app/books/bookshelf.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace ks {
struct Album;
}

namespace app {

class LibraryPages;

// The books in progress that a continue row shows (on the books screen and the home page), as
// cards, and what their cards do: open the book's album page, play it from its place, its album
// menu. UI thread only.
class ContinueBooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pages")
    // One record per book: {id, album, title, subtitle, address, progress}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using OpenAlbum = std::function<void(const ks::Album& album)>;

    // Albums open through `open`, else through the pages.
    explicit ContinueBooks(OpenAlbum open = {}, QObject* parent = nullptr);

    // Reads the books in progress again from the pages' shelf, library and selection.
    void refresh(LibraryPages* pages);
    const QList<ShelfBook>& going() const { return going_; }
    QVariantList cards() const { return cards_; }
    int count() const { return int(going_.size()); }

    Q_INVOKABLE void open(int index) const;
    Q_INVOKABLE void play(int index) const;
    Q_INVOKABLE QJSValue menu(int index) const;

    // The badge of a card: {shown, percent ("42%"), fraction}.
    static QVariantMap progressOf(const ShelfBook* entry);

Q_SIGNALS:
    void changed();

private:
    const ShelfBook* at(int index) const;

    OpenAlbum open_;
    QPointer<LibraryPages> pages_;
    QList<ShelfBook> going_;
    QVariantList cards_;
};

} // namespace app
