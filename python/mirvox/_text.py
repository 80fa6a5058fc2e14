# SPDX-License-Identifier: MIT
"""Text pieces the package's outputs share: HTML, XML and script-safe JSON escaping, numbers
with the tables' digits, and pieces of output file names."""

from __future__ import annotations

import html
import json
import math
from typing import Optional


def html_text(text: str) -> str:
    """Text for HTML: '&', '<', '>', '"' and "'" as character references."""
    return html.escape(text, quote=True)


def xml_text(text: str) -> str:
    """Text for XML (the SVG pictures): markup characters escaped, control characters as '?'."""
    out = []
    for c in text:
        if c == "&":
            out.append("&amp;")
        elif c == "<":
            out.append("&lt;")
        elif c == ">":
            out.append("&gt;")
        elif c == '"':
            out.append("&quot;")
        elif c == "'":
            out.append("&apos;")
        else:
            out.append("?" if ord(c) < 0x20 else c)
    return "".join(out)


def script_json(value) -> str:
    """JSON for a script element: <, > and & as escapes, so no text can end the element."""
    return (json.dumps(value, ensure_ascii=False, separators=(",", ":"))
            .replace("&", "\\u0026").replace("<", "\\u003c").replace(">", "\\u003e"))


def number_text(value: float, decimals: int) -> Optional[str]:
    """A distance or Neq as the tables write it, None where there is none (NaN)."""
    value = float(value)
    return None if math.isnan(value) else f"{value:.{decimals}f}"


def fixed_or_na(value: float, decimals: int) -> str:
    """A number with the given decimals, "NA" where there is none (NaN)."""
    text = number_text(value, decimals)
    return "NA" if text is None else text


def probability_text(value: float) -> str:
    """A p- or q-value with 3 significant digits, "NA" where there is none (NaN)."""
    return "NA" if math.isnan(value) else f"{value:.3g}"


def time_text(time: float) -> str:
    """A frame time (ps) as the outputs write it: 3 decimals."""
    return f"{time:.3f}"


def svg_number(value: float) -> str:
    """A coordinate with up to 10 significant digits, as the batch's pictures write them."""
    text = f"{value:.10g}"
    return "0" if text == "-0" else text


def file_name_part(text: str) -> str:
    """A piece of an output file name: letters, digits, '.', '-' and '_' kept, else '_'.

    Works on characters: a letter outside ASCII becomes one '_'.
    """
    part = "".join(c if (c.isascii() and c.isalnum()) or c in ".-_" else "_" for c in text)
    return "_" + part if part in ("", ".", "..") else part
