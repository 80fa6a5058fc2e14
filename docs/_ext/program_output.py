# SPDX-License-Identifier: MIT
"""``program-output``: runs one of the project's programs while the documentation is built and
shows the command with what it printed, so help texts and example runs cannot go stale.

    ```{program-output} MIRVOX 1hpv.pdb A -s
    :files: examples/1hpv.pdb
    :show: 1HPVA.RMSD_short.txt
    ```

The command runs in a fresh directory holding copies of ``:files:`` (paths from the repository
top). ``MIRVOX``, ``mirvox-batch``, ``mirvox-align`` and ``mirvox-search`` are the executables of
``MIRVOX_BIN_DIR`` (a build directory), ``mirvox-traj`` is the package's module run by this
interpreter. ``:returncode:``
is the status the program must end with (default 0); ``:show:`` files written by the run are
shown after its output, their first ``:lines:`` lines when that is given. A different status
or a missing file fails the build.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import directives
from sphinx.errors import ExtensionError
from sphinx.util.docutils import SphinxDirective

TOP = Path(__file__).resolve().parents[2]
COMPILED = ("MIRVOX", "mirvox-batch", "mirvox-align", "mirvox-search")


def _command(words):
    if words[0] in COMPILED:
        folder = os.environ.get("MIRVOX_BIN_DIR")
        if not folder:
            raise ExtensionError("MIRVOX_BIN_DIR must name the build directory of the tools")
        return [str(Path(folder).resolve() / words[0])] + words[1:]
    if words[0] == "mirvox-traj":
        return [sys.executable, "-m", "mirvox.traj"] + words[1:]
    raise ExtensionError(f"program-output runs the project's programs only, not {words[0]}")


class ProgramOutput(SphinxDirective):
    required_arguments = 1
    final_argument_whitespace = True
    option_spec = {
        "files": directives.unchanged,
        "show": directives.unchanged,
        "returncode": directives.nonnegative_int,
        "lines": directives.positive_int,
    }

    def run(self):
        words = shlex.split(self.arguments[0])
        expected = self.options.get("returncode", 0)
        with tempfile.TemporaryDirectory() as folder:
            for name in self.options.get("files", "").split():
                shutil.copy(TOP / name, folder)
            run = subprocess.run(_command(words), cwd=folder, capture_output=True, text=True,
                                 env={**os.environ, "COLUMNS": "100"})
            if run.returncode != expected:
                raise self.error(f"'{self.arguments[0]}' ended with status {run.returncode} "
                                 f"(expected {expected}): {run.stderr.strip()}")
            text = f"$ {self.arguments[0]}\n{run.stdout}{run.stderr}"
            for name in self.options.get("show", "").split():
                path = Path(folder) / name
                if not path.is_file():
                    raise self.error(f"'{self.arguments[0]}' wrote no {name}")
                shown = path.read_text().splitlines(keepends=True)
                if "lines" in self.options and len(shown) > self.options["lines"]:
                    command = f"head -n {self.options['lines']} {name}"
                    shown = shown[:self.options["lines"]]
                else:
                    command = f"cat {name}"
                text += f"$ {command}\n{''.join(shown)}"
        block = nodes.literal_block(text.rstrip("\n"), text.rstrip("\n"))
        block["language"] = "console"
        return [block]


def setup(app):
    app.add_directive("program-output", ProgramOutput)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
