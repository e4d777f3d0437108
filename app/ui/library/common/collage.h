#pragma once

#include "app/ui/library/home/home_memory.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/album.h"

#include <QAbstractListModel>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace app {

// The wall of album covers behind the home page's hero: square cells 114 px apart holding 102 px
// covers, in a grid turned by −9° around the hero's top-left corner so that it covers the whole
// hero at a slant. Every cell shows an album of the pool (the albums with artwork), without
// repeats while the pool is larger than the wall; every 4 s one cell takes another cover. The
// picks live in the home memory, so a visit after another shows the same covers. A cover that
// cannot be shown is replaced by one that can; covers that failed are not picked again before
// their back-off has passed, and a cell with nothing better to show tries its own cover again
// after that back-off, so a wall with a broken server never loads in a loop. Rows of the model
// are the laid-out cells, row by row. UI thread only.
class Collage : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page makes its wall.")
    // Where the box of tiles stands in the turned frame (then turned with it).
    Q_PROPERTY(double boxX READ boxX NOTIFY wallChanged)
    Q_PROPERTY(double boxY READ boxY NOTIFY wallChanged)
    Q_PROPERTY(double boxWidth READ boxWidth NOTIFY wallChanged)
    Q_PROPERTY(double boxHeight READ boxHeight NOTIFY wallChanged)
    Q_PROPERTY(double angle READ angleDegrees CONSTANT)
    // The wall is on screen: only then do covers change.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    static constexpr double pitch = 114;
    static constexpr double tile = 102;
    static constexpr double theta = -3.14159265358979323846 / 20;
    static constexpr qint64 swapMs = 4000;
    static constexpr qint64 firstRetryMs = 2000;
    static constexpr qint64 longestRetryMs = 300'000;
    static constexpr int tries = 8;

    enum Role { xRole = Qt::UserRole + 1, yRole, columnRole, rowRole, albumIdRole, addressRole, faceRole };

    // `address` gives a pick's cover address; `open` opens its album.
    Collage(WallPicks& picks, std::function<QString(const ks::Album&)> address,
            std::function<void(const ks::Album&)> open, ks::Clock& clock = ks::Clock::system(),
            QObject* parent = nullptr);
    ~Collage() override;

    // The cells that lie on a w × h area (with half a cover's diagonal around it), row by row,
    // columns ascending.
    static QList<WallCell> cellsOn(double width, double height);

    // Takes the pool for this library key, keeping the picks in step with it.
    void sync(const QString& key, const QList<ks::Album>& pool);
    // Lays the wall out for the hero's size; cells without a cover are given one.
    Q_INVOKABLE void layOut(double width, double height);
    // One timer step: one random cell takes another cover.
    void swapOne();
    // Gives the cell another cover, counting its present one as on the wall.
    void replace(const WallCell& cell);
    // The tile of the cell could not show the album's cover.
    Q_INVOKABLE void coverFailed(int column, int row, const QString& albumId);
    Q_INVOKABLE void openAt(int column, int row) const;

    void seed(quint32 seed) { random_.seed(seed); }

    const QList<WallCell>& cells() const { return cells_; }
    std::optional<ks::Album> pickAt(const WallCell& cell) const;
    // How often the wall was laid out anew (not reused).
    int builds() const { return builds_; }
    bool shown() const { return shown_; }
    void setShown(bool shown);
    double boxX() const { return box_.x(); }
    double boxY() const { return box_.y(); }
    double boxWidth() const { return box_.width(); }
    double boxHeight() const { return box_.height(); }
    double angleDegrees() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void wallChanged();
    void shownChanged();

private:
    QSet<QString> onWall() const;
    // An album of the pool, not on the wall where it can, and not one whose cover failed lately.
    ks::Album pick(const QSet<QString>& ids);
    bool failing(const QString& albumId) const;
    void tileChanged(const WallCell& cell);
    void retryLater(const WallCell& cell, qint64 atMs);
    void build();

    WallPicks& picks_;
    std::function<QString(const ks::Album&)> address_;
    std::function<void(const ks::Album&)> open_;
    ks::Clock& clock_;
    std::mt19937 random_;
    std::unique_ptr<ks::ClockTimer> timer_;
    std::unique_ptr<ks::ClockTimer> retry_;
    QList<ks::Album> pool_;
    QList<WallCell> cells_;
    QHash<WallCell, int> attempts_; // raised to show a cell's cover afresh
    QHash<WallCell, qint64> retries_; // cells waiting for their cover's back-off
    QRectF box_;
    bool built_ = false;
    bool shown_ = false;
    int builds_ = 0;
};

} // namespace app
