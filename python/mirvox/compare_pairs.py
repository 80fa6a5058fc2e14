# SPDX-License-Identifier: MIT
"""The chains of two conditions paired and compared: every replica's chains by name (or as
``--pair`` pairs them), checked to agree in length and sequence, then :func:`compare` per
chain pair and method. ``mirvox-compare`` and :func:`compare_chains` run the same steps."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence

import numpy as np

from mirvox._command import Failure, table_field
from mirvox._text import fixed_or_na, probability_text
from mirvox.blockfile import METHODS, ChainBlocks
from mirvox.compare_readers import chains_by_name
from mirvox.compare_stats import Comparison, compare
from mirvox.ensemble import BLOCKS

msg_missing_chain = "chain {chain} is in {have} but not in {lack}"
msg_no_chain = "chain {chain} is in none of the inputs"
msg_no_method = "{path} has no {method} blocks"
msg_no_common_method = "the inputs have no method in common"
msg_length_differs = ("chain {chain}: {first} has {n_first} positions but {other} has "
                      "{n_other}")
msg_sequence_differs = ("chain {chain}: {first} and {other} differ first at position "
                        "{position}: {aa_first} against {aa_other}")
msg_bad_pair = "--pair takes NAME_A:NAME_B, one chain of each side, not {pair!r}"
msg_paired_twice = "--pair: chain {chain} of {side} is paired twice"
msg_unknown_pair = "--pair {pair}: chain {chain} is in none of the {side} inputs"
msg_pair_not_compared = "--pair {pair}: chain {chain} is not among the chains compared"


def _pair_name(name_a: str, name_b: str) -> str:
    """A chain pair as the outputs and messages name it: the name, or ``NAME_A:NAME_B``."""
    return name_a if name_a == name_b else f"{name_a}:{name_b}"


@dataclass
class ChainComparison:
    """One chain and method of a run: what the table, pictures and page show."""

    chain: str  # the chain of the -a inputs
    method: str
    residues: Optional[List[str]]  # None when the inputs do not name the residues
    sequence: str
    result: Comparison
    chain_b: Optional[str] = None  # its partner in the -b inputs when named differently

    @property
    def name(self) -> str:
        """The chain as the outputs name it: its name, or ``NAME_A:NAME_B`` for two chains
        named differently."""
        return _pair_name(self.chain, self.chain if self.chain_b is None else self.chain_b)


def parse_pairs(texts: Optional[Sequence[str]]) -> Dict[str, str]:
    """The chain pairs of ``--pair NAME_A:NAME_B`` options as a mapping from A's names to B's.

    Raises
    ------
    Failure
        (status 2) A text that is not two non-empty names around one ':', or a chain of
        either side paired twice.
    """
    pairs: Dict[str, str] = {}
    for text in texts or ():
        name_a, colon, name_b = text.partition(":")
        if not colon or not name_a or not name_b or ":" in name_b:
            raise Failure(msg_bad_pair.format(pair=text), 2)
        if name_a in pairs:
            raise Failure(msg_paired_twice.format(chain=name_a, side="-a"), 2)
        if name_b in pairs.values():
            raise Failure(msg_paired_twice.format(chain=name_b, side="-b"), 2)
        pairs[name_a] = name_b
    return pairs


def _chain_names(inputs) -> List[str]:
    return list(dict.fromkeys(name for _, chains in inputs for name in chains))


def _pair_chains(inputs_a, inputs_b, wanted: Optional[Sequence[str]],
                 pairs: Optional[Dict[str, str]], sides: Sequence[str]) -> List[tuple]:
    """The (chain of A, chain of B) compared: `wanted` (A's names) or every chain of the first
    input of A, each with its partner in `pairs` or the chain of B of the same name; without
    pairs, when each side holds one chain, those two."""
    names_a, names_b = _chain_names(inputs_a), _chain_names(inputs_b)
    if pairs:
        for name_a, name_b in pairs.items():
            pair = f"{name_a}:{name_b}"
            if name_a not in names_a:
                raise Failure(msg_unknown_pair.format(pair=pair, chain=name_a, side=sides[0]))
            if name_b not in names_b:
                raise Failure(msg_unknown_pair.format(pair=pair, chain=name_b, side=sides[1]))
        explicit = dict(pairs)
    elif len(names_a) == 1 and len(names_b) == 1 and (not wanted or names_a[0] in wanted):
        explicit, pairs = {}, {names_a[0]: names_b[0]}
    else:
        explicit, pairs = {}, {}
    everything = [(path, chains, "a") for path, chains in inputs_a] + \
        [(path, chains, "b") for path, chains in inputs_b]

    def side_name(name: str, side: str) -> str:
        return pairs.get(name, name) if side == "b" else name

    if wanted:
        names = list(dict.fromkeys(wanted))
        for name in names:
            if not any(side_name(name, side) in chains for _, chains, side in everything):
                raise Failure(msg_no_chain.format(chain=name))
    else:
        names = list(inputs_a[0][1])
    for name_a, name_b in explicit.items():
        if name_a not in names:
            raise Failure(msg_pair_not_compared.format(pair=f"{name_a}:{name_b}", chain=name_a))
    for name in names:
        for path, chains, side in everything:
            if side_name(name, side) not in chains:
                # A paired chain is looked for on its own side, a chain of one name anywhere.
                have = next(p for p, c, s in everything if side_name(name, s) in c and
                            (s == side or pairs.get(name, name) == name))
                raise Failure(msg_missing_chain.format(chain=side_name(name, side), have=have,
                                                       lack=path))
    return [(name, pairs.get(name, name)) for name in names]


def _select_methods(inputs_a, inputs_b, pairs: List[tuple], asked: str) -> List[str]:
    chains_of = [(path, chains, name_a) for path, chains in inputs_a for name_a, _ in pairs] + \
        [(path, chains, name_b) for path, chains in inputs_b for _, name_b in pairs]
    if asked != "both":
        method = asked.upper()
        for path, chains, name in chains_of:
            if method not in chains[name].index:
                raise Failure(msg_no_method.format(path=path, method=method))
        return [method]
    methods = [m for m in METHODS if all(m in chains[name].index for _, chains, name in chains_of)]
    if not methods:
        raise Failure(msg_no_common_method)
    return methods


def _check_same_chain(inputs_a, inputs_b, name_a: str, name_b: str) -> tuple:
    """Residue labels and sequence of a chain, after checking every replica agrees."""
    shown = _pair_name(name_a, name_b)
    everything = [(path, chains[name_a]) for path, chains in inputs_a] + \
        [(path, chains[name_b]) for path, chains in inputs_b]
    first_path, first = everything[0]
    residues, sequence, labelled_path = None, None, None
    for path, chain in everything:
        if chain.length != first.length:
            raise Failure(msg_length_differs.format(chain=shown, first=first_path,
                                                    n_first=first.length, other=path,
                                                    n_other=chain.length))
        if chain.sequence is None:
            continue
        if sequence is None:
            residues, sequence, labelled_path = chain.residues, chain.sequence, path
            continue
        for k, (x, y) in enumerate(zip(sequence, chain.sequence)):
            if x != y:
                raise Failure(msg_sequence_differs.format(chain=shown, first=labelled_path,
                                                          other=path, position=k + 1,
                                                          aa_first=x, aa_other=y))
    if sequence is None:
        residues, sequence = None, "X" * first.length
    return residues, sequence


def compare_inputs(inputs_a, inputs_b, chains: Optional[Sequence[str]],
                   pairs: Optional[Dict[str, str]], method: str, q: float,
                   seed: Optional[int], sides: Sequence[str] = ("-a", "-b")
                   ) -> List[ChainComparison]:
    """Every chain pair and method of the inputs compared; Failure for inputs that do not
    fit together (`sides` name the two sides in messages)."""
    paired = _pair_chains(inputs_a, inputs_b, chains, pairs, sides)
    methods = _select_methods(inputs_a, inputs_b, paired, method)
    items: List[ChainComparison] = []
    for name_a, name_b in paired:
        residues, sequence = _check_same_chain(inputs_a, inputs_b, name_a, name_b)
        shown = _pair_name(name_a, name_b)
        for m in methods:
            a = [replica[name_a].index[m] for _, replica in inputs_a]
            b = [replica[name_b].index[m] for _, replica in inputs_b]
            try:
                result = compare(a, b, q=q, seed=seed)
            except ValueError as error:
                raise Failure(f"chain {shown} {m}: {error}")
            items.append(ChainComparison(name_a, m, residues, sequence, result, name_b))
    return items


def compare_chains(a: Sequence, b: Sequence, pairs: Optional[Dict[str, str]] = None,
                   chains: Optional[Sequence[str]] = None, method: str = "both",
                   q: float = 0.05, seed: Optional[int] = None) -> List[ChainComparison]:
    """Compare every chain and method of two conditions, as ``mirvox-compare`` does.

    Parameters
    ----------
    a, b : list
        The replicas of each condition: paths of FASTA or NumPy files (as the command reads
        them), or each a mapping of chain names to mappings of methods ("RMSD", "RMSDA") to
        uint8 (n_frames, n_residues) index arrays.
    pairs : dict, optional
        Chain names of `a` to the names of their partners in `b` (``--pair``); chains not in
        it pair with the chain of `b` of the same name. Without pairs, when each side holds
        one chain, the two are compared whatever their names.
    chains : list of str, optional
        Chains of `a` compared (``--chain``); default: every chain of its first replica.
    method : {"both", "rmsd", "rmsda"}
        The methods compared; "both": each one every replica holds.
    q, seed
        As :func:`compare`.

    Returns
    -------
    list of ChainComparison
        Per chain pair and method: the chain of `a` (``chain``), of `b` (``chain_b``), the
        outputs' name for both (``name``: ``NAME_A:NAME_B``, or the name when equal), the
        residue labels, the sequence and the :class:`Comparison`.

    Raises
    ------
    ValueError
        An unknown or twice-paired chain, chains missing from a replica or differing in
        length or sequence, no method in common, a file that cannot be read, or bad arrays.
    """
    if method not in ("both", "rmsd", "rmsda"):
        raise ValueError(f"method must be 'both', 'rmsd' or 'rmsda', not {method!r}")
    kept = METHODS if method == "both" else (method.upper(),)
    checked: Dict[str, str] = {}
    for name_a, name_b in (pairs or {}).items():
        if name_b in checked.values():
            raise ValueError(msg_paired_twice.format(chain=name_b, side="b"))
        checked[str(name_a)] = str(name_b)

    def side(replicas, letter: str) -> List[tuple]:
        if isinstance(replicas, (str, bytes)) or not replicas:
            raise ValueError(f"{letter} must be a non-empty list of replicas")
        out = []
        for k, replica in enumerate(replicas):
            if isinstance(replica, (str, bytes)) or hasattr(replica, "__fspath__"):
                out.append((str(replica), chains_by_name(replica, kept)))
                continue
            blocks = {}
            for name, methods in dict(replica).items():
                index = {str(m).upper(): np.asarray(x) for m, x in dict(methods).items()}
                for m, x in index.items():
                    if x.ndim != 2:
                        raise ValueError(f"{letter}[{k}] chain {name} {m}: not a 2-D "
                                         "(n_frames, n_residues) array")
                blocks[str(name)] = ChainBlocks(str(name), {m: x for m, x in index.items()
                                                            if m in kept})
            out.append((f"{letter}[{k}]", blocks))
        return out

    try:
        return compare_inputs(side(a, "a"), side(b, "b"), chains, checked, method, q, seed,
                              ("a", "b"))
    except Failure as failure:
        raise ValueError(str(failure)) from None


# The table of the compared chains ------------------------------------------------------------

TABLE_HEADER = ("chain\tmethod\tposition\tresidue\taa\tframes_a\tframes_b\tjsd\tneq_a\tneq_b"
                "\tdelta_neq\ttop_a\ttop_b\tjsd_within_a\tjsd_within_b\tp\tq\tchanged\n")

#: The letter of each block index 0-15.
BLOCK_LETTERS = BLOCKS


def _top(block: int, share: float) -> str:
    return "NA" if block == 255 else f"{BLOCK_LETTERS[block]}:{share:.3f}"


def table_rows(item: ChainComparison) -> str:
    """The rows of PREFIX.compare.tsv for one chain and method."""
    r = item.result
    rows = []
    chain = table_field(item.name)
    residues = item.residues if item.residues is not None else [""] * len(r.jsd)
    for k in range(len(r.jsd)):
        rows.append("\t".join((
            chain, item.method, str(k + 1), table_field(residues[k]) or "NA",
            item.sequence[k], str(r.frames_a[k]), str(r.frames_b[k]), fixed_or_na(r.jsd[k], 4),
            fixed_or_na(r.neq_a[k], 3), fixed_or_na(r.neq_b[k], 3), fixed_or_na(r.delta_neq[k], 3),
            _top(r.top_a[k], r.top_share_a[k]), _top(r.top_b[k], r.top_share_b[k]),
            fixed_or_na(r.jsd_within_a[k], 4), fixed_or_na(r.jsd_within_b[k], 4),
            probability_text(r.p[k]), probability_text(r.q[k]),
            "NA" if np.isnan(r.p[k]) else str(int(r.changed[k])))) + "\n")
    return "".join(rows)
