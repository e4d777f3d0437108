import QtQuick
import Kestrand

// A failed page: `error` is what FxErrorText made of the failure (a title and maybe a hint).
FxEmpty {
    property var error: ({ title: "Something went wrong", hint: "" })
    title: error ? error.title : ""
    hint: error && error.hint ? error.hint : ""
}
