// ---- sortable tables ----

// Sorts a table's rows by the column whose header is clicked: ascending, a second click
// descending; rows without a value (null or undefined) last either way, numbers as numbers,
// text in the reader's order, ties in the rows' first order. rows: one object per row of the
// body, holding its tr; valueOf(row, column) gives a row's value in a column (its index).
function sortableTable(headRow, tbody, rows, valueOf) {
    var entries = rows.map(function (row, order) {
        return { row: row, order: order };
    });
    headRow.addEventListener("click", function (event) {
        var th = event.target.closest("th");
        if (!th) {
            return;
        }
        var column = th.cellIndex;
        var descending = th.dataset.sort === "ascending";
        Array.prototype.forEach.call(headRow.children, function (other) {
            delete other.dataset.sort;
        });
        th.dataset.sort = descending ? "descending" : "ascending";
        var sign = descending ? -1 : 1;
        entries.sort(function (a, b) {
            var x = valueOf(a.row, column);
            var y = valueOf(b.row, column);
            if (x === y) {
                return a.order - b.order;
            }
            if (x === null || x === undefined) {
                return 1;
            }
            if (y === null || y === undefined) {
                return -1;
            }
            var order = typeof x === "number" ? x - y : String(x).localeCompare(String(y));
            return sign * order || a.order - b.order;
        });
        var sorted = document.createDocumentFragment();
        entries.forEach(function (entry) {
            sorted.appendChild(entry.row.tr);
        });
        tbody.appendChild(sorted);
    });
}

