/*
 * Runs metadata, picture and rating edits through the Jellyfin backend and checks what reaches a
 * fake server. EditServer loads a backend against that server, and a test then plants items or
 * pictures, runs an edit and compares the state the fake holds afterwards. Where order or the
 * absence of a request matters, the recorded requests are compared as well. Several tests build on
 * the state left by their earlier steps, so those steps cannot be reordered freely.
 */
#include "app/backends/jellyfin/jellyfin_backend.h"
#include "ks_core/unsupported_error.h"
#include "tests/app/backends/jellyfin/fake_jellyfin_server.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

namespace {

using jellyfintest::FakeJellyfinServer;
using jellyfintest::Json;
using kstest::runTask;
using kstest::TestHttpServer;
using ks::MetadataField;
using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

// Decodes the value fully, so expectations can be written as plain text. A parameter that was not
// sent reads as an empty string.
QString param(const Request& request, const char* key) { return request.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); }

// The role is set before the backend is made and loaded, so it is in place when the backend first
// asks. The server is declared before the backend and therefore outlives it.
struct EditServer {
    explicit EditServer(bool emby = false, bool administrator = true)
        : server({{QStringLiteral("m1"), QStringLiteral("Music"), 0}}, emby) {
        server.administrator = administrator;
        backend = server.backend();
        runTask(backend->load());
    }
    // Gives the fake's own entry, not a copy: assigning to it plants an item, and reading it after
    // an edit shows what was written. An id not yet stored gets an empty entry.
    Json& stored(const char* id) { return server.storedItems[QString::fromLatin1(id)]; }

    FakeJellyfinServer server;
    std::unique_ptr<app::JellyfinBackend> backend;
};

// A field missing from the map is left alone, while one present with a null value is cleared.
ks::MetadataEdit editOf(ks::ItemKind kind, QStringList ids, ks::MetadataValues fields) {
    ks::MetadataEdit edit;
    edit.kind = kind;
    edit.ids = std::move(ids);
    edit.fields = std::move(fields);
    return edit;
}

TEST(JellyfinEdits, FieldsAndPicturesAreOfferedToAdministratorsOnly) {
    EditServer admin;
    // The artist set is compared whole, so offering one more field for artists fails here; the
    // checks for albums and tracks look at single fields.
    EXPECT_EQ(admin.backend->editableFields(ks::ItemKind::artist), ks::MetadataFieldSet({MetadataField::sortTitle, MetadataField::summary}));
    EXPECT_TRUE(admin.backend->editableFields(ks::ItemKind::album).contains(MetadataField::albumArtist));
    EXPECT_TRUE(admin.backend->editableFields(ks::ItemKind::track).contains(MetadataField::discNumber));
    EXPECT_FALSE(admin.backend->editableFields(ks::ItemKind::track).contains(MetadataField::summary));
    EXPECT_TRUE(admin.backend->canSetArtwork(ks::ItemKind::album));
    EXPECT_FALSE(admin.backend->canSetArtwork(ks::ItemKind::track));

    // The same account without administrator rights is offered nothing for any of the three kinds.
    EditServer user(false, false);
    for (const ks::ItemKind kind : {ks::ItemKind::artist, ks::ItemKind::album, ks::ItemKind::track}) {
        EXPECT_TRUE(user.backend->editableFields(kind).isEmpty());
        EXPECT_FALSE(user.backend->canSetArtwork(kind));
    }
    // Edits sent anyway go out, and the server's refusal comes back.
    user.stored("t1") = Json{{"Id", "t1"}};
    // The refusal is used up by the next request to this item, and its status has to appear in the
    // failure text.
    user.server.http.failNext(QStringLiteral("/Items/t1"), Reply::withStatus(403));
    ks::MetadataValues fields;
    fields[MetadataField::title] = ks::MetadataValue(QStringLiteral("T"));
    EXPECT_TRUE(kstest::failureOf(user.backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("t1")}, fields))).contains(u"403"));
}

