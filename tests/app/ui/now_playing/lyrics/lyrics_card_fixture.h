#pragma once

// The lyrics card's world: a player service on the libmpv bridge playing tone files of a folder
// source ("f") and of a server ("s1", "Living room"), the real lyrics service over them with its
// real parts (the user's lyrics, sidecar files, the LRCLIB client and its cache), and LRCLIB
// played by an HTTP server on 127.0.0.1.
#include "app/core/lyrics/lyrics_parts.h"
#include "app/core/lyrics/lyrics_service.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/temp_app_support.h"
#include "tests/support/test_http_server.h"

#include "ks_core/lyrics/lrc.h"

namespace kstest {

class LyricsCardTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        combined_->setSources(&source_, {{QStringLiteral("s1"), &server}});
        library->sources = {{QStringLiteral("s1"), &server}, {QStringLiteral("f"), &source_}};
    }
    void TearDown() override {
        lyrics.dispose();
        server.releaseAnswers();
        kstest::awaitLyricsSaves(parts);
        PlayerTest::TearDown();
    }

    app::CombinedBackend* combined() const { return combined_.get(); }
    // A track of the server on a tone file of `seconds`.
    ks::Track serverTrack(const QString& raw, int seconds = 40) {
        ks::Track t = track(raw, QStringLiteral("a1"), QStringLiteral("r1"), seconds);
        t.id = app::CombinedBackend::tag(QStringLiteral("s1"), raw);
        return t;
    }
    void playTracks(const QList<ks::Track>& tracks, int index = 0) {
        run(service().playPicked(combined_.get(), tracks, QStringLiteral("Low Water"), index));
        ASSERT_TRUE(settlesAt(index));
    }
    static ks::Lyrics lyricsOf(const QString& text, ks::LyricsSource source = ks::LyricsSource::server) {
        return *ks::parseLyrics(text, source);
    }
    app::LrclibSettings lrclibSettings() {
        lrclibServer.addRecording(QStringLiteral("app/lyrics/lrclib_answers.json"));
        app::LrclibSettings settings;
        settings.host = lrclibServer.url(QStringLiteral("/"));
        return settings;
    }

    TempAppSupport support;
    TestHttpServer lrclibServer;
    app::LyricsParts parts{[this] { return support.supportDir(); }, ks::Clock::system(), lrclibSettings()};
    FileSource server{QStringLiteral("jf:1"), QStringLiteral("Living room")};
    std::shared_ptr<TestLyricsLibrary> library = std::make_shared<TestLyricsLibrary>();
    bool connected = true;
    bool online = false;
    app::LyricsService lyrics{[this] { return connected ? std::shared_ptr<app::LyricsLibrary>(library) : nullptr; },
                              [this] { return online; },
                              [] { return std::pair<qint64, qint64>{0, 0}; },
                              {parts.lrclib, parts.cache, parts.srt, parts.user},
                              ks::Clock::system()};
};

} // namespace kstest
