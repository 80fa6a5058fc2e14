# SPDX-License-Identifier: MIT
"""Sphinx configuration of the documentation site (built by `make docs` into build/docs/html).

The Python API and mirvox-traj's options are read from the built package (PYTHONPATH), the
C++ tools' help texts from the built executables (MIRVOX_BIN_DIR, see _ext/program_output.py).
"""

import sys
from pathlib import Path

DOCS = Path(__file__).resolve().parent
sys.path.insert(0, str(DOCS / "_ext"))

project = "MIRVOX"
release = (DOCS.parent / "VERSION").read_text().strip()
version = release

extensions = [
    "myst_parser",
    "numpydoc",
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "sphinxarg.ext",
    "program_output",
]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build"]
myst_heading_anchors = 3
# {{ release }} in the pages is the release number.
myst_enable_extensions = ["substitution"]
myst_substitutions = {"release": release}
# Quotes and ellipses only: "--" stays two hyphens, so option names can be copied into a shell.
smartquotes_action = "qe"
numpydoc_show_class_members = False
numpydoc_class_members_toctree = False
autodoc_member_order = "bysource"
autodoc_typehints = "none"
html_theme = "alabaster"
html_static_path = []

# The doctests run from the repository's top: paths as in the README (examples/1hpv.pdb,
# ../shared/pdb/...). MDAnalysis's warnings about what a file lacks are not part of the
# examples' output.
doctest_global_setup = """
import warnings
warnings.simplefilter("ignore")
"""
