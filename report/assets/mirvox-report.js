// SPDX-License-Identifier: MIT
// Renders the pages of a MIRVOX report from the JSON embedded in them: the run's index
// (script #mirvox-index), one chain (#mirvox-data: the residues; #mirvox-page: structures,
// pictures, title; #mirvox-stem: the page's file name without .html, which starts the names
// of its pictures) or the 3D views of a comparison page (#mirvox-compare). Every name from
// the input is set as text, never parsed as markup.
// The 3D view uses 3Dmol.js (assets/3Dmol-min.js), loaded before this file.
(function () {
    "use strict";

    // The colours of the SVG pictures, blocks A..P, and the grey of no block.
    var BLOCK_COLOURS = {
@MIRVOX_SCRIPT_BLOCK_COLOURS@
    };
    var NO_BLOCK_COLOUR = "@MIRVOX_NO_BLOCK_COLOUR@";
    // Blocks whose letter reads better in black than in white.
    var LIGHT_BLOCKS = "@MIRVOX_DARK_LETTERS@";
    var METHODS = [
        { key: "rmsd", name: "RMSD", unit: "\u00c5", decimals: 3 },
        { key: "rmsda", name: "RMSDA", unit: "\u00b0", decimals: 2 }
    ];

    function readJson(id) {
        var element = document.getElementById(id);
        return element ? JSON.parse(element.textContent) : null;
    }

    // An element with a class and text content (never markup).
    function make(tag, className, text) {
        var element = document.createElement(tag);
        if (className) {
            element.className = className;
        }
        if (text !== undefined && text !== null) {
            element.textContent = String(text);
        }
        return element;
    }

    function blockColour(letter) {
        return BLOCK_COLOURS[letter] || NO_BLOCK_COLOUR;
    }

    function formatNumber(value, decimals) {
        return value === null || value === undefined ? "\u2013" : value.toFixed(decimals);
    }

    function legend(container) {
        var box = make("div", "mv-legend");
        Object.keys(BLOCK_COLOURS).concat(["Z"]).forEach(function (letter) {
            var item = make("span", "mv-legend-item");
            var swatch = make("span", "mv-swatch");
            swatch.style.background = blockColour(letter);
            item.appendChild(swatch);
            item.appendChild(document.createTextNode(letter === "Z" ? "no block (Z)" : letter));
            box.appendChild(item);
        });
        container.appendChild(box);
    }

    // ---- index page ----

    function renderIndex(index) {
        document.title = index.title;
        var body = document.body;
        body.appendChild(make("h1", null, index.title));
        body.appendChild(make("div", "mv-command", index.command));
        body.appendChild(make("p", "mv-muted", "Written " + index.date));
        var counts = index.counts;
        var summary = make("div", "mv-summary");
        [["files", counts.files], ["ok", counts.ok], ["without chain", counts.no_chain],
         ["failed", counts.failed], ["chains assigned", counts.chains],
         ["chains skipped", counts.skipped]].forEach(function (pair) {
            var item = make("span");
            item.appendChild(make("b", null, pair[1]));
            item.appendChild(document.createTextNode(" " + pair[0]));
            summary.appendChild(item);
        });
        body.appendChild(summary);

        var filter = make("input", "mv-filter");
        filter.type = "search";
        filter.id = "mv-filter";
        filter.placeholder = "Filter rows: type part of a file, chain, status or message";
        body.appendChild(filter);

        var columns = [
            { key: "file", name: "file" }, { key: "chain", name: "chain" },
            { key: "models", name: "models", number: true },
            { key: "length", name: "length", number: true },
            { key: "status", name: "status" }, { key: "message", name: "message" },
            { key: "m", name: "M %", number: true }, { key: "d", name: "D %", number: true },
            { key: "other", name: "other %", number: true }, { key: "page", name: "page" }
        ];
        var table = make("table", "mv-table");
        table.id = "mv-index";
        var head = make("thead");
        var headRow = make("tr");
        columns.forEach(function (column) {
            var th = make("th", null, column.name);
            th.dataset.key = column.key;
            headRow.appendChild(th);
        });
        head.appendChild(headRow);
        table.appendChild(head);
        var tbody = make("tbody");
        var fragment = document.createDocumentFragment();
        var entries = index.rows.map(function (row, order) {
            var tr = make("tr", "mv-status-" + row.status);
            columns.forEach(function (column) {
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
            fragment.appendChild(tr);
            var text = [row.file, row.chain, row.status, row.message].join("\u0000");
            return { row: row, tr: tr, order: order, text: text.toLowerCase() };
        });
        tbody.appendChild(fragment);
        table.appendChild(tbody);
        body.appendChild(table);

        filter.addEventListener("input", function () {
            var words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
            entries.forEach(function (entry) {
                entry.tr.hidden = !words.every(function (word) {
                    return entry.text.indexOf(word) !== -1;
                });
            });
        });
        headRow.addEventListener("click", function (event) {
            var th = event.target.closest("th");
            if (!th) {
                return;
            }
            var key = th.dataset.key;
            var descending = th.dataset.sort === "ascending";
            Array.prototype.forEach.call(headRow.children, function (other) {
                delete other.dataset.sort;
            });
            th.dataset.sort = descending ? "descending" : "ascending";
            var sign = descending ? -1 : 1;
            entries.sort(function (a, b) {
                var x = a.row[key];
                var y = b.row[key];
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
                sorted.appendChild(entry.tr);
            });
            tbody.appendChild(sorted);
        });
        // when the table is drawn, in ms since the page was requested (for the benchmarks)
        document.body.dataset.readyMs = String(Math.round(performance.now()));
        document.body.dataset.ready = "index";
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

    // ---- chain page ----

    var RESIDUE_NAMES = {
        A: "ALA", C: "CYS", D: "ASP", E: "GLU", F: "PHE", G: "GLY", H: "HIS", I: "ILE",
        K: "LYS", L: "LEU", M: "MET", N: "ASN", P: "PRO", Q: "GLN", R: "ARG", S: "SER",
        T: "THR", V: "VAL", W: "TRP", Y: "TYR"
    };

    // One atom row of the structure's mmCIF text (the loop's columns in structureCif).
    function atomLine(serial, name, residue, number, xyz) {
        return "ATOM " + serial + " " + name.charAt(0) + " " + name + " " + residue + " A " +
            number + " " + xyz.map(function (v) { return v.toFixed(3); }).join(" ") + "\n";
    }

    // The carbonyl O of a residue: in the plane of its CA and C and the next N, on the
    // bisector of the angle away from both, 1.23 A from C. The cartoon is oriented by it.
    function carbonylOxygen(ca, c, nextN) {
        function unit(v) {
            var norm = Math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            return norm > 0 ? v.map(function (x) { return x / norm; }) : [0, 0, 0];
        }
        var u = unit([c[0] - ca[0], c[1] - ca[1], c[2] - ca[2]]);
        var v = unit([c[0] - nextN[0], c[1] - nextN[1], c[2] - nextN[2]]);
        var w = unit([u[0] + v[0], u[1] + v[1], u[2] + v[2]]);
        return [c[0] + 1.23 * w[0], c[1] + 1.23 * w[1], c[2] + 1.23 * w[2]];
    }

    // mmCIF text of a structure's compact backbone: per residue its place in the page
    // (1-based) and N, CA, C coordinates; residues numbered by their place, which mmCIF,
    // unlike the PDB format's four columns, allows past 9999.
    var CIF_HEAD = "data_mirvox\nloop_\n" + ["group_PDB", "id", "type_symbol", "auth_atom_id",
        "auth_comp_id", "auth_asym_id", "auth_seq_id", "Cartn_x", "Cartn_y", "Cartn_z"]
        .map(function (name) { return "_atom_site." + name + "\n"; }).join("");

    function structureCif(atoms, residues) {
        var lines = [CIF_HEAD];
        var serial = 0;
        for (var k = 0; k + 10 <= atoms.length; k += 10) {
            var number = atoms[k];
            var residue = residues[number - 1];
            var name = (residue && RESIDUE_NAMES[residue.aa]) || "UNK";
            var n = atoms.slice(k + 1, k + 4);
            var ca = atoms.slice(k + 4, k + 7);
            var c = atoms.slice(k + 7, k + 10);
            lines.push(atomLine(++serial, "N", name, number, n));
            lines.push(atomLine(++serial, "CA", name, number, ca));
            lines.push(atomLine(++serial, "C", name, number, c));
            if (k + 20 <= atoms.length && atoms[k + 10] === number + 1) {
                lines.push(atomLine(++serial, "O", name, number,
                                    carbonylOxygen(ca, c, atoms.slice(k + 11, k + 14))));
            }
        }
        return lines.join("");
    }

    // Blue (low) over white to red (high) for Neq from 1 to top.
    function neqColour(neq, top) {
        if (neq === null || neq === undefined) {
            return NO_BLOCK_COLOUR;
        }
        var t = top > 1 ? Math.min(Math.max((neq - 1) / (top - 1), 0), 1) : 0;
        var low = [44, 95, 184];
        var high = [198, 40, 40];
        var end = t < 0.5 ? low : high;
        var s = t < 0.5 ? 1 - 2 * t : 2 * t - 1;
        var rgb = end.map(function (c) {
            return Math.round(255 + (c - 255) * s);
        });
        return "rgb(" + rgb.join(",") + ")";
    }

    function svgElement(tag, attributes) {
        var element = document.createElementNS("http://www.w3.org/2000/svg", tag);
        Object.keys(attributes).forEach(function (name) {
            element.setAttribute(name, attributes[name]);
        });
        return element;
    }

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

    function maximum(values, floor) {
        return values.reduce(function (top, v) {
            return v !== null && v !== undefined && v > top ? v : top;
        }, floor);
    }

    function renderChain(data, page) {
        var residues = data.residues;
        var ensemble = residues.length > 0 && "rmsd_neq" in residues[0];
        var cellWidth = 14;
        var state = { colouring: "rmsd", hovered: null, structure: 0, viewer: null, model: null };
        var report = { state: state };
        window.mirvoxReport = report;

        document.title = page.title;
        var body = document.body;
        if (page.index) {
            var back = make("a", null, "\u2190 all chains of the run");
            back.href = page.index;
            body.appendChild(back);
        }
        body.appendChild(make("h1", null, page.title));
        var facts = make("p", "mv-muted");
        facts.appendChild(document.createTextNode("file "));
        facts.appendChild(make("span", "mv-mono mv-file-name", data.file));
        facts.appendChild(document.createTextNode(
            " \u00b7 chain " + data.chain + " \u00b7 blocks of " + page.shown + " " + data.model +
            " \u00b7 " + residues.length + " residues" +
            (page.model_count > 1 ? " \u00b7 " + page.model_count + " " + page.models_word : "")));
        body.appendChild(facts);

        // 3D view and its controls
        body.appendChild(make("h2", null, "Structure"));
        var area = make("div", "mv-view-area");
        var viewerBox = make("div", "mv-viewer");
        viewerBox.id = "mv-viewer";
        area.appendChild(viewerBox);
        var controls = make("div", "mv-controls");
        var colouring = make("fieldset");
        colouring.appendChild(make("legend", null, "Colour by"));
        var choices = [["rmsd", "RMSD blocks"], ["rmsda", "RMSDA blocks"]];
        if (ensemble) {
            choices.push(["neq_rmsd", "Neq (RMSD)"], ["neq_rmsda", "Neq (RMSDA)"]);
        }
        choices.forEach(function (choice) {
            var label = make("label");
            var radio = make("input");
            radio.type = "radio";
            radio.name = "mv-colouring";
            radio.value = choice[0];
            radio.id = "mv-colour-" + choice[0];
            radio.checked = choice[0] === state.colouring;
            radio.addEventListener("change", function () {
                setColouring(choice[0]);
            });
            label.appendChild(radio);
            label.appendChild(document.createTextNode(" " + choice[1]));
            colouring.appendChild(label);
            colouring.appendChild(make("br"));
        });
        controls.appendChild(colouring);
        if (page.structures.length > 1) {
            var pick = make("label", null, page.structure_word + " ");
            var select = make("select");
            select.id = "mv-structure";
            page.structures.forEach(function (structure, k) {
                var option = make("option", null, structure.name);
                option.value = String(k);
                select.appendChild(option);
            });
            select.addEventListener("change", function () {
                showStructure(Number(select.value));
            });
            pick.appendChild(select);
            controls.appendChild(pick);
        } else if (page.structures.length === 1) {
            controls.appendChild(make("div", "mv-muted", page.structures[0].name));
        }
        var neqLegend = make("div");
        neqLegend.id = "mv-neq-legend";
        neqLegend.hidden = true;
        var neqTop = ensemble ? Math.max(2, Math.ceil(Math.max(
            maximum(residues.map(function (r) { return r.rmsd_neq; }), 1),
            maximum(residues.map(function (r) { return r.rmsda_neq; }), 1)))) : 2;
        neqLegend.appendChild(make("div", null, "Neq"));
        neqLegend.appendChild(make("div", "mv-gradient"));
        var labels = make("div", "mv-gradient-labels");
        labels.appendChild(make("span", null, "1"));
        labels.appendChild(make("span", null, String((1 + neqTop) / 2)));
        labels.appendChild(make("span", null, String(neqTop)));
        neqLegend.appendChild(labels);
        controls.appendChild(neqLegend);
        var info = make("div", "mv-info");
        info.id = "mv-info";
        info.textContent = "Point at a residue in the tracks or the structure.";
        controls.appendChild(info);
        area.appendChild(controls);
        body.appendChild(area);

        // tracks
        body.appendChild(make("h2", null, "Blocks along the sequence"));
        legend(body);
        var strip = make("div", "mv-strip");
        var rows = make("div", "mv-rows");
        var cellsByResidue = residues.map(function () { return []; });
        function addRow(name, element) {
            rows.appendChild(make("div", "mv-row-name", name));
            rows.appendChild(element);
        }
        var ruler = make("div", "mv-track mv-ruler");
        residues.forEach(function (residue, i) {
            var cell = make("span", "mv-cell", i % 10 === 0 ? residue.label : "");
            ruler.appendChild(cell);
        });
        addRow("residue", ruler);
        var sequence = make("div", "mv-track mv-sequence");
        residues.forEach(function (residue, i) {
            var cell = make("span", "mv-cell", residue.aa);
            cell.dataset.i = String(i);
            sequence.appendChild(cell);
            cellsByResidue[i].push(cell);
        });
        addRow("sequence", sequence);
        METHODS.forEach(function (method) {
            var track = make("div", "mv-track mv-blocks");
            track.dataset.method = method.key;
            residues.forEach(function (residue, i) {
                var letter = residue[method.key + "_block"];
                var cell = make("span", "mv-cell mv-block" +
                    (LIGHT_BLOCKS.indexOf(letter) !== -1 || letter === "Z" ? " mv-light" : ""),
                    letter === "Z" ? "" : letter);
                cell.dataset.i = String(i);
                cell.dataset.block = letter;
                cell.style.background = blockColour(letter);
                track.appendChild(cell);
                cellsByResidue[i].push(cell);
            });
            addRow(method.name, track);
        });
        METHODS.forEach(function (method) {
            var values = residues.map(function (r) { return r[method.key]; });
            var top = maximum(values, method.key === "rmsd" ? 1 : 30);
            addRow(method.name + " " + method.unit, barPlot(values, cellWidth, 36, function (i) {
                return blockColour(residues[i][method.key + "_block"]);
            }, top));
        });
        if (ensemble) {
            METHODS.forEach(function (method) {
                var values = residues.map(function (r) { return r[method.key + "_neq"]; });
                addRow("Neq " + method.name, barPlot(values, cellWidth, 36, function (i) {
                    return neqColour(values[i], neqTop);
                }, neqTop));
            });
        }
        strip.appendChild(rows);
        body.appendChild(strip);
        rows.addEventListener("mouseover", function (event) {
            var cell = event.target.closest("[data-i]");
            if (cell) {
                hover(Number(cell.dataset.i), "tracks");
            }
        });
        rows.addEventListener("mouseleave", function () {
            hover(null, "tracks");
        });

        // blocks over time: per method a heatmap of Neq per residue (across, aligned with the
        // tracks' cells) and window (down), the changes marked; pointing at a cell or a change
        // highlights its residue everywhere.
        var dynamics = page.dynamics && page.dynamics.methods ? page.dynamics.methods : [];
        if (dynamics.length > 0) {
            body.appendChild(make("h2", null, "Blocks over time"));
            var dynamicsBox = make("div", "mv-dynamics");
            dynamicsBox.id = "mv-dynamics";
            // the change pointed at, on a line of its own height so that nothing moves
            var changeInfo = make("div", "mv-change-info", "Point at a change \u25bc.");
            changeInfo.id = "mv-change-info";
            dynamicsBox.appendChild(changeInfo);
            dynamics.forEach(function (entry) {
                dynamicsBox.appendChild(dynamicsHeatmap(entry));
            });
            body.appendChild(dynamicsBox);
            dynamicsBox.addEventListener("mouseover", function (event) {
                var mark = event.target.closest("[data-i]");
                if (!mark) {
                    return;
                }
                hover(Number(mark.dataset.i), "dynamics");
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
                hover(null, "dynamics");
            });
        }

        function dynamicsHeatmap(entry) {
            var figure = make("figure", "mv-heatmap");
            var windows = entry.neq.length;
            var left = 64;
            var rowHeight = Math.max(3, Math.min(14, Math.floor(360 / Math.max(windows, 1))));
            var width = left + residues.length * cellWidth;
            var height = windows * rowHeight + 4;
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
                        x: left - 4, y: w * rowHeight + rowHeight / 2 + 4,
                        "text-anchor": "end", "font-size": 10
                    });
                    label.textContent = String(entry.first[w]);
                    svg.appendChild(label);
                }
                row.forEach(function (value, i) {
                    var cell = svgElement("rect", {
                        x: left + i * cellWidth, y: w * rowHeight, width: cellWidth,
                        height: rowHeight, fill: neqColour(value, top)
                    });
                    cell.dataset.i = String(i);
                    svg.appendChild(cell);
                });
            });
            var first = entry.first.length > 0 ? entry.first[0] : 0;
            var span = entry.last.length > 0 ? entry.last[entry.last.length - 1] - first + 1 : 1;
            entry.changes.forEach(function (change, c) {
                var x = left + (change[0] + 0.5) * cellWidth;
                var y = Math.min(Math.max((change[1] - first) / span, 0), 1) * windows *
                    rowHeight;
                var mark = svgElement("path", {
                    d: "M" + x + " " + y + " l-5 -5 h10z", fill: "#000000", stroke: "#ffffff",
                    "stroke-width": 0.8, "class": "mv-change"
                });
                mark.dataset.i = String(change[0]);
                mark.dataset.change = String(c);
                mark.dataset.method = String(dynamics.indexOf(entry));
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

        if (page.pictures.length > 0) {
            body.appendChild(make("h2", null, "Block map and logo of the " + page.models_word));
            var pictures = make("div", "mv-pictures");
            page.pictures.forEach(function (picture) {
                var image = make("img");
                image.src = (readJson("mirvox-stem") || "") + picture.file;
                image.alt = picture.name;
                image.loading = "lazy";
                pictures.appendChild(image);
            });
            body.appendChild(pictures);
        }

        function residueText(i) {
            var r = residues[i];
            var parts = [(r.label || "(no coordinates)") + " " + r.aa];
            METHODS.forEach(function (method) {
                var text = method.name + " " + r[method.key + "_block"];
                if (r[method.key] !== null) {
                    text += " " + formatNumber(r[method.key], method.decimals) + " " + method.unit;
                }
                if (ensemble) {
                    text += " (Neq " + formatNumber(r[method.key + "_neq"], 3) + ")";
                }
                parts.push(text);
            });
            return "#" + (i + 1) + ": " + parts.join(" \u00b7 ");
        }

        function residueColour(i) {
            var r = residues[i];
            if (state.colouring === "rmsd" || state.colouring === "rmsda") {
                return blockColour(r[state.colouring + "_block"]);
            }
            return neqColour(r[state.colouring.slice(4) + "_neq"], neqTop);
        }
        report.residueColour = residueColour;

        // Highlights residue i (null: none) in both views and shows its values.
        function hover(i, from) {
            if (state.hovered !== null && cellsByResidue[state.hovered]) {
                cellsByResidue[state.hovered].forEach(function (cell) {
                    cell.classList.remove("mv-hover");
                });
            }
            state.hovered = i;
            state.hoveredFrom = i === null ? null : from;
            if (i !== null) {
                cellsByResidue[i].forEach(function (cell) {
                    cell.classList.add("mv-hover");
                });
                info.textContent = residueText(i);
                if (from !== "tracks" && cellsByResidue[i][0].scrollIntoView) {
                    var box = cellsByResidue[i][0];
                    strip.scrollLeft = box.offsetLeft - strip.clientWidth / 2;
                }
            }
            markIn3d(i);
        }
        report.hover = hover;

        // The 3D view: one model at a time, cartoon, coloured per residue (the structure
        // numbers residues 1..n in sequence order).
        function markIn3d(i) {
            var viewer = state.viewer;
            if (!viewer) {
                return;
            }
            viewer.removeAllShapes();
            if (i !== null && state.model) {
                var atoms = state.model.selectedAtoms({ resi: i + 1, atom: "CA" });
                if (atoms.length > 0) {
                    viewer.addSphere({
                        center: { x: atoms[0].x, y: atoms[0].y, z: atoms[0].z },
                        radius: 1.6, color: "#ffd400", opacity: 0.85
                    });
                }
            }
            viewer.render();
        }

        function styleStructure() {
            var viewer = state.viewer;
            viewer.setStyle({}, {
                cartoon: {
                    colorfunc: function (atom) { return residueColour(atom.resi - 1); },
                    thickness: 0.6
                }
            });
            viewer.render();
        }

        function setColouring(key) {
            state.colouring = key;
            neqLegend.hidden = key.indexOf("neq") !== 0;
            document.body.dataset.colouring = key;
            if (state.viewer) {
                styleStructure();
            }
        }
        report.setColouring = setColouring;

        function showStructure(k) {
            var viewer = state.viewer;
            state.structure = k;
            viewer.removeAllModels();
            state.model = viewer.addModel(structureCif(page.structures[k].atoms, residues),
                                          "cif");
            // Hovering is set per atom, so for the atoms of each new model.
            viewer.setHoverable({}, true, function (atom) {
                hover(atom.resi - 1, "structure");
            }, function () {
                hover(null, "structure");
            });
            styleStructure();
            viewer.zoomTo();
            markIn3d(state.hovered);
        }
        report.showStructure = showStructure;

        if (page.structures.length > 0 && window.$3Dmol) {
            var viewer = window.$3Dmol.createViewer(viewerBox, {
                backgroundColor: "white", antialias: true
            });
            state.viewer = viewer;
            report.viewer = viewer;
            viewer.setHoverDuration(50);
            showStructure(0);
        } else {
            viewerBox.appendChild(make("p", "mv-muted", page.structures.length > 0
                ? "No 3D viewer." : "No coordinates to show."));
        }
        document.body.dataset.colouring = state.colouring;
        document.body.dataset.ready = "chain";
    }

    // ---- comparison page: per chain and method a 3D view coloured by JSD ----

    // Fills each placeholder div[data-view=k] of the page with view k: the cartoon coloured
    // per position by the colour the page gives it, changed positions marked by a sphere on
    // their CA, the position's values shown on hover.
    function renderComparison(compare) {
        var report = { views: [] };
        window.mirvoxReport = report;
        var boxes = document.querySelectorAll("div.mv-compare-view[data-view]");
        Array.prototype.forEach.call(boxes, function (box) {
            var view = compare.views[Number(box.dataset.view)];
            if (view) {
                report.views.push(comparisonView(box, view));
            }
        });
        document.body.dataset.ready = "compare";
    }

    function comparisonView(box, view) {
        var residues = view.residues;
        var viewerBox = make("div", "mv-viewer");
        box.appendChild(viewerBox);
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
        [["#bdbdbd", "NA: no JSD"], ["#1f4fd1", "changed position (sphere on CA)"]]
            .forEach(function (pair) {
                var item = make("div");
                var swatch = make("span", "mv-swatch");
                swatch.style.background = pair[0];
                item.appendChild(swatch);
                item.appendChild(document.createTextNode(pair[1]));
                controls.appendChild(item);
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
        var info = make("div", "mv-info", "Point at a residue of the structure.");
        controls.appendChild(info);
        box.appendChild(controls);
        var state = { viewer: null, model: null, hovered: null, mark: null, residues: residues };
        if (!window.$3Dmol) {
            viewerBox.appendChild(make("p", "mv-muted", "No 3D viewer."));
            return state;
        }
        var viewer = window.$3Dmol.createViewer(viewerBox, {
            backgroundColor: "white", antialias: true
        });
        state.viewer = viewer;
        state.model = viewer.addModel(structureCif(view.atoms, residues), "cif");
        viewer.setStyle({}, {
            cartoon: {
                colorfunc: function (atom) {
                    var r = residues[atom.resi - 1];
                    return r ? r.colour : "#bdbdbd";
                },
                thickness: 0.6
            }
        });
        residues.forEach(function (r) {
            var atoms = r.changed ? state.model.selectedAtoms({ resi: r.position, atom: "CA" })
                : [];
            if (atoms.length > 0) {
                viewer.addSphere({
                    center: { x: atoms[0].x, y: atoms[0].y, z: atoms[0].z },
                    radius: 1.0, color: "#1f4fd1", opacity: 0.9
                });
            }
        });
        function text(r) {
            return "position " + r.position + " \u00b7 residue " + (r.label || "NA") + " " +
                r.aa + " \u00b7 JSD " + (r.jsd === null ? "NA" : r.jsd.toFixed(4)) +
                " \u00b7 q " + (r.q === null ? "NA" : String(r.q)) +
                (r.changed ? " \u00b7 changed" : "");
        }
        function hover(i) {
            if (state.mark) {
                viewer.removeShape(state.mark);
                state.mark = null;
            }
            state.hovered = i;
            if (i !== null && residues[i]) {
                info.textContent = text(residues[i]);
                var atoms = state.model.selectedAtoms({ resi: i + 1, atom: "CA" });
                if (atoms.length > 0) {
                    state.mark = viewer.addSphere({
                        center: { x: atoms[0].x, y: atoms[0].y, z: atoms[0].z },
                        radius: 1.6, color: "#ffd400", opacity: 0.85
                    });
                }
            }
            viewer.render();
        }
        state.hover = hover;
        state.text = text;
        viewer.setHoverDuration(50);
        viewer.setHoverable({}, true, function (atom) {
            hover(atom.resi - 1);
        }, function () {
            hover(null);
        });
        viewer.zoomTo();
        viewer.render();
        return state;
    }

    function start() {
        try {
            var index = readJson("mirvox-index");
            if (index) {
                renderIndex(index);
                return;
            }
            var data = readJson("mirvox-data");
            if (data) {
                renderChain(data, readJson("mirvox-page"));
                return;
            }
            var compare = readJson("mirvox-compare");
            if (compare) {
                renderComparison(compare);
            }
        } catch (error) {
            document.body.appendChild(make("p", "mv-error", "The page could not be drawn: " + error));
            throw error;
        }
    }

    start();
})();