TEST(JellyfinEdits, AnItemEditWritesItsKeysAndLocksWhatWasSetByHand) {
    EditServer f;
    // The lock list is untidy on purpose, with a number and a repeated name, to show how it is
    // cleaned when written back. Path is a key no edit touches.
    f.stored("t1") = Json{{"Id", "t1"}, {"Name", "Old"}, {"Path", "/a.flac"}, {"PremiereDate", "2001-05-17T00:00:00.0000000Z"},
                          {"LockedFields", Json::array({"Studios", 5, "Name", "Studios"})}};
    ks::MetadataValues fields;
    fields[MetadataField::genres] = ks::MetadataValue(QStringList{QStringLiteral("Rock")});
    fields[MetadataField::title] = ks::MetadataValue(QStringLiteral("New"));
    // Names are trimmed and empty ones dropped, so three entries become Ann and Bo.
    fields[MetadataField::artist] = ks::MetadataValue(QStringList{QStringLiteral("  Ann "), QString(), QStringLiteral("Bo")});
    fields[MetadataField::year] = ks::MetadataValue(qint64(1999));
    fields[MetadataField::trackNumber] = ks::MetadataValue(qint64(3));
    // Clearing writes an explicit null under ParentIndexNumber and keeps the key.
    fields[MetadataField::discNumber] = std::nullopt;
    // A field the backend does not write for tracks is passed over without failing the whole edit.
    fields[MetadataField::composer] = ks::MetadataValue(QStringLiteral("ignored"));
    runTask(f.backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("t1")}, fields)));
    const Json& item = f.stored("t1");
    EXPECT_EQ(item["Name"], "New");
    EXPECT_EQ(item["Path"], "/a.flac") << "the rest of the answer goes back as it was";
    EXPECT_EQ(item["Artists"], Json::array({"Ann", "Bo"}));
    // Artists and genres are each written twice, as plain names and as objects holding just the
    // name, and the two lists have to agree.
    EXPECT_EQ(item["ArtistItems"], Json::array({Json{{"Name", "Ann"}}, Json{{"Name", "Bo"}}}));
    EXPECT_EQ(item["Genres"], Json::array({"Rock"}));
    EXPECT_EQ(item["GenreItems"], Json::array({Json{{"Name", "Rock"}}}));
    EXPECT_EQ(item["ProductionYear"], 1999);
    // Only the year moves: 17 May 2001 becomes 17 May 1999, with the time of day set to midnight.
    EXPECT_EQ(item["PremiereDate"], "1999-05-17T00:00:00Z");
    EXPECT_EQ(item["IndexNumber"], 3);
    EXPECT_TRUE(item["ParentIndexNumber"].is_null());
    EXPECT_FALSE(item.contains("Composers"));
    // The 5 and the second Studios are gone, Name was locked already and is not repeated, and
    // Genres is added at the end. The artist, year and number edits add no lock.
    EXPECT_EQ(item["LockedFields"], Json::array({"Studios", "Name", "Genres"}));

    // The year without a former premiere date clears the date; 29 February stays in February.
    const struct {
        // A null or unreadable date gives null. From 29 February 2000, the year 2001 has no such
        // day and gives the 28th, while the leap year 2004 keeps the 29th.
        Json premiere;
        qint64 year;
        Json written;
    } years[] = {
        {Json(), 2010, Json()},
        {Json("not a date"), 2010, Json()},
        {Json("2000-02-29T12:00:00Z"), 2001, Json("2001-02-28T00:00:00Z")},
        {Json("2000-02-29T12:00:00Z"), 2004, Json("2004-02-29T00:00:00Z")},
    };
    for (const auto& c : years) {
        // The item is planted afresh in each round, so no date carries over from the case before.
        f.stored("t2") = Json{{"Id", "t2"}, {"PremiereDate", c.premiere}};
        ks::MetadataValues year;
        year[MetadataField::year] = ks::MetadataValue(c.year);
        runTask(f.backend->updateMetadata(editOf(ks::ItemKind::track, {QStringLiteral("t2")}, year)));
        EXPECT_EQ(f.stored("t2")["PremiereDate"], c.written) << c.premiere.dump();
        EXPECT_EQ(f.stored("t2")["LockedFields"], Json::array()) << "the key is written also when nothing was locked";
    }
}

