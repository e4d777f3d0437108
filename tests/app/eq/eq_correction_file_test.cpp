/*
 * Checks how an equalizer correction travels between text and EqBand lists. The first tests feed
 * single lines to parseEqFile and look at the bands and the count of unread lines; later ones go
 * through real files in a temporary folder, out with writeCorrectionFile and back with
 * readCorrectionFile. The model and source names come back from the file name, so exportFileName
 * and correctionNames have to agree. The tests share no state and can run in any order.
 */
#include "app/eq/eq_correction_file.h"

#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using app::EqBand;
using app::EqShape;

namespace {

// Zero in both counts means the line was understood but adds nothing, like a filter that is OFF, a
// comment or a blank line.
struct LineCase {
    const char* line;
    int bands;
    int unread;
};

EqBand bandOf(const char* line) {
    const app::EqImport read = app::parseEqFile(QString::fromUtf8(line));
    EXPECT_EQ(read.bands.size(), 1) << line;
    EXPECT_EQ(read.unreadLines, 0) << line;
    // value(0) gives a default band when the list is empty, so a line that fails to parse is
    // reported by the checks above instead of indexing past the end.
    return read.bands.value(0);
}

} // namespace

// A filter needs a known type and a frequency, and a peak also needs its gain; otherwise the line
// counts as unread. A Preamp with a number is accepted without giving a band, while one without a
// number is counted.
TEST(EqCorrectionFile, EachKindOfLineIsReadSkippedOrCounted) {
    const LineCase cases[] = {
        {"Filter 1: ON PK Fc 1,000 Hz Gain -3,5 dB Q 1.41", 1, 0},
        {"filter12: on pk fc 200 gain 1 q 1", 1, 0},
        {"Filter: ON HP Fc 10 Hz", 1, 0},
        {"Filter 4: OFF PK Fc 1000 Hz Gain 3 dB Q 1", 0, 0},
        {"Filter 5: ON XY Fc 1000 Hz Gain 3 dB Q 1", 0, 1},
        {"Filter 6: ON PK Gain 3 dB Q 1", 0, 1},
        {"Filter 7: ON PK Fc 1000 Hz Q 1", 0, 1},
        {"Filter 8: MAYBE PK Fc 1000", 0, 1},
        {"Filter 9: ON", 0, 1},
        {"Filter A: ON PK Fc 1000 Gain 1 Q 1", 0, 1},
        {"Preamp: -6.5 dB", 0, 0},
        {"Preamp: loud", 0, 1},
        {"Channel: L", 0, 1},
        {"GraphicEQ: 20 0; 40 1", 0, 1},
        {"just words", 0, 1},
        {"# a comment: with a colon", 0, 0},
        {"   ", 0, 0},
    };
    for (const LineCase& c : cases) {
        const app::EqImport read = app::parseEqFile(QString::fromUtf8(c.line));
        EXPECT_EQ(read.bands.size(), c.bands) << c.line;
        EXPECT_EQ(read.unreadLines, c.unread) << c.line;
    }
}

