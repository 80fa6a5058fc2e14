// SPDX-License-Identifier: MIT
#include "tool/globals.h"

// The run log, which main opens first as the truncated file "log".
std::ofstream log_stream;

double Treshold_C_N_Distance = 1.8;
double distance_epsilon = 0.5;
double angle_epsilon = 0.5;
