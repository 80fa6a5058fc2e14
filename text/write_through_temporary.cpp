// SPDX-License-Identifier: MIT
#include "text/write_through_temporary.h"

#include <cstdio>
#include <fstream>

bool write_through_temporary(const std::string& path, const std::string& bytes,
                             const std::string& suffix) {
    const std::string temporary = path + suffix;
    bool ok = false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checked after close, so a failure to flush the last buffered bytes counts as a failed
        // write too.
        ok = static_cast<bool>(out);
    }
    // A failed write skips the rename; either failure removes the temporary and leaves path
    // untouched.
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
