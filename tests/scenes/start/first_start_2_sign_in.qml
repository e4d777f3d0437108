import QtQuick
import Kestrand

// The sign-in screen of a first start once the app state has loaded without a source: "Where is
// your music?" with the four kinds of source.
SignInScreen {
    width: 1280
    height: 800
    Component.onCompleted: world.load()
}
