// The metadata editor's lyrics page. Its rules over the real lyrics service, with a server
// source's lyrics from a fake and LRCLIB played on 127.0.0.1: what it shows of plain, synced,
// instrumental and wordless lyrics, the empty and the failed page, and when "Find online…" is
// offered. Then the page in the real editor over the real folder source: lyrics in a FLAC's
// tags, and lyrics pasted for a FLAC and an MP3 made by the fixtures, kept beside them and read
// back, with hostile texts shown as they are.
#include "app/core/combined/combined_artist_lists.h"
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/core/lyrics/app_lyrics.h"
#include "app/core/lyrics/lyrics_parts.h"
#include "app/core/lyrics/lyrics_service.h"
#include "app/ui/info/info_lyrics_model.h"
#include "app/ui/info/metadata_editor_model.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/library/common/quick_library_dialogs.h"
#include "ks_core/base/detached_task.h"
#include "ks_core/lyrics/lrc.h"

#include "tests/app/backends/local/local_writes_fixture.h"
#include "tests/app/core/lyrics/lyrics_test_support.h"
#include "tests/support/qml_scene.h"
#include "tests/support/temp_app_support.h"
#include "tests/support/test_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickItem>

namespace {

using app::EditTarget;
using app::InfoLyricsModel;
using kstest::AudioFormat;
using kstest::runTask;
using kstest::runUntil;
using kstest::soundOf;
using ks::ItemKind;

// The phrase has 14 characters, so 22 repeats make 308 and the cut at 300 ends the line in
// "Endles". It therefore has no trailing space that trimming could remove.
const QString longLine = QString(QStringLiteral("Endless night ")).repeated(22).left(300);
// Hebrew words followed by Arabic ones, so a single line holds two scripts that run from right to
// left.
const QString rtlLine = QStringLiteral("\u05e9\u05d9\u05e8 \u05dc\u05d9\u05dc\u05d4 \u0623\u063a\u0646\u064a\u0629 \u0644\u064a\u0644");
// Holds tags, an entity and a link. A view that took it for rich text would show a bold word, a
// bare ampersand and a link instead of these characters.
const QString htmlLine = QStringLiteral("<b>Bold</b> &amp; <a href=\"x\">link</a>");

// Runs page models without any QML. A test sets up the fake server's lyrics by raw track id, opens
// a page with pageOf and reads what the page would show. The members are built in declaration
// order and depend on that order.
class EditorLyricsRules : public ::testing::Test {
protected:
    // The key s1 has to match the prefix that serverTrack puts before each raw id, since that is
    // how a track finds its server.
    void SetUp() override { library->sources = {{QStringLiteral("s1"), &server}}; }
    void TearDown() override {
        // The service is disposed of before held answers are released, so an answer still waiting
        // meets a service that has already stopped. The wait for saves comes last, while the parts
        // and their support folder still exist.
        lyrics.dispose();
        server.releaseAnswers();
        kstest::awaitLyricsSaves(parts);
    }

    app::LrclibSettings lrclibSettings() {
        // This runs while the member parts is being initialised, so it may use only members
        // declared before parts, as lrclibServer is.
        lrclibServer.addRecording(QStringLiteral("app/lyrics/lrclib_answers.json"));
        app::LrclibSettings settings;
        // The host is the recording's branch that has no lyrics, so a lookup that does go online
        // comes back with nothing.
        settings.host = lrclibServer.url(QStringLiteral("/not-found/"));
        return settings;
    }
    // A track of the server that LRCLIB may be asked about (it lasts 40 s).
    static ks::Track serverTrack(const QString& raw, qint64 ms = 40'000) {
        // With raw "1" the id becomes "s1~1". Title and artist are the same for each track, so the
        // tests tell tracks apart by id and length alone.
        return kstest::lyricsTrack(QStringLiteral("s1~") + raw, QStringLiteral("The Quiet Tides"), QStringLiteral("Harbour Lights"),
                                   ms);
    }
    std::unique_ptr<InfoLyricsModel> pageOf(const ks::Track& track) {
        InfoLyricsModel::Services services;
        services.service = [this] { return &lyrics; };
        auto page = std::make_unique<InfoLyricsModel>(services, track, QStringLiteral("Living room"));
        // A new page is already pending and show() starts the lookup, so the wait below would run
        // out without this call. A test that needs to see the pending state has to build its page
        // itself.
        page->show();
        EXPECT_TRUE(runUntil([&] { return page->state() != QStringLiteral("pending"); }));
        return page;
    }