TEST(EqCorrectionFile, FilterValuesBecomeBands) {
    // The comma has two uses in this line: in 1,000 it groups thousands and gives 1000, in -3,5 it
    // is the decimal mark and gives -3.5.
    const EqBand bell = bandOf("Filter 1: ON PK Fc 1,000 Hz Gain -3,5 dB Q 1.41");
    EXPECT_EQ(bell.shape, EqShape::bell);
    EXPECT_EQ(bell.freq, 1000);
    EXPECT_EQ(bell.gain, -3.5);
    EXPECT_EQ(bell.q, 1.41);
    EXPECT_TRUE(bell.on);
    EXPECT_FALSE(bell.dyn);

    // A shelf given by its slope: Q from the 6 dB slope and the 4 dB gain.
    const EqBand shelf = bandOf("Filter 2: ON LSC 6 dB Fc 105 Hz Gain 4.0 dB");
    EXPECT_EQ(shelf.shape, EqShape::lowShelf);
    // With slope S = 6 / 12 = 0.5 and A = 10^(4/40) ≈ 1.259, 1/Q = sqrt((A + 1/A)(1/S - 1) + 2) ≈
    // 2.013, so Q ≈ 0.4967.
    EXPECT_NEAR(shelf.q, 0.4967, 0.0005);
    // At 12 dB the slope S is 1, the term with the gain drops out and Q is 1/sqrt(2) whatever the
    // gain.
    EXPECT_NEAR(bandOf("Filter: ON HSC 12 dB Fc 8000 Hz Gain -2 dB").q, 1 / std::sqrt(2.0), 1e-9);
    // With neither slope nor Q in the line, the shelf gets the fixed 0.71, not the exact
    // 1/sqrt(2).
    EXPECT_EQ(bandOf("Filter: ON LS Fc 105 Hz Gain 4 dB").q, 0.71);

    // A bandwidth of N octaves gives Q = sqrt(2^N) / (2^N - 1), which for one octave is sqrt(2) /
    // 1.
    EXPECT_NEAR(bandOf("Filter 3: ON PK Fc 500 Hz Gain 2 dB BW Oct 1").q, std::sqrt(2.0), 1e-9);

    // 10 Hz lies below the lowest frequency a band may have and is raised to 20. A plain HP line
    // stands for a 12 dB cut.
    const EqBand lowCut = bandOf("Filter: ON HP Fc 10 Hz");
    EXPECT_EQ(lowCut.shape, EqShape::lowCut);
    EXPECT_EQ(lowCut.freq, 20);
    EXPECT_EQ(lowCut.slope, 12);
    EXPECT_EQ(lowCut.q, 0.71);
    // The k multiplies by 1000. The Q of 3 is not kept: an imported cut has 0.71.
    const EqBand highCut = bandOf("Filter: ON LPQ Fc 16k Hz Q 3");
    EXPECT_EQ(highCut.shape, EqShape::highCut);
    EXPECT_EQ(highCut.freq, 16000);
    EXPECT_EQ(highCut.q, 0.71);

    EXPECT_EQ(bandOf("Filter: ON NO Fc 3000 Hz").shape, EqShape::notch);
    // Values out of range are pulled to the limit, Q 40 to 18 and a gain of 40 dB to 24, and the
    // band is kept. A Q of 0 is different: it becomes 1, not the smallest Q allowed.
    EXPECT_EQ(bandOf("Filter: ON BP Fc 3000 Hz Q 40").q, 18);
    EXPECT_EQ(bandOf("Filter: ON PK Fc 1000 Hz Gain 40 dB Q 0").gain, 24);
    EXPECT_EQ(bandOf("Filter: ON PK Fc 1000 Hz Gain 4 dB Q 0").q, 1);
}

TEST(EqCorrectionFile, NamesFromTheFileName) {
    // Each entry is the file name, then the expected model and source. Known endings match in any
    // case and come back in one fixed spelling; other names keep theirs, and the model loses only
    // its .txt.
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"Studio One ParametricEQ.txt", {"Studio One", "ParametricEQ.txt"}},
        {"ParametricEQ.txt", {"Imported correction", "ParametricEQ.txt"}},
        {"Room fixedbandeq.TXT", {"Room", "FixedBandEQ.txt"}},
        {"my eq.TXT", {"my eq", "my eq.TXT"}},
        {"CONFIG.TXT", {"Equalizer APO config", "config.txt"}},
        {".hidden", {".hidden", ".hidden"}},
        {"plain", {"plain", "plain"}},
    };
    for (const auto& [file, names] : cases) {
        const auto [model, source] = app::correctionNames(QString::fromUtf8(file));
        EXPECT_EQ(model, QString::fromUtf8(names.first)) << file;
        EXPECT_EQ(source, QString::fromUtf8(names.second)) << file;
    }
}

