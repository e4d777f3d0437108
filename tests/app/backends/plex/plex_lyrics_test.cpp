/*
 * Exercises the choice, reading and fetching of lyrics for Plex tracks. Tables of cases call
 * plexLyricsStream, which picks one of a track's streams, and plexLyrics, which turns a fetched
 * text into lines, credits and an origin. The last test joins both through a backend and a fake
 * HTTP server, whose answers change between the steps. The text may be XML, JSON, LRC or plain,
 * and the reader tells these apart by the content.
 */
#include "app/backends/plex/plex_backend.h"
#include "app/backends/plex/plex_lyrics.h"
#include "tests/app/backends/plex/fake_plex_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using kstest::runTask;
using kstest::TestHttpServer;
using plextest::FakePlexServer;
using plextest::Json;

// Three streams of streamType 4 with different ranks: the local LRC file comes before the local
// text file, and both come before the other provider. One names its form under "codec", the other
// under "format", and both spellings have to be understood.
const Json localLrc = Json{{"streamType", 4}, {"key", "/library/streams/1"}, {"codec", "lrc"},
                           {"provider", "com.plexapp.agents.localmedia"}};
const Json localTxt = Json{{"streamType", 4}, {"key", "/library/streams/2"}, {"format", "txt"},
                           {"provider", "com.plexapp.agents.localmedia"}};
const Json lyricFind = Json{{"streamType", 4}, {"key", "/library/streams/3"}, {"provider", "com.plexapp.agents.lyricfind"}};

// Each line as "text" or "text@ms".
QStringList linesOf(const std::optional<ks::Lyrics>& lyrics) {
    // Missing lyrics and lyrics without lines both give an empty list. A blank line that has a
    // time shows as "@1500".
    QStringList lines;
    if (!lyrics) return lines;
    for (const ks::LyricLine& line : lyrics->lines)
        lines.append(line.start ? line.text + u'@' + QString::number(ks::wholeMilliseconds(*line.start)) : line.text);
    return lines;
}

// The attributes are put straight after the tag name, so they must start with a space, as in `
// timed="false"`. Both values go into one arg call, which keeps a %1 or %2 inside them from being
// replaced.
QString xmlOf(const QString& lyricsAttributes, const QString& body) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MediaContainer size=\"1\"><Lyrics%1>%2</Lyrics></MediaContainer>")
        .arg(lyricsAttributes, body);
}

TEST(PlexLyricsStream, ASidecarLrcIsPreferredThenTheFirstOfEqualRank) {
    struct Case {
        Json streams;
        std::optional<std::string> key;
    };
    // Differs from localLrc in its key alone, so the choice between the two rests on their order.
    Json secondLrc = localLrc;
    secondLrc["key"] = "/library/streams/9";
    const QList<Case> cases{
        {Json::array({lyricFind, localTxt, localLrc}), "/library/streams/1"},
        {Json::array({localLrc, secondLrc}), "/library/streams/1"},
        {Json::array({lyricFind, localTxt}), "/library/streams/2"},
        {Json::array({Json{{"streamType", 2}, {"key", "/a"}}, Json{{"streamType", 4}, {"key", 5}}, lyricFind}), "/library/streams/3"},
        {Json::array({Json{{"streamType", 2}, {"key", "/a"}}}), std::nullopt},
        {Json(), std::nullopt},
    };
    // Streams of another type and streams whose key is not a string are passed over. When nothing
    // is left, or the streams are null, there is no choice and no error.
    for (const Case& c : cases) {
        const std::optional<Json> chosen = app::plexLyricsStream(c.streams);
        // Stops here on a mismatch, since the key below is read from both optionals.
        ASSERT_EQ(chosen.has_value(), c.key.has_value()) << c.streams.dump();
        if (chosen) {
            EXPECT_EQ((*chosen)["key"].get<std::string>(), *c.key);
        }
    }
}

