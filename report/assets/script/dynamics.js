// ---- chain page: blocks over time ----

// Per method a heatmap of Neq per residue (across, aligned with the tracks' cells) and
// window (down), the changes marked; pointing at a cell or a change highlights its residue
// everywhere, and at a change names it. Nothing without blocks over time.
function dynamicsSection(body, chain) {
    var page = chain.page;
    var residues = chain.residues;
    var dynamics = page.dynamics && page.dynamics.methods ? page.dynamics.methods : [];
    if (dynamics.length === 0) {
        return;
    }
    body.appendChild(make("h2", null, "Blocks over time"));
    var dynamicsBox = make("div", "mv-dynamics");
    dynamicsBox.id = "mv-dynamics";
    // the change pointed at, on a line of its own height so that nothing moves
    var changeInfo = make("div", "mv-change-info", "Point at a change \u25bc.");
    changeInfo.id = "mv-change-info";
    dynamicsBox.appendChild(changeInfo);
    dynamics.forEach(function (entry, k) {
        dynamicsBox.appendChild(dynamicsHeatmap(chain, entry, k));
    });
    body.appendChild(dynamicsBox);
    dynamicsBox.addEventListener("mouseover", function (event) {
        var mark = event.target.closest("[data-i]");
        if (!mark) {
            return;
        }
        hover(chain, Number(mark.dataset.i), "dynamics");
        if (mark.dataset.change !== undefined) {
            var entry = dynamics[Number(mark.dataset.method)];
            var change = entry.changes[Number(mark.dataset.change)];
            var r = residues[change[0]];
            changeInfo.textContent = "#" + (change[0] + 1) + " " +
                (r.label || "(no coordinates)") + " " + r.aa + ": " + entry.method +
                " change at " + page.shown + " " + change[1] + " (time " + change[2] +
                "): " + change[3] + " \u2192 " + change[4] + ", q " + change[5];
        }
    });
    dynamicsBox.addEventListener("mouseleave", function () {
        hover(chain, null, "dynamics");
    });
}

// The heatmap of one method (entry, the page's k-th), with its caption.
function dynamicsHeatmap(chain, entry, k) {
    var page = chain.page;
    var figure = make("figure", "mv-heatmap");
    var windows = entry.neq.length;
    var left = 64;
    // room above the first window for the marks of changes there: 12 px wide, 10 px tall
    var markTop = 10;
    var rowHeight = Math.max(3, Math.min(14, Math.floor(360 / Math.max(windows, 1))));
    var width = left + chain.residues.length * CELL_WIDTH;
    var height = markTop + windows * rowHeight + 4;
    var top = 2;
    entry.neq.forEach(function (row) {
        top = Math.max(top, Math.ceil(maximum(row, 1)));
    });
    var svg = svgElement("svg", {
        width: width, height: height, viewBox: "0 0 " + width + " " + height,
        "class": "mv-plot"
    });
    svg.dataset.method = entry.method;
    entry.neq.forEach(function (row, w) {
        if (w % Math.max(1, Math.ceil(14 / rowHeight)) === 0) {
            var label = svgElement("text", {
                x: left - 4, y: markTop + w * rowHeight + rowHeight / 2 + 4,
                "text-anchor": "end", "font-size": 10
            });
            label.textContent = String(entry.first[w]);
            svg.appendChild(label);
        }
        row.forEach(function (value, i) {
            var cell = svgElement("rect", {
                x: left + i * CELL_WIDTH, y: markTop + w * rowHeight, width: CELL_WIDTH,
                height: rowHeight, fill: neqColour(value, top)
            });
            cell.dataset.i = String(i);
            svg.appendChild(cell);
        });
    });
    var first = entry.first.length > 0 ? entry.first[0] : 0;
    var span = entry.last.length > 0 ? entry.last[entry.last.length - 1] - first + 1 : 1;
    entry.changes.forEach(function (change, c) {
        var x = left + (change[0] + 0.5) * CELL_WIDTH;
        var y = markTop +
            Math.min(Math.max((change[1] - first) / span, 0), 1) * windows * rowHeight;
        var mark = svgElement("path", {
            d: "M" + x + " " + y + " l-6 -10 h12z", fill: "#000000", stroke: "#ffffff",
            "stroke-width": 1, "class": "mv-change"
        });
        mark.dataset.i = String(change[0]);
        mark.dataset.change = String(c);
        mark.dataset.method = String(k);
        svg.appendChild(mark);
    });
    var box = make("div", "mv-heatmap-box");
    box.appendChild(svg);
    figure.appendChild(box);
    figure.appendChild(make("figcaption", "mv-muted", "Neq (" + entry.method +
        ") over windows of " + page.models_word + ", first " + page.shown +
        " of each window at the left; \u25bc a change (" + entry.changes.length +
        "), blue Neq 1 to red Neq " + top));
    return figure;
}

