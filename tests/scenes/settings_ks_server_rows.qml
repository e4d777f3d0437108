import QtQuick
import Kestrand

// The KS Server card: an owner's server with every action, a member's, a server without owner
// yet, a signed-out one with its bare address, an offline one, and hostile names (markup-looking,
// right-to-left Arabic, 60 characters).
Rectangle {
    width: 900
    height: 700
    color: "#0E0E12"
    // Spinners turn for ever.
    property bool endless: true

    KsServersCard {
        x: 32
        y: 28
        width: 836
        card: ({
            detail: "6 servers",
            rows: [
                { tag: "k1", name: "<b>Den</b>", ownName: "Den", detail: "ada · On your network · 3 libraries", warn: false,
                  status: "Connected", tone: "ok", connected: true, rowBusy: false, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "Finding every artist · 1,234 of 56,789 songs",
                  actions: ["people", "addDevice", "scanNow", "changeName", "signOut", "disclosure", "remove"] },
                { tag: "k2", name: "\u0627\u0644\u0645\u0643\u062A\u0628\u0629 \u0627\u0644\u0645\u0648\u0633\u064A\u0642\u064A\u0629", ownName: "Attic", detail: "bea · Remote",
                  warn: false, status: "Connected", tone: "ok", connected: true, rowBusy: false, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "",
                  actions: ["addDevice", "changeName", "signOut", "disclosure", "remove"] },
                { tag: "k3", name: "New box", ownName: "New box", detail: "On your computer", warn: false, status: "Connected", tone: "ok",
                  connected: true, rowBusy: false, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "", actions: ["makeOwner", "disclosure", "remove"] },
                { tag: "k4", name: "A server whose name runs on for sixty characters, far too long", ownName: "Long", detail: "ada · den.local:3650",
                  warn: false, status: "Signed out", tone: "warn", connected: false, rowBusy: false, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "", actions: ["signIn", "remove"] },
                { tag: "k5", name: "Cellar", ownName: "Cellar", detail: "Can't reach cellar.local", warn: true, status: "Offline", tone: "warn",
                  connected: false, rowBusy: false, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "", actions: ["retry", "editConnection", "remove"] },
                { tag: "k6", name: "Busy one", ownName: "Busy one", detail: "Connecting…", warn: false, status: "Connecting", tone: "warn",
                  connected: false, rowBusy: true, open: false, libraries: [], fileTagsRow: false, readsFileTags: false, artists: "", actions: ["retry", "editConnection", "remove"] }
            ]
        })
    }
}
