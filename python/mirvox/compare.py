# SPDX-License-Identifier: MIT
"""Compare the Protein Blocks of two conditions, each given as one or more replicas.

``mirvox.compare(a, b, q=0.05, seed=None)`` takes, per condition, a list of uint8 index
arrays (n_frames, n_residues) of one chain and method, one per replica, and gives per position
the Jensen-Shannon divergence of the block frequencies between the conditions, Neq, the
replicas' agreement and a test of whether the frequencies differ. This module is the public
face of the comparison and the command ``mirvox-compare`` over it, which reads the FASTA of
``mirvox-traj`` or ``mirvox-batch --all-models`` and the NumPy files of ``mirvox-traj --npz``
and writes the table, pictures and page. The work is done in units of their own:
:mod:`mirvox.compare_stats` (the statistics; its docstring explains the test),
:mod:`mirvox.compare_readers` (the inputs) and :mod:`mirvox.compare_pairs` (the chains of the
two conditions paired and compared).
"""

from __future__ import annotations

import sys
import types
from typing import Optional, Sequence

import numpy as np

from mirvox._command import Failure, Parser, msg_cannot_write, run_command, table_field
from mirvox._command import write_text as _write
from mirvox._text import file_name_part, fixed_or_na, probability_text
from mirvox.blockfile import BLANKS, METHODS, ChainBlocks, msg_unknown_format, read_fasta
from mirvox.compare_pairs import (BLOCK_LETTERS, TABLE_HEADER, ChainComparison,
                                  compare_chains, compare_inputs, msg_bad_pair, msg_length_differs, msg_missing_chain,
                                  msg_no_chain, msg_no_common_method, msg_no_method,
                                  msg_pair_not_compared, msg_paired_twice,
                                  msg_sequence_differs, msg_unknown_pair, parse_pairs,
                                  table_rows)
from mirvox.compare_readers import (chains_by_name, msg_bad_npz, msg_bad_structure,
                                    msg_no_file, msg_no_protein, read_npz, read_replica,
                                    read_structure)
from mirvox.compare_stats import (BATCHES, MIN_FRAMES, RARE_COUNT, REPLICA_UNITS, Comparison,
                                  benjamini_hochberg, compare, jensen_shannon)
from mirvox.ensemble import block_counts, neq

__all__ = [
    # the statistics
    "BATCHES", "MIN_FRAMES", "RARE_COUNT", "REPLICA_UNITS", "Comparison",
    "benjamini_hochberg", "compare", "jensen_shannon",
    # the inputs
    "read_npz", "read_replica", "read_structure", "msg_bad_npz", "msg_bad_structure",
    "msg_no_file", "msg_no_protein",
    # the chains paired and compared
    "ChainComparison", "compare_chains", "parse_pairs", "msg_bad_pair", "msg_length_differs",
    "msg_missing_chain", "msg_no_chain", "msg_no_common_method", "msg_no_method",
    "msg_pair_not_compared", "msg_paired_twice", "msg_sequence_differs", "msg_unknown_pair",
    # the command
    "PROGRAM", "TABLE_HEADER", "BLOCK_LETTERS", "main", "run", "table_rows", "msg_same_labels",
    "msg_structure_needs_report", "msg_summary", "msg_usage_q",
    # what the module has long offered from the package's shared units
    "BLANKS", "METHODS", "ChainBlocks", "Failure", "Parser", "block_counts", "fixed_or_na",
    "msg_cannot_write", "msg_unknown_format", "neq", "probability_text", "read_fasta",
    "run_command", "table_field",
]

PROGRAM = "mirvox-compare"

msg_usage_q = "--q must lie strictly between 0 and 1, not {q}"
msg_same_labels = "--labels must name the two conditions differently"
msg_structure_needs_report = "--structure needs --report"
msg_summary = ("chain {chain} {method}: {changed} of {tested} positions changed "
               "(q <= {q}), {untested} untested")

