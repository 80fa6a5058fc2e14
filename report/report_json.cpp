// SPDX-License-Identifier: MIT
#include "report/report_json.h"

#include <algorithm>
#include <cmath>

#include "text/markup_text.h"

namespace {

// Appends a coordinate rounded to 0.01 Å, without trailing zeros. The view needs no more
// than that, and whole hundredths are written faster than a general conversion.
void append_coordinate(std::string& out, double value) {
    // Non-finite or huge values are written as 0; the bound also keeps value*100 well inside
    // llround's range.
    if (!std::isfinite(value) || std::fabs(value) >= 1e12) {
        out += '0';
        return;
    }
    // Rounding to whole hundredths first means -0.004 becomes 0 and is written "0", not "-0".
    const long long hundredths = std::llround(value * 100.0);
    // Digits come from the magnitude, so % and / never see a negative number.
    const unsigned long long magnitude =
        static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    if (hundredths < 0) {
        out += '-';
    }
    out += std::to_string(magnitude / 100);
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    // Trailing zeros are dropped: 2.00 writes "2", -1.50 writes "-1.5" and 3.07 writes "3.07".
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            out += static_cast<char>('0' + fraction % 10);
        }
    }
}

}  // namespace

std::string chain_data_json(const Report_chain& chain) {
    std::string out;
    // The size is only a reserve estimate; ensembles get more per residue for the two Neq members.
    out.reserve(128 + chain.residues.size() * (chain.ensemble ? 128 : 96));
    out += "{\"file\":";
    out += json_string(chain.file);
    out += ",\"model\":";
    out += std::to_string(chain.model);
    out += ",\"chain\":";
    out += json_string(chain.chain);
    out += ",\"residues\":[";
    for (std::size_t i = 0; i < chain.residues.size(); ++i) {
        const Report_residue& r = chain.residues[i];
        out += i == 0 ? "\n{\"label\":" : ",\n{\"label\":";
        out += json_string(r.label);
        out += ",\"aa\":";
        out += json_string(std::string(1, r.aa));
        out += ",\"rmsd_block\":\"";
        // Block letters are put between quotes unescaped; this works because they are letters.
        out += r.rmsd_block;
        out += "\",\"rmsd\":";
        out += r.rmsd;
        out += ",\"rmsda_block\":\"";
        out += r.rmsda_block;
        out += "\",\"rmsda\":";
        out += r.rmsda;
        if (chain.ensemble) {
            out += ",\"rmsd_neq\":";
            out += r.rmsd_neq;
            out += ",\"rmsda_neq\":";
            out += r.rmsda_neq;
        }
        out += '}';
    }
    out += "]}";
    return out;
}

std::string backbone_json(const std::vector<double>& backbone, const std::vector<bool>& has_coord) {
    std::string out = "[";
    // Only whole groups of 9 doubles are read, and never more groups than has_coord has flags.
    const std::size_t n = std::min(has_coord.size(), backbone.size() / 9);
    out.reserve(2 + 64 * n);
    for (std::size_t r = 0; r < n; ++r) {
        // A skipped residue still uses up its index, so the numbers written keep matching the
        // page's residues. With flags {true,false,true}, the array starts 1,… and then 3,….
        if (!has_coord[r]) {
            continue;
        }
        if (out.size() > 1) {
            out += ',';
        }
        // The array is flat: each residue's number is followed by its 9 coordinates, with no
        // nesting.
        out += std::to_string(r + 1);
        for (std::size_t k = 0; k < 9; ++k) {
            out += ',';
            append_coordinate(out, backbone[9 * r + k]);
        }
    }
    out += ']';
    return out;
}

std::string chain_page_json(const Report_chain& chain, const std::string& title,
                            const std::string& index_link) {
    std::string page = "{\"title\":" + json_string(title) +
                       ",\"index\":" + (index_link.empty() ? "null" : json_string(index_link)) +
                       ",\"shown\":" + (chain.trajectory ? "\"frame\"" : "\"model\"") +
                       ",\"model_count\":" + std::to_string(chain.model_count) +
                       ",\"models_word\":" + (chain.trajectory ? "\"frames\"" : "\"models\"") +
                       ",\"structure_word\":" + (chain.trajectory ? "\"Structure\"" : "\"Model\"") +
                       ",\"structures\":[";
    for (std::size_t k = 0; k < chain.structures.size(); ++k) {
        page += k == 0 ? "{\"name\":" : ",{\"name\":";
        page += json_string(chain.structures[k].name);
        page += ",\"atoms\":";
        // atoms is already JSON, from backbone_json, and is inserted without quoting.
        page += chain.structures[k].atoms;
        page += '}';
    }
    page += "],\"pictures\":[";
    for (std::size_t k = 0; k < chain.pictures.size(); ++k) {
        page += k == 0 ? "" : ",";
        // The display name drops the suffix's leading dot, while file keeps the full suffix for
        // the script to join to the stem.
        page += "{\"name\":" + json_string(chain.pictures[k].name.substr(1)) +
                ",\"file\":" + json_string(chain.pictures[k].name) + "}";
    }
    page += ']';
    // The dynamics key is left out entirely when there is none.
    if (!chain.dynamics.empty()) {
        page += ",\"dynamics\":" + chain.dynamics;
    }
    page += '}';
    return page;
}

std::string coordinates_json(const double* xyz, std::size_t count) {
    std::string out = "[";
    out.reserve(2 + 24 * count);
    // count points mean 3*count values, written flat with no grouping.
    for (std::size_t k = 0; k < 3 * count; ++k) {
        if (k > 0) {
            out += ',';
        }
        append_coordinate(out, xyz[k]);
    }
    out += ']';
    return out;
}
