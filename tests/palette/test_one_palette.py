# SPDX-License-Identifier: MIT
"""The block colours are written in data/block_palette.json alone: no other source file of the
project (C++, Python, JavaScript, style, CMake) holds one of its colours or its set of dark letters.
The C++ library, the Python package and the page script take them from the build, so a second
copy would be free to drift from the first."""

import json
import re
import subprocess
from pathlib import Path
from typing import Dict, Iterable, List

import pytest

ROOT = Path(__file__).resolve().parents[2]
PALETTE = Path("data") / "block_palette.json"
SOURCE_SUFFIXES = (".cpp", ".h", ".in", ".py", ".js", ".css", ".cmake")
# Files allowed to hold a palette colour literally (path from the top: reason). None now:
# tests read the palette from the library or from the file.
ALLOWED: Dict[str, str] = {}


def palette_texts(palette: dict) -> List[str]:
    """What a copy would repeat: every colour (without '#') and the dark letters."""
    texts = [colour.lstrip("#").lower() for colour in palette["blocks"].values()]
    texts.append(palette["no_block"].lstrip("#").lower())
    return texts + [palette["dark_letters"]]


def source_files(root: Path) -> List[Path]:
    """The project's tracked source files (the whole tree outside build folders when this is
    not a git checkout)."""
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=root, check=True,
                                capture_output=True).stdout.decode().split("\0")
        paths = [root / name for name in listed if name]
    except (OSError, subprocess.CalledProcessError):
        paths = [p for p in root.rglob("*")
                 if not any(part.startswith((".", "build")) or part == "node_modules"
                            for part in p.relative_to(root).parts)]
    return [p for p in paths
            if p.is_file() and (p.suffix in SOURCE_SUFFIXES or p.name == "CMakeLists.txt")]


def copies(root: Path, files: Iterable[Path], texts: List[str]) -> List[str]:
    """"path:line: text" for every palette text found in the files: colours as six hex digits
    in any case not inside a longer hex run, the dark letters as they are written."""
    colour_pattern = re.compile(
        r"(?<![0-9a-fA-F])(" + "|".join(t for t in texts if len(t) == 6 and
                                         re.fullmatch(r"[0-9a-f]{6}", t)) + r")(?![0-9a-fA-F])",
        re.IGNORECASE)
    letters = [t for t in texts if not re.fullmatch(r"[0-9a-f]{6}", t)]
    found = []
    for path in files:
        name = path.relative_to(root).as_posix()
        if name == PALETTE.as_posix() or name in ALLOWED:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            for match in colour_pattern.finditer(line):
                found.append(f"{name}:{number}: {match.group(0)}")
            found += [f"{name}:{number}: {t}" for t in letters if t and t in line]
    return found


def test_no_second_copy_of_the_palette():
    palette = json.loads((ROOT / PALETTE).read_text())
    files = source_files(ROOT)
    # the scan sees the sources that use the palette (else it would pass on nothing)
    names = {p.relative_to(ROOT).as_posix() for p in files}
    assert {"ensemble/svg_pictures.cpp", "python/mirvox/report.py",
            "report/assets/script/palette.js", "CMakeLists.txt"} <= names
    found = copies(ROOT, files, palette_texts(palette))
    assert not found, ("block colours written outside " + PALETTE.as_posix() +
                       " (take them from the build instead):\n" + "\n".join(found))


def written(template: str, palette: dict) -> str:
    """A line of a would-be source file with the palette's values put in (the templates
    themselves hold none, or this file would be a copy)."""
    hexes = {letter: colour.lstrip("#") for letter, colour in palette["blocks"].items()}
    return template.format(a=hexes["A"], b=hexes["B"], p_upper=hexes["P"].upper(),
                           grey_upper=palette["no_block"].upper(),
                           dark=palette["dark_letters"])


@pytest.mark.parametrize("template", [
    'colours = ("#{a}", "#{b}")',
    'const char* grey = "{grey_upper}";',
    "var colour = 0x{p_upper};",
    'ink = "#000" if letter in "{dark}Z" else "#fff"',
])
def test_a_copy_is_found(tmp_path, template):
    palette = json.loads((ROOT / PALETTE).read_text())
    (tmp_path / "copy.js").write_text("// a picture\n" + written(template, palette) + "\n")
    assert copies(tmp_path, [tmp_path / "copy.js"], palette_texts(palette)) != []


@pytest.mark.parametrize("template", ['fill="#{a}0"', "background: #ffffff;", "x = 1{a}"])
def test_other_colours_are_not_copies(tmp_path, template):
    palette = json.loads((ROOT / PALETTE).read_text())
    (tmp_path / "other.py").write_text(written(template, palette) + "\n")
    assert copies(tmp_path, [tmp_path / "other.py"], palette_texts(palette)) == []
