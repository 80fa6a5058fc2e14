// SPDX-License-Identifier: MIT
// Compiled into sanitizer builds only: the defaults the AddressSanitizer and
// UndefinedBehaviorSanitizer runtimes read at start-up. A sanitizer report ends the process
// with status 86, apart from the tools' own statuses (1: a file failed or an output file could
// not be created; 255: bad input), so a sanitizer abort is never taken for a bad input.
// ASAN_OPTIONS and UBSAN_OPTIONS still override them.

extern "C" const char* __asan_default_options();
extern "C" const char* __ubsan_default_options();

const char* __asan_default_options() { return "exitcode=86"; }

const char* __ubsan_default_options() { return "exitcode=86"; }
