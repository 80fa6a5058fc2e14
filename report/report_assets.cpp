// SPDX-License-Identifier: MIT
// The report's asset files, built into the program so that it writes a report without the
// source tree: the assembler includes each file's bytes (paths from the build, see
// batch/CMakeLists.txt) between a begin and an end symbol. A build without the viewer library
// has only the page script and style.
#include <string>
#include <vector>

#include "report/Report_writer.h"

#define MIRVOX_EMBED(symbol, path)                                                      \
    asm(".pushsection .rodata\n.balign 16\n.hidden " #symbol "_begin\n.hidden " #symbol \
        "_end\n" #symbol "_begin:\n.incbin \"" path "\"\n" #symbol                      \
        "_end:\n.byte 0\n"                                                              \
        ".popsection\n");                                                               \
    extern "C" const char symbol##_begin[];                                             \
    extern "C" const char symbol##_end[];

#if MIRVOX_REPORT_HAS_VIEWER
MIRVOX_EMBED(mirvox_asset_viewer, MIRVOX_REPORT_VIEWER)
MIRVOX_EMBED(mirvox_asset_viewer_licence, MIRVOX_REPORT_VIEWER_LICENCE)
#endif
MIRVOX_EMBED(mirvox_asset_script, MIRVOX_REPORT_SCRIPT)
MIRVOX_EMBED(mirvox_asset_style, MIRVOX_REPORT_STYLE)

bool report_has_viewer() { return MIRVOX_REPORT_HAS_VIEWER != 0; }

std::vector<Report_asset> report_assets() {
    const auto bytes = [](const char* begin, const char* end) { return std::string(begin, end); };
    std::vector<Report_asset> assets;
#if MIRVOX_REPORT_HAS_VIEWER
    assets.push_back({"3Dmol-min.js", bytes(mirvox_asset_viewer_begin, mirvox_asset_viewer_end)});
    assets.push_back({"3Dmol.LICENSE.txt",
                      bytes(mirvox_asset_viewer_licence_begin, mirvox_asset_viewer_licence_end)});
#endif
    assets.push_back(
        {"mirvox-report.js", bytes(mirvox_asset_script_begin, mirvox_asset_script_end)});
    assets.push_back(
        {"mirvox-report.css", bytes(mirvox_asset_style_begin, mirvox_asset_style_end)});
    return assets;
}
