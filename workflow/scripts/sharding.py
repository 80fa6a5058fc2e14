# SPDX-License-Identifier: MIT
"""Cutting a workflow's inputs into named shards (imported by workflow/Snakefile and
workflow/search.smk)."""
import hashlib
from typing import Dict, Sequence, Tuple


def named_shards(paths: Sequence[str], size: int) -> Dict[str, Tuple[str, ...]]:
    """Shard name -> its paths, in order, size paths a shard (the last takes the rest); never
    an empty shard.

    A name holds the shard's position and a digest of its paths, so an unchanged shard keeps its
    name (and finished outputs) across runs, and a changed input list makes new shards instead
    of reusing stale ones."""
    named = {}
    for index, start in enumerate(range(0, len(paths), size)):
        members = tuple(paths[start : start + size])
        digest = hashlib.sha1("".join(p + "\n" for p in members).encode(errors="surrogateescape"))
        named[f"shard-{index:05d}-{digest.hexdigest()[:10]}"] = members
    return named
