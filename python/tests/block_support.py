# SPDX-License-Identifier: MIT
"""Block series and block files for the tests: correlated synthetic series of block indices,
and the FASTA and NumPy files mirvox-traj writes, made from index arrays."""

from pathlib import Path
from types import SimpleNamespace

import numpy as np

from mirvox.blockfile import frame_records

STAY = 0.95  # probability that a position keeps its block from one frame to the next


def markov_series(rng, pi, frames, stay=STAY):
    """uint8 (frames, positions): per position a chain that keeps its block with probability
    `stay` and otherwise draws one from its row of `pi` (stationary frequencies pi, block
    autocorrelation stay**lag)."""
    positions = pi.shape[0]
    jump = rng.random((frames, positions)) >= stay
    jump[0] = True
    t, i = np.nonzero(jump)
    cdf = np.cumsum(pi, axis=1)
    cdf /= cdf[:, -1:]
    drawn = (rng.random(t.size)[:, None] >= cdf[i]).sum(axis=1)
    fresh = np.zeros((frames, positions), dtype=np.uint8)
    fresh[t, i] = np.minimum(drawn, 15)
    last = np.where(jump, np.arange(frames)[:, None], 0)
    np.maximum.accumulate(last, axis=0, out=last)
    return np.take_along_axis(fresh, last, axis=0)


class _Results(dict):
    """Arrays by key and by attribute, as a run's results give them."""

    __getattr__ = dict.__getitem__


def traj_fasta(chains, traj="run.xtc", dt=10.0, first=0):
    """The records mirvox-traj writes, by its own writer: per frame, chain and method one
    record of 60-letter lines. chains: {name: {method: uint8 index (frames, residues)}}, every
    chain with the same methods and frames; frames are numbered from `first`, `dt` apart."""
    methods = list(next(iter(chains.values())))
    n_frames = next(iter(chains[next(iter(chains))].values())).shape[0]
    columns, start = [], 0
    for name, by_method in chains.items():
        width = by_method[methods[0]].shape[1]
        columns.append(SimpleNamespace(name=name, columns=slice(start, start + width)))
        start += width
    frames = np.arange(first, first + n_frames)
    results = _Results(frames=frames, times=frames * float(dt))
    for m in methods:
        results[f"{m.lower()}_index"] = np.concatenate([c[m] for c in chains.values()], axis=1)
    run = SimpleNamespace(results=results, methods=[m.lower() for m in methods], chains=columns)
    return frame_records(run, [traj] * n_frames, 0, n_frames)


def write_traj_fasta(path, chains, traj="run.xtc", dt=10.0):
    """A FASTA file as mirvox-traj writes it (:func:`traj_fasta`); returns its path."""
    Path(path).write_text(traj_fasta(chains, traj, dt))
    return path


def write_npz(path, chains, sequence):
    """A NumPy file with the arrays mirvox-traj --npz writes (index arrays, chains,
    residues, sequence)."""
    names = []
    columns = {"RMSD": [], "RMSDA": []}
    for name, methods in chains.items():
        for method in columns:
            columns[method].append(methods[method])
        names += [name] * methods["RMSD"].shape[1]
    n_frames = columns["RMSD"][0].shape[0]
    np.savez_compressed(
        path, rmsd_index=np.concatenate(columns["RMSD"], axis=1),
        rmsda_index=np.concatenate(columns["RMSDA"], axis=1),
        frames=np.arange(n_frames), times=np.arange(n_frames) * 10.0,
        chains=np.array(names), residues=np.array([str(k + 1) for k in range(len(names))]),
        sequence=np.array(list(sequence)))
