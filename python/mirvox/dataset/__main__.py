# SPDX-License-Identifier: MIT
"""``python3 -m mirvox.dataset``: the command ``mirvox-dataset``."""

import sys

from mirvox.dataset.command import main

sys.exit(main())
