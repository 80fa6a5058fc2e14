// SPDX-License-Identifier: MIT
// The readers end the process with exit(255) (or exit(1)) on input they refuse, and libFuzzer
// takes any exit of a target as a failure. The fuzz targets are linked with --wrap=exit: every
// call of exit in the project's objects lands in __wrap_exit below, which jumps back into
// catch_refusal for an expected status and hands any other status on to the real exit.
//
// Why a jump and not an exception: glibc declares exit noexcept, so a frame that calls it
// directly while holding objects with destructors has no unwinding entry for that call, and an
// exception thrown from it ends in std::terminate. The jump skips the abandoned frames'
// destructors instead. What that leaves behind is cleaned up here: the files those frames had
// open are closed (so descriptors never run out); their heap memory stays allocated, which is
// why the refusing targets run with leak detection off and are restarted after a bounded number
// of runs (fuzz/run), so that -rss_limit_mb still catches only a real blow-up. A real crash, a
// sanitizer report (which ends the process through the runtimes' own _exit), a hang or an
// unexpected status is still a failure.
#include "fuzz/catch_refusal.h"

#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

extern "C" [[noreturn]] void __real_exit(int status);
extern "C" [[noreturn]] void __wrap_exit(int status);

namespace {

std::jmp_buf return_point;
bool armed = false;
std::initializer_list<int> expected;
int caught_status = 0;

// Descriptors open when the first target call began: libFuzzer's and the runtimes'.
std::vector<int> baseline_descriptors;

std::vector<int> open_descriptors() {
    std::vector<int> descriptors;
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) {
        return descriptors;
    }
    const int own = dirfd(directory);
    while (const dirent* entry = readdir(directory)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd != own) {
            descriptors.push_back(fd);
        }
    }
    closedir(directory);
    return descriptors;
}

// Closes what the abandoned frames had opened.
void close_abandoned_descriptors() {
    for (int fd : open_descriptors()) {
        bool kept = fd <= 2;
        for (int base : baseline_descriptors) {
            kept = kept || fd == base;
        }
        if (!kept) {
            close(fd);
        }
    }
}

}  // namespace

extern "C" void __wrap_exit(int status) {
    if (armed) {
        for (int refusal : expected) {
            if ((status & 0xff) == (refusal & 0xff)) {
                armed = false;
                caught_status = refusal & 0xff;
                std::longjmp(return_point, 1);
            }
        }
    }
    __real_exit(status);
}

int catch_refusal(const std::function<void()>& body, std::initializer_list<int> refusals) {
    static const bool baseline_taken = [] {
        baseline_descriptors = open_descriptors();
        return true;
    }();
    static_cast<void>(baseline_taken);
    expected = refusals;
    caught_status = 0;
    armed = true;
    if (setjmp(return_point) != 0) {
        close_abandoned_descriptors();
        return caught_status;
    }
    body();
    armed = false;
    return 0;
}
