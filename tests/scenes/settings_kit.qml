import QtQuick
import Kestrand

// The settings kit: each control at rest, under the pointer, focused by keyboard and without an
// action; rows with long German and right-to-left Arabic labels, stacked in a narrow card; the
// display pieces; and a form's field with a failing helper line.
Rectangle {
    id: scene
    width: 1100
    height: 900
    color: "#0E0E12"

    readonly property var states: [{ name: "At rest", preview: "", on: true }, { name: "Hovered", preview: "hover", on: true },
                                   { name: "Focused", preview: "focused", on: true }, { name: "Disabled", preview: "", on: false }]

    Column {
        x: 32
        y: 28
        spacing: 18

        Row {
            spacing: 24
            Repeater {
                model: scene.states
                Column {
                    required property var modelData
                    width: 240
                    spacing: 10
                    FxText { style: Kit.style({ size: 12, color: Kit.dim }); text: modelData.name }
                    Row {
                        spacing: 8
                        KitButton { text: "Secondary"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                        KitButton { kind: "primary"; text: "Primary"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                    }
                    Row {
                        spacing: 8
                        KitButton { kind: "quiet"; text: "Quiet"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                        KitButton { kind: "danger"; icon: "trash"; text: "Remove"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                    }
                    Row {
                        spacing: 12
                        KitSwitch { value: true; preview: modelData.preview; onChanged: modelData.on ? (v) => {} : null }
                        KitSwitch { value: false; preview: modelData.preview; onChanged: modelData.on ? (v) => {} : null }
                        KitIconButton { icon: "reset"; tooltip: "Reset"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                        KitLink { text: "A link"; preview: modelData.preview; onTap: modelData.on ? () => {} : null }
                    }
                    KitSeg {
                        options: [{ value: 0, label: "Off" }, { value: 1, label: "Always" }, { value: 2, label: "Hidden" }]
                        value: 1
                        onChanged: modelData.on ? (v) => {} : null
                    }
                    KitSelect {
                        fieldWidth: 220
                        value: "Where you left off"
                        preview: modelData.preview
                        onOpen: modelData.on ? (face) => {} : null
                    }
                }
            }
        }

        Row {
            spacing: 24
            KitGroup {
                width: 380
                KitRow {
                    width: parent.width
                    label: "Lautstärkeanpassung anhand der in den Dateien gespeicherten Verstärkungswerte automatisch vornehmen"
                    desc: "Spielt jeden Titel ungefähr gleich laut ab, auch wenn die Alben sehr unterschiedlich gemastert wurden."
                    modified: true
                    onReset: () => {}
                    controlWidth: 220
                    control: Component { KitSelect { fieldWidth: 220; value: "Albumverstärkung"; onOpen: (face) => {} } }
                }
                KitRow {
                    width: parent.width
                    LayoutMirroring.enabled: true
                    LayoutMirroring.childrenInherit: true
                    label: "تسوية مستوى الصوت تلقائياً باستخدام قيم الكسب المخزنة في الملفات الموسيقية الخاصة بك"
                    desc: "يشغّل كل مقطع بمستوى صوت متقارب تقريباً."
                    tags: [{ text: "يستخدم الإنترنت", icon: "globe" }]
                    controlWidth: 220
                    control: Component { KitSeg { options: [{ value: 0, label: "مسار" }, { value: 1, label: "ألبوم" }]; value: 0; onChanged: (v) => {} } }
                }
                KitRow {
                    width: parent.width
                    label: "<b>Markup</b> & <i>tags</i> stay as typed"
                    desc: "A label from a server: <a href='x'>not a link</a>"
                    blocked: ({ text: "Needs format tags, which are off in Library.", linkLabel: "Turn them on", onLink: () => {} })
                    control: Component { KitSwitch { value: true; onChanged: (v) => {} } }
                }
            }
            Column {
                spacing: 12
                width: 520
                Row {
                    spacing: 8
                    KitBadge { text: "3"; tone: "accent" }
                    KitBadge { text: "128"; tone: "neutral" }
                    KitStatus { text: "Connected"; tone: "ok"; dot: true }
                    KitStatus { text: "Signed out"; tone: "warn"; dot: true }
                }
                KitNotice { text: "Uses the internet"; icon: "globe" }
                KitBlocked { width: 400; text: "Turn the mini player on first."; linkLabel: "Turn on"; onLink: () => {} }
                KitFieldLabel { width: 400; label: "Server address"; note: "Required" }
                KitInput { width: 400; text: "http://music.local:4533"; onChanged: (t) => {} }
                KitHelper { width: 400; error: true; text: "No server answered at this address. Check it and try again." }
            }
        }
    }
}
