"""Turns lucide-static's icon nodes into the toolkit's icon table (app/theme/fx_icon_set.cpp).

Every shape (circle, ellipse, rect, line, polyline, polygon) becomes SVG path data, so that the
app draws every icon through its one path parser."""
import json
import sys

# The toolkit's name, the set's names to try in order, and the indexes of the filled paths.
ICONS = [
    ("play", ["play"], [0]), ("pause", ["pause"], [0, 1]), ("stop", ["square"], [0]),
    ("skipBack", ["skip-back"], [0]), ("skipForward", ["skip-forward"], [0]),
    ("shuffle", ["shuffle"], []), ("repeat", ["repeat"], []), ("forward", ["rotate-cw"], []),
    ("history", ["history", "rotate-ccw-clock", "clock"], []), ("volume", ["volume-2"], []),
    ("volumeMuted", ["volume-x"], []), ("audioLines", ["audio-lines"], []),
    ("waveform", ["audio-waveform"], []), ("sleep", ["moon"], []), ("speed", ["gauge"], []),
    ("equalizer", ["sliders-vertical"], []), ("slidersVertical", ["sliders-vertical"], []),
    ("slidersHorizontal", ["sliders-horizontal"], []), ("microphone", ["mic"], []),
    ("headphones", ["headphones"], []), ("earbud", ["earbuds", "ear"], []), ("inEar", ["ear"], []),
    ("speaker", ["speaker"], []), ("speakerCabinet", ["boom-box", "speaker"], []),
    ("radio", ["radio"], []), ("cast", ["cast"], []), ("tv", ["tv"], []),
    ("music", ["music", "music-2", "eighth-notes"], []), ("composer", ["file-music", "keyboard-music"], []),
    ("audiobook", ["book-headphones", "book-audio"], []), ("bookmark", ["bookmark"], []),
    ("chapters", ["list-ordered"], []),
    ("list", ["list"], []), ("listMusic", ["list-music"], []), ("listPlus", ["list-plus"], []),
    ("listX", ["list-x"], []), ("listChecks", ["list-checks"], []), ("listStart", ["list-start"], []),
    ("listEnd", ["list-end"], []), ("listSparkle", ["list-video", "list-filter"], []),
    ("sparkle", ["sparkles"], []), ("sort", ["arrow-up-down"], []),
    ("sortAscending", ["arrow-up-narrow-wide"], []), ("sortDescending", ["arrow-down-wide-narrow"], []),
    ("listTree", ["list-tree"], []), ("grid", ["layout-grid"], []), ("grip", ["grip-vertical"], []),
    ("library", ["library"], []), ("person", ["user"], []), ("people", ["users"], []),
    ("disc", ["disc"], []), ("tag", ["tag"], []), ("home", ["house"], []), ("star", ["star"], []),
    ("starFilled", ["star"], [0]), ("pin", ["pin"], []), ("pinFilled", ["pin"], [1]),
    ("image", ["image"], []), ("folder", ["folder"], []), ("folderOpen", ["folder-open"], []),
    ("folderPlus", ["folder-plus"], []), ("hardDrive", ["hard-drive"], []), ("server", ["server"], []),
    ("serverOff", ["server-off"], []), ("cloud", ["cloud"], []), ("globe", ["globe"], []),
    ("orbit", ["orbit"], []),
    ("x", ["x"], []), ("plus", ["plus"], []), ("minus", ["minus"], []), ("check", ["check"], []),
    ("pencil", ["pencil"], []), ("copy", ["copy"], []), ("trash", ["trash-2", "trash"], []),
    ("circleMinus", ["circle-minus"], []), ("refresh", ["refresh-cw"], []), ("reset", ["rotate-ccw"], []),
    ("undo", ["undo-2"], []), ("redo", ["redo-2"], []), ("search", ["search"], []), ("eye", ["eye"], []),
    ("eyeOff", ["eye-off"], []), ("power", ["power"], []), ("wrench", ["wrench"], []),
    ("download", ["download"], []), ("upload", ["upload"], []), ("externalLink", ["external-link"], []),
    ("logOut", ["log-out"], []), ("message", ["message-square"], []), ("info", ["info"], []),
    ("warning", ["triangle-alert", "triangle-exclamation-point"], []), ("shield", ["shield"], []),
    ("gear", ["settings"], []), ("keyboard", ["keyboard"], []), ("palette", ["palette"], []),
    ("arrowUpToLine", ["arrow-up-to-line"], []), ("swap", ["arrow-left-right"], []),
    ("loader", ["loader-circle"], []),
    ("chevronLeft", ["chevron-left"], []), ("chevronRight", ["chevron-right"], []),
    ("chevronUp", ["chevron-up"], []), ("chevronDown", ["chevron-down"], []), ("menu", ["menu"], []),
    ("more", ["ellipsis"], []), ("expand", ["expand"], []), ("shrink", ["shrink"], []),
    ("appWindow", ["app-window"], []), ("popOut", ["picture-in-picture-2"], []),
    ("popIn", ["picture-in-picture"], []), ("panelOpen", ["panel-right-open"], []),
    ("panelClose", ["panel-right-close"], []), ("monitor", ["monitor"], []), ("laptop", ["laptop"], []),
    ("textField", ["text-cursor-input"], []), ("twoRails", ["columns-2"], []),
]

