# SPDX-License-Identifier: MIT
"""One trajectory's run as ``mirvox-traj`` does it: the universe opened from a topology and
trajectories or from an mdCATH file, the atoms selected, and the FASTA, counts, NumPy and
dynamics files written. ``mirvox-traj`` and ``mirvox-dataset`` both call these functions, so a
dataset's trajectory gets the same files as the command; failures are
:class:`mirvox._command.Failure` with the command's one-line message."""

from __future__ import annotations

from typing import List, Optional, Sequence

from mirvox._command import Failure, msg_cannot_write, npz_bytes
from mirvox._command import one_line as _one_line
from mirvox._command import write_text as _write
from mirvox._text import file_name_part
from mirvox.blockfile import frame_records

msg_no_file = "cannot read {path}: {reason}"
msg_atom_counts = "{traj} has {n_traj} atoms but the topology {top} has {n_top}"
msg_no_coordinates = "{top} holds no coordinates: give a trajectory with -f"
msg_bad_selection = "invalid selection '{sel}': {reason}"
msg_empty_selection = "selection '{sel}' matches no atoms"
msg_usage_mdcath_choice = "{error}; give --{level}"
msg_bad_frame = "{file}: {reason}"
msg_damaged = "{file}: trajectory damaged ({reason}); {n} frames read and written"
msg_no_backbone = "selection '{sel}' holds no residue with N, CA and C atoms"


def check_readable(path: str) -> None:
    try:
        with open(path, "rb") as handle:
            handle.read(1)
    except OSError as error:
        raise Failure(msg_no_file.format(path=path, reason=error.strerror or _one_line(error)))


def open_universe(topology: str, trajectories: Optional[List[str]]):
    import MDAnalysis as mda
    from MDAnalysis.coordinates.core import reader as open_reader

    for path in [topology] + list(trajectories or []):
        check_readable(path)
    try:
        universe = mda.Universe(topology)
    except Exception as error:
        raise Failure(msg_no_file.format(path=topology, reason=_one_line(error)))
    if not trajectories:
        if not hasattr(universe, "trajectory") or universe.trajectory is None:
            raise Failure(msg_no_coordinates.format(top=topology))
        try:
            universe.trajectory.ts.positions
        except Exception:
            raise Failure(msg_no_coordinates.format(top=topology))
        return universe
    for path in trajectories:
        try:
            reader = open_reader(path)
            n_atoms = reader.n_atoms
            reader.close()
        except Exception as error:
            raise Failure(msg_no_file.format(path=path, reason=_one_line(error)))
        if n_atoms != universe.atoms.n_atoms:
            raise Failure(msg_atom_counts.format(traj=path, n_traj=n_atoms, top=topology,
                                                 n_top=universe.atoms.n_atoms))
    try:
        universe.load_new(trajectories if len(trajectories) > 1 else trajectories[0])
    except Exception as error:
        raise Failure(msg_no_file.format(path=" ".join(trajectories), reason=_one_line(error)))
    return universe


def open_mdcath_universe(path: str, temperature: Optional[str], replica: Optional[str]):
    """One temperature and replica of an mdCATH file; a temperature or replica left out where
    the file holds several is a usage error."""
    from mirvox.io.mdcath import AmbiguousEntry, MdcathError, open_mdcath

    check_readable(path)
    try:
        return open_mdcath(path, temperature, replica)
    except AmbiguousEntry as error:
        if error.level == "domain":  # no option names a domain: the file is not for us
            raise Failure(str(error))
        raise Failure(msg_usage_mdcath_choice.format(error=error, level=error.level), 2)
    except MdcathError as error:
        raise Failure(str(error))
    except ModuleNotFoundError as error:
        raise Failure(_one_line(error))
    except OSError as error:
        raise Failure(msg_no_file.format(path=path, reason=error.strerror or _one_line(error)))


