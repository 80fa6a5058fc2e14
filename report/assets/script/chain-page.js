// ---- chain page: one chain's blocks along the sequence, in 3D and over time ----

// Draws a chain page from its residues (data) and the rest it shows (page). The page's
// state and actions are window.mirvoxReport (for the tests and the benchmarks): state,
// viewer, hover(i, from), residueColour(i), setColouring(key), showStructure(k).
function renderChain(data, page) {
    var residues = data.residues;
    var ensemble = residues.length > 0 && "rmsd_neq" in residues[0];
    var chain = {
        data: data,
        page: page,
        residues: residues,
        ensemble: ensemble,
        neqTop: ensemble ? neqScaleTop(residues) : 2,
        state: { colouring: "rmsd", hovered: null, structure: 0, viewer: null, model: null },
        cellsByResidue: residues.map(function () { return []; }),
        // filled as the page is drawn: the residue's values, the tracks' strip, the Neq
        // colour scale
        info: null,
        strip: null,
        neqLegend: null
    };
    var report = {
        state: chain.state,
        hover: function (i, from) { hover(chain, i, from); },
        residueColour: function (i) { return residueColour(chain, i); },
        setColouring: function (key) { setColouring(chain, key); },
        showStructure: function (k) { showStructure(chain, k); }
    };
    window.mirvoxReport = report;

    document.title = page.title;
    var body = document.body;
    chainHeading(body, chain);
    body.appendChild(make("h2", null, "Structure"));
    var viewerBox = make("div", "mv-viewer");
    viewerBox.id = "mv-viewer";
    var area = make("div", "mv-view-area");
    area.appendChild(viewerBox);
    area.appendChild(viewControls(chain));
    body.appendChild(area);
    body.appendChild(make("h2", null, "Blocks along the sequence"));
    legend(body);
    chain.strip = trackStrip(chain);
    body.appendChild(chain.strip);
    dynamicsSection(body, chain);
    pictureSection(body, page);
    startView(chain, viewerBox);
    if (chain.state.viewer) {
        report.viewer = chain.state.viewer;
    }
    document.body.dataset.colouring = chain.state.colouring;
    document.body.dataset.ready = "chain";
}

// The top of the Neq colour scale: the largest Neq of either method rounded up, 2 at least.
function neqScaleTop(residues) {
    return Math.max(2, Math.ceil(Math.max(
        maximum(residues.map(function (r) { return r.rmsd_neq; }), 1),
        maximum(residues.map(function (r) { return r.rmsda_neq; }), 1))));
}

// The link back to the index, the title and a line of facts about the chain.
function chainHeading(body, chain) {
    var page = chain.page;
    var data = chain.data;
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
        " \u00b7 " + chain.residues.length + " residues" +
        (page.model_count > 1 ? " \u00b7 " + page.model_count + " " + page.models_word : "")));
    body.appendChild(facts);
}

// Beside the 3D view: the colouring, the structure shown, the Neq scale and the values of
// the residue pointed at.
function viewControls(chain) {
    var controls = make("div", "mv-controls");
    controls.appendChild(colouringChoice(chain));
    var structures = chain.page.structures;
    if (structures.length > 1) {
        controls.appendChild(structureChoice(chain));
    } else if (structures.length === 1) {
        controls.appendChild(make("div", "mv-muted", structures[0].name));
    }
    chain.neqLegend = neqScale(chain.neqTop);
    controls.appendChild(chain.neqLegend);
    chain.info = make("div", "mv-info");
    chain.info.id = "mv-info";
    chain.info.textContent = "Point at a residue in the tracks or the structure.";
    controls.appendChild(chain.info);
    return controls;
}

// Radio buttons: colour by each method's blocks, for an ensemble also by its Neq.
function colouringChoice(chain) {
    var colouring = make("fieldset");
    colouring.appendChild(make("legend", null, "Colour by"));
    var choices = [["rmsd", "RMSD blocks"], ["rmsda", "RMSDA blocks"]];
    if (chain.ensemble) {
        choices.push(["neq_rmsd", "Neq (RMSD)"], ["neq_rmsda", "Neq (RMSDA)"]);
    }
    choices.forEach(function (choice) {
        var label = make("label");
        var radio = make("input");
        radio.type = "radio";
        radio.name = "mv-colouring";
        radio.value = choice[0];
        radio.id = "mv-colour-" + choice[0];
        radio.checked = choice[0] === chain.state.colouring;
        radio.addEventListener("change", function () {
            setColouring(chain, choice[0]);
        });
        label.appendChild(radio);
        label.appendChild(document.createTextNode(" " + choice[1]));
        colouring.appendChild(label);
        colouring.appendChild(make("br"));
    });
    return colouring;
}

// A selector of the structure the 3D view shows.
function structureChoice(chain) {
    var page = chain.page;
    var pick = make("label", null, page.structure_word + " ");
    var select = make("select");
    select.id = "mv-structure";
    page.structures.forEach(function (structure, k) {
        var option = make("option", null, structure.name);
        option.value = String(k);
        select.appendChild(option);
    });
    select.addEventListener("change", function () {
        showStructure(chain, Number(select.value));
    });
    pick.appendChild(select);
    return pick;
}

