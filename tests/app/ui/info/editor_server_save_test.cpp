// The editor over real servers on 127.0.0.1: an album renamed on a Jellyfin source (played by the
// test's server) keeps the editor open, the server not writing the files' tags, and the server
// gets the one edit; a Subsonic server (supysonic, which has no edit calls) gets no editor but the
// "Editing not available" message naming it.
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/backends/subsonic/subsonic_backend.h"
#include "app/ui/info/metadata_editors.h"
#include "app/ui/info/metadata_edit_session.h"

#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/supysonic_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using app::CombinedBackend;
using app::EditTarget;
using ks::ItemKind;
using ks::MetadataField;

// Drives a rename from the edit session through the combined backend and the Jellyfin source to an
// HTTP server, then checks both ends: what the editor reports and what the server received.
TEST(EditorServerSave, anAlbumRenamedOnJellyfinKeepsTheEditorOpenAndSendsOneEdit) {
    jellyfintest::FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, false);
    server.administrator = true;
    std::unique_ptr<app::JellyfinBackend> source = server.backend();
    kstest::runTask(source->load());
    // This entry is both the starting point and the evidence: the album begins as "Old", and the
    // same record is read again at the end to see that the rename arrived.
    server.storedItems[QStringLiteral("al1")] = jellyfintest::Json{{"Id", "al1"}, {"Name", "Old"}};
    // Asked for the children of al1, the server answers with a valid but empty list, so the album
    // has no tracks. Any other query gets nullopt, which means this hook has no answer for it.
    server.otherItems = [](const kstest::TestHttpServer::Request& request) -> std::optional<jellyfintest::Json> {
        if (request.query.queryItemValue(QStringLiteral("ParentId")) != u"al1") return std::nullopt;
        return jellyfintest::Json{{"Items", jellyfintest::Json::array()}, {"TotalRecordCount", 0}};
    };
    CombinedBackend combined;
    combined.setSources(nullptr, {{QStringLiteral("j"), source.get()}});
    // The edits part is owned by the combined backend and refers back to it, so it is attached
    // only after the backend exists.
    combined.setEditsPart(std::make_unique<app::KeptEdits>(combined, nullptr));

    ks::Album album;
    album.id = CombinedBackend::tag(QStringLiteral("j"), QStringLiteral("al1"));
    album.title = QStringLiteral("Old");
    album.artistName = QStringLiteral("Ann");
    // The library id needs the same source tag as the album id.
    album.library = {CombinedBackend::tag(QStringLiteral("j"), QStringLiteral("m1")), QStringLiteral("Music")};
    QList<QSet<QString>> announced;
    app::MetadataEditSession::Services services;
    services.library = &combined;
    // The list is captured by reference and declared before the session, so it outlives the
    // callback that fills it.
    services.announce = [&announced](const QSet<QString>& ids) { announced.append(ids); };
    app::MetadataEditSession editor(services, EditTarget::ofAlbum(album));
    ASSERT_TRUE(editor.editable().contains(MetadataField::title));
    editor.setText(MetadataField::title, QStringLiteral("New"));
    // The result says whether the editor should close. It is false here without any error, so a
    // caller must not take false for a failed save.
    const bool closes = kstest::runTask(editor.save());

    EXPECT_FALSE(closes);
    EXPECT_EQ(editor.error(), std::nullopt);
    EXPECT_EQ(server.requestsUnder("POST", QStringLiteral("/Items/al1")).size(), 1);
    EXPECT_EQ(server.storedItems[QStringLiteral("al1")]["Name"], "New");
    // One announcement, carrying the tagged id that the rest of the application knows, not the
    // server's raw "al1".
    EXPECT_EQ(announced, (QList<QSet<QString>>{{album.id}}));
    // The saved title has become the new baseline, so the open editor has nothing left to save.
    EXPECT_EQ(editor.changeCount(), 0);
    // The backend holds only a plain pointer to the source, so it is released before either goes
    // out of scope.
    combined.setSources(nullptr, {});
}

TEST(EditorServerSave, aSubsonicServerWithoutEditCallsIsNamedInsteadOfAnEditor) {
    // Needs supysonic on the machine; where it is unavailable the test is skipped with the reason
    // and does not fail.
    if (const auto why = kstest::SupysonicServer::unavailable()) GTEST_SKIP() << why->toStdString();
    kstest::SupysonicServer server;
    // The single file is in place before the server starts, and it accounts for the one track
    // expected below.
    kstest::AudioFixtures::makeAll(server.musicFolder(),
                                   {{QStringLiteral("Harbour/01 Low Tide.flac"),
                                     kstest::soundOf(kstest::AudioFormat::Flac, {{"title", {"Low Tide"}}, {"artist", {"Ann"}},
                                                                                 {"album", {"Harbour"}}})}});
    server.start();
    app::SubsonicBackend source(QString::fromLatin1(kstest::SupysonicServer::password), std::nullopt, server.address(),
                                QString::fromLatin1(kstest::SupysonicServer::user));
    kstest::runTask(source.load(), std::chrono::seconds(30));
    CombinedBackend combined;
    combined.setSources(nullptr, {{QStringLiteral("s"), &source}});
    // The track is read back through the combined backend, so its id and library carry the tags
    // that lead the editors to this source.
    const QList<ks::Track> tracks = kstest::runTask(combined.tracks(std::nullopt), std::chrono::seconds(30));
    ASSERT_EQ(tracks.size(), 1);

    QStringList shown;
    QVariantMap alert;
    app::MetadataEditors::Services services;
    services.library = [&combined] { return &combined; };
    // Stands in for the window: it notes which QML file would open and with what properties, then
    // returns an empty result at once, as no one is there to close a dialog.
    services.show = [&](QString file, QVariantMap properties) -> QCoro::Task<QVariant> {
        shown.append(file);
        alert = properties;
        co_return QVariant();
    };
    app::MetadataEditors editors(std::move(services));
    const std::optional<ks::MetadataValues> saved = kstest::runTask(
        editors.showEditMetadata(QStringLiteral("Low Tide"), ItemKind::track, {EditTarget::ofTrack(tracks.first())}, {}));
    EXPECT_EQ(saved, std::nullopt);
    // Exactly one dialog, and it is the message. Without this stop the text checks below would
    // read an empty map.
    ASSERT_EQ(shown, QStringList{QStringLiteral("qrc:/Kestrand/ui/info/EditingNotAvailable.qml")});
    EXPECT_EQ(alert.value(QStringLiteral("title")).toString(), QStringLiteral("Editing not available"));
    EXPECT_EQ(alert.value(QStringLiteral("text")).toString(),
              QStringLiteral("%1 does not support editing metadata through its API. Edit the tags in the files and rescan.")
                  .arg(source.displayName()));
    combined.setSources(nullptr, {});
}

} // namespace
