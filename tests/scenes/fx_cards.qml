import QtQuick
import QtQuick.Controls.Material
import Kestrand

// Album and artist cards (plain, credited, turned off, hovered, round), the letter rail, library
// tags, elastic tracks at rest, grown and stretched, and tag fields in their three looks.
Rectangle {
    width: 1180
    height: 760
    color: Fx.base
    Material.theme: Material.Dark

    function makeAlbum(id, title, artist, year, artists) {
        const a = { id: id, title: title, artistName: artist, library: { id: "f~1", name: "Main" } }
        if (year > 0) a.year = year
        if (artists) a.artists = artists
        return a
    }

    Row {
        x: 32; y: 24
        spacing: 22
        AlbumCardFor {
            width: 168; height: 220
            album: makeAlbum("a1", "Tidewater", "Maren Holt", 2014, null)
            showArtist: true
            openAlbum: (a) => {}
        }
        AlbumCardFor {
            width: 168; height: 220
            album: makeAlbum("a2", "Field Recordings, Vol. 2 and Other Long Titles", "Ola & Ines", 2019,
                         [{ name: "Ola", id: "f~o" }, { name: "Ines", id: "f~i" }])
            showArtist: true
            previewHover: true
            playAlbum: (a) => {}
        }
        AlbumCardFor {
            width: 168; height: 220
            album: makeAlbum("a3", "   ", "<b>Not bold</b>", 0, null)
            showArtist: true
            off: true
            previewHover: true
            playAlbum: (a) => {}
        }
        AlbumCard {
            width: 168; height: 220
            title: "Juniper Vale"
            subtitle: "12 albums"
            round: true
            glyph: "person"
            previewHover: true
        }
        AlbumCard {
            width: 168; height: 220
            title: "The Quiet Engines"
            subtitle: "Artist"
            round: true
            glyph: "person"
            off: true
        }
        AlphaRail {
            height: 420
            index: FxCards.alphaIndex(["Abba", "Beatles", "Blur", "Coldplay", "2Pac", "Zed"])
            jump: (p) => {}
        }
    }

    Row {
        x: 32; y: 290
        spacing: 8
        LibraryTag { name: "Main" }
        LibraryTag { name: "Lounge" }
        LibraryTag { name: "Oldies 70s" }
        LibraryTag { name: "Jazz archive"; dotColor: FxCards.libraryColor(name, 3) }
    }

    SectionLabel { x: 16; y: 320; width: 500; text: "Sliders" }

    Elastic { id: rest }
    Elastic { id: grown; animationsOff: true; Component.onCompleted: hover(true) }
    Elastic { id: stretched; animationsOff: false; Component.onCompleted: { press(true); drag(380, 300) } }
    Column {
        x: 32; y: 370
        spacing: 18
        ElasticTrack { width: 300; height: 16; elastic: rest; value: 0.4; fillColor: Fx.text; thumbColor: Fx.text; trackColor: Fx.line }
        ElasticTrack { width: 300; height: 16; elastic: grown; value: 0.4; fillColor: Fx.lime; thumbColor: Fx.text; trackColor: Fx.line }
        ElasticTrack {
            width: 300; height: 16; elastic: stretched; value: 0.7; thumbColor: Fx.text; trackColor: Fx.line
            gradient: [Fx.accent, Fx.lime]
        }
    }
    ElasticTrack {
        x: 380; y: 360; width: 16; height: 120
        vertical: true; thumbAlways: true
        elastic: rest; value: 0.6; fillColor: Fx.accentSoft; thumbColor: Fx.text; trackColor: Fx.line
    }

    Column {
        x: 520; y: 320
        spacing: 16
        width: 420
        FxTagField { width: 420; value: "Rock; Pop; Hard Rock; A Genre Name That Is Far Too Long For One Chip To Hold"; tagStyle: true }
        FxTagField { width: 420; hint: "Add an artist" }
        FxTagField { width: 420; value: "North; South"; dense: true }
        Rectangle {
            width: 420; height: 30; color: Fx.panel
            FxTagField { x: 8; y: 4; width: 404; cell: true; value: "Jazz, Blues, Soul"; separator: ","; tagStyle: true }
        }
        ArtistCredits {
            width: 420
            track: ({ id: "f~t1", title: "Glass", artistName: "Ann feat. Bob", artists: [{ name: "Ann", id: "f~a" }, { name: "Bob" }],
                      albumTitle: "Tidewater", durationMs: 1000, mediaKey: "/music/glass.flac", library: { id: "f~1", name: "Main" } })
            trailing: "Tidewater"
            trailingTap: () => {}
        }
    }
}