def select_atoms(universe, selection: str):
    try:
        atoms = universe.select_atoms(selection)
    except Exception as error:
        raise Failure(msg_bad_selection.format(sel=selection, reason=_one_line(error)))
    if len(atoms) == 0:
        raise Failure(msg_empty_selection.format(sel=selection))
    return atoms


def write_outputs(pb, prefix: str, frame_files: Sequence[str], file_label: str,
                  svg: bool, npz: bool, report_pictures: Optional[dict] = None) -> List[str]:
    """Writes PREFIX.fasta, PREFIX.counts.tsv and, when asked, the pictures and PREFIX.npz.

    The counts rows come from the library's ensemble writer, which draws the pictures only when
    they are asked for (a map of every frame is large). When ``report_pictures`` is a dict, it
    receives per (chain name, method) the map and logo pictures for the report.
    """
    import numpy as np

    from mirvox import _core

    path = prefix + ".fasta"
    try:
        with open(path, "w", encoding="utf-8", newline="") as handle:
            for first in range(0, len(pb.results.frames), 1000):
                stop = min(len(pb.results.frames), first + 1000)
                handle.write(frame_records(pb, frame_files, first, stop))
    except OSError as error:
        raise Failure(msg_cannot_write.format(path=path, reason=error.strerror or str(error)))
    written = [path]
    counts = [_core.counts_table_header()]
    for chain in pb.chains:
        for m in pb.methods:
            index = np.ascontiguousarray(pb.results[f"{m}_index"][:, chain.columns])
            keys = [str(k) for k in range(len(chain.labels))]
            rows, map_svg, logo_svg = _core.ensemble_text(
                file_label, chain.name, m.upper(), keys, chain.labels, chain.sequence, index,
                svg or report_pictures is not None, frames=True
            )
            counts.append(rows)
            if report_pictures is not None:
                report_pictures[(chain.name, m)] = (map_svg, logo_svg)
            if not svg:
                continue
            stem = f"{prefix}.{file_name_part(chain.name)}.{m.upper()}"
            _write(stem + ".map.svg", map_svg)
            _write(stem + ".logo.svg", logo_svg)
            written += [stem + ".map.svg", stem + ".logo.svg"]
    _write(prefix + ".counts.tsv", "".join(counts))
    written.append(prefix + ".counts.tsv")
    if npz:
        write_npz(pb, prefix + ".npz")
        written.append(prefix + ".npz")
    return written


def write_npz(pb, path: str) -> None:
    import numpy as np

    results = pb.results
    arrays = {
        "frames": np.asarray(results.frames, dtype=np.int64),
        "times": np.asarray(results.times, dtype=np.float64),
        "chains": np.array(results.chains, dtype=str),
        "residues": np.array(results.labels, dtype=str),
        "sequence": np.array(list("".join(c.sequence for c in pb.chains)), dtype=str),
    }
    for m in pb.methods:
        arrays[f"{m}_index"] = results[f"{m}_index"]
        if results[m] is not None:
            arrays[m] = results[m]
    try:
        with open(path, "wb") as handle:
            handle.write(npz_bytes(arrays))
    except OSError as error:
        raise Failure(msg_cannot_write.format(path=path, reason=error.strerror or str(error)))


def write_dynamics(pb, prefix: str, svg: bool) -> dict:
    """Writes mirvox-dynamics's files for the run; returns per chain name the report's blocks
    over time (JSON) and pictures."""
    import numpy as np

    from mirvox.dynamics_outputs import chain_results, page_json, rounded_times, write_files
    from mirvox.dynamics_report import by_chain, chain_pictures

    results = pb.results
    items = []
    for chain in pb.chains:
        index = {m.upper(): np.ascontiguousarray(results[f"{m}_index"][:, chain.columns])
                 for m in pb.methods}
        items += chain_results(index, chain.name, list(chain.labels), chain.sequence, 1, None,
                               None, 0.05, np.asarray(results.frames, dtype=np.int64),
                               rounded_times(results.times))
    write_files(prefix, items, svg)
    return {name: (page_json(methods), chain_pictures(methods.values()))
            for name, methods in by_chain(items).items()}
