// SPDX-License-Identifier: MIT
// What one chain page of the HTML report shows: its residues with their blocks and values,
// the structures of its 3D view and the pictures written beside it.
#pragma once

#include <string>
#include <vector>

#include "ensemble/ensemble_outputs.h"

// One residue of a chain page. Numbers are JSON numbers written with the tables' digits
// (RMSD 3 decimals in Å, RMSDA 2 in degrees, Neq 3), or "null" where there is none.
struct Report_residue {
    std::string label;  // residue number with insertion code; empty without coordinates
    char aa = 'X';
    char rmsd_block = 'Z';  // A..P, Z where there is none
    std::string rmsd = "null";
    char rmsda_block = 'Z';
    std::string rmsda = "null";
    std::string rmsd_neq = "null";  // written for ensembles only
    std::string rmsda_neq = "null";
};

// A structure the 3D view can show: its backbone as the JSON array backbone_json gives.
struct Report_structure {
    std::string name;   // as the view's selector shows it
    std::string atoms;  // JSON array
};

// A picture of a chain page, written beside it; its name is the part after the page's stem,
// ".RMSD.map.svg" and the like.
using Report_picture = Svg_picture;

// Everything one chain page shows.
struct Report_chain {
    std::string file;   // as the FASTA records name it
    std::string chain;  // author chain name
    int model = 1;      // the model (or frame) whose blocks are shown
    int model_count = 1;
    bool ensemble = false;  // the residues carry Neq
    bool trajectory = false;
    std::vector<Report_residue> residues;
    std::vector<Report_structure> structures;
    std::vector<Report_picture> pictures;
    // Blocks over time (Neq per window and change points, per method) as the JSON the page's
    // script draws as a heatmap; empty for none.
    std::string dynamics;
    // The page up to its end (chain_page_body), when made beforehand: a worker thread makes
    // it while the writer writes the pages in order. Empty: the writer makes it.
    std::string page_without_end;
};
