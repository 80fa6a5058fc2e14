// SPDX-License-Identifier: MIT
// Process-wide globals of the tool: the run log and the three geometric thresholds handed
// to the chain assembly.
#pragma once

#include "foundation/log_stream.h"

// Longest C(i)-N(i+1) distance (Å) that still links two consecutive residues.
extern double Treshold_C_N_Distance;
// Allowed deviation (Å) of a backbone bond length from its standard value.
extern double distance_epsilon;
// Allowed deviation (radians) of a backbone bond angle from its standard value.
extern double angle_epsilon;
