#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// A QR code of a text: error-correction level L, the smallest version that holds it, black
// modules on white and no quiet zone of its own (the card around it gives one). The symbol is
// made again only when the text changes; painting scales it without smoothing.
class KsQrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit KsQrCode(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    int modules() const { return symbol_.width(); }

    void paint(QPainter* painter) override;

    // One pixel per module, white background, black modules; a null image for an empty text or
    // one too long for any version.
    static QImage symbolOf(const QString& text);
    // How many symbols were made in this process, for the benchmark.
    static qint64 made();

Q_SIGNALS:
    void textChanged();

private:
    QString text_;
    QImage symbol_;
};

} // namespace app
