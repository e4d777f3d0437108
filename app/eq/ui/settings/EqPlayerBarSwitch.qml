import QtQuick
import Kestrand

// The switch of the settings row that shows or hides the player bar's equalizer button.
Item {
    id: control
    objectName: "eqPlayerBarSwitch"

    property QtObject controller: null
    property QtObject castController: null

    implicitWidth: rows.controller ? toggle.implicitWidth : 0
    implicitHeight: rows.controller ? toggle.implicitHeight : 0

    EqSettingsRows {
        id: rows
        controller: control.controller
    }

    KitSwitch {
        id: toggle
        visible: rows.controller !== null
        label: "Equalizer"
        value: rows.playerBarButton
        onChanged: (shown) => rows.setPlayerBarButton(shown)
    }
}
