// SPDX-License-Identifier: MIT
#include "alignment/Local_block_scorer.h"

#include <mutex>
#include <new>

#include "alignment/parasail_scoring.h"

namespace {

struct Profile_free {
    void operator()(parasail_profile_t* profile) const { parasail_profile_free(profile); }
};
using Profile = std::unique_ptr<parasail_profile_t, Profile_free>;

}  // namespace

// Members are destroyed in reverse order, so narrow and wide, which point into query's characters
// and use matrix, are freed before query and matrix.
struct Local_block_scorer::Profiles {
    std::string query;  // parasail's letters; the profiles point into it
    Block_scoring scoring;
    Parasail_matrix matrix;
    Profile narrow;  // 16-bit lanes
    // 32-bit lanes, made the first time a score saturates the 16-bit ones.
    mutable std::once_flag wide_made;
    mutable Profile wide;
};

Local_block_scorer::Local_block_scorer(const std::string& query, const Block_scoring& scoring)
    : profiles_(std::make_unique<Profiles>()) {
    profiles_->query = parasail_letters(query);
    profiles_->scoring = scoring;
    profiles_->matrix = parasail_scoring_matrix(scoring);
    // With an empty query no profile is made and narrow stays null; score returns 0 before using
    // it.
    if (!profiles_->query.empty()) {
        profiles_->narrow.reset(parasail_profile_create_16(
            profiles_->query.c_str(), static_cast<int>(profiles_->query.size()),
            profiles_->matrix.get()));
        if (!profiles_->narrow) {
            throw std::bad_alloc();
        }
    }
}

// Defaulted here, where Profiles is a complete type, because unique_ptr needs the full type to
// delete it.
Local_block_scorer::~Local_block_scorer() = default;

std::string Local_block_scorer::target_letters(const std::string& blocks) {
    return parasail_letters(blocks);
}

int Local_block_scorer::score(const std::string& target) const {
    if (profiles_->query.empty() || target.empty()) {
        return 0;
    }
    const auto length = static_cast<int>(target.size());
    const int open = profiles_->scoring.gap_open;
    const int extend = profiles_->scoring.gap_extend;
    // The 16-bit pass is tried first; when a score exceeds its range, parasail flags the result as
    // saturated, and the 32-bit pass below redoes the target.
    Parasail_result narrow(parasail_sw_striped_profile_16(profiles_->narrow.get(), target.c_str(),
                                                          length, open, extend));
    if (!narrow) {
        throw std::bad_alloc();
    }
    if (!parasail_result_is_saturated(narrow.get())) {
        return narrow->score;
    }
    // call_once builds the 32-bit profile exactly once, even when several threads saturate
    // together; the others wait and then read the filled wide. If creation returns null, the flag
    // is still set, so wide stays null and each later saturated call throws bad_alloc below.
    std::call_once(profiles_->wide_made, [this] {
        profiles_->wide.reset(parasail_profile_create_32(profiles_->query.c_str(),
                                                         static_cast<int>(profiles_->query.size()),
                                                         profiles_->matrix.get()));
    });
    if (!profiles_->wide) {
        throw std::bad_alloc();
    }
    Parasail_result wide(parasail_sw_striped_profile_32(profiles_->wide.get(), target.c_str(),
                                                        length, open, extend));
    if (!wide) {
        throw std::bad_alloc();
    }
    return wide->score;
}