# Drawn by the toolkit itself rather than taken from the set.
OWN = [
    # The Plex mark: a filled chevron.
    ("plex", ["M7 3h5.2l5.8 9-5.8 9H7l5.8-9z"], [0]),
    # An empty drawing: a button shows only its overlay text.
    ("none", [], []),
]


def num(v):
    f = float(v)
    return str(int(f)) if f == int(f) else repr(f)


def shape_to_path(tag, a):
    g = lambda k, d="0": float(a.get(k, d))
    if tag == "path":
        return a["d"]
    if tag == "circle":
        cx, cy, r = g("cx"), g("cy"), g("r")
        return f"M{num(cx - r)} {num(cy)}a{num(r)} {num(r)} 0 1 0 {num(2 * r)} 0a{num(r)} {num(r)} 0 1 0 {num(-2 * r)} 0"
    if tag == "ellipse":
        cx, cy, rx, ry = g("cx"), g("cy"), g("rx"), g("ry")
        return f"M{num(cx - rx)} {num(cy)}a{num(rx)} {num(ry)} 0 1 0 {num(2 * rx)} 0a{num(rx)} {num(ry)} 0 1 0 {num(-2 * rx)} 0"
    if tag == "line":
        return f"M{num(g('x1'))} {num(g('y1'))}L{num(g('x2'))} {num(g('y2'))}"
    if tag in ("polyline", "polygon"):
        pts = a["points"].replace(",", " ").split()
        pairs = [f"{pts[i]} {pts[i + 1]}" for i in range(0, len(pts), 2)]
        return "M" + "L".join(pairs) + ("z" if tag == "polygon" else "")
    if tag == "rect":
        x, y, w, h = g("x"), g("y"), g("width"), g("height")
        rx = float(a.get("rx", a.get("ry", "0")))
        ry = float(a.get("ry", a.get("rx", "0")))
        if rx == 0:
            return f"M{num(x)} {num(y)}h{num(w)}v{num(h)}h{num(-w)}z"
        return (f"M{num(x + rx)} {num(y)}h{num(w - 2 * rx)}a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(ry)}"
                f"v{num(h - 2 * ry)}a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(ry)}h{num(-(w - 2 * rx))}"
                f"a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(-ry)}v{num(-(h - 2 * ry))}"
                f"a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(-ry)}z")
    raise SystemExit(f"unknown shape {tag}")


def main():
    nodes = json.load(open(sys.argv[1]))
    out = []
    for name, candidates, filled in ICONS:
        found = next((c for c in candidates if c in nodes), None)
        if found is None:
            raise SystemExit(f"none of {candidates} is in the set")
        out.append((name, [shape_to_path(t, a) for t, a in nodes[found]], filled))
    out += OWN
    lines = [
        "// Made by scripts/make-fx-icons from the npm package lucide-static (ISC licence); do not edit.",
        '#include "app/theme/fx_icon_set.h"',
        "",
        "namespace app {",
        "",
        "const std::vector<FxIconSet::Entry>& FxIconSet::entries() {",
        "    static const std::vector<Entry> all = {",
    ]
    for name, paths, filled in out:
        ps = ", ".join('QStringLiteral("%s")' % p for p in paths)
        fs = ", ".join(str(i) for i in filled)
        lines.append(f'        {{QStringLiteral("{name}"), FxIconData{{{{{ps}}}, {{{fs}}}}}}},')
    lines += ["    };", "    return all;", "}", "", "} // namespace app", ""]
    open(sys.argv[2], "w").write("\n".join(lines))


main()
