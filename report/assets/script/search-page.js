// ---- search page: one query's hits, the chosen hit's block alignment and superposition ----

// The colours of the two CA traces in the 3D view.
var QUERY_TRACE = "#5a6f8c";
var HIT_TRACE = "#e07b00";

// Draws a query's page from its JSON (#mirvox-search): the hits' table (sortable; a row
// clicked chooses its hit), the chosen hit's alignment and the 3D view. The page's state and
// actions are window.mirvoxReport (for the tests): selected (the hit's index in page.hits,
// null for none), select(k), viewer, queryModel, hitModel.
function renderSearch(page) {
    var report = { selected: null, viewer: null, queryModel: null, hitModel: null };
    window.mirvoxReport = report;
    document.title = page.title;
    var body = document.body;
    body.appendChild(make("h1", null, page.title));
    if (page.index) {
        var link = make("a", null, "All queries");
        link.href = page.index;
        body.appendChild(link);
    }
    body.appendChild(make("div", "mv-command", page.command));
    var superposed = page.hits.filter(function (hit) { return hit.alignment; }).length;
    body.appendChild(make("p", null, page.query.path + " chain " + page.query.chain + ": " +
        page.query.blocks.length + " residues, " + page.hits.length +
        (page.hits.length === 1 ? " hit, " : " hits, ") + superposed + " superposed in 3D"));

    body.appendChild(make("h2", null, "Hits"));
    var table = hitsTable(page, function (k) { report.select(k); });
    body.appendChild(table.element);

    body.appendChild(make("h2", null, "Alignment"));
    legend(body);
    var alignmentBox = make("div", "mv-alignment");
    alignmentBox.id = "mv-alignment";
    body.appendChild(alignmentBox);

    body.appendChild(make("h2", null, "Structure"));
    var area = make("div", "mv-view-area");
    var viewerBox = make("div", "mv-viewer");
    viewerBox.id = "mv-viewer";
    area.appendChild(viewerBox);
    area.appendChild(traceLegend());
    body.appendChild(area);
    var viewer = createViewer(viewerBox);
    if (viewer) {
        report.viewer = viewer;
        report.queryModel = viewer.addModel(caTraceCif(page.query.ca, page.query.letters), "cif");
        viewer.setStyle({ model: report.queryModel }, traceStyle(QUERY_TRACE));
    }

    report.select = function (k) {
        report.selected = k;
        table.mark(k);
        var hit = k === null ? null : page.hits[k];
        showAlignment(alignmentBox, page, hit);
        if (viewer) {
            if (report.hitModel) {
                viewer.removeModel(report.hitModel);
                report.hitModel = null;
            }
            if (hit && hit.alignment) {
                report.hitModel = viewer.addModel(
                    caTraceCif(hit.alignment.ca, hit.alignment.letters), "cif");
                viewer.setStyle({ model: report.hitModel }, traceStyle(HIT_TRACE));
            }
            viewer.zoomTo();
            viewer.render();
        }
    };
    var first = page.hits.findIndex(function (hit) { return hit.alignment; });
    report.select(first === -1 ? (page.hits.length > 0 ? 0 : null) : first);
    document.body.dataset.ready = "search";
}

// The hits' table: the columns of the hits' TSV, its cells as they are there, sortable by
// column ("NA" none, numbers as numbers); a click on a row calls choose(its hit's index).
// Returns the element and mark(k), which marks the chosen row.
function hitsTable(page, choose) {
    var element = make("table", "mv-table mv-hits");
    element.id = "mv-hits";
    var head = make("thead");
    var headRow = make("tr");
    page.columns.forEach(function (name) {
        headRow.appendChild(make("th", null, name));
    });
    head.appendChild(headRow);
    element.appendChild(head);
    var tbody = make("tbody");
    var rows = page.hits.map(function (hit, k) {
        var tr = make("tr", hit.alignment ? null : "mv-unaligned");
        tr.dataset.hit = String(k);
        hit.cells.forEach(function (text) {
            var number = Number(text);
            tr.appendChild(make("td", text !== "" && !isNaN(number) ? "mv-number" : "mv-file",
                                text));
        });
        tbody.appendChild(tr);
        return {
            tr: tr,
            values: hit.cells.map(function (text) {
                var number = Number(text);
                return text === "NA" || text === "" ? null : (isNaN(number) ? text : number);
            })
        };
    });
    element.appendChild(tbody);
    if (page.hits.length === 0) {
        var empty = make("tr");
        var cell = make("td", "mv-muted", "No hits.");
        cell.colSpan = Math.max(1, page.columns.length);
        empty.appendChild(cell);
        tbody.appendChild(empty);
    }
    sortableTable(headRow, tbody, rows, function (row, column) {
        return row.values[column];
    });
    tbody.addEventListener("click", function (event) {
        var tr = event.target.closest("tr[data-hit]");
        if (tr) {
            choose(Number(tr.dataset.hit));
        }
    });
    return {
        element: element,
        mark: function (k) {
            rows.forEach(function (row, i) {
                row.tr.classList.toggle("mv-selected", i === k);
            });
        }
    };
}