// The Neq colour scale from 1 to top, hidden until the view is coloured by Neq.
function neqScale(top) {
    var scale = make("div");
    scale.id = "mv-neq-legend";
    scale.hidden = true;
    scale.appendChild(make("div", null, "Neq"));
    scale.appendChild(make("div", "mv-gradient"));
    var labels = make("div", "mv-gradient-labels");
    labels.appendChild(make("span", null, "1"));
    labels.appendChild(make("span", null, String((1 + top) / 2)));
    labels.appendChild(make("span", null, String(top)));
    scale.appendChild(labels);
    return scale;
}

// The pictures written beside the page (block maps and logos of an ensemble).
function pictureSection(body, page) {
    if (page.pictures.length === 0) {
        return;
    }
    body.appendChild(make("h2", null, "Block map and logo of the " + page.models_word));
    var pictures = make("div", "mv-pictures");
    var stem = readJson("mirvox-stem") || "";
    page.pictures.forEach(function (picture) {
        var image = make("img");
        image.src = stem + picture.file;
        image.alt = picture.name;
        image.loading = "lazy";
        pictures.appendChild(image);
    });
    body.appendChild(pictures);
}

// The values of residue i as the residue line says them.
function residueText(chain, i) {
    var r = chain.residues[i];
    var parts = [(r.label || "(no coordinates)") + " " + r.aa];
    METHODS.forEach(function (method) {
        var text = method.name + " " + r[method.key + "_block"];
        if (r[method.key] !== null) {
            text += " " + formatNumber(r[method.key], method.decimals) + " " + method.unit;
        }
        if (chain.ensemble) {
            text += " (Neq " + formatNumber(r[method.key + "_neq"], 3) + ")";
        }
        parts.push(text);
    });
    return "#" + (i + 1) + ": " + parts.join(" \u00b7 ");
}

// Residue i's colour in the 3D view: its block of the method chosen, or its Neq.
function residueColour(chain, i) {
    var r = chain.residues[i];
    var colouring = chain.state.colouring;
    if (colouring === "rmsd" || colouring === "rmsda") {
        return blockColour(r[colouring + "_block"]);
    }
    return neqColour(r[colouring.slice(4) + "_neq"], chain.neqTop);
}

// Highlights residue i (null: none) in the tracks, the heatmaps and the 3D view and shows
// its values; from: where it was pointed at ("tracks", "structure" or "dynamics").
function hover(chain, i, from) {
    var state = chain.state;
    var cells = chain.cellsByResidue;
    if (state.hovered !== null && cells[state.hovered]) {
        cells[state.hovered].forEach(function (cell) {
            cell.classList.remove("mv-hover");
        });
    }
    state.hovered = i;
    state.hoveredFrom = i === null ? null : from;
    if (i !== null) {
        cells[i].forEach(function (cell) {
            cell.classList.add("mv-hover");
        });
        chain.info.textContent = residueText(chain, i);
        if (from !== "tracks" && cells[i][0].scrollIntoView) {
            chain.strip.scrollLeft = cells[i][0].offsetLeft - chain.strip.clientWidth / 2;
        }
    }
    markIn3d(chain, i);
}

// ---- chain page: the 3D view, one structure at a time, cartoon coloured per residue ----

// The view in its box, showing the first structure; a note instead when there is none.
function startView(chain, box) {
    if (chain.page.structures.length === 0) {
        box.appendChild(make("p", "mv-muted", "No coordinates to show."));
        return;
    }
    chain.state.viewer = createViewer(box);
    if (chain.state.viewer) {
        showStructure(chain, 0);
    }
}

// Marks residue i (null: none) by a sphere on its CA.
function markIn3d(chain, i) {
    var viewer = chain.state.viewer;
    if (!viewer) {
        return;
    }
    viewer.removeAllShapes();
    if (i !== null && chain.state.model) {
        sphereOnCa(viewer, chain.state.model, i + 1, POINTED_MARK);
    }
    viewer.render();
}

function styleStructure(chain) {
    drawCartoon(chain.state.viewer, function (i) { return residueColour(chain, i); });
    chain.state.viewer.render();
}

// Colours the view by key: "rmsd" or "rmsda" (blocks), "neq_rmsd" or "neq_rmsda".
function setColouring(chain, key) {
    chain.state.colouring = key;
    chain.neqLegend.hidden = key.indexOf("neq") !== 0;
    document.body.dataset.colouring = key;
    if (chain.state.viewer) {
        styleStructure(chain);
    }
}

// Shows structure k of the page (the structures number residues by their place from 1).
function showStructure(chain, k) {
    var state = chain.state;
    var viewer = state.viewer;
    state.structure = k;
    viewer.removeAllModels();
    state.model = viewer.addModel(structureCif(chain.page.structures[k].atoms, chain.residues),
                                  "cif");
    hoverResidues(viewer, function (i) {
        hover(chain, i, "structure");
    });
    styleStructure(chain);
    viewer.zoomTo();
    markIn3d(chain, state.hovered);
}

