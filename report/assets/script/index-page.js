// ---- index page: one row per file or chain of the run ----

var INDEX_COLUMNS = [
    { key: "file", name: "file" }, { key: "chain", name: "chain" },
    { key: "models", name: "models", number: true },
    { key: "length", name: "length", number: true },
    { key: "status", name: "status" }, { key: "message", name: "message" },
    { key: "m", name: "M %", number: true }, { key: "d", name: "D %", number: true },
    { key: "other", name: "other %", number: true }, { key: "page", name: "page" }
];

function renderIndex(index) {
    document.title = index.title;
    var body = document.body;
    body.appendChild(make("h1", null, index.title));
    body.appendChild(make("div", "mv-command", index.command));
    body.appendChild(make("p", "mv-muted", "Written " + index.date));
    body.appendChild(indexSummary(index.counts));
    var filter = make("input", "mv-filter");
    filter.type = "search";
    filter.id = "mv-filter";
    filter.placeholder = "Filter rows: type part of a file, chain, status or message";
    body.appendChild(filter);

    var table = make("table", "mv-table");
    table.id = "mv-index";
    var head = make("thead");
    var headRow = make("tr");
    INDEX_COLUMNS.forEach(function (column) {
        var th = make("th", null, column.name);
        th.dataset.key = column.key;
        headRow.appendChild(th);
    });
    head.appendChild(headRow);
    table.appendChild(head);
    var tbody = make("tbody");
    var fragment = document.createDocumentFragment();
    var rows = index.rows.map(function (row) {
        var tr = indexRow(row);
        fragment.appendChild(tr);
        var text = [row.file, row.chain, row.status, row.message].join("\u0000");
        return { row: row, tr: tr, text: text.toLowerCase() };
    });
    tbody.appendChild(fragment);
    table.appendChild(tbody);
    body.appendChild(table);

    filterRows(filter, rows);
    sortableTable(headRow, tbody, rows, function (entry, column) {
        return entry.row[INDEX_COLUMNS[column].key];
    });
    // when the table is drawn, in ms since the page was requested (for the benchmarks)
    document.body.dataset.readyMs = String(Math.round(performance.now()));
    document.body.dataset.ready = "index";
}

// The run's counts in a line.
function indexSummary(counts) {
    var summary = make("div", "mv-summary");
    [["files", counts.files], ["ok", counts.ok], ["without chain", counts.no_chain],
     ["failed", counts.failed], ["chains assigned", counts.chains],
     ["chains skipped", counts.skipped]].forEach(function (pair) {
        var item = make("span");
        item.appendChild(make("b", null, pair[1]));
        item.appendChild(document.createTextNode(" " + pair[0]));
        summary.appendChild(item);
    });
    return summary;
}

function indexRow(row) {
    var tr = make("tr", "mv-status-" + row.status);
    INDEX_COLUMNS.forEach(function (column) {
        var value = row[column.key];
        var td;
        if (column.key === "page") {
            td = make("td");
            if (value) {
                var link = make("a", null, "view");
                link.href = value;
                td.appendChild(link);
            }
        } else if (column.number) {
            td = make("td", "mv-number", value === null ? "" : value);
        } else {
            td = make("td", column.key === "file" ? "mv-file" : null, value);
        }
        if (column.key === "other" && row.m !== null) {
            td.appendChild(shareBar(row));
        }
        tr.appendChild(td);
    });
    return tr;
}

// Shows only the rows whose text (rows[k].text, lower case) holds every word typed.
function filterRows(filter, rows) {
    filter.addEventListener("input", function () {
        var words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
        rows.forEach(function (entry) {
            entry.tr.hidden = !words.every(function (word) {
                return entry.text.indexOf(word) !== -1;
            });
        });
    });
}

function shareBar(row) {
    var bar = make("span", "mv-share");
    bar.title = "M " + row.m + " %, D " + row.d + " %, other " + row.other + " %";
    [[row.m, BLOCK_COLOURS.M], [row.d, BLOCK_COLOURS.D], [row.other, NO_BLOCK_COLOUR]]
        .forEach(function (part) {
            var piece = make("span");
            piece.style.width = part[0] + "%";
            piece.style.background = part[1];
            bar.appendChild(piece);
        });
    return bar;
}

