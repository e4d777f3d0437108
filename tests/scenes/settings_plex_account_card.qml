import QtQuick
import Kestrand

// The Plex card signed in, with an owned server connected, a shared one being added and a saved
// one the account no longer offers; under it, the card signed out with nothing found.
Rectangle {
    width: 900
    height: 620
    color: "#0E0E12"
    // Spinners turn for ever.
    property bool endless: true

    Column {
        x: 32
        y: 28
        width: 836
        spacing: 16
        PlexAccountCard {
            width: parent.width
            card: ({
                signedIn: true, detail: "viola", warn: false, emptyLine: "", finding: false,
                rows: [
                    { key: "a1", tag: "s", name: "Attic", detail: "On your network · 2 libraries", warn: false, status: "Connected", tone: "ok",
                      tile: "server", adding: false, connected: true, rowBusy: false, canRetry: false, canToggle: true, switchOn: true, open: false, libraries: [], fileTagsRow: false, readsFileTags: false,
                      artists: "Reading tags from the files" },
                    { key: "b2", tag: "", name: "<i>Bea's</i> \u0645\u0648\u0633\u064A\u0642\u0649", detail: "Connecting…", warn: false, status: "", tone: "",
                      tile: "cloud", adding: true, connected: false, rowBusy: true, canRetry: false, canToggle: false, switchOn: true, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "" },
                    { key: "plex:gone", tag: "s3", name: "Old box", detail: "Not connected", warn: true, status: "Offline", tone: "warn",
                      tile: "server", adding: false, connected: false, rowBusy: false, canRetry: true, canToggle: false, switchOn: true, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "" }
                ]
            })
        }
        PlexAccountCard {
            width: parent.width
            card: ({ signedIn: false, detail: "Not signed in. Sign in again to reach your servers.", warn: true,
                     emptyLine: "No servers are shared with this account.", finding: false, rows: [] })
        }
    }
}
