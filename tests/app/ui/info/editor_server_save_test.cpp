// The editor saving to a real Jellyfin source played by a server on 127.0.0.1: an album renamed
// there keeps the editor open (the server does not write the files' tags), and the server gets
// the one edit.
#include "app/core/combined/combined_backend.h"
#include "app/core/kept/kept_edits.h"
#include "app/ui/info/metadata_edit_session.h"

#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using app::CombinedBackend;
using app::EditTarget;
using ks::ItemKind;
using ks::MetadataField;

TEST(EditorServerSave, anAlbumRenamedOnJellyfinKeepsTheEditorOpenAndSendsOneEdit) {
    jellyfintest::FakeJellyfinServer server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, false);
    server.administrator = true;
    std::unique_ptr<app::JellyfinBackend> source = server.backend();
    kstest::runTask(source->load());
    server.storedItems[QStringLiteral("al1")] = jellyfintest::Json{{"Id", "al1"}, {"Name", "Old"}};
    server.otherItems = [](const kstest::TestHttpServer::Request& request) -> std::optional<jellyfintest::Json> {
        if (request.query.queryItemValue(QStringLiteral("ParentId")) != u"al1") return std::nullopt;
        return jellyfintest::Json{{"Items", jellyfintest::Json::array()}, {"TotalRecordCount", 0}};
    };
    CombinedBackend combined;
    combined.setSources(nullptr, {{QStringLiteral("j"), source.get()}});
    combined.setEditsPart(std::make_unique<app::KeptEdits>(combined, nullptr));

    ks::Album album;
    album.id = CombinedBackend::tag(QStringLiteral("j"), QStringLiteral("al1"));
    album.title = QStringLiteral("Old");
    album.artistName = QStringLiteral("Ann");
    album.library = {CombinedBackend::tag(QStringLiteral("j"), QStringLiteral("m1")), QStringLiteral("Music")};
    QList<QSet<QString>> announced;
    app::MetadataEditSession::Services services;
    services.library = &combined;
    services.announce = [&announced](const QSet<QString>& ids) { announced.append(ids); };
    app::MetadataEditSession editor(services, EditTarget::ofAlbum(album));
    ASSERT_TRUE(editor.editable().contains(MetadataField::title));
    editor.setText(MetadataField::title, QStringLiteral("New"));
    const bool closes = kstest::runTask(editor.save());

    EXPECT_FALSE(closes);
    EXPECT_EQ(editor.error(), std::nullopt);
    EXPECT_EQ(server.requestsUnder("POST", QStringLiteral("/Items/al1")).size(), 1);
    EXPECT_EQ(server.storedItems[QStringLiteral("al1")]["Name"], "New");
    EXPECT_EQ(announced, (QList<QSet<QString>>{{album.id}}));
    EXPECT_EQ(editor.changeCount(), 0);
    combined.setSources(nullptr, {});
}

} // namespace
