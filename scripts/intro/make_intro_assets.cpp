// Draws the program's brand pictures and the frames of the intro film from the brand lockup's own
// drawing: make_intro_assets <app/assets folder>. Run by scripts/make-intro-assets.

#include "app/theme/svg_path_parser.h"
#include "app/ui/fx/brand/kestrand_lock_rules.h"
#include "app/ui/fx/brand/ks_lock_canvas.h"
#include "app/ui/fx/brand/ks_lock_letters.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 264 frames at 30 a second last 8.8 seconds, which is when the glow in frameAt() has faded out. A
// change to the length must be matched by the fade times there.
constexpr int frameCount = 264;
constexpr double framesPerSecond = 30;
constexpr QSize frameSize(480, 270);
constexpr double lockupStart = 0.9;  // seconds into the film
constexpr double lockupHeight = 46; // pixels in a frame

// Eases from 0 to 1 and is flat at both ends: smoothstep(0, 1.2, 0.3) has t = 0.25 and gives
// 0.0625 * 2.5 = 0.156. The two bounds must differ, as their difference is the divisor.
double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The text goes to a neighbouring file that is then renamed, so a half-written picture does not
// appear under the final name. QFile::rename does not replace an existing file, hence the removal
// before it.
bool writeText(const QString& path, const QString& text) {
    QFile file(path + QStringLiteral(".tmp"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(text.toUtf8());
    file.close();
    QFile::remove(path);
    return QFile::rename(path + QStringLiteral(".tmp"), path);
}

// Three decimals with a point whatever the locale, as SVG needs: 1.5 becomes "1.500".
QString number(double value) { return QString::number(value, 'f', 3); }

// Joins the wave's points by straight lines, as in "M1.500 2.000 L3.000 4.000". writeBrand()
// measures the wave from the same mode and time; the two must stay alike or the box will not fit
// the path.
QString wavePath() {
    const auto wave = app::KsLockRules::wave(app::KsLockTimeline::of(app::KsLockMode::intro), 10);
    const QPolygonF points = app::ksWave(wave.amplitude, wave.phase);
    QString data;
    for (int i = 0; i < points.size(); ++i)
        data += (i == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + number(points[i].x()) + QLatin1Char(' ') + number(points[i].y());
    return data;
}

// The id "w" is what waveElement() refers to, so a picture with the wave must include this too.
// The gradient is placed in drawing units, from x 1.5 to 118.5, so the mark and the lockup get the
// same colours despite their different boxes.
const QString waveGradient = QStringLiteral(
    "<defs><linearGradient id=\"w\" gradientUnits=\"userSpaceOnUse\" x1=\"1.5\" y1=\"0\" x2=\"118.5\" y2=\"0\">"
    "<stop offset=\"0\" stop-color=\"#FFB199\"/><stop offset=\"0.35\" stop-color=\"#FF4F9A\"/>"
    "<stop offset=\"0.68\" stop-color=\"#B44BFF\"/><stop offset=\"1\" stop-color=\"#8B5CFF\"/></linearGradient></defs>");

QString waveElement() {
    return QStringLiteral("<path d=\"") + wavePath() +
           QStringLiteral("\" fill=\"none\" stroke=\"url(#w)\" stroke-width=\"11\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>");
}

QString lettersElement() {
    QString paths;
    for (const char* letter : app::ksLockLetters)
        paths += QStringLiteral("<path d=\"") + QString::fromLatin1(letter) + QStringLiteral("\"/>");
    return QStringLiteral("<g fill=\"#F3EEFF\">") + paths + QStringLiteral("</g>");
}

// The width and height repeat the box's own, so one drawing unit is one pixel. The content is
// appended after arg() has run, so a percent sign in it would not be taken for a placeholder.
QString svg(const QRectF& box, const QString& content) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1 %2 %3 %4\" width=\"%3\" height=\"%4\">")
               .arg(number(box.x()), number(box.y()), number(box.width()), number(box.height())) +
           content + QStringLiteral("</svg>\n");
}

bool writeBrand(const QString& folder) {
    QDir().mkpath(folder);
    const auto wave = app::KsLockRules::wave(app::KsLockTimeline::of(app::KsLockMode::intro), 10);
    // The bounding box covers only the points. The stroke is 11 wide and reaches 5.5 beyond them,
    // so without the margin its edges and round caps would be cut off.
    const QRectF waveBox = app::ksWave(wave.amplitude, wave.phase).boundingRect().adjusted(-5.5, -5.5, 5.5, 5.5);
    QRectF lettersBox;
    for (const char* letter : app::ksLockLetters)
        lettersBox = lettersBox.united(app::parseSvgPath(QString::fromLatin1(letter)).boundingRect());
    const QRectF lockBox(app::KsLockRules::viewLeft, app::KsLockRules::viewTop, app::KsLockRules::viewWidth,
                         app::KsLockRules::viewHeight);
    // The maker's compact mark: a red tile with a white falcon's wing.
    const QString maker = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\" width=\"64\" height=\"64\">"
        "<rect x=\"0\" y=\"0\" width=\"64\" height=\"64\" rx=\"14\" fill=\"#E5383B\"/>"
        "<path d=\"M12 40 C 22 22, 38 16, 54 18 C 44 24, 38 30, 34 44 C 30 36, 22 36, 12 40 Z\" fill=\"#FFFFFF\"/>"
        "</svg>\n");
    // The chain stops at the first failure: files before it stay written and those after it are
    // not tried.
    return writeText(folder + QStringLiteral("/mark-dark.svg"), svg(waveBox, waveGradient + waveElement())) &&
           writeText(folder + QStringLiteral("/wordmark-dark.svg"), svg(lettersBox, lettersElement())) &&
           writeText(folder + QStringLiteral("/lockup-dark.svg"), svg(lockBox, waveGradient + waveElement() + lettersElement())) &&
           writeText(folder + QStringLiteral("/tarnwick-compact-red.svg"), maker);
}