// The columns of an alignment from its first pair to its last: [query residue, hit residue]
// (from 0), null on the side of a gap.
function alignmentColumns(pairs) {
    var columns = [];
    for (var k = 0; k + 1 < pairs.length; k += 2) {
        var q = pairs[k];
        var t = pairs[k + 1];
        if (k > 0) {
            for (var i = pairs[k - 2] + 1; i < q; ++i) {
                columns.push([i, null]);
            }
            for (var j = pairs[k - 1] + 1; j < t; ++j) {
                columns.push([null, j]);
            }
        }
        columns.push([q, t]);
    }
    return columns;
}

// The chosen hit's alignment: the query's amino acids and blocks above, the hit's blocks and
// amino acids below, a block cell in its colour; a line of its scores above.
function showAlignment(box, page, hit) {
    box.textContent = "";
    if (!hit) {
        box.appendChild(make("p", "mv-muted", "No hit chosen."));
        return;
    }
    var names = hit.cells;
    var target = (names[2] || "") + " chain " + (names[3] || "");
    if (!hit.alignment) {
        box.appendChild(make("p", "mv-muted", target + ": not superposed (only the best hits " +
            "of each query, --tm, are aligned in 3D)."));
        return;
    }
    var alignment = hit.alignment;
    var columns = alignmentColumns(alignment.pairs);
    box.appendChild(make("p", "mv-info", target + " \u00b7 " + alignment.pairs.length / 2 +
        " aligned pairs \u00b7 TM-score " + alignment.tm_query.toFixed(4) +
        " (by the query) \u00b7 RMSD " + alignment.rmsd.toFixed(2) + " \u00c5"));
    var strip = make("div", "mv-strip");
    var rows = make("div", "mv-rows");
    function addRow(name, side, cellOf) {
        var track = make("div", "mv-track");
        track.dataset.row = name;
        columns.forEach(function (column) {
            var i = column[side];
            track.appendChild(i === null ? make("span", "mv-cell mv-gap", "-") : cellOf(i));
        });
        rows.appendChild(make("div", "mv-row-name", name));
        rows.appendChild(track);
    }
    var query = page.query;
    addRow("query #", 0, function (i) {
        return make("span", "mv-cell", i % 10 === 9 ? String(i + 1) : "");
    });
    rows.lastChild.className += " mv-ruler";
    addRow("query aa", 0, function (i) { return make("span", "mv-cell", query.letters[i]); });
    addRow("query", 0, function (i) { return blockCell(query.blocks[i]); });
    rows.lastChild.dataset.blocks = "query";
    addRow("hit", 1, function (i) { return blockCell(alignment.blocks[i]); });
    rows.lastChild.dataset.blocks = "hit";
    addRow("hit aa", 1, function (i) { return make("span", "mv-cell", alignment.letters[i]); });
    addRow("hit #", 1, function (i) {
        return make("span", "mv-cell", i % 10 === 9 ? String(i + 1) : "");
    });
    rows.lastChild.className += " mv-ruler";
    strip.appendChild(rows);
    box.appendChild(strip);
}

// mmCIF text of a CA trace: x, y, z per residue, its amino acids' one-letter codes in letters;
// residues numbered from 1.
function caTraceCif(ca, letters) {
    var lines = [CIF_HEAD];
    for (var i = 0; 3 * i + 3 <= ca.length; ++i) {
        lines.push(atomLine(i + 1, "CA", RESIDUE_NAMES[letters.charAt(i)] || "UNK", i + 1,
                            ca.slice(3 * i, 3 * i + 3)));
    }
    return lines.join("");
}

function traceStyle(colour) {
    return { cartoon: { style: "trace", color: colour, thickness: 0.4 } };
}

// What the two traces' colours are.
function traceLegend() {
    var controls = make("div", "mv-controls");
    [[QUERY_TRACE, "query (CA trace)"], [HIT_TRACE, "chosen hit, superposed on the query"]]
        .forEach(function (pair) {
            controls.appendChild(swatchItem("div", null, pair[0], pair[1]));
        });
    return controls;
}
