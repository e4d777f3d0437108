/*
 * Feeds byte-exact ID3v2 tags, mostly followed by some audio, to Id3v2Tag::readFrom and checks the
 * frames, the length and the bytes rendered from them. Version 3 frames are turned into version 4
 * form while reading, which changes flags, prefixes and some ids, and unsynchronisation is undone.
 * lengthInFile also counts padding, a footer and directly following tags, so it can exceed what
 * render gives. A file without a tag gives an empty optional, while a tag that cannot be kept
 * whole throws ks::Error.
 */
#include "ks_core/tags/id3v2_tag.h"

#include "ks_core/base/error.h"
#include "ks_core/tags/bounded_inflate.h"
#include "tests/ks_core/tags/id3v2_bytes.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// The leading 3 is the encoding byte for UTF-8.
QByteArray utf8Text(const QByteArray& text) { return QByteArray(1, '\3') + text; }

// Starts with an MPEG frame sync, ff fb, so reading must stop at the tag's end and not take these
// bytes for frames. The length is given because the literal holds a zero.
const QByteArray audio("\xff\xfb\x90\x00 audio frames", 18);

// Takes the bytes by value because QBuffer wants an array it may change. The path names the file
// in the refusal messages.
std::optional<ks::Id3v2Tag> read(QByteArray file) {
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    return ks::Id3v2Tag::readFrom(buffer, QStringLiteral("/music/Song.mp3"));
}

TEST(Id3v2Tag, aVersion4TagReadsInFileOrderAndRendersBackByteForByte) {
    const QByteArray body = kstest::id3v24Frame("TIT2", utf8Text("Title")) + kstest::id3v24Frame("PRIV", QByteArray("owner\0\x01\x02", 8), 0x4000) +
                            kstest::id3v24Frame("TPE1", utf8Text(QByteArray("A\0B", 3)));
    const QByteArray tag = kstest::id3v2Tag(4, 0, body);
    const auto parsed = read(tag + audio);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 3);
    EXPECT_EQ(parsed->frames[1].id, "PRIV");
    EXPECT_EQ(parsed->frames[1].flags, 0x4000);
    EXPECT_EQ(parsed->frames[2].textValues(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(parsed->lengthInFile(), tag.size());
    EXPECT_EQ(parsed->render(QStringLiteral("x")), tag);
}

TEST(Id3v2Tag, paddingAndTheFooterAreCountedButNotKept) {
    // The padding belongs to the tag's declared size. The frame takes 16 bytes, so the tag fills
    // 10 + 66 + 10 = 86 bytes of the file, while render gives 26: no padding, no footer and the
    // footer flag cleared.
    const QByteArray body = kstest::id3v24Frame("TIT2", utf8Text("Title")) + QByteArray(50, '\0');
    QByteArray tag = kstest::id3v2Tag(4, 0x10, body);
    tag += QByteArray("3DI\x04\x00\x10", 6) + kstest::synchsafe(quint32(body.size()));
    const auto parsed = read(tag + audio);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->lengthInFile(), tag.size());
    EXPECT_EQ(parsed->render(QStringLiteral("x")), kstest::id3v2Tag(4, 0, kstest::id3v24Frame("TIT2", utf8Text("Title"))));
}

TEST(Id3v2Tag, tagsThatDirectlyFollowTheFirstAreCountedToBeReplaced) {
    const QByteArray first = kstest::id3v2Tag(4, 0, kstest::id3v24Frame("TIT2", utf8Text("First")));
    const QByteArray second = kstest::id3v2Tag(3, 0, kstest::id3v23Frame("TIT2", utf8Text("Second")));
    const auto parsed = read(first + second + audio);
    ASSERT_TRUE(parsed);
    // 26 bytes for the first tag and 27 for the second make 53, though the title comes from the
    // first.
    EXPECT_EQ(parsed->lengthInFile(), first.size() + second.size());
    EXPECT_EQ(parsed->frames.first().textValues(), QStringList{QStringLiteral("First")});
}

