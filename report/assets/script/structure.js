// ---- structures for the 3D view ----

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

