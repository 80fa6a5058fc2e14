// SPDX-License-Identifier: MIT
#include "ensemble/svg_pictures.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "ensemble/block_palette.h"

namespace {

constexpr int left_margin = 70;    // px: model or frequency axis and its labels
constexpr int top_margin = 40;     // px: title
constexpr int axis_height = 56;    // px: residue ticks, labels and axis title
constexpr int legend_width = 110;  // px
constexpr int legend_row = 16;     // px per legend entry
constexpr int min_label_gap = 36;  // px between two residue labels

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Control bytes are not allowed in XML text.
                out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
    return out;
}

// Smallest of 1, 2, 5, 10, 20, 50, ... whose spacing on the axis is at least gap px.
int tick_step(double pixels_per_item, double gap) {
    for (int magnitude = 1;; magnitude *= 10) {
        for (const int factor : {1, 2, 5}) {
            if (factor * magnitude * pixels_per_item >= gap || magnitude > 100000000) {
                return factor * magnitude;
            }
        }
    }
}

// Width of one position's column: narrower for long chains, never below 1 px.
double column_width(int positions) {
    if (positions <= 0) {
        return 10.0;
    }
    return std::clamp(1200.0 / positions, 1.0, 14.0);
}

void open_document(std::ostream& out, double width, double height, const std::string& title) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n"
        << "<title>" << escaped(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << left_margin << "\" y=\"24\" font-size=\"15\">" << escaped(title)
        << "</text>\n";
}

// Residue axis under a plot area that ends at y, from x = left_margin.
void residue_axis(std::ostream& out, const Block_counts& counts, double cell, double y) {
    const int positions = counts.get_number_of_positions();
    const double end = left_margin + positions * cell;
    out << "<line x1=\"" << left_margin << "\" y1=\"" << y << "\" x2=\"" << end << "\" y2=\"" << y
        << "\" stroke=\"#000000\"/>\n";
    const int step = tick_step(cell, min_label_gap);
    for (int p = 0; p < positions; p += step) {
        const double x = left_margin + (p + 0.5) * cell;
        out << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x << "\" y2=\"" << y + 5
            << "\" stroke=\"#000000\"/>\n"
            << "<text x=\"" << x << "\" y=\"" << y + 18
            << "\" font-size=\"10\" text-anchor=\"middle\">" << escaped(counts.get_label(p))
            << "</text>\n";
    }
    out << "<text x=\"" << (left_margin + end) / 2 << "\" y=\"" << y + 40
        << "\" font-size=\"12\" text-anchor=\"middle\">Residue</text>\n";
}

void legend(std::ostream& out, double x, double y) {
    for (int block = 0; block <= 16; ++block) {
        const double row = y + block * legend_row;
        const char* colour = block < 16 ? block_palette.blocks[block] : block_palette.no_block;
        out << "<rect x=\"" << x << "\" y=\"" << row << "\" width=\"12\" height=\"12\" fill=\""
            << colour << "\" stroke=\"#000000\" stroke-width=\"0.5\"/>\n"
            << "<text x=\"" << x + 18 << "\" y=\"" << row + 10 << "\" font-size=\"11\">";
        if (block < 16) {
            out << static_cast<char>('A' + block);
        } else {
            out << "no block";
        }
        out << "</text>\n";
    }
}

}  // namespace

const char* block_colour(char letter) {
    return letter >= 'A' && letter <= 'P' ? block_palette.blocks[letter - 'A']
                                          : block_palette.no_block;
}

void write_block_map_svg(std::ostream& out, const Block_counts& counts, const std::string& title) {
    const int positions = counts.get_number_of_positions();
    const int models = counts.get_number_of_models();
    const double cell = column_width(positions);
    const double row = models > 0 ? std::clamp(600.0 / models, 1.0, 14.0) : 14.0;
    const double plot_height = std::max(1, models) * row;
    const double width = left_margin + std::max(1, positions) * cell + 20 + legend_width;
    const double height = top_margin + std::max(plot_height, 17.0 * legend_row) + axis_height;
    std::ostringstream svg;
    svg << std::setprecision(10);
    open_document(svg, width, height, title);

    // One rectangle per run of equal letters in a row keeps large ensembles small.
    for (int m = 0; m < models; ++m) {
        const double y = top_margin + m * row;
        for (int p = 0; p < positions;) {
            const char letter = counts.get_block(m, p);
            int end = p + 1;
            while (end < positions && counts.get_block(m, end) == letter) {
                ++end;
            }
            svg << "<rect x=\"" << left_margin + p * cell << "\" y=\"" << y << "\" width=\""
                << (end - p) * cell << "\" height=\"" << row << "\" fill=\"" << block_colour(letter)
                << "\"/>\n";
            p = end;
        }
    }

    // Model axis: numbers from 1, top to bottom.
    svg << "<line x1=\"" << left_margin << "\" y1=\"" << top_margin << "\" x2=\"" << left_margin
        << "\" y2=\"" << top_margin + plot_height << "\" stroke=\"#000000\"/>\n";
    const int model_step = tick_step(row, 14);
    for (int m = 0; m < models; m += model_step) {
        const double y = top_margin + (m + 0.5) * row;
        svg << "<text x=\"" << left_margin - 6 << "\" y=\"" << y + 3.5
            << "\" font-size=\"10\" text-anchor=\"end\">" << m + 1 << "</text>\n";
    }
    svg << "<text x=\"16\" y=\"" << top_margin + plot_height / 2
        << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
        << top_margin + plot_height / 2 << ")\">Model</text>\n";
    residue_axis(svg, counts, cell, top_margin + plot_height);
    legend(svg, left_margin + std::max(1, positions) * cell + 20, top_margin);
    svg << "</svg>\n";
    out << svg.str();
}