TEST(Id3v2Tag, aVersion3TagIsReadThroughUnsynchronisationAndItsExtendedHeader) {
    // Holds ff e0 and ff 00, two pairs that unsynchronisation breaks up with an added zero: ff 00
    // e0 and ff 00 00.
    const QByteArray picture("\0image/png\0\x03\0\xff\xe0\xff\x00\xff", 17);
    const QByteArray frames = kstest::id3v23Frame("APIC", picture) + kstest::id3v23Frame("TIT2", utf8Text("T"));
    // In version 3 the extended header's size leaves out its own four bytes: 6 stands for two flag
    // bytes and a four-byte padding size.
    const QByteArray extended = kstest::bigEndian32(6) + QByteArray(6, '\0');
    // 0xc0 is unsynchronisation (0x80) with an extended header (0x40). The frame sizes were
    // written before the zeros were added, so the zeros must be taken out of the body before those
    // sizes fit.
    const auto parsed = read(kstest::id3v2Tag(3, 0xc0, kstest::unsynchronised(extended + frames + QByteArray(4, '\0'))) + audio);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->versionRead(), 3);
    ASSERT_EQ(parsed->frames.size(), 2);
    EXPECT_EQ(parsed->frames[0].data, picture);
    EXPECT_EQ(parsed->frames[1].textValues(), QStringList{QStringLiteral("T")});
}

TEST(Id3v2Tag, unsynchronisedVersion4FramesAreStoredPlainWithTheirDataLengthKept) {
    // The first four bytes are the data length, 5, and are left as they are; the other five grow
    // to 01 ff 00 e0 ff 00 00 when stored.
    const QByteArray data("\x00\x00\x00\x05\x01\xff\xe0\xff\x00", 9);
    const QByteArray stored = data.left(4) + kstest::unsynchronised(data.mid(4));
    const auto parsed = read(kstest::id3v2Tag(4, 0, kstest::id3v24Frame("PRIV", stored, 0x0003)) + audio);
    ASSERT_TRUE(parsed);
    // Of 0x0003 only the data length bit (0x01) remains; leaving the unsynchronisation bit (0x02)
    // on plain data would make a later reader drop zeros that belong to it.
    EXPECT_EQ(parsed->frames[0].flags, 0x0001);
    EXPECT_EQ(parsed->frames[0].data, data);
    // The whole-tag flag of version 4 says every frame is unsynchronised.
    const auto whole = read(kstest::id3v2Tag(4, 0x80, kstest::id3v24Frame("PRIV", kstest::unsynchronised("\xff\xe0x"))) + audio);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->frames[0].data, QByteArray("\xff\xe0x"));
}

TEST(Id3v2Tag, version3FrameHeadersBecomeVersion4Ones) {
    const QByteArray text = utf8Text("Compressed title");
    const QByteArray packed = qCompress(text).mid(4); // zlib data without Qt's length prefix
    // Compressed, encrypted and grouped: size, method and group follow the 2.3 header in that order.
    const QByteArray data = kstest::bigEndian32(quint32(text.size())) + "\x07" + "\x09" + packed;
    // In version 3, 0x8080 is tag-alter preservation with compression, and 0xe0e0 sets all three
    // status bits with compression, encryption and grouping.
    const auto parsed = read(kstest::id3v2Tag(3, 0, kstest::id3v23Frame("TIT2", kstest::bigEndian32(quint32(text.size())) + packed, 0x8080) +
                                             kstest::id3v23Frame("PRIV", data, 0xe0e0)) +
                             audio);
    ASSERT_TRUE(parsed);
    const ks::Id3v2Frame& compressed = parsed->frames[0];
    EXPECT_EQ(compressed.flags, 0x4009); // tag-alter preservation, compressed with a data length
    EXPECT_EQ(compressed.data, kstest::synchsafe(quint32(text.size())) + packed);
    EXPECT_EQ(compressed.textValues(), QStringList{QStringLiteral("Compressed title")});
    const ks::Id3v2Frame& all = parsed->frames[1];
    EXPECT_EQ(all.flags, 0x704d); // status a, b, c; grouped, compressed, encrypted, data length
    // Version 4 wants group, method, then length, so the prefix 00 00 00 11 07 09 turns into 09 07
    // 00 00 00 11 for the 17 bytes of text.
    EXPECT_EQ(all.data, QByteArray("\x09\x07") + kstest::synchsafe(quint32(text.size())) + packed);
    EXPECT_FALSE(all.content()) << "an encrypted frame cannot be read";
}

