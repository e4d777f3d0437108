import QtQuick
import Kestrand

// The strip shown while another output's profile is edited: which one, what is heard, and the
// way back to the output in use.
Item {
    id: banner

    property EqPanelState panelState: null

    height: visible ? 10 + 44 : 0

    Rectangle {
        x: 20
        y: 10
        width: banner.width - 40
        height: 44
        radius: 10
        color: Eq.raised
        border.width: 1
        border.color: Eq.border

        Item {
            id: line
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - 10 - back.width
            height: 20
            Text {
                id: lead
                objectName: "eqBannerLead"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, line.width)
                text: banner.panelState ? banner.panelState.bannerLead : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Eq.font(13, 600)
                color: Eq.nearWhite
            }
            Text {
                objectName: "eqBannerRest"
                x: lead.width
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, line.width - lead.width)
                visible: width > 0
                text: banner.panelState ? banner.panelState.bannerRest : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Eq.font(13)
                color: Eq.dimGrey
            }
        }
        EqQuietButton {
            id: back
            objectName: "eqBackToInUse"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Back to the output in use"
            color: Eq.paleViolet
            onPress: () => banner.panelState.backToOutputInUse()
        }
    }
}
