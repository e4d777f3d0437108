/*
 * Reads parametric equalizer text into bands and writes bands back as such text. On import,
 * readCorrectionFile() loads and decodes the bytes and parseEqFile() sends each filter line
 * through filterOf() to eqFileBand(), which builds the band and limits its values. The resulting
 * EqFileRead then gives the correction and the message for the user. On export,
 * exportParametricEq() puts the gain from autoPreampDb() in front of the filter lines.
 */
#include "app/eq/eq_correction_file.h"

#include "app/eq/eq_chain.h"
#include "app/eq/eq_curves.h"
#include "app/eq/eq_number.h"
#include "ks_core/base/atomic_file.h"
#include "ks_core/base/error.h"
#include "ks_core/base/picked_file.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <variant>

namespace app {
namespace {

// A filter line has three outcomes: a band, Off for one switched off on purpose, and Unread for
// one not understood. Only Unread is counted against the file.
struct Off {};
struct Unread {};
using FilterLine = std::variant<EqBand, Off, Unread>;

const QRegularExpression& blanks() {
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// The shelf-slope relation of the Audio EQ Cookbook.
double shelfQ(double gainDb, double slopeDb) {
    const double a = std::pow(10, gainDb / 40);
    // A slope of 12 dB or more gives s = 1, so e is 2 and Q is 0.707 whatever the gain. With 6 dB
    // and no gain, s = 0.5, e = 4 and Q = 0.5. The lower limit keeps 1 / s finite.
    const double s = std::clamp(slopeDb / 12, 0.05, 1.0);
    const double e = (a + 1 / a) * (1 / s - 1) + 2;
    return e > 0 ? 1 / std::sqrt(e) : 0.71;
}

// Takes the state, then the type, then named values in whatever order they come. In "ON PK Fc 105
// Hz Gain 4.0 dB Q 0.7", each known name consumes its number, and "Hz" and "dB" are stepped over
// as unknown words.
FilterLine filterOf(const QString& rest) {
    const QStringList words = rest.split(blanks(), Qt::SkipEmptyParts);
    if (words.size() < 2) return Unread{};
    const QString state = words[0].toUpper();
    // Decided before the type and values are looked at, so a switched-off filter of an unknown
    // type is not reported as unread.
    if (state == QLatin1String("OFF")) return Off{};
    if (state != QLatin1String("ON")) return Unread{};
    const QString type = words[1].toUpper();
    std::optional<double> frequency, gain, q, bandwidth, shelfSlope;
    for (qsizetype i = 2; i < words.size();) {
        const QString word = words[i].toLower();
        const bool hasNext = i + 1 < words.size();
        if (word == QLatin1String("fc") && hasNext) {
            frequency = parseEqNumber(words[i + 1], true);
            i += 2;
        } else if (word == QLatin1String("gain") && hasNext) {
            gain = parseEqNumber(words[i + 1]);
            i += 2;
        } else if (word == QLatin1String("q") && hasNext) {
            q = parseEqNumber(words[i + 1]);
            i += 2;
        } else if (word == QLatin1String("bw") && i + 2 < words.size() && words[i + 1].toLower() == QLatin1String("oct")) {
            // The number stands after the unit here, as in "BW Oct 1", so three words are
            // consumed.
            bandwidth = parseEqNumber(words[i + 2]);
            i += 3;
        } else if (i == 2 && hasNext && words[i + 1].toLower() == QLatin1String("db") && parseEqNumber(words[i])) {
            // A slope counts only straight after the type, as in "LS 6 dB Fc 100 Hz"; at a later
            // position the same words are skipped.
            shelfSlope = parseEqNumber(words[i]);
            i += 2;
        } else {
            ++i;
        }
    }
    // Checked here because eqFileBand() would lift a zero or negative frequency to 20 Hz instead
    // of refusing it.
    if (!frequency || *frequency <= 0) return Unread{};
    if (bandwidth && *bandwidth > 0 && !q) {
        // Turns a width in octaves into Q, unless the line gave a Q: 1 octave has a span of 2 and
        // gives 1.414 / 1 = 1.41, and 2 octaves give 2 / 3 = 0.67.
        const double span = std::pow(2, *bandwidth);
        q = std::sqrt(span) / (span - 1);
    }
    if (std::optional<EqBand> band = eqFileBand(type, gain, q, *frequency, shelfSlope)) return *band;
    return Unread{};
}

// One decimal, without a trailing point and zeros; "0" for anything that reads as zero.
QString shortNumber(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
        const QRegularExpressionMatch match = trailing.match(text);
        if (match.hasMatch()) text.truncate(match.capturedStart());
    }
    // Rounding can leave a signed zero: -0.04 becomes "-0.0", is cut to "-0" and would be shown
    // with its minus sign without this test.
    return text.toDouble() == 0 ? QStringLiteral("0") : text;
}

// Unlike shortNumber() it keeps the decimal, so 4 is written as "4.0"; -0.04 becomes "0.0",
// without a sign.
QString gainNumber(double value) {
    const QString text = QString::number(value, 'f', 1);
    return text.toDouble() == 0 ? QStringLiteral("0.0") : text;
}

} // namespace

// Expects the type in capitals, since names are compared exactly. Numbers out of range are pulled
// to the nearest limit rather than refused, so a gain of 30 dB becomes 24.
std::optional<EqBand> eqFileBand(const QString& type, std::optional<double> gain, std::optional<double> q,
                                 double frequency, std::optional<double> shelfSlope) {
    EqBand band;
    band.freq = std::clamp(frequency, 20.0, 20'000.0);
    // A Q that is missing, zero or negative is replaced by the shape's fallback before the limits
    // apply.
    const auto givenQ = [&](double fallback) { return std::clamp(q && *q > 0 ? *q : fallback, 0.1, 18.0); };
    const auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* name) { return type == QLatin1String(name); });
    };
    if (is({"PK", "PEQ", "LSC", "LS", "HSC", "HS"})) {
        if (!gain) return std::nullopt;
        band.gain = std::clamp(*gain, -24.0, 24.0);
        if (is({"PK", "PEQ"})) {
            band.shape = EqShape::bell;
            band.q = givenQ(1);
        } else {
            band.shape = is({"LSC", "LS"}) ? EqShape::lowShelf : EqShape::highShelf;
            // An explicit Q wins over the slope. The assignment changes the local q, which
            // givenQ() reads through its reference on the next line.
            if (!q && shelfSlope && *shelfSlope > 0) q = shelfQ(*gain, *shelfSlope);
            band.q = givenQ(0.71);
        }
    } else if (is({"LP", "LPQ", "HP", "HPQ"})) {
        // The file names what passes and the shape names what is cut, so a low-pass becomes a high
        // cut. A Q in the file has no effect on these types.
        band.shape = is({"LP", "LPQ"}) ? EqShape::highCut : EqShape::lowCut;
        band.q = 0.71;
        band.slope = 12;
    } else if (is({"BP", "NO"})) {
        band.shape = type == QLatin1String("BP") ? EqShape::bandPass : EqShape::notch;
        band.q = givenQ(1);
    } else {
        return std::nullopt;
    }
    return band;
}