TEST(Id3v2Tag, theVersion3DateFramesBecomeOneRecordingTimeAtThePlaceOfTheYear) {
    const auto parsed = read(kstest::id3v2Tag(3, 0,
                                   kstest::id3v23Frame("TIT2", utf8Text("T")) + kstest::id3v23Frame("TYER", utf8Text("2001")) +
                                       kstest::id3v23Frame("TPE1", utf8Text("A")) + kstest::id3v23Frame("TDAT", utf8Text("0305")) +
                                       kstest::id3v23Frame("TIME", utf8Text("1407"))) +
                             audio);
    ASSERT_TRUE(parsed);
    QList<QByteArray> ids;
    for (const auto& frame : parsed->frames) ids.append(frame.id);
    // TDRC stands second, where TYER was; TDAT and TIME are gone, as their values went into it.
    EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "TDRC", "TPE1"}));
    // TDAT is day then month and TIME hour then minute: 0305 is 3 May and 1407 is 14:07.
    EXPECT_EQ(parsed->frames[1].textValues(), QStringList{QStringLiteral("2001-05-03T14:07")});
}

TEST(Id3v2Tag, textOfEveryEncodingIsRead) {
    struct Case {
        const char* name;
        QByteArray data;
        QStringList values;
    };
    // With encoding 1 each value picks its own byte order: ff fe makes 41 00 an A, and fe ff makes
    // 00 42 a B. In UTF-16 only a pair of zero bytes ends a value, so 00 41 00 42 stays one text.
    // A terminator at the end adds no empty value.
    const QList<Case> cases{
        {"latin-1", QByteArray("\0caf\xe9\0b", 7), {QStringLiteral("caf\u00e9"), QStringLiteral("b")}},
        {"utf-16 with a mark per value", QByteArray("\x01\xff\xfe" "A\0\0\0\xfe\xff\0B", 11),
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"utf-16 big-endian", QByteArray("\x02\0A\0B", 5), {QStringLiteral("AB")}},
        {"utf-8 with a trailing terminator", QByteArray("\x03\xc3\xa9t\xc3\xa9\0", 7), {QStringLiteral("\u00e9t\u00e9")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ((ks::Id3v2Frame{"TIT2", 0, c.data}.textValues()), c.values) << c.name;
}

TEST(Id3v2Tag, aTagThatCannotBeRewrittenWholeIsRefused) {
    struct Case {
        const char* name;
        QByteArray file;
    };
    // A synchsafe byte has its top bit clear, which 8a breaks; version and revision 0xFF are
    // values the standard rules out in a header.
    const QList<Case> cases{
        {"a frame id in lower case", kstest::id3v2Tag(4, 0, kstest::id3v24Frame("tit2", utf8Text("T")))},
        {"a frame running past the tag", kstest::id3v2Tag(4, 0, "TIT2" + kstest::synchsafe(100) + QByteArray(2, '\0') + utf8Text("T"))},
        {"bytes after the padding", kstest::id3v2Tag(4, 0, kstest::id3v24Frame("TIT2", utf8Text("T")) + QByteArray(8, '\0') + "junk")},
        {"version 2.2", kstest::id3v2Tag(2, 0, QByteArray("TT2\0\0\x02\3T", 8))},
        {"a size larger than the file", QByteArray("ID3\x04\0\0", 6) + kstest::synchsafe(100000) + kstest::id3v24Frame("TIT2", utf8Text("T"))},
        {"a size that is not synchsafe", QByteArray("ID3\x04\0\0\0\0\0\x8a", 10) + kstest::id3v24Frame("TIT2", utf8Text("T"))},
        {"version 0xFF", QByteArray("ID3\xff\0\0", 6) + kstest::synchsafe(11) + kstest::id3v24Frame("TIT2", utf8Text("T"))},
        {"revision 0xFF", QByteArray("ID3\x04\xff\0", 6) + kstest::synchsafe(11) + kstest::id3v24Frame("TIT2", utf8Text("T"))},
    };
    for (const auto& c : cases) {
        try {
            read(c.file + audio);
            ADD_FAILURE() << c.name << " was read";
        } catch (const ks::Error& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("The ID3v2 tag of /music/Song.mp3 cannot be rewritten: ")))
                << c.name << ": " << error.message().toStdString();
        }
    }
}

TEST(Id3v2Tag, theFooterIsCountedOnlyWhenItIsThere) {
    const QByteArray body = kstest::id3v24Frame("TIT2", utf8Text("Title"));
    const QByteArray footer = QByteArray("3DI\x04\x00\x10", 6) + kstest::synchsafe(quint32(body.size()));
    struct Case {
        const char* name;
        QByteArray tag;
        qint64 length;
    };
    // The footer flag alone does not prove a footer: these 26 bytes count as 36 only when a footer
    // with the same version and size follows.
    const QByteArray flagged4 = kstest::id3v2Tag(4, 0x10, body);
    const QByteArray flagged3 = kstest::id3v2Tag(3, 0x10, kstest::id3v23Frame("TIT2", utf8Text("Title")));
    const QList<Case> cases{
        {"version 2.4 with its footer", flagged4 + footer, flagged4.size() + 10},
        {"version 2.4 without a footer", flagged4, flagged4.size()},
        {"a footer of another size", flagged4 + footer.left(6) + kstest::synchsafe(quint32(body.size() + 1)), flagged4.size()},
        {"a footer of another version", flagged4 + QByteArray("3DI\x03\x00\x10", 6) + footer.mid(6), flagged4.size()},
        {"version 2.3, which has no footer", flagged3, flagged3.size()},
    };
    for (const auto& c : cases) {
        const QByteArray file = c.tag + audio;
        const auto parsed = read(file);
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->lengthInFile(), c.length) << c.name;
        QByteArray copy = file;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        // Must agree with the full read, as both tell how far the tags reach.
        EXPECT_EQ(ks::Id3v2Tag::lengthOfTagsAtStart(buffer), c.length) << c.name;
    }
}