TEST(JellyfinEdits, SortTitlesLockTheSortNameOnEmbyOnly) {
    for (const bool emby : {false, true}) {
        SCOPED_TRACE(emby ? "Emby" : "Jellyfin");
        EditServer f(emby);
        // SortName is locked ahead of Name here, and that order later shows whether the list was
        // rebuilt or left alone.
        f.stored("a1") = Json{{"Id", "a1"}, {"SortName", "x"}, {"LockedFields", Json::array({"SortName", "Name"})}};
        ks::MetadataValues fields;
        // Blanks are trimmed to nothing, which clears the sort title.
        fields[MetadataField::sortTitle] = ks::MetadataValue(QStringLiteral("  "));
        runTask(f.backend->updateMetadata(editOf(ks::ItemKind::artist, {QStringLiteral("a1")}, fields)));
        EXPECT_EQ(f.stored("a1")["ForcedSortName"], "");
        // Emby gets the value under SortName as well as ForcedSortName; on Jellyfin the former
        // keeps its old text.
        EXPECT_EQ(f.stored("a1")["SortName"], emby ? "" : "x");
        // Clearing on Emby also releases the lock, since nothing set by hand is left to protect.
        EXPECT_EQ(f.stored("a1")["LockedFields"], emby ? Json::array({"Name"}) : Json::array({"SortName", "Name"}));

        fields[MetadataField::sortTitle] = ks::MetadataValue(QStringLiteral(" Beatles, The "));
        runTask(f.backend->updateMetadata(editOf(ks::ItemKind::artist, {QStringLiteral("a1")}, fields)));
        EXPECT_EQ(f.stored("a1")["ForcedSortName"], "Beatles, The");
        // Both lists hold the same two names, so only the order tells them apart: Emby lost
        // SortName in the clearing above and gets it back at the end, while Jellyfin's list was
        // never changed.
        EXPECT_EQ(f.stored("a1")["LockedFields"], Json::array({emby ? "Name" : "SortName", emby ? "SortName" : "Name"}));
    }
}

TEST(JellyfinEdits, AlbumChangesGoDownToItsTracksInGroupsOfFour) {
    EditServer f;
    QStringList trackIds;
    // Six tracks make one full group, t1 to t4, and a second one with t5 and t6.
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("t%1").arg(i);
        trackIds.append(id);
        f.server.storedItems[id] = Json{{"Id", id.toStdString()}, {"Album", "Old"}, {"ProductionYear", 2001},
                                        {"PremiereDate", "2001-01-01T00:00:00Z"}, {"LockedFields", Json::array({"Name"})}};
    }
    f.stored("al1") = Json{{"Id", "al1"}, {"Name", "Old"}, {"ProductionYear", 2001}};
    // Answers just the listing of this album's tracks and declines other requests with null. The
    // ids are captured by copy because the server outlives the local list.
    f.server.otherItems = [trackIds](const Request& request) -> std::optional<Json> {
        if (param(request, "ParentId") != u"al1" || param(request, "IncludeItemTypes") != u"Audio") return std::nullopt;
        Json list = Json::array();
        for (const QString& id : trackIds) list.push_back(Json{{"Id", id.toStdString()}});
        return Json{{"Items", list}, {"TotalRecordCount", list.size()}};
    };
    // Counts track listings since the start of the test, so it has to be read before the first
    // edit that reaches the tracks.
    const auto albumTrackReads = [&f] {
        int reads = 0;
        for (const Request& r : f.server.http.requestsFor(QStringLiteral("/Items")))
            if (param(r, "ParentId") == u"al1") ++reads;
        return reads;
    };

    ks::MetadataValues summary;
    summary[MetadataField::summary] = ks::MetadataValue(QStringLiteral("Liner notes"));
    runTask(f.backend->updateMetadata(editOf(ks::ItemKind::album, {QStringLiteral("al1")}, summary)));
    EXPECT_EQ(f.stored("al1")["Overview"], "Liner notes");
    EXPECT_EQ(albumTrackReads(), 0) << "a summary stays with the album";

    ks::MetadataValues change;
    change[MetadataField::title] = ks::MetadataValue(QStringLiteral("New"));
    // Clearing the year also clears each track's premiere date, which would otherwise still name
    // 2001.
    change[MetadataField::year] = std::nullopt;
    change[MetadataField::albumArtist] = ks::MetadataValue(QStringList{QStringLiteral(" Ann "), QString()});
    runTask(f.backend->updateMetadata(editOf(ks::ItemKind::album, {QStringLiteral("al1")}, change)));
    EXPECT_EQ(f.stored("al1")["Name"], "New");
    EXPECT_TRUE(f.stored("al1")["ProductionYear"].is_null());
    EXPECT_EQ(param(f.server.http.requestsFor(QStringLiteral("/Items")).last(), "EnableUserData"), QStringLiteral("false"));
    for (const QString& id : trackIds) {
        const Json& track = f.server.storedItems[id];
        EXPECT_EQ(track["Album"], "New") << id.toStdString();
        EXPECT_TRUE(track["ProductionYear"].is_null());
        EXPECT_TRUE(track["PremiereDate"].is_null());
        EXPECT_EQ(track["AlbumArtists"], Json::array({Json{{"Name", "Ann"}}}));
        // The album's title goes into a track's Album key and not its Name, and no lock is added
        // for it.
        EXPECT_EQ(track["LockedFields"], Json::array({"Name"})) << "a track's locks stay as they were";
    }

    // A failed track fails the edit once its group of four has ended; the next group never starts.
    for (const QString& id : trackIds) f.server.storedItems[id]["Album"] = "Old";
    // The first request for t2 gets the 500. Its group mates t1, t3 and t4 are still written.
    f.server.http.failNext(QStringLiteral("/Items/t2"), Reply::withStatus(500));
    ks::MetadataValues title;
    title[MetadataField::title] = ks::MetadataValue(QStringLiteral("Again"));
    EXPECT_FALSE(kstest::failureOf(f.backend->updateMetadata(editOf(ks::ItemKind::album, {QStringLiteral("al1")}, title))).isEmpty());
    for (const char* id : {"t1", "t3", "t4"}) EXPECT_EQ(f.stored(id)["Album"], "Again") << id;
    for (const char* id : {"t2", "t5", "t6"}) EXPECT_EQ(f.stored(id)["Album"], "Old") << id;
}