EqImport parseEqFile(const QString& text) {
    static const QRegularExpression filterKey(QStringLiteral("^filter(\\s*\\d+)?$"));
    EqImport result;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of Windows line ends, which would otherwise
        // stay on the last word.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            ++result.unreadLines;
            continue;
        }
        const QString key = line.left(colon).trimmed().toLower();
        const QString rest = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("preamp")) {
            // The preamp's number is only tested for being readable and is not kept. value(0)
            // gives an empty string when nothing follows the colon, so no index is out of range.
            if (!parseEqNumber(rest.split(blanks(), Qt::SkipEmptyParts).value(0))) ++result.unreadLines;
        } else if (filterKey.match(key).hasMatch()) {
            const FilterLine filter = filterOf(rest);
            // An Off result matches neither test and so leaves both the bands and the count
            // unchanged.
            if (const EqBand* band = std::get_if<EqBand>(&filter)) result.bands.append(*band);
            else if (std::holds_alternative<Unread>(filter)) ++result.unreadLines;
        } else {
            ++result.unreadLines;
        }
    }
    return result;
}

// Known endings are tried first: "My Phones ParametricEQ.txt" gives the model "My Phones" and the
// source "ParametricEQ.txt". A name that consists of the ending alone has no model left and gets
// the fallback.
std::pair<QString, QString> correctionNames(const QString& fileName) {
    const QString fallback = QStringLiteral("Imported correction");
    const auto orFallback = [&](const QString& model) { return model.trimmed().isEmpty() ? fallback : model.trimmed(); };
    for (const QLatin1String suffix : {QLatin1String("ParametricEQ.txt"), QLatin1String("FixedBandEQ.txt")})
        if (fileName.endsWith(suffix, Qt::CaseInsensitive))
            return {orFallback(fileName.left(fileName.size() - suffix.size())), suffix};
    if (fileName.compare(QLatin1String("config.txt"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Equalizer APO config"), QStringLiteral("config.txt")};
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start does not begin an extension, so ".eq" stays whole as the model.
    return {orFallback(dot > 0 ? fileName.left(dot) : fileName), fileName};
}

std::optional<EqCorrection> EqFileRead::correction() const {
    if (read.bands.isEmpty()) return std::nullopt;
    const auto [model, source] = correctionNames(fileName);
    // The same list goes in as edited and as saved bands, so a fresh import is not modified().
    return EqCorrection{model, source, read.bands, true, read.bands};
}

QString EqFileRead::message() const {
    QString tail;
    if (read.unreadLines == 1) tail = QStringLiteral(" 1 line could not be read and was left out.");
    else if (read.unreadLines > 1)
        tail = QStringLiteral(" %1 lines could not be read and were left out.").arg(read.unreadLines);
    if (read.bands.isEmpty()) return QStringLiteral("No filters could be read from %1.").arg(fileName) + tail;
    const qsizetype count = read.bands.size();
    // The word and the file name are filled in by one arg() call, so a "%1" inside the file name
    // is not taken for a placeholder.
    return QStringLiteral("Read %1 %2 from %3.")
               .arg(count)
               .arg(count == 1 ? QStringLiteral("filter") : QStringLiteral("filters"), fileName) +
           tail;
}

EqFileRead readCorrectionFile(const QString& path) {
    // Cuts after the last separator of either kind. With none, both searches give -1 and the whole
    // path is the name.
    const QString fileName = path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    QByteArray bytes;
    try {
        bytes = ks::readPickedFile(path, correctionFileLimit);
    } catch (const ks::PickedFileTooLarge&) {
        throw EqFileTooLarge(QStringLiteral("The file %1 is larger than 1 MiB, too large for a correction file.").arg(fileName));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // The error state is known only after decode() has run, so the test has to follow it.
    if (decoder.hasError()) throw ks::Error(QStringLiteral("The file %1 is not UTF-8 text.").arg(fileName));
    return EqFileRead{fileName, parseEqFile(text)};
}

// The number counts lines, not bands, because one band may need several. Bands that are off are
// written too, marked OFF.
QString exportParametricEq(const QList<EqBand>& bands) {
    QString out = QStringLiteral("Preamp: %1 dB\n").arg(shortNumber(autoPreampDb(bands)));
    int n = 0;
    const auto line = [&](const EqBand& band, const char* type, std::optional<double> gain, std::optional<double> q) {
        out += QStringLiteral("Filter %1: %2 %3 Fc %4 Hz")
                   .arg(++n)
                   .arg(band.on ? QStringLiteral("ON") : QStringLiteral("OFF"), QLatin1String(type), shortNumber(band.freq));
        if (gain) out += QStringLiteral(" Gain %1 dB").arg(gainNumber(*gain));
        if (q) out += QStringLiteral(" Q %1").arg(QString::number(*q, 'f', 2));
        out += QLatin1Char('\n');
    };
    for (const EqBand& band : bands) {
        switch (band.shape) {
        case EqShape::bell: line(band, "PK", band.gain, band.q); break;
        case EqShape::lowShelf: line(band, "LSC", band.gain, band.q); break;
        case EqShape::highShelf: line(band, "HSC", band.gain, band.q); break;
        case EqShape::tilt:
            // The format gets no tilt line, so a tilt is written as the two shelves that
            // sections() builds for it: a gain of 6 dB gives a low shelf of -3 and a high shelf of
            // 3.
            line(band, "LSC", -band.gain / 2, 0.5);
            line(band, "HSC", band.gain / 2, 0.5);
            break;
        case EqShape::lowCut:
        case EqShape::highCut:
            // One line for each second-order section of the cut, with the same Q values that the
            // curves use.
            for (double q : eqCutSectionQs(band.slope))
                line(band, band.shape == EqShape::lowCut ? "HPQ" : "LPQ", std::nullopt, q);
            break;
        case EqShape::bandPass: line(band, "BP", std::nullopt, band.q); break;
        case EqShape::notch: line(band, "NO", std::nullopt, band.q); break;
        }
    }
    return out;
}

void writeCorrectionFile(const QString& path, const EqCorrection& correction) {
    // Comes before the write, so a target that is not a file is refused while nothing has been
    // touched.
    ks::checkPickedTarget(path);
    ks::writeFileAtomically(path, exportParametricEq(correction.bands).toUtf8());
}

QString exportFileName(const EqCorrection& correction) {
    // A model's name may hold a slash ("K37 / K36"), which would make the suggestion a path.
    QString model = correction.model;
    model.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    // Ends in a suffix that correctionNames() knows, so importing a file of this name finds the
    // model in front of it.
    return model + QStringLiteral(" ParametricEQ.txt");
}

} // namespace app