TEST(Id3v2Tag, theVersion3PeopleAndOriginalYearFramesTakeTheirVersion4Names) {
    const QByteArray people = QByteArray("\0Producer\0Pat\0Engineer\0Eve", 26);
    const auto parsed = read(kstest::id3v2Tag(3, 0,
                                   kstest::id3v23Frame("TIT2", utf8Text("T")) + kstest::id3v23Frame("IPLS", people) +
                                       kstest::id3v23Frame("TORY", QByteArray("\0" "1969", 5))) +
                             audio);
    ASSERT_TRUE(parsed);
    QList<QByteArray> ids;
    for (const auto& frame : parsed->frames) ids.append(frame.id);
    EXPECT_EQ(ids, (QList<QByteArray>{"TIT2", "TIPL", "TDOR"}));
    EXPECT_EQ(parsed->frames[1].data, people) << "the contents stay as they were";
    EXPECT_EQ(parsed->frames[2].textValues(), QStringList{QStringLiteral("1969")});

    // A tag that holds the version 4 frames already keeps both as they are.
    const auto both = read(kstest::id3v2Tag(3, 0,
                                 kstest::id3v23Frame("TDOR", utf8Text("1970")) + kstest::id3v23Frame("TORY", utf8Text("1969")) +
                                     kstest::id3v23Frame("TIPL", utf8Text(QByteArray("mix\0Max", 7))) + kstest::id3v23Frame("IPLS", people)) +
                           audio);
    ASSERT_TRUE(both);
    ids.clear();
    for (const auto& frame : both->frames) ids.append(frame.id);
    // A rename here would leave two TDOR and two TIPL frames in the tag.
    EXPECT_EQ(ids, (QList<QByteArray>{"TDOR", "TORY", "TIPL", "IPLS"}));
}

TEST(Id3v2Tag, aCompressedFrameIsReadOnlyWithinTheBound) {
    // declared goes into the frame unchecked, so it can contradict the data. Four synchsafe bytes
    // hold 28 bits, which makes (1u << 28) - 1 the largest length they can state.
    const auto compressedFrame = [](quint32 declared, const QByteArray& plain) {
        return ks::Id3v2Frame{"COMM", 0x0009, kstest::synchsafe(declared) + qCompress(plain).mid(4)};
    };
    const QByteArray comment = QByteArray("\3eng\0", 5) + "words";
    EXPECT_EQ(compressedFrame(quint32(comment.size()), comment).content(), comment);
    // A data length of 256 MB on a few bytes of zlib data: nothing is made of that size.
    EXPECT_FALSE(compressedFrame((1u << 28) - 1, comment).content());
    // A small data length on data that inflates beyond the bound.
    const QByteArray huge(ks::maxInflatedTagBytes + 1, 'a');
    EXPECT_FALSE(compressedFrame(16, huge).content());
    // Exactly at the bound the data is given, although 16 is far too small: a length that is too
    // low does not get a frame refused.
    EXPECT_TRUE(compressedFrame(16, huge.left(ks::maxInflatedTagBytes)).content());
    // Bytes that do not inflate give no content and no exception.
    EXPECT_FALSE((ks::Id3v2Frame{"COMM", 0x0009, kstest::synchsafe(5) + "not zlib"}.content()));
}

TEST(Id3v2Tag, aFileWithoutATagAtItsStartHasNone) {
    EXPECT_FALSE(read(audio));
    EXPECT_EQ(ks::Id3v2Tag{}.render(QStringLiteral("x")), QByteArray()) << "no frames, no tag";
}

} // namespace
