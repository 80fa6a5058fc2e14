// ---- chain page: tracks along the sequence ----

var METHODS = [
    { key: "rmsd", name: "RMSD", unit: "\u00c5", decimals: 3 },
    { key: "rmsda", name: "RMSDA", unit: "\u00b0", decimals: 2 }
];
// The width of one residue's cell in the tracks and the heatmaps, in px.
var CELL_WIDTH = 14;

// A bar plot of one value per residue, the width of the tracks.
function barPlot(values, cell, height, colour, top) {
    var width = values.length * cell;
    var svg = svgElement("svg", {
        width: width, height: height, viewBox: "0 0 " + width + " " + height,
        "class": "mv-plot"
    });
    svg.appendChild(svgElement("line", {
        x1: 0, y1: height - 0.5, x2: width, y2: height - 0.5, stroke: "#b0b0b0"
    }));
    values.forEach(function (value, i) {
        if (value === null || value === undefined) {
            return;
        }
        var h = Math.max(1, (height - 2) * Math.min(value / top, 1));
        svg.appendChild(svgElement("rect", {
            x: i * cell + 2, y: height - 1 - h, width: cell - 4, height: h,
            fill: typeof colour === "function" ? colour(i) : colour
        }));
    });
    return svg;
}

// The strip of tracks: residue numbers, sequence, each method's blocks and values and, for
// an ensemble, Neq. Its cells are kept per residue in chain.cellsByResidue; pointing at one
// hovers its residue.
function trackStrip(chain) {
    var residues = chain.residues;
    var strip = make("div", "mv-strip");
    var rows = make("div", "mv-rows");
    function addRow(name, element) {
        rows.appendChild(make("div", "mv-row-name", name));
        rows.appendChild(element);
    }
    addRow("residue", rulerTrack(residues));
    addRow("sequence", cellTrack(chain, "mv-track mv-sequence", function (residue) {
        return make("span", "mv-cell", residue.aa);
    }));
    METHODS.forEach(function (method) {
        addRow(method.name, blockTrack(chain, method));
    });
    METHODS.forEach(function (method) {
        var values = residues.map(function (r) { return r[method.key]; });
        var top = maximum(values, method.key === "rmsd" ? 1 : 30);
        addRow(method.name + " " + method.unit, barPlot(values, CELL_WIDTH, 36, function (i) {
            return blockColour(residues[i][method.key + "_block"]);
        }, top));
    });
    if (chain.ensemble) {
        METHODS.forEach(function (method) {
            var values = residues.map(function (r) { return r[method.key + "_neq"]; });
            addRow("Neq " + method.name, barPlot(values, CELL_WIDTH, 36, function (i) {
                return neqColour(values[i], chain.neqTop);
            }, chain.neqTop));
        });
    }
    strip.appendChild(rows);
    rows.addEventListener("mouseover", function (event) {
        var cell = event.target.closest("[data-i]");
        if (cell) {
            hover(chain, Number(cell.dataset.i), "tracks");
        }
    });
    rows.addEventListener("mouseleave", function () {
        hover(chain, null, "tracks");
    });
    return strip;
}

// The residue numbers, every tenth residue's.
function rulerTrack(residues) {
    var ruler = make("div", "mv-track mv-ruler");
    residues.forEach(function (residue, i) {
        ruler.appendChild(make("span", "mv-cell", i % 10 === 0 ? residue.label : ""));
    });
    return ruler;
}

// A track of one cell per residue, cellOf(residue) made, each kept with its residue.
function cellTrack(chain, className, cellOf) {
    var track = make("div", className);
    chain.residues.forEach(function (residue, i) {
        var cell = cellOf(residue);
        cell.dataset.i = String(i);
        track.appendChild(cell);
        chain.cellsByResidue[i].push(cell);
    });
    return track;
}

// A block's cell: its letter on its colour (no letter for no block).
function blockCell(letter) {
    var cell = make("span", "mv-cell mv-block" +
        (LIGHT_BLOCKS.indexOf(letter) !== -1 || letter === "Z" ? " mv-light" : ""),
        letter === "Z" ? "" : letter);
    cell.dataset.block = letter;
    cell.style.background = blockColour(letter);
    return cell;
}

// A method's blocks, one coloured cell with its letter per residue (none for no block).
function blockTrack(chain, method) {
    var track = cellTrack(chain, "mv-track mv-blocks", function (residue) {
        return blockCell(residue[method.key + "_block"]);
    });
    track.dataset.method = method.key;
    return track;
}

