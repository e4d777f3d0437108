import QtQuick
import Kestrand

// A link to a page of the scrobbling service's web site, with the external-link mark after it.
Row {
    id: siteLink

    property string text: ""
    property var onTap: null

    spacing: 4

    KitLink {
        id: link
        objectName: "scrobbleSiteLink"
        size: 12.5
        text: siteLink.text
        onTap: siteLink.onTap
    }
    FxIcon {
        anchors.verticalCenter: link.verticalCenter
        width: 12
        height: 12
        size: 12
        icon: "externalLink"
        color: "#B9A8FF"
    }
}
