// SPDX-License-Identifier: MIT
// A whole output file written under a temporary name beside it, then renamed: a reader never
// sees a partial file, and a failure leaves nothing behind.
#pragma once

#include <string>

// Writes bytes to path + suffix, then renames it to path. Returns false (the temporary
// removed, path untouched) when it cannot be written or renamed.
bool write_through_temporary(const std::string& path, const std::string& bytes,
                             const std::string& suffix);