    kstest::TempAppSupport support;
    kstest::TestHttpServer lrclibServer;
    // Calls the support folder and lrclibSettings(), so support and lrclibServer must be declared
    // above it. Being destroyed in reverse order, they also outlive it.
    app::LyricsParts parts{[this] { return support.supportDir(); }, ks::Clock::system(), lrclibSettings()};
    kstest::FakeBackend server{QStringLiteral("jf:1"), QStringLiteral("Living room")};
    std::shared_ptr<kstest::TestLyricsLibrary> library = std::make_shared<kstest::TestLyricsLibrary>();
    // The service reads this through a callback, so a test can switch the automatic lookup on
    // after the service has been built. It is off unless a test sets it.
    bool online = false;
    // Declared last because its callbacks and parts refer to the members above, which must be
    // there for as long as it is.
    app::LyricsService lyrics{[this] { return std::shared_ptr<app::LyricsLibrary>(library); },
                              [this] { return online; },
                              [] { return std::pair<qint64, qint64>{0, 0}; },
                              {parts.lrclib, parts.cache, parts.srt, parts.user},
                              ks::Clock::system()};
};

TEST_F(EditorLyricsRules, foundLyricsShowTheirKindSourceWordsAndCredits) {
    // Text without time stamps parses as plain lyrics, while the stamps at one and four seconds in
    // the next text make it synced. That difference decides the heading.
    ks::Lyrics plain = *ks::parseLyrics(longLine + QStringLiteral("\n") + rtlLine + QStringLiteral("\n") + htmlLine,
                                        ks::LyricsSource::server);
    // A named origin takes the place of "the server" in the line that says where the lyrics are
    // from.
    plain.origin = QStringLiteral("Musixmatch");
    plain.creditLines = {QStringLiteral("Written by Ann & Bo")};
    ks::Lyrics synced = *ks::parseLyrics(QStringLiteral("[00:01.00] First light\n[00:04.00] Second wave"),
                                         ks::LyricsSource::server);
    // Has no lines at all. The instrumental flag alone keeps the page in its "lyrics" state
    // instead of "empty".
    ks::Lyrics instrumental;
    instrumental.source = ks::LyricsSource::server;
    instrumental.instrumental = true;
    // The keys are the server's own ids, without the "s1~" prefix that the library's ids carry.
    server.lyricsByTrackId = {{QStringLiteral("1"), plain}, {QStringLiteral("2"), synced}, {QStringLiteral("3"), instrumental}};

    const struct {
        QString raw;
        QString heading;
        QString from;
        bool instrumental;
        QString text;
        QStringList credits;
    } cases[] = {
        {QStringLiteral("1"), QStringLiteral("Lyrics"), QStringLiteral("From Musixmatch"), false,
         longLine + QStringLiteral("\n") + rtlLine + QStringLiteral("\n") + htmlLine, {QStringLiteral("Written by Ann & Bo")}},
        {QStringLiteral("2"), QStringLiteral("Synced lyrics"), QStringLiteral("From the server"), false,
         QStringLiteral("First light\nSecond wave"), {}},
        {QStringLiteral("3"), QStringLiteral("Lyrics"), QStringLiteral("From the server"), true, QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        const auto page = pageOf(serverTrack(c.raw));
        EXPECT_EQ(page->state(), QStringLiteral("lyrics"));
        EXPECT_EQ(page->heading(), c.heading);
        EXPECT_EQ(page->from(), c.from);
        EXPECT_EQ(page->instrumental(), c.instrumental);
        // For the synced track this also checks that the time stamps are gone and the lines are
        // joined by a single line break.
        EXPECT_EQ(page->text(), c.text);
        EXPECT_EQ(page->credits(), c.credits);
    }
}

TEST_F(EditorLyricsRules, eachSourceSaysWhereTheLyricsCameFrom) {
    // The two server rows differ only in their origin: a name is shown, while an origin that is
    // present but empty falls back to "From the server".
    const struct {
        ks::LyricsSource source;
        std::optional<QString> origin;
        QString from;
    } cases[] = {
        {ks::LyricsSource::user, std::nullopt, QStringLiteral("Added by you")},
        {ks::LyricsSource::sidecar, std::nullopt, QStringLiteral("From a .lrc file beside the track")},
        {ks::LyricsSource::embedded, std::nullopt, QStringLiteral("From the file’s tags")},
        {ks::LyricsSource::server, QStringLiteral("LyricFind"), QStringLiteral("From LyricFind")},
        {ks::LyricsSource::server, QString(), QStringLiteral("From the server")},
        {ks::LyricsSource::online, std::nullopt, QStringLiteral("From LRCLIB")},
    };
    for (const auto& c : cases) {
        ks::Lyrics lyrics;
        lyrics.source = c.source;
        lyrics.origin = c.origin;
        // The wording depends on the lyrics alone, so it is asked of the class and needs no page,
        // service or lookup.
        EXPECT_EQ(InfoLyricsModel::fromText(lyrics), c.from);
    }
}

TEST_F(EditorLyricsRules, withoutWordsThePageOffersWaysToAddSomeAndFindOnlineOnlyOnce) {
    ks::Lyrics wordless;
    wordless.source = ks::LyricsSource::server;
    // Track 9 has an answer without words, while track 8 has no entry at all. The loop expects the
    // same page for both.
    server.lyricsByTrackId = {{QStringLiteral("9"), wordless}};
    // Lyrics without a line that are not instrumental count as none.
    for (const QString& raw : {QStringLiteral("8"), QStringLiteral("9")}) {
        const auto page = pageOf(serverTrack(raw));
        EXPECT_EQ(page->state(), QStringLiteral("empty"));
        EXPECT_EQ(page->emptyTitle(), QStringLiteral("No lyrics"));
        EXPECT_EQ(page->emptyLine(), QStringLiteral("Paste them in, or look them up online."));
        EXPECT_TRUE(page->offersFindOnline());
    }

    // LRCLIB knows nothing of it either.
    const auto page = pageOf(serverTrack(QStringLiteral("8")));
    // The count is taken here so that the check below proves a request made by findOnline()
    // itself, whatever was asked before.
    const qsizetype asked = lrclibServer.requests().size();
    page->findOnline();
    // The state has to turn pending inside the call, before any event runs. Otherwise the wait
    // below would end at once on the old "empty" state.
    EXPECT_EQ(page->state(), QStringLiteral("pending"));
    ASSERT_TRUE(runUntil([&] { return page->state() != QStringLiteral("pending"); }, std::chrono::seconds(20)));
    EXPECT_GT(lrclibServer.requests().size(), asked);
    EXPECT_EQ(page->state(), QStringLiteral("empty"));
    EXPECT_EQ(page->emptyLine(), QStringLiteral("Nothing was found for this track online either."));
    // A search that found nothing withdraws its own offer, so the same page does not ask twice.
    EXPECT_FALSE(page->offersFindOnline());
}

TEST_F(EditorLyricsRules, findOnlineIsNotOfferedWhenTheLookupIsAutomaticOrTheTrackCannotBeAsked) {
    ks::Track untitled = serverTrack(QStringLiteral("5"));
    untitled.title.clear();
    // Each row breaks one condition for the offer. The 29'000 ms track lies just under the 30 s
    // limit, whereas the usual 40'000 ms passes it. Only the automatic row has already searched
    // online, so only its text says that nothing was found there.
    const struct {
        const char* why;
        ks::Track track;
        bool automatic;
        QString line;
    } cases[] = {
        {"the automatic lookup is on", serverTrack(QStringLiteral("4")), true,
         QStringLiteral("Nothing was found for this track online either.")},
        {"shorter than 30 s", serverTrack(QStringLiteral("6"), 29'000), false, QStringLiteral("Paste them in, or look them up online.")},
        {"no title", untitled, false, QStringLiteral("Paste them in, or look them up online.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Set before the page is opened, because pageOf starts the lookup and waits for its end.
        // The later rows also need it switched back to false.
        online = c.automatic;
        const auto page = pageOf(c.track);
        EXPECT_EQ(page->state(), QStringLiteral("empty"));
        EXPECT_EQ(page->emptyLine(), c.line);
        EXPECT_FALSE(page->offersFindOnline());
    }
}

TEST_F(EditorLyricsRules, aFailedLookupSaysTheLyricsCouldNotBeReadAndStillOffersEveryWay) {
    server.failOn(QStringLiteral("lyrics"), QStringLiteral("The server did not answer."));
    const auto page = pageOf(serverTrack(QStringLiteral("7")));
    // A failure has no state of its own: the page is "empty" as it is without lyrics, and the
    // title is what tells the two apart.
    EXPECT_EQ(page->state(), QStringLiteral("empty"));
    EXPECT_EQ(page->emptyTitle(), QStringLiteral("Lyrics could not be read"));
    EXPECT_TRUE(page->offersFindOnline());
}

TEST_F(EditorLyricsRules, thePageLooksTheTrackUpOnceAndLetsALateAnswerGo) {
    // With the answers held back, the lookup is sure to be unfinished when the page is destroyed
    // below. The page is built by hand because pageOf would wait for that answer.
    server.holdAnswers();
    InfoLyricsModel::Services services;
    services.service = [this] { return &lyrics; };
    auto page = std::make_unique<InfoLyricsModel>(services, serverTrack(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(page->state(), QStringLiteral("pending"));
    page->show();
    page->show();
    EXPECT_EQ(page->state(), QStringLiteral("pending"));
    // The page goes before the answer comes: nothing of it is touched after.
    page.reset();
    server.releaseAnswers();
    // The condition is never true, so this runs the event loop for the whole 50 ms and gives the
    // late answer time to arrive while the page is gone.
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    // Two calls to show() led to one question to the server.
    EXPECT_EQ(server.callsTo(QStringLiteral("lyrics")).size(), 1);
}

// The editor over the real folder source with the program's lyrics service.
class EditorLyricsScreen : public kstest::LocalWritesTest {
protected:
    void SetUp() override {
        open();
        combined = std::make_unique<app::CombinedBackend>();
        auto edits = std::make_unique<app::KeptEdits>(*combined, nullptr);
        // The bare pointer is taken before the move, because edits is empty afterwards and the
        // artist lists still need the object. The library owns it from then on.
        app::KeptEdits* kept = edits.get();
        combined->setEditsPart(std::move(edits));
        app::CombinedArtistLists::install(*combined, nullptr, nullptr, nullptr, kept);
        app::AppLyrics::Inputs inputs;
        inputs.library = [this] { return combined.get(); };
        inputs.findOnline = [] { return false; };
        inputs.libraryMark = [] { return std::pair<qint64, qint64>{0, 0}; };
        inputs.supportFolder = [this] { return support.supportDir(); };
        // A loopback address, so that a lookup cannot reach the real LRCLIB even if one were
        // started.
        inputs.lrclib.host = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        lyrics = std::make_unique<app::AppLyrics>(std::move(inputs), ks::Clock::system());
        view = std::make_unique<kstest::QmlScene>(QStringLiteral(R"(
import QtQuick
import Kestrand
Rectangle {
    width: 1000; height: 760
    color: Fx.base
    Item { objectName: "anchor"; anchors.fill: parent }
}
)"),
                                                  QSize(1000, 760));
        // The dialogs open over the scene's anchor item, so the scene has to be built first.
        dialogs = std::make_unique<app::QuickLibraryDialogs>(view->item(QStringLiteral("anchor")));
        app::MetadataEditors::Services services;
        services.library = [this] { return combined.get(); };
        services.show = [this](QString file, QVariantMap properties) { return dialogs->show(std::move(file), std::move(properties)); };
        // The callbacks look the members up when they are called, not now. They therefore need the
        // library, the dialogs and the lyrics to be in place for as long as an editor may use
        // them.
        services.lyrics = [this] { return &lyrics->service(); };
        editors = std::make_unique<app::MetadataEditors>(std::move(services));
    }
    void TearDown() override {
        // The scene goes first. The editors go before the lyrics, and both before the library,
        // because their callbacks return those objects. The library drops the folder source before
        // the base class tears down.
        view.reset();
        dialogs.reset();
        editors.reset();
        lyrics.reset();
        combined->setSources(nullptr, {});
        combined.reset();
        kstest::LocalWritesTest::TearDown();
    }

    ks::Track trackTitled(const QString& title) {
        for (const ks::Track& track : runTask(combined->tracks(std::nullopt)))
            if (track.title == title) return track;
        ADD_FAILURE() << "no track " << title.toStdString();
        return {};
    }
    // A static coroutine that takes its arguments by value: they live in the coroutine's own frame
    // and stay valid after the caller has returned. A reference to the caller's target could
    // dangle once the editing is suspended.
    static QCoro::Task<void> editIn(app::ItemEditors* editors, EditTarget target) {
        QCoro::Task<std::optional<ks::MetadataValues>> editing =
            editors->showEditMetadata(QStringLiteral("Editing"), ItemKind::track, {target}, {});
        co_await std::move(editing);
    }
    // Opens the track's editor on its lyrics page and waits for the lookup.
    InfoLyricsModel* lyricsPageOf(const ks::Track& track) {
        // Started detached so that the test can go on clicking while the editor is open. What the
        // editing returns is not used.
        ks::runDetached(editIn(editors.get(), EditTarget::ofTrack(track)), QStringLiteral("editor: "));
        // Waits until the dialog's content is fully opaque and the tab exists, so the click does
        // not land in the middle of the opening animation.
        EXPECT_TRUE(runUntil([&] {
            const QList<QQuickItem*> shown = view->items(QStringLiteral("dialogContent"));
            return !shown.isEmpty() && shown.last()->opacity() >= 1 && view->item(QStringLiteral("editTab_Lyrics"));
        }));
        QQuickItem* tab = view->item(QStringLiteral("editTab_Lyrics"));
        // The failed wait has been recorded by now. Null tells the caller, which asserts on it
        // before using the page.
        if (!tab) return nullptr;
        view->click(view->centreOf(tab));
        auto* page = view->item(QStringLiteral("lyricsPage"));
        EXPECT_TRUE(runUntil([&] { return page->isVisible(); }));
        // Borrowed from the QML page and not owned by the test, so it is not to be used after
        // closeEditor().
        auto* model = qvariant_cast<InfoLyricsModel*>(page->property("model"));
        EXPECT_NE(model, nullptr);
        if (model) EXPECT_TRUE(runUntil([&] { return model->state() != QStringLiteral("pending"); }, std::chrono::seconds(25)));
        return model;
    }
    QString textOf(const QString& name) { return view->property(name, "text").toString(); }
    // A missing item and a hidden one both count as not shown, so this cannot tell a wrong object
    // name from a hidden item.
    bool shows(const QString& name) {
        QQuickItem* item = view->item(name);
        return item && item->isVisible();
    }
    void press(const QString& name) {
        QQuickItem* button = view->item(name);
        // The assertion leaves only this method. The caller carries on with the failure recorded.
        ASSERT_NE(button, nullptr) << name.toStdString();
        view->click(view->centreOf(button));
    }
    void closeEditor() {
        press(QStringLiteral("editCancel"));
        // Waits until the editor item is really gone, so that the next lyricsPageOf() in a loop
        // cannot find the tab or page of the old one.
        EXPECT_TRUE(runUntil([&] { return view->item(QStringLiteral("metadataEditor")) == nullptr; }));
    }
    // Goes through the dialog as a user would, except that the text is set as a property instead
    // of typed. Each step waits for the result of the one before, and the last wait needs a page
    // that showed no lyrics at first, or it would pass at once.
    void pasteInto(InfoLyricsModel* page, const QString& text) {
        press(QStringLiteral("lyricsPaste"));
        ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("paste.text")) != nullptr; }));
        view->item(QStringLiteral("paste.text"))->setProperty("text", text);
        // The save button becomes actionable only some time after the text is set, so pressing it
        // straight away could have no effect.
        ASSERT_TRUE(runUntil([&] { return view->property(QStringLiteral("paste.save"), "actionable").toBool(); }));
        press(QStringLiteral("paste.save"));
        ASSERT_TRUE(runUntil([&] { return view->item(QStringLiteral("pasteLyricsDialog")) == nullptr; }));
        ASSERT_TRUE(runUntil([&] { return page->state() == QStringLiteral("lyrics"); }, std::chrono::seconds(25)));
    }

    // Declared first and so destroyed last, because the lyrics service asks it for the support
    // folder.
    kstest::TempAppSupport support;
    std::unique_ptr<app::CombinedBackend> combined;
    std::unique_ptr<app::AppLyrics> lyrics;
    std::unique_ptr<kstest::QmlScene> view;
    std::unique_ptr<app::QuickLibraryDialogs> dialogs;
    std::unique_ptr<app::MetadataEditors> editors;
};

TEST_F(EditorLyricsScreen, lyricsInAFlacsTagsShowOnTheTracksLyricsPage) {
    kstest::FixtureSound sound =
        soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}});
    // The stamps at one and three seconds make the embedded lyrics synced. The page is expected to
    // show the two lines without them.
    sound.lyrics = QStringLiteral("[00:01.00]") + htmlLine + QStringLiteral("\n[00:03.00]") + rtlLine;
    addMusic({{QStringLiteral("Ann/Night/One.flac"), sound}});
    combined->setSources(source.get(), {});
    InfoLyricsModel* page = lyricsPageOf(trackTitled(QStringLiteral("One")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(view->property(QStringLiteral("editTabs"), "visible").toBool(), true);
    EXPECT_EQ(page->state(), QStringLiteral("lyrics"));
    EXPECT_EQ(textOf(QStringLiteral("lyricsHeading")), QStringLiteral("Synced lyrics"));
    EXPECT_EQ(textOf(QStringLiteral("lyricsFrom")), QStringLiteral("From the file’s tags"));
    EXPECT_EQ(textOf(QStringLiteral("lyricsText")), htmlLine + QStringLiteral("\n") + rtlLine);
    // The text property would hold the same characters even if they were drawn as markup, so the
    // comparison above cannot prove how they look. The format does.
    EXPECT_EQ(view->property(QStringLiteral("lyricsText"), "textFormat").toInt(), int(Qt::PlainText));
    // Lets the scene draw a frame first, so that the saved picture shows the page as it was just
    // checked.
    view->waitForFrame();
    view->save(QStringLiteral("metadata_editor_lyrics_synced"));
    closeEditor();
}

TEST_F(EditorLyricsScreen, lyricsPastedForAFlacAndAnMp3AreKeptBesideThemAndReadBack) {
    const QStringList paths = addMusic(
        {{QStringLiteral("Ann/Night/One.flac"),
          soundOf(AudioFormat::Flac, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"One"}}})},
         {QStringLiteral("Ann/Night/Two.mp3"),
          soundOf(AudioFormat::Mp3, {{"album", {"Night"}}, {"artist", {"Ann"}}, {"title", {"Two"}}})}});
    combined->setSources(source.get(), {});
    // Three lines without time stamps, so the page should call them "Lyrics" and not "Synced
    // lyrics".
    const QString words = longLine + QStringLiteral("\n") + rtlLine + QStringLiteral("\n") + htmlLine;