// Lines with times are sorted by them: 2000, 1000, -5 and 3000 come out as 0, 1000, 2000 and 3000,
// the negative start being raised to 0. Two lines that both start at 0 count as untimed. A single
// start of 500 is enough for synced lyrics, and the untimed line beside it is then dropped. With
// timed="false" the starts are ignored and both lines stay.
TEST(PlexLyricsReader, XmlLinesAreReadByTheirTimesSpansAndEntities) {
    struct Case {
        const char* what;
        QString text;
        QStringList lines;
        bool synced;
    };
    // The texts of a line's spans are joined and trimmed. References that name no usable
    // character, such as &#0; and the surrogate &#xD800;, stay as written, and so does &nbsp;,
    // which XML does not define. Spans outside a line, and lines inside comments or CDATA, are
    // left out, while an empty line in untimed lyrics is kept as an empty string if other lines
    // follow it.
    const QList<Case> cases{
        {"timed lines", xmlOf(QString(), QStringLiteral(R"(<Line startOffset="2000"><Span text="b"/></Line>
             <Line startOffset="1000"><Span text="a"/></Line><Line startOffset="-5"><Span text="z"/></Line>
             <Line startOffset="3000"><Span text=" c "/></Line>)")),
         {QStringLiteral("z@0"), QStringLiteral("a@1000"), QStringLiteral("b@2000"), QStringLiteral("c@3000")}, true},
        {"one start is not enough", xmlOf(QString(), QStringLiteral(R"(<Line startOffset="0"><Span text="a"/></Line><Line startOffset="0"><Span text="b"/></Line>)")),
         {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"one timed line", xmlOf(QString(), QStringLiteral(R"(<Line startOffset="500"><Span text="a"/></Line><Line><Span text="b"/></Line>)")),
         {QStringLiteral("a@500")}, true},
        {"one timed line, not timed", xmlOf(QStringLiteral(R"( timed="false")"),
                                            QStringLiteral(R"(<Line startOffset="500"><Span text="a"/></Line><Line><Span text="b"/></Line>)")),
         {QStringLiteral("a"), QStringLiteral("b")}, false},
        {"equal starts keep their order; timed blank lines stay but at the end",
         xmlOf(QString(), QStringLiteral(R"(<Line startOffset="1000"><Span text="x"/></Line><Line startOffset="1000"><Span text="y"/></Line>
             <Line startOffset="1500"/><Line startOffset="2000"><Span text="w"/></Line><Line startOffset="2500"/><Line>untimed</Line>)")),
         {QStringLiteral("x@1000"), QStringLiteral("y@1000"), QStringLiteral("@1500"), QStringLiteral("w@2000")}, true},
        {"entities", xmlOf(QString(), QStringLiteral(R"(<Line><Span text="a &amp; &#233;&#xE9; &#0;&#xD800;&nbsp;&lt;"/><Span text='&apos;&quot;'/></Line>)")),
         {QStringLiteral("a & \u00e9\u00e9 &#0;&#xD800;&nbsp;<'\"")}, false},
        {"self-closing lines, stray spans, comments and CDATA",
         xmlOf(QString(), QStringLiteral(R"(<Span text="stray"/><Line><Span text="one"/></Line><Line/><!-- <Line><Span text="hidden"/></Line> -->
             <![CDATA[<Line><Span text="data"/></Line>]]><Line><Span text="two"/></Line>)")),
         {QStringLiteral("one"), QString(), QStringLiteral("two")}, false},
        {"an unclosed comment is read on", xmlOf(QString(), QStringLiteral(R"(<Line><Span text="one"/></Line><!-- <Line><Span text="two"/>)")),
         {QStringLiteral("one"), QStringLiteral("two")}, false},
        {"nothing after the end of the lyrics",
         QStringLiteral(R"(<MediaContainer><Lyrics><Line><Span text="in"/></Line></Lyrics><Line><Span text="out"/></Line></MediaContainer>)"),
         {QStringLiteral("in")}, false},
    };
    for (const Case& c : cases) {
        // The stream says LRC although the text is XML, so these cases also show that the content
        // decides how the text is read.
        const std::optional<ks::Lyrics> lyrics = app::plexLyrics(c.text, localLrc);
        EXPECT_EQ(linesOf(lyrics), c.lines) << c.what;
        // Whether lyrics are there at all is covered by the comparison of lines above, as no case
        // here expects an empty list.
        if (lyrics) {
            EXPECT_EQ(lyrics->synced, c.synced) << c.what;
            EXPECT_EQ(lyrics->source, ks::LyricsSource::server);
        }
    }
}

// A credit may be repeated as a line at the end of the lyrics. It is removed when a blank line
// sets it apart, or when nothing else is there, and it stays when it follows the words directly.
// In both cases the credit itself is reported.
TEST(PlexLyricsReader, NoticesCreditsAndOriginsOfPlainLyrics) {
    const std::optional<ks::Lyrics> noticed = app::plexLyrics(
        xmlOf(QStringLiteral(R"( provider="com.plexapp.agents.lyricfind" by="Ann Writer" author=" Bo ")"),
              QStringLiteral(R"(<Line/><Line><Span text="la"/></Line><Line><Span text=" "/></Line><Line><Span text="Ann Writer"/></Line><Line/>)")),
        localLrc);
    // The notice goes together with the blank lines around it, leaving "la".
    EXPECT_EQ(linesOf(noticed), QStringList{QStringLiteral("la")});
    // The provider named in the XML wins over that of the stream, which is a local file.
    EXPECT_EQ(noticed->origin, QStringLiteral("LyricFind"));
    // The "by" text is taken as it is, while the author is trimmed and gets "Written by" in front.
    EXPECT_EQ(noticed->creditLines, (QStringList{QStringLiteral("Ann Writer"), QStringLiteral("Written by Bo")}));

    // The same notice without a blank line before it, so it counts as part of the song. The blank
    // author adds no credit.
    const std::optional<ks::Lyrics> kept = app::plexLyrics(
        xmlOf(QStringLiteral(R"( by="Ann Writer" author=" ")"),
              QStringLiteral(R"(<Line><Span text="la"/></Line><Line><Span text="Ann Writer"/></Line>)")),
        lyricFind);
    EXPECT_EQ(linesOf(kept), (QStringList{QStringLiteral("la"), QStringLiteral("Ann Writer")}));
    EXPECT_EQ(kept->creditLines, QStringList{QStringLiteral("Ann Writer")});
    // This XML names no provider, so the origin comes from the stream.
    EXPECT_EQ(kept->origin, QStringLiteral("LyricFind"));

    // Only notices: nothing is left.
    EXPECT_FALSE(app::plexLyrics(xmlOf(QStringLiteral(R"( by="Ann")"), QStringLiteral(R"(<Line><Span text="Ann"/></Line>)")), localLrc));
}

// A web page in place of lyrics gives no lyrics, in whatever case its tags are written. A text
// that starts with a brace but does not parse as JSON is read as plain text, so "{la la}" is a
// line of its own.
TEST(PlexLyricsReader, OtherFormsOfAnswer) {
    struct Case {
        const char* what;
        QString text;
        Json stream;
        QStringList lines;
        std::optional<QString> origin;
    };
    // The JSON case mixes the forms its values may take: a start as the string "1500" or the
    // number 700.4, which becomes 700, and a Span as one object or a list. The span whose text is
    // the number 1 is skipped, so "a" and "!" join to "a!", and the lines are sorted by time.
    const QList<Case> cases{
        {"an HTML page", QStringLiteral("  \n<!DOCTYPE html><html><body>x</body></html>"), localTxt, {}, std::nullopt},
        {"an HTML page in capitals", QStringLiteral("<HTML><p>la</p></HTML>"), localTxt, {}, std::nullopt},
        {"plain text", QStringLiteral("\n\nfirst\nsecond\n"), localTxt, {QStringLiteral("first"), QStringLiteral("second")},
         QStringLiteral("a text file")},
        {"LRC", QStringLiteral("[00:01.00]one\n[00:02.50]two\n"), localLrc, {QStringLiteral("one@1000"), QStringLiteral("two@2500")},
         QStringLiteral("a .lrc file")},
        {"text from another agent", QStringLiteral("words"), lyricFind, {QStringLiteral("words")}, QStringLiteral("LyricFind")},
        {"JSON", QStringLiteral(R"({"MediaContainer":{"Lyrics":[{"provider":"com.plexapp.agents.localmedia","timed":"1","Line":[
            {"startOffset":"1500","Span":{"text":"b"}},{"startOffset":700.4,"Span":[{"text":"a"},{"text":1},{"text":"!"}]}]}]}})"),
         localTxt, {QStringLiteral("a!@700"), QStringLiteral("b@1500")}, QStringLiteral("a text file")},
        {"JSON without lyrics", QStringLiteral(R"({"MediaContainer":{}})"), localTxt, {}, std::nullopt},
        {"not JSON after a brace", QStringLiteral("{la la}"), localTxt, {QStringLiteral("{la la}")}, QStringLiteral("a text file")},
        {"an empty document", QStringLiteral("<?xml version=\"1.0\"?><MediaContainer/>"), localTxt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ks::Lyrics> lyrics = app::plexLyrics(c.text, c.stream);
        EXPECT_EQ(linesOf(lyrics), c.lines) << c.what;
        // The origin is compared only when there are lyrics, so nullopt in the table belongs to
        // the cases that give none.
        if (lyrics) {
            EXPECT_EQ(lyrics->origin, c.origin) << c.what;
            EXPECT_TRUE(lyrics->creditLines.isEmpty() || QByteArray(c.what) == "JSON") << c.what;
        }
    }
}

TEST(PlexLyricsBackend, TheTracksPartGivesTheStreamWhichIsFetchedFromThisServer) {
    FakePlexServer server({{QStringLiteral("1"), QStringLiteral("Music"), 0}});
    // Comes first in the item and has lyrics of its own, so picking the first part would fetch
    // stream 2 in place of stream 7.
    Json otherPart{{"key", "/library/parts/1/other.flac"}, {"Stream", Json::array({localTxt})}};
    // The stream's key is a full address on another host. Its path and query are used, and the
    // request goes to the backend's own server.
    Json ownPart{{"key", "/library/parts/2/own.flac"},
                 {"Stream", Json::array({Json{{"streamType", 4}, {"key", "http://elsewhere.example/library/streams/7?x=1"},
                                              {"codec", "lrc"}, {"provider", "com.plexapp.agents.localmedia"}}})}};
    server.answerItems(QStringLiteral("/library/metadata/t1"),
                       Json::array({Json{{"ratingKey", "t1"}, {"type", "track"},
                                         {"Media", Json::array({Json{{"Part", Json::array({otherPart, ownPart})}}})}}}));
    // The answer starts with a UTF-8 byte order mark, which has to be dropped for the time tag at
    // the start of the line to be recognised.
    server.http.route("GET", QStringLiteral("/library/streams/7"), TestHttpServer::Reply::text("\xef\xbb\xbf[00:01.00]caf\xc3\xa9"));
    auto backend = server.backend();
    runTask(backend->load());
    ks::Track track;
    track.id = QStringLiteral("t1");
    // Equal to the key of the second part, which is how the track's own part is found.
    track.mediaKey = QStringLiteral("/library/parts/2/own.flac");
    const std::optional<ks::Lyrics> lyrics = runTask(backend->lyrics(track));
    EXPECT_EQ(linesOf(lyrics), QStringList{QStringLiteral("caf\u00e9@1000")});
    EXPECT_EQ(lyrics->origin, QStringLiteral("a .lrc file"));
    const auto fetched = server.http.requestsFor(QStringLiteral("/library/streams/7"));
    // The checks below read the first element, so the test must stop if nothing was fetched.
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].header("Accept"), QByteArray("application/xml"));
    EXPECT_EQ(fetched[0].query.toString(), QStringLiteral("x=1"));
    // The token travels as a header, and the query holds nothing but the stream's own x=1.
    EXPECT_EQ(fetched[0].header("X-Plex-Token"), plextest::testToken.toUtf8());

    // Without the part, the first part's stream; refused or missing lyrics are none, other answers fail.
    track.mediaKey = QStringLiteral("/library/parts/3/gone.flac");
    // An empty failure text stands for "no lyrics": 404 and 403 give an empty result, while 500
    // fails the task. The path is that of localTxt in the first part.
    for (const auto& [status, failure] : {std::pair{404, QString()}, std::pair{403, QString()},
                                          std::pair{500, QStringLiteral("GET /library/streams/2 failed (500)")}}) {
        server.http.route("GET", QStringLiteral("/library/streams/2"), TestHttpServer::Reply::withStatus(status));
        if (failure.isEmpty()) EXPECT_FALSE(runTask(backend->lyrics(track))) << status;
        else EXPECT_EQ(kstest::failureOf(backend->lyrics(track)), failure);
    }
    // An item without Media has no stream to choose. Stream 2 still answers 500 at this point, so
    // an empty result also shows that it was not fetched.
    server.answerItems(QStringLiteral("/library/metadata/t1"), Json::array({Json{{"ratingKey", "t1"}, {"type", "track"}}}));
    EXPECT_FALSE(runTask(backend->lyrics(track)));
}

} // namespace