QImage frameAt(app::KsLockCanvas& lockup, double t) {
    QImage image(frameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x07, 0x06, 0x0b));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow rises over the first 1.2 seconds, holds until 7.4 and is gone at 8.8; at 8.1 it is
    // at half strength.
    const double light = smoothstep(0, 1.2, t) * (1 - smoothstep(7.4, 8.8, t));
    // The violet glow swells with the lockup and breathes while it holds.
    const double breathe = 0.85 + 0.15 * std::sin(t * 1.7);
    // The radius is 297.6 pixels and the frame's corners are about 275 from the centre, so the
    // glow fades almost to nothing there without showing an edge.
    QRadialGradient glow(QPointF(frameSize.width() / 2.0, frameSize.height() / 2.0), frameSize.width() * 0.62);
    glow.setColorAt(0, QColor::fromRgbF(0.545f, 0.361f, 1.0f, float(0.30 * light * breathe)));
    glow.setColorAt(0.55, QColor::fromRgbF(0.706f, 0.294f, 1.0f, float(0.08 * light)));
    glow.setColorAt(1, QColor::fromRgbF(0.545f, 0.361f, 1.0f, 0));
    painter.fillRect(image.rect(), glow);

    const double local = t - lockupStart;
    // Before 0.9 seconds the frame holds the glow alone; after that the lockup runs on its own
    // clock, which starts at 0.
    if (local >= 0) {
        lockup.seek(local);
        const double width = app::KsLockRules::widthFor(lockupHeight);
        painter.save();
        // The lockup fades from 7.6 to 8.7 seconds, inside the glow's own fade, so the glow is the
        // last thing to go.
        painter.setOpacity(1 - smoothstep(7.6, 8.7, t));
        painter.translate((frameSize.width() - width) / 2, (frameSize.height() - lockupHeight) / 2);
        lockup.paint(&painter);
        painter.restore();
    }
    return image;
}

} // namespace

// Returns 2 for a wrong argument count, and 1 when the brand pictures or a frame cannot be
// written.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_intro_assets <app/assets folder>\n");
        return 2;
    }
    const QString assets = QString::fromLocal8Bit(argv[1]);
    if (!writeBrand(assets + QStringLiteral("/brand"))) {
        std::fprintf(stderr, "the brand pictures could not be written\n");
        return 1;
    }
    const QString frames = assets + QStringLiteral("/intro/frames");
    QDir().mkpath(frames);
    app::KsLockCanvas lockup;
    lockup.setMode(int(app::KsLockMode::farewell));
    // frameAt() centres the lockup by this same width and height, so the canvas size and that
    // offset must change together.
    lockup.setSize(QSizeF(app::KsLockRules::widthFor(lockupHeight), lockupHeight));
    for (int i = 0; i < frameCount; ++i) {
        const QImage image = frameAt(lockup, i / framesPerSecond);
        // File numbers start at 1 and have three digits: frame 0 is f001.webp and the last is
        // f264.webp.
        const QString path = frames + QStringLiteral("/f%1.webp").arg(i + 1, 3, 10, QLatin1Char('0'));
        // The format is named outright because the ".tmp" ending does not tell it. Writing fails
        // if Qt has no WebP support.
        QImageWriter writer(path + QStringLiteral(".tmp"), "webp");
        writer.setQuality(72);
        // Dropping the alpha channel loses nothing, as each frame starts from an opaque fill.
        if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
            std::fprintf(stderr, "frame %d: %s\n", i + 1, qPrintable(writer.errorString()));
            return 1;
        }
        QFile::remove(path);
        QFile::rename(path + QStringLiteral(".tmp"), path);
    }
    return 0;
}
