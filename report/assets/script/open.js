// SPDX-License-Identifier: MIT
// Renders the pages of a MIRVOX report from the JSON embedded in them: the run's index
// (script #mirvox-index), one chain (#mirvox-data: the residues; #mirvox-page: structures,
// pictures, title; #mirvox-stem: the page's file name without .html, which starts the names
// of its pictures), a comparison page (#mirvox-compare: its 3D views; its tables are in the
// page) or a search's query (#mirvox-search: its hits and their alignments). Every name from
// the input is set as text, never parsed as markup.
// The 3D view uses 3Dmol.js (assets/3Dmol-min.js), loaded before this file.
// Built by report/assets.cmake from the parts in report/assets/script, this one first and
// start.js last; the parts share this function's scope.
(function () {
"use strict";