TEST(EqCorrectionFile, MessagesAfterAnImport) {
    // Builds the result by hand, without a file. The bands are defaults, because the wording
    // depends only on the two counts and the file name.
    const auto message = [](int bands, int unread) {
        app::EqFileRead read{QStringLiteral("x.txt"), {}};
        read.read.bands = QList<EqBand>(bands);
        read.read.unreadLines = unread;
        return read.message();
    };
    EXPECT_EQ(message(3, 1), "Read 3 filters from x.txt. 1 line could not be read and was left out.");
    EXPECT_EQ(message(1, 0), "Read 1 filter from x.txt.");
    EXPECT_EQ(message(0, 4), "No filters could be read from x.txt. 4 lines could not be read and were left out.");
    EXPECT_EQ(message(0, 0), "No filters could be read from x.txt.");
}

TEST(EqCorrectionFile, ExportWritesEveryShapeAsFilterLines) {
    EqBand bell;
    bell.freq = 31.5;
    bell.gain = 6;
    bell.q = 1.414;
    // A tilt has no filter type of its own in the text. It is written as two shelves at its
    // frequency with half the gain each, so 4 dB becomes -2.0 below and 2.0 above.
    EqBand tilt;
    tilt.shape = EqShape::tilt;
    tilt.gain = 4;
    // A 24 dB cut is a fourth-order Butterworth, written as two 12 dB filters with Q 1 / (2
    // cos(π/8)) ≈ 0.54 and 1 / (2 cos(3π/8)) ≈ 1.31.
    EqBand cut;
    cut.shape = EqShape::lowCut;
    cut.freq = 80;
    cut.slope = 24;
    EqBand notch;
    notch.shape = EqShape::notch;
    notch.freq = 6000;
    notch.q = 8;
    notch.on = false;
    EqBand shelf;
    shelf.shape = EqShape::highShelf;
    shelf.freq = 9000.04;
    // Rounds to zero at one decimal and has to come out as 0.0, without the minus sign.
    shelf.gain = -0.04;
    shelf.q = 0.7;
    const QString text = app::exportParametricEq({bell, tilt, cut, notch, shelf});
    EXPECT_TRUE(text.startsWith("Preamp: -")) << text.toStdString();
    // Everything after the first line break, that is, without the preamp. The numbers count
    // written lines, not bands: five bands make seven filters.
    EXPECT_EQ(text.section('\n', 1),
              "Filter 1: ON PK Fc 31.5 Hz Gain 6.0 dB Q 1.41\n"
              "Filter 2: ON LSC Fc 1000 Hz Gain -2.0 dB Q 0.50\n"
              "Filter 3: ON HSC Fc 1000 Hz Gain 2.0 dB Q 0.50\n"
              "Filter 4: ON HPQ Fc 80 Hz Q 0.54\n"
              "Filter 5: ON HPQ Fc 80 Hz Q 1.31\n"
              "Filter 6: OFF NO Fc 6000 Hz Q 8.00\n"
              "Filter 7: ON HSC Fc 9000 Hz Gain 0.0 dB Q 0.70\n");
    EXPECT_EQ(app::exportParametricEq({}), "Preamp: 0 dB\n");
    // The preamp line carries the automatic preamp in the short form.
    EqBand boost;
    boost.gain = 6;
    EXPECT_EQ(app::exportParametricEq({boost}), "Preamp: -6 dB\nFilter 1: ON PK Fc 1000 Hz Gain 6.0 dB Q 1.00\n");
}

TEST(EqCorrectionFile, ExportThenImportRoundTrips) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EqBand cut;
    cut.shape = EqShape::lowCut;
    cut.freq = 120;
    cut.slope = 24;
    EqBand bell;
    bell.freq = 2500;
    bell.gain = -3.5;
    bell.q = 2.25;
    const app::EqCorrection correction{QStringLiteral("Desk"), QStringLiteral("Yours"), {cut, bell}, true, {cut, bell}};
    // The name has to come from exportFileName, since reading splits it again into the model Desk
    // and the source ParametricEQ.txt. The source Yours does not survive the trip.
    const QString path = folder.filePath(app::exportFileName(correction));
    app::writeCorrectionFile(path, correction);
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    const app::EqFileRead read = app::readCorrectionFile(path);
    EXPECT_EQ(read.fileName, "Desk ParametricEQ.txt");
    EXPECT_EQ(read.read.unreadLines, 0);
    // The 24 dB cut comes back as two 12 dB cuts at its frequency.
    ASSERT_EQ(read.read.bands.size(), 3);
    for (int i : {0, 1}) {
        EXPECT_EQ(read.read.bands[i].shape, EqShape::lowCut);
        EXPECT_EQ(read.read.bands[i].slope, 12);
        EXPECT_EQ(read.read.bands[i].freq, 120);
    }
    // Exact equality holds because 2500, -3.5 and 2.25 fit the decimals that the export writes; a
    // finer value would come back rounded.
    EXPECT_EQ(read.read.bands[2], bell);
    const std::optional<app::EqCorrection> back = read.correction();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model, "Desk");
    EXPECT_EQ(back->source, "ParametricEQ.txt");
    EXPECT_FALSE(back->modified());
    EXPECT_EQ(read.message(), "Read 3 filters from Desk ParametricEQ.txt.");
}