TEST(JellyfinEdits, PicturesAndBackgroundsAreUploadedAndTheNewBackgroundMovedFirst) {
    EditServer f;
    // The length is given so that exactly these 12 bytes are taken. The edit names no type, yet
    // the upload further down arrives as image/png, so the leading PNG signature has to be
    // recognised.
    const QByteArray png("\x89PNG\r\n\x1a\n-new", 12);
    f.stored("ar") = Json{{"Id", "ar"}};
    // A reference into the server's own list, so assigning to it below replaces the pictures the
    // server holds.
    auto& pictures = f.server.images[QStringLiteral("ar")];
    // Lists the backgrounds in server order. Latin-1 maps each byte to one character, so even the
    // binary picture can be compared as text.
    const auto backdropTags = [&pictures] {
        QStringList tags;
        for (const jellyfintest::FakeImage& image : pictures)
            if (image.type == u"Backdrop") tags.append(QString::fromLatin1(image.bytes));
        return tags;
    };
    ks::ArtworkEdit edit;
    edit.kind = ks::ItemKind::artist;
    edit.ids = {QStringLiteral("ar")};
    edit.bytes = png;

    runTask(f.backend->updateBackground(edit));
    EXPECT_EQ(backdropTags(), QStringList({QString::fromLatin1(png)}));
    EXPECT_TRUE(f.server.requestsUnder("POST", QStringLiteral("/Items/ar/Images/Backdrop/")).isEmpty()) << "nothing to move before";

    // With two backgrounds in place the upload lands at index 2, giving zero, one, new. One move
    // from 2 to 0 then brings it to the front and keeps the order of the others.
    pictures = {{QStringLiteral("Backdrop"), QStringLiteral("old0"), "image/jpeg", "zero"},
                {QStringLiteral("Backdrop"), QStringLiteral("old1"), "image/jpeg", "one"}};
    runTask(f.backend->updateBackground(edit));
    EXPECT_EQ(backdropTags(), QStringList({QString::fromLatin1(png), QStringLiteral("zero"), QStringLiteral("one")}));
    const Request move = f.server.requestsUnder("POST", QStringLiteral("/Items/ar/Images/Backdrop/")).last();
    EXPECT_EQ(move.path, QStringLiteral("/Items/ar/Images/Backdrop/2/Index"));
    EXPECT_EQ(param(move, "newIndex"), QStringLiteral("0"));

    // A refused move: the new background is taken away again and the refusal reported.
    pictures = {{QStringLiteral("Backdrop"), QStringLiteral("old0"), "image/jpeg", "zero"}};
    // Refuses a single move. The upload then sits at index 1 behind the one old picture, which is
    // why the DELETE names index 1.
    f.server.backdropMovesRefused = 1;
    EXPECT_TRUE(kstest::failureOf(f.backend->updateBackground(edit)).contains(u"500"));
    EXPECT_EQ(backdropTags(), QStringList({QStringLiteral("zero")}));
    EXPECT_EQ(f.server.requestsUnder("DELETE", QStringLiteral("/Items/ar/Images/Backdrop/1")).size(), 1);

    // Refused, yet done: the new one stands first, which is all that was wanted.
    f.server.backdropMovesRefused = 1;
    // The move now takes effect although it is answered with an error, leaving the new picture at
    // 0 and zero at 1. Deleting index 1 as before would lose the old picture, so the backend has
    // to tell the two outcomes apart.
    f.server.refusedMovesStillMove = true;
    runTask(f.backend->updateBackground(edit));
    EXPECT_EQ(backdropTags(), QStringList({QString::fromLatin1(png), QStringLiteral("zero")}));

    // An edit without bytes removes the first background, and the one behind it moves up.
    edit.bytes.reset();
    runTask(f.backend->updateBackground(edit));
    EXPECT_EQ(backdropTags(), QStringList({QStringLiteral("zero")}));

    // The id stays "ar" although the kind is now album, so the same picture list is still the one
    // to look at.
    edit.kind = ks::ItemKind::album;
    edit.bytes = png;
    runTask(f.backend->updateArtwork(edit));
    EXPECT_EQ(pictures.last().type, QStringLiteral("Primary"));
    EXPECT_EQ(pictures.last().contentType, "image/png");
    edit.bytes.reset();
    runTask(f.backend->updateArtwork(edit));
    // Without bytes the main picture is removed as well.
    EXPECT_FALSE(std::any_of(pictures.begin(), pictures.end(), [](const jellyfintest::FakeImage& i) { return i.type == u"Primary"; }));
}