void write_block_logo_svg(std::ostream& out, const Block_counts& counts, const std::string& title) {
    const int positions = counts.get_number_of_positions();
    const int models = counts.get_number_of_models();
    const double cell = column_width(positions);
    constexpr double bars_height = 200;  // px for frequency 1
    constexpr double gap = 24;           // px between the two plots
    constexpr double neq_height = 90;    // px for Neq 1..16
    const double neq_top = top_margin + bars_height + gap;
    const double plot_bottom = neq_top + neq_height;
    const double width = left_margin + std::max(1, positions) * cell + 20 + legend_width;
    const double height = std::max(plot_bottom, top_margin + 17.0 * legend_row) + axis_height;
    std::ostringstream svg;
    svg << std::setprecision(10);
    open_document(svg, width, height, title);

    for (int p = 0; p < positions && models > 0; ++p) {
        const double x = left_margin + p * cell;
        double base = top_margin + bars_height;
        // Most frequent block at the bottom, as in a sequence logo's reading order reversed.
        int order[16];
        for (int b = 0; b < 16; ++b) {
            order[b] = b;
        }
        std::stable_sort(order, order + 16, [&](int a, int b) {
            return counts.get_count(p, a) > counts.get_count(p, b);
        });
        for (const int b : order) {
            const int count = counts.get_count(p, b);
            if (count == 0) {
                continue;
            }
            const double h = bars_height * count / models;
            base -= h;
            svg << "<rect x=\"" << x << "\" y=\"" << base << "\" width=\"" << cell << "\" height=\""
                << h << "\" fill=\"" << block_palette.blocks[b] << "\"/>\n";
            if (h >= 10 && cell >= 7) {
                const double size = std::min(h, cell * 1.4);
                svg << "<text x=\"" << x + cell / 2 << "\" y=\"" << base + h / 2 + size * 0.35
                    << "\" font-size=\"" << size << "\" text-anchor=\"middle\" fill=\"#ffffff\">"
                    << static_cast<char>('A' + b) << "</text>\n";
            }
        }
        const int none = counts.get_unassigned(p);
        if (none > 0) {
            const double h = bars_height * none / models;
            svg << "<rect x=\"" << x << "\" y=\"" << base - h << "\" width=\"" << cell
                << "\" height=\"" << h << "\" fill=\"" << block_palette.no_block << "\"/>\n";
        }
        const double neq = counts.get_neq(p);
        if (!std::isnan(neq)) {
            const double h = neq_height * std::clamp(neq, 1.0, 16.0) / 16.0;
            svg << "<rect x=\"" << x << "\" y=\"" << plot_bottom - h << "\" width=\"" << cell
                << "\" height=\"" << h << "\" fill=\"#404040\"/>\n";
        }
    }

    // Frequency axis 0..1 and Neq axis 1..16.
    const double bars_bottom = top_margin + bars_height;
    svg << "<line x1=\"" << left_margin << "\" y1=\"" << top_margin << "\" x2=\"" << left_margin
        << "\" y2=\"" << bars_bottom << "\" stroke=\"#000000\"/>\n";
    for (const double f : {0.0, 0.5, 1.0}) {
        const double y = bars_bottom - f * bars_height;
        svg << "<text x=\"" << left_margin - 6 << "\" y=\"" << y + 3.5
            << "\" font-size=\"10\" text-anchor=\"end\">" << f << "</text>\n";
    }
    svg << "<text x=\"16\" y=\"" << top_margin + bars_height / 2
        << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
        << top_margin + bars_height / 2 << ")\">Frequency</text>\n";
    svg << "<line x1=\"" << left_margin << "\" y1=\"" << neq_top << "\" x2=\"" << left_margin
        << "\" y2=\"" << plot_bottom << "\" stroke=\"#000000\"/>\n";
    for (const int n : {1, 8, 16}) {
        const double y = plot_bottom - neq_height * n / 16.0;
        svg << "<text x=\"" << left_margin - 6 << "\" y=\"" << y + 3.5
            << "\" font-size=\"10\" text-anchor=\"end\">" << n << "</text>\n";
    }
    svg << "<text x=\"16\" y=\"" << neq_top + neq_height / 2
        << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
        << neq_top + neq_height / 2 << ")\">Neq</text>\n";
    residue_axis(svg, counts, cell, plot_bottom);
    legend(svg, left_margin + std::max(1, positions) * cell + 20, top_margin);
    svg << "</svg>\n";
    out << svg.str();
}
