import QtQuick
import Kestrand

// Long, right-to-left and markup-looking texts in the small controls: cut, never overflowing.
Rectangle {
    width: 760
    height: 420
    color: Fx.base
    readonly property string longText: "Long ".repeat(60)
    readonly property string rtl: "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"
    readonly property string markup: "<b>Bold?</b> <a href='x'>link</a> &amp; <img src=x>"
    Column {
        x: 24
        y: 20
        spacing: 14
        FxPill { width: 300; label: longText; icon: "play"; primary: true; action: () => {} }
        FxPill { label: rtl; action: () => {} }
        FxPill { label: markup; action: () => {} }
        Row {
            spacing: 10
            FxChip { label: longText; labelWidthLimit: 160; count: "12"; selected: true; action: () => {} }
            FxChip { label: rtl; action: () => {} }
            FxChip { label: markup; action: () => {} }
        }
        FxTipCard { message: longText; detail: markup; width: implicitWidth; height: implicitHeight }
        Row {
            spacing: 16
            FxEmpty { width: 340; height: 110; title: markup; hint: longText.substring(0, 120) }
            FxEmpty { width: 340; height: 110; title: rtl; hint: rtl }
        }
    }
}
