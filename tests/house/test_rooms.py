# SPDX-License-Identifier: MIT
"""The rooms of the code include only the rooms below them.

Each folder of C++ code is a room with one CMake target. A room may include its own headers and
those of the rooms it builds on; a header from a room above it (or beside it) is a dependency
the layout does not allow, and the CMake target of a room links only the targets of the rooms
it may include. The table below is the map the development page of the docs draws.

The Python package has three floors: the text and command helpers (importing no other module
of the package but the extension), the library modules, and the commands (the modules with a
``main``); no library module imports a command.
"""

import ast
import re
import subprocess
from pathlib import Path
from typing import Dict, List, Set, Tuple

import pytest

ROOT = Path(__file__).resolve().parents[2]

# Room: the rooms its code may include (besides its own). foundation and tool are one level:
# the library writes to the run log, reads the thresholds and names files through tool/.
LIBRARY = {"foundation", "tool"}
ROOMS: Dict[str, Set[str]] = {
    "foundation": {"tool"},
    "tool": {"foundation"},
    "text": set(),
    "reading": {"text"} | LIBRARY,
    "assignment": {"reading", "text"} | LIBRARY,
    "ensemble": {"assignment", "reading", "text"} | LIBRARY,
    "report": {"ensemble", "assignment", "reading", "text"} | LIBRARY,
    "annotation": {"ensemble", "assignment", "reading", "text"} | LIBRARY,
    "batch": {"annotation", "report", "ensemble", "assignment", "reading", "text"} | LIBRARY,
    # block alignment and mirvox-align: chains read and assigned, then aligned
    "alignment": {"assignment", "reading", "text"} | LIBRARY,
    # the block search and mirvox-search: over the alignment room, with report pages
    "search": {"alignment", "report", "ensemble", "assignment", "reading", "text"} | LIBRARY,
    # the Python extension: every library room (alignment and search where parasail is
    # found), no program
    "python/src": {"search", "alignment", "annotation", "report", "ensemble", "assignment",
                   "reading", "text"} | LIBRARY,
}
# CMake target: its room.
TARGETS = {
    "foundation": "foundation", "foundation_runtime": "tool", "tool_core": "tool",
    "text": "text", "reading": "reading", "assignment": "assignment", "ensemble": "ensemble",
    "report": "report", "annotation": "annotation", "batch_core": "batch",
    "mirvox-batch": "batch", "alignment": "alignment", "mirvox-align": "alignment",
    "search": "search", "mirvox-search": "search",
    "_core": "python/src",
}
# The Python package's floors (module names under mirvox/; the rest are library modules).
PY_BASE = {"_text", "_command"}
PY_COMMANDS = {"traj", "compare", "dynamics", "dataset.command", "dataset.__main__"}
PY_EXTENSION = "_core"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LINK = re.compile(r"target_link_libraries\(\s*([\w-]+)\s+(?:PUBLIC|PRIVATE|INTERFACE)?([^)]*)\)",
                  re.S)


def room_of(path: str) -> str:
    """The room a path of the tree belongs to ("" when it is in none)."""
    for room in sorted(ROOMS, key=len, reverse=True):
        if path == room or path.startswith(room + "/"):
            return room
    return ""


def tracked(pattern: str) -> List[str]:
    listed = subprocess.run(["git", "ls-files", "-z", "--", pattern], cwd=ROOT, check=True,
                            capture_output=True).stdout.decode().split("\0")
    return [name for name in listed if name]


def wrong_includes(files: Dict[str, str]) -> List[Tuple[str, str]]:
    """(file, included header) for every include of a room that the map does not allow."""
    wrong = []
    for path, text in files.items():
        room = room_of(path)
        if not room:
            continue
        for header in INCLUDE.findall(text):
            other = room_of(header)
            if other and other != room and other not in ROOMS[room]:
                wrong.append((path, header))
    return wrong


def wrong_links(cmake_texts: Dict[str, str]) -> List[Tuple[str, str]]:
    """(target, linked target) for every link from a room's target to a room it may not use."""
    wrong = []
    for text in cmake_texts.values():
        for target, linked in LINK.findall(text):
            room = TARGETS.get(target)
            if room is None:
                continue
            for other_target in linked.split():
                other = TARGETS.get(other_target)
                if other and other != room and other not in ROOMS[room]:
                    wrong.append((target, other_target))
    return wrong


