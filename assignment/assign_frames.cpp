// SPDX-License-Identifier: MIT
#include "assignment/assign_frames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "assignment/assign_backbone.h"

namespace {

constexpr int coord_count = 9;  // N, CA, C, each x, y, z

// Frame f converted to doubles in coord; false when a value is infinite.
bool frame_coordinates(const Frames_input& input, long f, std::vector<double>& coord) {
    // Frames lie back to back, count values each, so frame f starts at count * f; floats are
    // widened to doubles.
    const std::size_t count = static_cast<std::size_t>(coord_count) * input.n_residues;
    const std::size_t first = count * static_cast<std::size_t>(f);
    if (input.single_precision) {
        const float* values = static_cast<const float*>(input.coordinates) + first;
        std::copy(values, values + count, coord.begin());
    } else {
        const double* values = static_cast<const double*>(input.coordinates) + first;
        std::copy(values, values + count, coord.begin());
    }
    // Only infinities reject a frame; a NaN passes, and backbone_chain_image then leaves that
    // residue without coordinates.
    return std::none_of(coord.begin(), coord.end(), [](double v) { return std::isinf(v); });
}

// Outputs hold n_residues entries per frame; coord and distance are per-thread buffers reused for
// every frame and both methods.
void assign_frame(const Frames_input& input, const Frames_output& output, long f,
                  std::vector<double>& coord, std::vector<double>& distance) {
    Chain_assignment assignment;
    assign_chain_image(backbone_chain_image(coord.data(), input.n_residues, input.names),
                       assignment, input.rmsd, input.rmsda);
    const std::size_t first = static_cast<std::size_t>(input.n_residues) * f;
    // Each distance is copied out before the buffer is overwritten by the RMSDA pass.
    assignment_indices(assignment, false, output.rmsd_index + first, distance.data());
    std::copy(distance.begin(), distance.end(), output.rmsd + first);
    assignment_indices(assignment, true, output.rmsda_index + first, distance.data());
    std::copy(distance.begin(), distance.end(), output.rmsda + first);
}

}  // namespace

// Block letters map to indices 0..15, so 'C' gives 2; '*' or any other character gives
// no_block_index and a NaN distance.
void assignment_indices(const Chain_assignment& assignment, bool rmsda, unsigned char* index,
                        double* distance) {
    for (std::size_t r = 0; r < assignment.residues.size(); ++r) {
        const Assigned_residue& residue = assignment.residues[r];
        const char block = rmsda ? residue.rmsda_block : residue.rmsd_block;
        if (block >= 'A' && block <= 'P') {
            index[r] = static_cast<unsigned char>(block - 'A');
            distance[r] = rmsda ? residue.rmsda : residue.rmsd;
        } else {
            index[r] = no_block_index;
            distance[r] = std::numeric_limits<double>::quiet_NaN();
        }
    }
}

long assign_frames(const Frames_input& input, const Frames_output& output, int threads) {
    // Shared frame counter: each post-increment hands out a distinct frame, so no two threads
    // assign the same frame.
    std::atomic<long> next{0};
    std::atomic<long> first_infinite{std::numeric_limits<long>::max()};
    std::mutex failure_mutex;
    std::exception_ptr failure;
    const auto work = [&]() {
        try {
            std::vector<double> coord(static_cast<std::size_t>(coord_count) * input.n_residues);
            std::vector<double> distance(static_cast<std::size_t>(input.n_residues));
            for (long f = next++; f < input.n_frames; f = next++) {
                if (!frame_coordinates(input, f, coord)) {
                    long seen = first_infinite.load();
                    // Lowers the recorded frame only while f is smaller; a failed
                    // compare_exchange_weak reloads seen, and the loop retries until f is stored
                    // or a smaller frame is already there.
                    while (f < seen && !first_infinite.compare_exchange_weak(seen, f)) {
                    }
                    // An infinite frame is skipped, and nothing is written to its outputs.
                    continue;
                }
                assign_frame(input, output, f, coord, distance);
            }
        } catch (...) {
            // Out of memory, most likely: the other threads finish, the caller hears of it.
            const std::lock_guard<std::mutex> lock(failure_mutex);
            // Only the first exception is kept; setting next to n_frames makes every thread stop
            // at its next fetch.
            if (!failure) {
                failure = std::current_exception();
            }
            next = input.n_frames;
        }
    };
    // Between one and max(n_frames, 1) workers: 8 threads for 3 frames gives 3, two started here
    // plus the calling thread.
    const long wanted = std::min<long>(std::max(threads, 1), std::max<long>(input.n_frames, 1));
    std::vector<std::thread> pool;
    for (long t = 1; t < wanted; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones started share the frames
        }
    }
    // The calling thread works too; the frames are shared out only through next.
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (failure) {
        // Rethrown only after every thread has been joined, so no worker still writes to the
        // outputs.
        std::rethrow_exception(failure);
    }
    const long infinite = first_infinite.load();
    // -1 when every frame was finite, otherwise the lowest index of a frame holding an infinity.
    return infinite == std::numeric_limits<long>::max() ? -1 : infinite;
}
