# SPDX-License-Identifier: MIT
"""Random arrays of every shape and value: an exception or a result, never a crash. Run
under the sanitizer build, where any memory fault ends the run with a report."""

import os

import numpy as np

import mirvox

ROUNDS = int(os.environ.get("MIRVOX_RANDOM_ROUNDS", "60"))


def random_array(rng):
    ndim = int(rng.integers(0, 5))
    shape = tuple(int(rng.choice([0, 1, 2, 3, 4, 5, 6, 9, 12])) for _ in range(ndim))
    if rng.random() < 0.5 and ndim >= 2:
        shape = shape[:-2] + (3, 3)
    dtype = rng.choice([np.float64, np.float32, np.int32, np.float16])
    scale = rng.choice([1.0, 10.0, 1e6, 1e30, 1e300])
    values = rng.normal(0.0, scale, shape)
    # The reference fragments in places, so some windows are measured.
    if values.ndim >= 3 and values.shape[-2:] == (3, 3) and values.shape[-3] >= 5:
        values[..., :5, :, :] = mirvox.reference_fragments()[int(rng.integers(16))]
    mask = rng.random(shape) < rng.choice([0.0, 0.01, 0.3])
    values[mask] = rng.choice([np.nan, np.inf, -np.inf, 1e308, -0.0])
    with np.errstate(over="ignore", invalid="ignore"):
        return values.astype(dtype)


def test_random_arrays():
    rng = np.random.default_rng(20241217)
    outcomes = {"result": 0, "ValueError": 0}
    for _ in range(ROUNDS):
        values = random_array(rng)
        for call in (
            lambda: mirvox.assign(values),
            lambda: mirvox.assign_frames(values, threads=int(rng.integers(0, 4))),
            lambda: mirvox.assign_frames(values[::-1] if values.ndim else values),
            lambda: mirvox.block_counts(values),
            lambda: mirvox.neq(values),
        ):
            try:
                call()
                outcomes["result"] += 1
            except ValueError:
                outcomes["ValueError"] += 1
    assert outcomes["result"] > 0 and outcomes["ValueError"] > 0