def imported_modules(text: str) -> Set[str]:
    """The modules of the package a Python text imports (anywhere in it), by dotted name under
    mirvox: "compare" for ``from mirvox.compare import x`` or ``from mirvox import compare``,
    "dataset.command" for ``from mirvox.dataset.command import main`` or ``from
    mirvox.dataset import command`` (with every name imported from a module: it may be a
    submodule)."""
    found = set()
    for node in ast.walk(ast.parse(text)):
        if isinstance(node, ast.ImportFrom) and node.module and node.level == 0:
            parts = node.module.split(".")
            if parts[0] != "mirvox":
                continue
            base = ".".join(parts[1:])
            if base:
                found.add(base)
            found.update(f"{base}.{alias.name}" if base else alias.name
                         for alias in node.names)
        elif isinstance(node, ast.Import):
            for alias in node.names:
                parts = alias.name.split(".")
                if parts[0] == "mirvox" and len(parts) > 1:
                    found.add(".".join(parts[1:]))
    return found


def wrong_imports(modules: Dict[str, str]) -> List[Tuple[str, str]]:
    """(module, imported module) for every import the package's floors do not allow."""
    wrong = []
    for name, text in modules.items():
        if name == "__init__":
            continue
        for other in sorted(imported_modules(text)):
            if name in PY_BASE:
                allowed = other in PY_BASE or other == PY_EXTENSION
            elif name in PY_COMMANDS:
                allowed = True
            else:
                allowed = other not in PY_COMMANDS
            if not allowed:
                wrong.append((name, other))
    return wrong


def sources() -> Dict[str, str]:
    names = [n for n in tracked("*.cpp") + tracked("*.h") + tracked("*.cpp.in") if room_of(n)]
    return {name: (ROOT / name).read_text(encoding="utf-8") for name in names}


@pytest.mark.skipif(not (ROOT / ".git").exists(), reason="not a git checkout")
def test_every_room_includes_only_rooms_below_it():
    files = sources()
    assert any(room_of(name) == "annotation" for name in files)
    assert wrong_includes(files) == []


@pytest.mark.skipif(not (ROOT / ".git").exists(), reason="not a git checkout")
def test_every_room_target_links_only_rooms_below_it():
    texts = {name: (ROOT / name).read_text(encoding="utf-8")
             for name in tracked("CMakeLists.txt") + tracked("*/CMakeLists.txt")}
    assert wrong_links(texts) == []


def package_modules() -> Dict[str, str]:
    """The package's modules by dotted name under mirvox ("io.mdcath"), its subpackages'
    included; the package's own __init__ stays "__init__"."""
    package = ROOT / "python" / "mirvox"
    return {".".join(path.relative_to(package).with_suffix("").parts):
            path.read_text(encoding="utf-8") for path in package.rglob("*.py")}


def test_no_library_module_imports_a_command():
    modules = package_modules()
    assert "io.mdcath" in modules
    assert PY_COMMANDS <= set(modules)
    assert wrong_imports(modules) == []


@pytest.mark.parametrize("path, header, allowed", [
    ("reading/read_pdb_records.cpp", "foundation/Chain_store/pdb_records.h", True),
    ("reading/read_structure_records.cpp", "annotation/annotate_structure.h", False),
    ("report/Report_writer.cpp", "annotation/colouring_scripts.h", False),
    ("python/src/core_module.cpp", "batch/Batch_options.h", False),
    ("batch/run_batch.cpp", "report/Report_writer.h", True),
    ("text/text_pieces.cpp", "reading/Structure_records.h", False),
    ("tests/batch/run_batch_test.cpp", "batch/run_batch.h", True),
])
def test_the_check_sees_a_wrong_include(path, header, allowed):
    found = wrong_includes({path: f'#include "{header}"\n'})
    assert (found == []) == allowed


def test_the_check_sees_a_wrong_link():
    text = "target_link_libraries(reading PUBLIC text foundation annotation)\n"
    assert wrong_links({"reading/CMakeLists.txt": text}) == [("reading", "annotation")]
    text = "target_link_libraries(_core PRIVATE report batch_core)\n"
    assert wrong_links({"python/CMakeLists.txt": text}) == [("_core", "batch_core")]


@pytest.mark.parametrize("module, text, wrong", [
    ("compare_stats", "from mirvox.compare import table_rows\n", [("compare_stats", "compare")]),
    ("report", "def f():\n    from mirvox import traj\n", [("report", "traj")]),
    ("_text", "import mirvox.blockfile\n", [("_text", "blockfile")]),
    ("_text", "from mirvox import _core\n", []),
    ("traj", "from mirvox.dynamics_outputs import write_files\nimport mirvox.compare\n", []),
    ("io.mdcath", "from mirvox.traj import main\n", [("io.mdcath", "traj")]),
    ("dataset.steps", "from mirvox.dataset import command\n",
     [("dataset.steps", "dataset.command")]),
    ("dataset.steps", "from mirvox.dataset.manifest import read_dataset\n", []),
    ("dataset.__main__", "from mirvox.dataset.command import main\n", []),
])
def test_the_check_sees_a_wrong_import(module, text, wrong):
    assert wrong_imports({module: text}) == wrong
