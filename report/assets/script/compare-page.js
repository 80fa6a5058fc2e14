// ---- comparison page: its tables sortable; per chain and method a 3D view coloured by JSD ----

// The colour of a position without a JSD, and the mark of a changed position.
var NO_JSD_COLOUR = "#bdbdbd";
var CHANGED_MARK = { radius: 1.0, color: "#1f4fd1", opacity: 0.9 };

// Makes the page's tables sortable and fills each placeholder div[data-view=k] of the page
// with view k of compare.views. window.mirvoxReport.views holds the views' states.
function renderComparison(compare) {
    var report = { views: [] };
    window.mirvoxReport = report;
    Array.prototype.forEach.call(document.querySelectorAll("table.mv-table"), sortableCells);
    var boxes = document.querySelectorAll("div.mv-compare-view[data-view]");
    Array.prototype.forEach.call(boxes, function (box) {
        var view = compare.views[Number(box.dataset.view)];
        if (view) {
            report.views.push(comparisonView(box, view));
        }
    });
    document.body.dataset.ready = "compare";
}

// A table written in the page sortable by its cells' text: "NA" none, a number (after a
// block's "X:" if any) as a number, else the text.
function sortableCells(table) {
    var rows = Array.prototype.map.call(table.tBodies[0].rows, function (tr) {
        return {
            tr: tr,
            values: Array.prototype.map.call(tr.cells, function (td) {
                var text = td.textContent;
                var number = parseFloat(text.replace(/^[A-P]:/, ""));
                return text === "NA" ? null : (isNaN(number) ? text : number);
            })
        };
    });
    sortableTable(table.tHead.rows[0], table.tBodies[0], rows, function (row, column) {
        return row.values[column];
    });
}

// One view: the cartoon coloured per position by the colour the page gives it, changed
// positions marked by a sphere on their CA, the position's values shown on hover. Returns
// its state: viewer, model, hovered, hover(i), text(residue).
function comparisonView(box, view) {
    var residues = view.residues;
    var viewerBox = make("div", "mv-viewer");
    box.appendChild(viewerBox);
    var info = make("div", "mv-info", "Point at a residue of the structure.");
    box.appendChild(comparisonControls(view, info));
    var state = { viewer: null, model: null, hovered: null, mark: null, residues: residues };
    var viewer = createViewer(viewerBox);
    if (!viewer) {
        return state;
    }
    state.viewer = viewer;
    state.model = viewer.addModel(structureCif(view.atoms, residues), "cif");
    drawCartoon(viewer, function (i) {
        var r = residues[i];
        return r ? r.colour : NO_JSD_COLOUR;
    });
    residues.forEach(function (r) {
        if (r.changed) {
            sphereOnCa(viewer, state.model, r.position, CHANGED_MARK);
        }
    });
    state.hover = function (i) {
        if (state.mark) {
            viewer.removeShape(state.mark);
            state.mark = null;
        }
        state.hovered = i;
        if (i !== null && residues[i]) {
            info.textContent = positionText(residues[i]);
            state.mark = sphereOnCa(viewer, state.model, i + 1, POINTED_MARK);
        }
        viewer.render();
    };
    state.text = positionText;
    hoverResidues(viewer, state.hover);
    viewer.zoomTo();
    viewer.render();
    return state;
}

// Beside a view: the JSD colour scale, what the other colours mean, how many positions are
// not drawn, and info (the values of the position pointed at).
function comparisonControls(view, info) {
    var residues = view.residues;
    var controls = make("div", "mv-controls");
    controls.appendChild(make("div", null, "Jensen\u2013Shannon divergence (bits)"));
    var gradient = make("div", "mv-gradient");
    gradient.style.background = "linear-gradient(to right, #ffffff, #c62828)";
    controls.appendChild(gradient);
    var labels = make("div", "mv-gradient-labels");
    [0, view.top / 2, view.top].forEach(function (value) {
        labels.appendChild(make("span", null, String(Number(value.toFixed(2)))));
    });
    controls.appendChild(labels);
    [[NO_JSD_COLOUR, "NA: no JSD"], [CHANGED_MARK.color, "changed position (sphere on CA)"]]
        .forEach(function (pair) {
            controls.appendChild(swatchItem("div", null, pair[0], pair[1]));
        });
    var drawn = {};
    for (var k = 0; k + 10 <= view.atoms.length; k += 10) {
        drawn[view.atoms[k]] = true;
    }
    var missing = residues.filter(function (r) { return !drawn[r.position]; }).length;
    if (missing > 0) {
        controls.appendChild(make("div", "mv-muted", missing + " of " + residues.length +
            " positions have no residue in the structure and are not drawn."));
    }
    controls.appendChild(info);
    return controls;
}

// The values of a position as the view shows them.
function positionText(r) {
    return "position " + r.position + " \u00b7 residue " + (r.label || "NA") + " " +
        r.aa + " \u00b7 JSD " + (r.jsd === null ? "NA" : r.jsd.toFixed(4)) +
        " \u00b7 q " + (r.q === null ? "NA" : String(r.q)) +
        (r.changed ? " \u00b7 changed" : "");
}

