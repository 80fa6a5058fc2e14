// ---- 3D viewer: the set-up the chain and comparison pages share ----

// The sphere that marks the residue pointed at.
var POINTED_MARK = { radius: 1.6, color: "#ffd400", opacity: 0.85 };

// A viewer drawn in box, reporting hovering after 50 ms; null without the viewer library,
// the box then saying so.
function createViewer(box) {
    if (!window.$3Dmol) {
        box.appendChild(make("p", "mv-muted", "No 3D viewer."));
        return null;
    }
    var viewer = window.$3Dmol.createViewer(box, {
        backgroundColor: "white", antialias: true
    });
    viewer.setHoverDuration(50);
    return viewer;
}

// Draws the models as a cartoon, each residue in colourOf(its place from 0) (the structures
// number residues by their place from 1).
function drawCartoon(viewer, colourOf) {
    viewer.setStyle({}, {
        cartoon: {
            colorfunc: function (atom) { return colourOf(atom.resi - 1); },
            thickness: 0.6
        }
    });
}

// A sphere (mark: radius, color, opacity) on the CA of residue resi of model; null when
// the model has no such atom.
function sphereOnCa(viewer, model, resi, mark) {
    var atoms = model.selectedAtoms({ resi: resi, atom: "CA" });
    if (atoms.length === 0) {
        return null;
    }
    return viewer.addSphere({
        center: { x: atoms[0].x, y: atoms[0].y, z: atoms[0].z },
        radius: mark.radius, color: mark.color, opacity: mark.opacity
    });
}

// Calls onResidue with the place (from 0) of the residue under the pointer, null when the
// pointer leaves it. Hovering is set per atom, so again for the atoms of each new model.
function hoverResidues(viewer, onResidue) {
    viewer.setHoverable({}, true, function (atom) {
        onResidue(atom.resi - 1);
    }, function () {
        onResidue(null);
    });
}

