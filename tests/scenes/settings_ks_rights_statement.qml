import QtQuick
import Kestrand

// The rights statement box: a long statement that scrolls, a short one agreed, hostile texts
// (markup-looking, right-to-left Arabic, one long word) and the box while its owner is busy.
Rectangle {
    width: 980
    height: 760
    color: "#0E0E12"

    readonly property string longText: {
        let lines = []
        for (let i = 1; i <= 30; ++i)
            lines.push(i + ". Whoever runs this server keeps the files you upload, and may read what you play.")
        return lines.join("\n")
    }

    Grid {
        x: 32
        y: 28
        columns: 2
        columnSpacing: 40
        rowSpacing: 32
        RightsStatementBox { width: 420; text: parent.parent.longText; agreed: false; onChanged: v => agreed = v }
        RightsStatementBox { width: 420; text: "Be kind to the people on this server."; agreed: true; onChanged: v => agreed = v }
        RightsStatementBox {
            width: 420
            text: "<b>Bold?</b> <a href=\"x\">link</a> " + "W".repeat(300)
            agreed: false
            onChanged: v => agreed = v
        }
        RightsStatementBox {
            width: 420
            text: "\u0627\u0644\u0645\u0644\u0641\u0627\u062A \u0627\u0644\u062A\u064A \u062A\u0631\u0641\u0639\u0647\u0627 \u062A\u0628\u0642\u0649 \u0644\u0643. " .repeat(6)
            agreed: true
            onChanged: v => agreed = v
        }
        RightsStatementBox { width: 420; text: "Busy: the owner leaves the callback out."; agreed: true }
        RightsStatementBox { width: 420; text: ""; agreed: false; onChanged: v => agreed = v }
    }
}