TEST(EqCorrectionFile, LongFilesKeepEveryBand) {
    QString text;
    // The lines end in \r\n, so the carriage return must not spoil the last number. The fortieth
    // band lies at 40 * 100 = 4000 Hz.
    for (int i = 1; i <= 40; ++i) text += QStringLiteral("Filter %1: ON PK Fc %2 Hz Gain 1 dB Q 2\r\n").arg(i).arg(i * 100);
    const app::EqFileRead read{QStringLiteral("long.txt"), app::parseEqFile(text)};
    ASSERT_TRUE(read.correction());
    EXPECT_EQ(read.correction()->bands.size(), 40);
    EXPECT_EQ(read.correction()->bands.last().freq, 4000);
}

TEST(EqCorrectionFile, UnreadableFilesFail) {
    QTemporaryDir folder;
    EXPECT_THROW(app::readCorrectionFile(folder.filePath("missing.txt")), ks::Error);
    QFile file(folder.filePath("latin.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The byte 0xff cannot occur in UTF-8. The filter before it is well formed, so it is the
    // encoding that makes the whole file fail.
    file.write("Filter 1: ON PK Fc 1000 Hz Gain 1 dB Q 1 \xe9\xff\n");
    file.close();
    EXPECT_THROW(app::readCorrectionFile(file.fileName()), ks::Error);
}

TEST(EqCorrectionFile, FilesPastOneMebibyteAreRefusedUnread) {
    QTemporaryDir folder;
    const QByteArray line = "Filter 1: ON PK Fc 1000 Hz Gain 1 dB Q 1\n";
    const auto fileOf = [&](const char* name, qint64 size) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line);
        // Fills up to exactly the wanted size with blank lines, which count neither as bands nor
        // as unread. The file is closed when the lambda returns, so its bytes are written before
        // the reader opens it.
        file.write(QByteArray(size - line.size(), '\n'));
        return file.fileName();
    };
    // At the limit it is still read; one byte more and it is refused with a sentence that says why.
    const app::EqFileRead read = app::readCorrectionFile(fileOf("full.txt", app::correctionFileLimit));
    EXPECT_EQ(read.read.bands.size(), 1);
    try {
        app::readCorrectionFile(fileOf("over.txt", app::correctionFileLimit + 1));
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const app::EqFileTooLarge& error) {
        EXPECT_EQ(error.message(), "The file over.txt is larger than 1 MiB, too large for a correction file.");
    }
}

TEST(EqCorrectionFile, TheSuggestedNameHoldsNoFolder) {
    struct Case {
        const char* model;
        const char* name;
    };
    // Slashes and backslashes are dropped and nothing takes their place, which leaves two spaces
    // where " / " stood. The dots stay, but without separators they are part of a single file
    // name.
    for (const Case& c : {Case{"Tarsen 61", "Tarsen 61 ParametricEQ.txt"}, Case{"Belvane K37 / K36", "Belvane K37  K36 ParametricEQ.txt"},
                          Case{"..\\..\\evil/../x", "....evil..x ParametricEQ.txt"}}) {
        const app::EqCorrection correction{QString::fromUtf8(c.model), QStringLiteral("Yours"), {}, true, {}};
        EXPECT_EQ(app::exportFileName(correction), QString::fromUtf8(c.name)) << c.model;
    }
}
