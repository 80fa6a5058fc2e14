# SPDX-License-Identifier: MIT
"""Relating protein chains by their blocks: two chains aligned and superposed (``align``, as
``mirvox-align``), and chains searched against a database of chains (``search``, as
``mirvox-search``). Both need the alignment library (parasail) in the build; without it they
raise :class:`RuntimeError`."""

from mirvox.alignment.block_search import SearchError, search
from mirvox.alignment.pairwise import Alignment, align

__all__ = ["Alignment", "SearchError", "align", "search"]
