// SPDX-License-Identifier: MIT
// mirvox._core: the library's rooms for Python, one binding file per topic (bindings.h).
// Argument checks and conversions only; every step is the C++ library's. Arrays: backbones
// (n, 3, 3) of N, CA, C by x, y, z in Å; RMSD in Å, RMSDA in degrees.
#include <pybind11/pybind11.h>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled core of mirvox: the C++ library and the batch's readers.";
    m.attr("BLOCKS") = bindings::blocks;
    m.attr("__version__") = MIRVOX_VERSION;  // the release number, as mirvox-batch --version
    add_reading_bindings(m);
    add_assignment_bindings(m);
    add_ensemble_bindings(m);
    add_annotation_bindings(m);
    add_report_bindings(m);
#ifdef MIRVOX_ALIGNMENT
    add_alignment_bindings(m);
#endif
#ifdef MIRVOX_SEARCH
    add_search_bindings(m);
#endif
}