def _parser() -> Parser:
    """The command's argument parser (also read by the documentation)."""
    parser = Parser(prog=PROGRAM, description="Which residues change their Protein Blocks "
                    "between two conditions, each given as one or more replicas.")
    parser.add_argument("-a", nargs="+", required=True, metavar="A",
                        help="replicas of the first condition: FASTA of mirvox-traj or "
                        "mirvox-batch --all-models, or .npz of mirvox-traj --npz")
    parser.add_argument("-b", nargs="+", required=True, metavar="B",
                        help="replicas of the second condition")
    parser.add_argument("-o", "--output", required=True, metavar="PREFIX",
                        help="prefix of the output files")
    parser.add_argument("--method", choices=("both", "rmsd", "rmsda"), default="both",
                        help="assignments compared (default: both, where the inputs have "
                        "them)")
    parser.add_argument("--q", type=float, default=0.05, metavar="Q",
                        help="q-value threshold of 'changed' (default 0.05)")
    parser.add_argument("--chain", nargs="+", metavar="C",
                        help="chains compared (default: every chain of the inputs)")
    parser.add_argument("--pair", action="append", metavar="NAME_A:NAME_B",
                        help="compare chain NAME_A of the -a inputs with chain NAME_B of "
                        "the -b inputs (repeatable; other chains pair by equal name; when "
                        "each side holds one chain the two pair whatever their names)")
    parser.add_argument("--labels", nargs=2, default=("A", "B"),
                        metavar=("NAME_A", "NAME_B"), help="names of the conditions")
    parser.add_argument("--svg", action="store_true",
                        help="per chain and method a picture: both logos and the JSD")
    parser.add_argument("--report", metavar="DIR", help="an HTML comparison page in DIR")
    parser.add_argument("--structure", metavar="FILE",
                        help="PDB or mmCIF file of the compared protein: with --report, "
                        "a 3D view of each chain coloured by JSD (residues matched to "
                        "positions by label)")
    parser.add_argument("--seed", type=int, metavar="N",
                        help="seed of random draws (the test draws none: any seed gives "
                        "the same results)")
    return parser


def run(argv: Optional[Sequence[str]] = None) -> int:
    """The command with its arguments; returns the exit status (raises Failure)."""
    args = _parser().parse_args(argv)
    if not 0.0 < args.q < 1.0:
        raise Failure(msg_usage_q.format(q=args.q), 2)
    if args.labels[0] == args.labels[1]:
        raise Failure(msg_same_labels, 2)
    if args.structure is not None and not args.report:
        raise Failure(msg_structure_needs_report, 2)
    structure = read_structure(args.structure) if args.structure is not None else None
    pairs = parse_pairs(args.pair)
    kept = METHODS if args.method == "both" else (args.method.upper(),)
    inputs_a = [(path, chains_by_name(path, kept)) for path in args.a]
    inputs_b = [(path, chains_by_name(path, kept)) for path in args.b]
    items = compare_inputs(inputs_a, inputs_b, args.chain, pairs, args.method, args.q,
                           args.seed)
    _write(args.output + ".compare.tsv", TABLE_HEADER + "".join(table_rows(i) for i in items))
    if args.svg:
        from mirvox.compare_svg import comparison_svg

        for item in items:
            path = f"{args.output}.{file_name_part(item.name)}.{item.method}.compare.svg"
            _write(path, comparison_svg(item, args.labels, args.q))
    if args.report:
        from mirvox.compare_report import write_report

        try:
            write_report(args.report, items, args.labels, args.q, args.a, args.b,
                         args.structure, structure)
        except OSError as error:
            raise Failure(msg_cannot_write.format(path=args.report,
                                                  reason=error.strerror or str(error)))
        from mirvox import _core

        if structure is not None and not _core.report_has_viewer():
            print(f"{PROGRAM}: {_core.msg_report_no_viewer}", file=sys.stderr, flush=True)
    for item in items:
        r = item.result
        tested = int(np.count_nonzero(~np.isnan(r.p)))
        print(msg_summary.format(chain=item.name, method=item.method,
                                 changed=int(r.changed.sum()), tested=tested, q=args.q,
                                 untested=len(r.p) - tested), flush=True)
    return 0


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Entry point of ``mirvox-compare``: one line on standard error for any failure."""
    return run_command(PROGRAM, run, argv)


class _CallableModule(types.ModuleType):
    """``mirvox.compare(a, b, ...)`` calls :func:`compare`: the module is also the command
    ``python3 -m mirvox.compare``, so the name cannot be the function alone."""

    def __call__(self, a, b, q: float = 0.05, seed: Optional[int] = None) -> Comparison:
        return compare(a, b, q=q, seed=seed)


if __name__ == "__main__":
    sys.exit(main())
else:
    sys.modules[__name__].__class__ = _CallableModule