    for (const QString& title : {QStringLiteral("One"), QStringLiteral("Two")}) {
        SCOPED_TRACE(title.toStdString());
        InfoLyricsModel* page = lyricsPageOf(trackTitled(title));
        ASSERT_NE(page, nullptr);
        // Checked before pasting, so that the words found afterwards can only have come from the
        // paste.
        EXPECT_EQ(page->state(), QStringLiteral("empty"));
        EXPECT_EQ(textOf(QStringLiteral("lyricsEmptyTitle")), QStringLiteral("No lyrics"));
        EXPECT_TRUE(shows(QStringLiteral("lyricsPaste")));
        EXPECT_TRUE(shows(QStringLiteral("lyricsAddFile")));
        if (title == QStringLiteral("One")) {
            view->waitForFrame();
            view->save(QStringLiteral("metadata_editor_lyrics_empty"));
        }
        pasteInto(page, words);
        EXPECT_EQ(textOf(QStringLiteral("lyricsHeading")), QStringLiteral("Lyrics"));
        EXPECT_EQ(textOf(QStringLiteral("lyricsText")), words);
        if (title == QStringLiteral("Two")) {
            view->waitForFrame();
            view->save(QStringLiteral("metadata_editor_lyrics_plain"));
        }
        closeEditor();
    }

    // Kept beside each file, and read again from there by a fresh lookup.
    for (const QString& path : paths) {
        // Only the last suffix is replaced: Ann/Night/One.flac leads to Ann/Night/One.lrc, and
        // Two.mp3 to Two.lrc in the same folder.
        const QString sidecar = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                                QStringLiteral(".lrc");
        ASSERT_TRUE(QFileInfo::exists(sidecar)) << sidecar.toStdString();
        // The right-to-left line consists of letters outside ASCII, so finding it shows that the
        // file was written as UTF-8.
        EXPECT_TRUE(QString::fromUtf8(kstest::fileBytes(sidecar)).contains(rtlLine));
    }
    // Drops what the service remembers of the track. Without this the lookup below could repeat
    // the pasted words from memory and prove nothing about the file.
    lyrics->service().forget(trackTitled(QStringLiteral("Two")));
    const std::optional<ks::Lyrics> again = runTask(lyrics->service().lyricsOf(trackTitled(QStringLiteral("Two"))));
    ASSERT_TRUE(again.has_value());
    // An assertion, because the next line reads the second of the three lines by index.
    ASSERT_EQ(again->lines.size(), 3);
    EXPECT_EQ(again->lines[1].text, rtlLine);
}

} // namespace
