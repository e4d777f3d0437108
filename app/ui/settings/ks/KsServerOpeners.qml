import QtQuick
import Kestrand

// How a KS Server row opens its account's screens: the people panel (a sub-page of the settings
// dialog when the row is inside it, else a dialog of its own), "Add a device" and "Change name".
QtObject {
    id: openers

    property var appState: null

    function showKsServerPeople(context, server) {
        const nav = SettingsNav.maybeOf(context)
        if (nav) {
            nav.openSub(KsScreens.peopleSubpage(server))
            return null
        }
        return openDialog(peopleDialog, context, { server: server, title: KsScreens.peopleTitle(server) })
    }
    function showKsPairDevice(context, server) {
        return openDialog(pairDevice, context, { server: server })
    }
    function showKsChangeName(context, sourceTag, currentName) {
        return openDialog(changeName, context, { appState: openers.appState, sourceTag: sourceTag, currentName: currentName })
    }
    function openDialog(component, context, properties) {
        const launcher = component.createObject(openers, properties)
        const route = launcher.open(context)
        if (route) route.finished.connect(() => launcher.destroy())
        else launcher.destroy()
        return route
    }

    property Component peopleDialog: Component { KsPeopleDialog {} }
    property Component pairDevice: Component { KsPairDevice {} }
    property Component changeName: Component { KsChangeName {} }
}
