import QtQuick
import Kestrand

// A captioned segmented choice: the caption, then 6 below it the segments, one per option
// (`{ value, label, semantics }`). Disabled, the segments do not react. With a width the segments
// share it equally; without, each is as wide as its text. `tip` shows above the whole choice.
Column {
    id: choice

    property string label: ""
    property var options: []
    property var value
    property var onChanged: null // function(value)
    property real choiceWidth: -1
    property string tip: ""

    spacing: 6
    width: choiceWidth >= 0 ? choiceWidth : seg.implicitWidth

    Text {
        Accessible.ignored: true
        text: choice.label
        textFormat: Text.PlainText
        font: Eq.font(11, 500)
        color: Eq.mutedGrey
    }
    EqSeg {
        id: seg
        objectName: "eqChoiceSeg"
        width: choice.choiceWidth >= 0 ? choice.choiceWidth : implicitWidth
        options: choice.options
        value: choice.value
        onChanged: choice.enabled && typeof choice.onChanged === "function" ? choice.onChanged : null
        label: choice.label
        optionHeight: 20
        padding: choice.choiceWidth >= 0 ? 4 : 9
        expand: choice.choiceWidth >= 0
        radius: 8
        optionRadius: 6
        size: 12
        opacity: choice.enabled ? 1 : 0.4

        FxTip {
            objectName: "eqChoiceTip"
            message: choice.tip
            tipEnabled: choice.tip !== ""
        }
    }
}