TEST(JellyfinEdits, RatingsAreStoredOnJellyfinAndFavouritesOnEmby) {
    {
        EditServer f;
        // The answer is the same for both calls, whatever was sent.
        f.server.http.route("POST", QStringLiteral("/UserItems/t1/UserData"), Reply::json(R"({"Rating":10})"));
        // 12 is above the range and is cut to 10 before it is sent, as the body checked below
        // shows.
        EXPECT_EQ(runTask(f.backend->setRating(QStringLiteral("t1"), 12)), 10.0);
        // The result is 0 although the server's answer says 10, so the answer does not override a
        // cleared rating.
        EXPECT_EQ(runTask(f.backend->setRating(QStringLiteral("t1"), 0)), 0.0);
        const QList<Request> sent = f.server.http.requestsFor(QStringLiteral("/UserItems/t1/UserData"));
        ASSERT_EQ(sent.size(), 2);
        // The rating and the favourite mark go out together: 10 sets the mark and 0 takes it away.
        EXPECT_EQ(Json::parse(sent[0].body.toStdString()), (Json{{"Rating", 10.0}, {"IsFavorite", true}}));
        EXPECT_EQ(Json::parse(sent[1].body.toStdString()), (Json{{"Rating", 0.0}, {"IsFavorite", false}}));
        EXPECT_EQ(param(sent[0], "UserId"), QStringLiteral("u1"));
    }
    EditServer f(true);
    // The star answers any method, as setting and clearing differ only by that.
    f.server.http.route("*", QStringLiteral("/Users/u1/FavoriteItems/t1"), Reply::json(R"({"IsFavorite":true})"));
    // Emby keeps a favourite mark and no number, so 3.5 comes back as the full 10. A 0 sends a
    // DELETE and comes back as 0.
    EXPECT_EQ(runTask(f.backend->setRating(QStringLiteral("t1"), 3.5)), 10.0);
    EXPECT_EQ(runTask(f.backend->setRating(QStringLiteral("t1"), 0)), 0.0);
    const QList<Request> sent = f.server.http.requestsFor(QStringLiteral("/Users/u1/FavoriteItems/t1"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[1].method, "DELETE");
}

TEST(JellyfinEdits, MergingAndMatchingAlbumsAreRefusedByName) {
    for (const bool emby : {false, true}) {
        EditServer f(emby);
        // Loading the backend has already sent requests, which would spoil the check for an empty
        // list at the end.
        f.server.http.clearRequests();
        const QString name = emby ? QStringLiteral("Emby") : QStringLiteral("Jellyfin");
        // Caught by hand so that both the type and the message can be checked. Reaching the line
        // after the call is itself a failure.
        try {
            runTask(f.backend->mergeAlbums(QStringLiteral("a"), {QStringLiteral("b")}));
            ADD_FAILURE() << "a merge should be refused";
        } catch (const ks::UnsupportedError& refusal) {
            EXPECT_EQ(refusal.message(), name + QStringLiteral(" has no call to merge albums"));
        }
        // Only the text is compared here; it has to start with the name of the flavor in use.
        EXPECT_EQ(kstest::failureOf(f.backend->fixAlbumMatch(QStringLiteral("a"), ks::AlbumMatch{})),
                  name + QStringLiteral(" album matching is not supported"));
        EXPECT_TRUE(f.server.http.requests().isEmpty()) << "refused before any request";
    }
}

} // namespace
