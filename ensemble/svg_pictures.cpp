// SPDX-License-Identifier: MIT
#include "ensemble/svg_pictures.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ensemble/block_palette.h"
#include "text/markup_text.h"

namespace {

constexpr int left_margin = 70;               // px: model or frequency axis and its labels
constexpr int top_margin = 40;                // px: title
constexpr int axis_height = 56;               // px: residue ticks, labels and axis title
constexpr int legend_width = 110;             // px
constexpr int legend_row = 16;                // px per legend entry
constexpr int min_label_gap = 36;             // px between two residue labels
constexpr int columns = 17;                   // amounts a position: blocks A-P, then no block
constexpr double bars_height = 200;           // px for frequency 1 in a logo
constexpr double gap = 24;                    // px between two plots
constexpr double lower_height = 90;           // px of the plot under a logo (Neq or JSD)
constexpr double panel_title = 18;            // px above each logo of a comparison for its name
constexpr char value_colour[] = "#404040";    // bars of Neq and of the JSD
constexpr char changed_colour[] = "#000000";  // JSD bars and marks of changed positions

// The top of the JSD axis: the first of these at or above the largest JSD, so that small
// divergences stay visible.
constexpr double jsd_axis_ends[] = {0.05, 0.1, 0.2, 0.5, 1.0};

struct Legend_entry {
    const char* colour;
    std::string text;
};
using Ticks = std::vector<std::pair<double, std::string>>;  // value 0..1 up the axis, label

// A coordinate as written: negative zero as 0 (a JSD of -0 gives a bar of height -0).
double plain(double value) { return value == 0 ? 0.0 : value; }

// Smallest of 1, 2, 5, 10, 20, 50, ... whose spacing on the axis is at least min_gap px.
int tick_step(double pixels_per_item, double min_gap) {
    for (int magnitude = 1;; magnitude *= 10) {
        for (const int factor : {1, 2, 5}) {
            if (factor * magnitude * pixels_per_item >= min_gap || magnitude > 100000000) {
                return factor * magnitude;
            }
        }
    }
}

void open_document(std::ostream& out, double width, double height, const std::string& title) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n"
        << "<title>" << xml_text(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << left_margin << "\" y=\"24\" font-size=\"15\">" << xml_text(title)
        << "</text>\n";
}

void rect(std::ostream& out, double x, double y, double width, double height, const char* fill) {
    out << "<rect x=\"" << plain(x) << "\" y=\"" << plain(y) << "\" width=\"" << plain(width)
        << "\" height=\"" << plain(height) << "\" fill=\"" << fill << "\"/>\n";
}

// One position of a logo: amounts (counts or shares) of blocks A-P and of no block, and their
// heights (px). Stacked from the bottom with the largest amount first (ties in letter order, as
// in a sequence logo's reading order reversed) and no block on top; a letter in each segment
// tall and wide enough for it. The amounts order the stack, not the heights, which can round
// two different amounts to one height.
void logo_column(std::ostream& out, double x, double bottom, double cell, const double* amounts,
                 const double* heights) {
    int order[16];
    for (int b = 0; b < 16; ++b) {
        order[b] = b;
    }
    std::stable_sort(order, order + 16, [&](int a, int b) { return amounts[a] > amounts[b]; });
    double base = bottom;
    for (const int b : order) {
        if (!(amounts[b] > 0)) {
            continue;
        }
        const double h = heights[b];
        base -= h;
        rect(out, x, base, cell, h, block_palette.blocks[b]);
        if (h >= 10 && cell >= 7) {
            const double size = std::min(h, cell * 1.4);
            out << "<text x=\"" << x + cell / 2 << "\" y=\"" << base + h / 2 + size * 0.35
                << "\" font-size=\"" << size << "\" text-anchor=\"middle\" fill=\"#ffffff\">"
                << static_cast<char>('A' + b) << "</text>\n";
        }
    }
    if (amounts[16] > 0) {
        rect(out, x, base - heights[16], cell, heights[16], block_palette.no_block);
    }
}

// A vertical axis at x = left_margin from top down height px, labelled at its ticks and
// titled at the left.
void vertical_axis(std::ostream& out, double top, double height, const Ticks& ticks,
                   const std::string& title) {
    const double bottom = top + height;
    out << "<line x1=\"" << left_margin << "\" y1=\"" << top << "\" x2=\"" << left_margin
        << "\" y2=\"" << bottom << "\" stroke=\"#000000\"/>\n";
    for (const auto& [value, text] : ticks) {
        const double y = bottom - value * height;
        out << "<text x=\"" << left_margin - 6 << "\" y=\"" << y + 3.5
            << "\" font-size=\"10\" text-anchor=\"end\">" << text << "</text>\n";
    }
    const double middle = top + height / 2;
    out << "<text x=\"16\" y=\"" << middle
        << "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 16 " << middle
        << ")\">" << xml_text(title) << "</text>\n";
}

// Residue axis under a plot area that ends at y, from x = left_margin, one label per position.
void residue_axis(std::ostream& out, const std::vector<std::string>& labels, double cell,
                  double y) {
    const int positions = static_cast<int>(labels.size());
    const double end = left_margin + positions * cell;
    out << "<line x1=\"" << left_margin << "\" y1=\"" << y << "\" x2=\"" << end << "\" y2=\"" << y
        << "\" stroke=\"#000000\"/>\n";
    const int step = tick_step(cell, min_label_gap);
    for (int p = 0; p < positions; p += step) {
        const double x = left_margin + (p + 0.5) * cell;
        out << "<line x1=\"" << x << "\" y1=\"" << y << "\" x2=\"" << x << "\" y2=\"" << y + 5
            << "\" stroke=\"#000000\"/>\n"
            << "<text x=\"" << x << "\" y=\"" << y + 18
            << "\" font-size=\"10\" text-anchor=\"middle\">" << xml_text(labels[p]) << "</text>\n";
    }
    out << "<text x=\"" << (left_margin + end) / 2 << "\" y=\"" << y + 40
        << "\" font-size=\"12\" text-anchor=\"middle\">Residue</text>\n";
}

// The colours of blocks A-P and of no block.
std::vector<Legend_entry> block_legend() {
    std::vector<Legend_entry> entries;
    for (int block = 0; block < 16; ++block) {
        entries.push_back(
            {block_palette.blocks[block], std::string(1, static_cast<char>('A' + block))});
    }
    entries.push_back({block_palette.no_block, "no block"});
    return entries;
}

void legend(std::ostream& out, double x, double y, const std::vector<Legend_entry>& entries) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const double row = y + static_cast<double>(k) * legend_row;
        out << "<rect x=\"" << x << "\" y=\"" << row << "\" width=\"12\" height=\"12\" fill=\""
            << entries[k].colour << "\" stroke=\"#000000\" stroke-width=\"0.5\"/>\n"
            << "<text x=\"" << x + 18 << "\" y=\"" << row + 10 << "\" font-size=\"11\">"
            << xml_text(entries[k].text) << "</text>\n";
    }
}

std::vector<std::string> labels_of(const Block_counts& counts) {
    std::vector<std::string> labels;
    for (int p = 0; p < counts.get_number_of_positions(); ++p) {
        labels.push_back(counts.get_label(p));
    }
    return labels;
}

// A number as the legends and axis labels write it: at most 6 significant digits.
std::string short_number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// One condition's logo under its name, with its frequency axis.
void comparison_logo(std::ostream& out, const std::string& name, const std::vector<double>& shares,
                     double top, double cell) {
    out << "<text x=\"" << left_margin << "\" y=\"" << top - 5
        << "\" font-size=\"12\" font-weight=\"bold\">" << xml_text(name) << "</text>\n";
    const std::size_t positions = shares.size() / columns;
    for (std::size_t p = 0; p < positions; ++p) {
        const double* amounts = &shares[columns * p];
        double heights[columns];
        for (int b = 0; b < columns; ++b) {
            heights[b] = bars_height * amounts[b];
        }
        logo_column(out, left_margin + static_cast<double>(p) * cell, top + bars_height, cell,
                    amounts, heights);
    }
    vertical_axis(out, top, bars_height, {{0.0, "0"}, {0.5, "0.5"}, {1.0, "1"}}, "Frequency");
}

}  // namespace

double column_width(int positions) {
    if (positions <= 0) {
        return 10.0;
    }
    return std::clamp(1200.0 / positions, 1.0, 14.0);
}

const char* block_colour(char letter) {
    return letter >= 'A' && letter <= 'P' ? block_palette.blocks[letter - 'A']
                                          : block_palette.no_block;
}

void write_block_map_svg(std::ostream& out, const Block_counts& counts, const std::string& title,
                         const std::string& row_label) {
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
            rect(svg, left_margin + p * cell, y, (end - p) * cell, row, block_colour(letter));
            p = end;
        }
    }

    // Model (or frame) axis: numbers from 1, top to bottom.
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
        << top_margin + plot_height / 2 << ")\">" << xml_text(row_label) << "</text>\n";
    residue_axis(svg, labels_of(counts), cell, top_margin + plot_height);
    legend(svg, left_margin + std::max(1, positions) * cell + 20, top_margin, block_legend());
    svg << "</svg>\n";
    out << svg.str();
}

void write_block_logo_svg(std::ostream& out, const Block_counts& counts, const std::string& title) {
    const int positions = counts.get_number_of_positions();
    const int models = counts.get_number_of_models();
    const double cell = column_width(positions);
    const double bars_bottom = top_margin + bars_height;
    const double neq_top = bars_bottom + gap;
    const double plot_bottom = neq_top + lower_height;
    const double width = left_margin + std::max(1, positions) * cell + 20 + legend_width;
    const double height = std::max(plot_bottom, top_margin + 17.0 * legend_row) + axis_height;
    std::ostringstream svg;
    svg << std::setprecision(10);
    open_document(svg, width, height, title);

    for (int p = 0; p < positions && models > 0; ++p) {
        const double x = left_margin + p * cell;
        double amounts[columns];
        double heights[columns];
        for (int b = 0; b < columns; ++b) {
            const int count = b < 16 ? counts.get_count(p, b) : counts.get_unassigned(p);
            amounts[b] = count;
            heights[b] = bars_height * count / models;
        }
        logo_column(svg, x, bars_bottom, cell, amounts, heights);
        const double neq = counts.get_neq(p);
        if (!std::isnan(neq)) {
            const double h = lower_height * std::clamp(neq, 1.0, 16.0) / 16.0;
            rect(svg, x, plot_bottom - h, cell, h, value_colour);
        }
    }

    // Frequency axis 0..1 and Neq axis 1..16.
    vertical_axis(svg, top_margin, bars_height, {{0.0, "0"}, {0.5, "0.5"}, {1.0, "1"}},
                  "Frequency");
    vertical_axis(svg, neq_top, lower_height, {{1 / 16.0, "1"}, {8 / 16.0, "8"}, {1.0, "16"}},
                  "Neq");
    residue_axis(svg, labels_of(counts), cell, plot_bottom);
    legend(svg, left_margin + std::max(1, positions) * cell + 20, top_margin, block_legend());
    svg << "</svg>\n";
    out << svg.str();
}

void write_comparison_svg(std::ostream& out, const Comparison_picture& picture) {
    const int positions = static_cast<int>(picture.jsd.size());
    const auto count = picture.jsd.size();
    assert(picture.shares_a.size() == columns * count &&
           picture.shares_b.size() == columns * count && picture.changed.size() == count &&
           picture.labels.size() == count && "ensemble/svg_pictures write_comparison_svg");
    const double cell = column_width(positions);
    const double logo_a_top = top_margin + panel_title;
    const double logo_b_top = logo_a_top + bars_height + gap + panel_title;
    const double jsd_axis_top = logo_b_top + bars_height + gap;
    const double plot_bottom = jsd_axis_top + lower_height;
    const double legend_x = left_margin + std::max(1, positions) * cell + 20;
    const double width = legend_x + legend_width + 30;  // 30 px more for the threshold's entry
    const double height = std::max(plot_bottom, top_margin + 19.0 * legend_row) + axis_height;
    std::ostringstream svg;
    svg << std::setprecision(10);
    open_document(svg, width, height, picture.title);
    comparison_logo(svg, picture.name_a, picture.shares_a, logo_a_top, cell);
    comparison_logo(svg, picture.name_b, picture.shares_b, logo_b_top, cell);

    double largest = 0;
    for (const double value : picture.jsd) {
        if (value > largest) {
            largest = value;
        }
    }
    double jsd_top = 1.0;  // also for a JSD above 1, whose bar then overshoots the axis
    for (const double end : jsd_axis_ends) {
        if (largest <= end) {
            jsd_top = end;
            break;
        }
    }
    for (int p = 0; p < positions; ++p) {
        const double value = picture.jsd[p];
        if (std::isnan(value)) {
            continue;
        }
        const double x = left_margin + p * cell;
        const double h = lower_height * value / jsd_top;
        const bool changed = picture.changed[p];
        rect(svg, x, plot_bottom - h, cell, h, changed ? changed_colour : value_colour);
        if (changed) {
            // A triangle above the bar marks a changed position even where the JSD is small.
            const double middle = x + cell / 2;
            const double tip = plot_bottom - h - 2;
            const double half = std::max(cell / 2, 3.0);
            svg << "<path d=\"M" << middle << ' ' << tip << " L" << middle - half << ' ' << tip - 7
                << " L" << middle + half << ' ' << tip - 7 << " Z\" fill=\"" << changed_colour
                << "\"/>\n";
        }
    }
    vertical_axis(svg, jsd_axis_top, lower_height,
                  {{0.0, "0"}, {0.5, short_number(jsd_top / 2)}, {1.0, short_number(jsd_top)}},
                  "JSD");
    residue_axis(svg, picture.labels, cell, plot_bottom);
    std::vector<Legend_entry> entries = block_legend();
    entries.push_back({value_colour, "JSD"});
    entries.push_back({changed_colour, "changed, q \u2264 " + short_number(picture.q)});
    legend(svg, legend_x, top_margin, entries);
    svg << "</svg>\n";
    out << svg.str();
}

namespace {

constexpr int dynamics_left = 90;          // px: window axis and its labels
constexpr int dynamics_top = 40;           // px: title
constexpr int dynamics_bottom = 56;        // px: residue ticks, labels and axis title
constexpr int dynamics_right = 120;        // px: colour scale
constexpr double dynamics_height = 360.0;  // px for the windows, at most
constexpr int scale_steps = 20;            // boxes of the colour scale
constexpr int transitions_cell = 28;       // px per block in the transitions picture
constexpr char change_colour[] = "#000000";
constexpr double change_mark_half_width = 6.0;  // px: half the base of a change's triangle
constexpr double change_mark_height = 10.0;     // px: its height at that width
constexpr char block_letters[] = "ABCDEFGHIJKLMNOP";

std::string hex_colour(double red, double green, double blue) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(red),
                  static_cast<int>(green), static_cast<int>(blue));
    return text;
}

// The colour of a Neq from 1 (blue) over white to top (red); the grey of no block for NaN.
// Channels are rounded half to even.
std::string neq_colour(double value, double top) {
    if (std::isnan(value)) {
        return block_palette.no_block;
    }
    const double t = top > 1 ? std::min(std::max((value - 1.0) / (top - 1.0), 0.0), 1.0) : 0.0;
    const int blue_end[3] = {44, 95, 184};
    const int red_end[3] = {198, 40, 40};
    const int* end = t < 0.5 ? blue_end : red_end;
    const double s = t < 0.5 ? 1 - 2 * t : 2 * t - 1;
    double channel[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = std::nearbyint(255 + (end[c] - 255) * s);
    }
    return hex_colour(channel[0], channel[1], channel[2]);
}

// The top of the colour scale: the largest Neq rounded up, at least 2.
double neq_scale_top(const std::vector<double>& neq) {
    double top = 2.0;
    for (const double value : neq) {
        if (std::isfinite(value)) {
            top = std::max(top, std::ceil(value));
        }
    }
    return top;
}

std::string block_name(int block) {
    return block >= 0 && block < 16 ? std::string(1, block_letters[block]) : "none";
}

// A q-value with 3 significant digits.
std::string q_text(double q) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", q);
    return text;
}

}  // namespace

void write_dynamics_svg(std::ostream& out, const Dynamics_picture& picture) {
    const int residues = static_cast<int>(picture.labels.size());
    const int windows = static_cast<int>(picture.window_first.size());
    assert(picture.letters.size() == picture.labels.size() &&
           picture.window_last.size() == picture.window_first.size() &&
           picture.neq.size() == picture.labels.size() * picture.window_first.size() &&
           "ensemble/svg_pictures write_dynamics_svg");
    const double cell_w = column_width(residues);
    const double cell_h = std::max(2.0, std::min(16.0, dynamics_height / std::max(windows, 1)));
    const double width = dynamics_left + residues * cell_w + dynamics_right;
    const double height = dynamics_top + windows * cell_h + dynamics_bottom;
    const double top = neq_scale_top(picture.neq);
    std::ostringstream svg;
    svg << std::setprecision(10);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << plain(width) << "\" height=\""
        << plain(height) << "\" viewBox=\"0 0 " << plain(width) << ' ' << plain(height)
        << "\" font-family=\"sans-serif\">\n"
        << "<rect width=\"" << plain(width) << "\" height=\"" << plain(height)
        << "\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << dynamics_left << "\" y=\"22\" font-size=\"14\">"
        << xml_text("chain " + picture.chain + ' ' + picture.method)
        << " \u00b7 Neq over windows of " << picture.window << " frames \u00b7 "
        << picture.changes.size() << " change(s), q \u2264 " << plain(picture.q) << "</text>\n";
    for (int w = 0; w < windows; ++w) {
        const double y = dynamics_top + w * cell_h;
        for (int k = 0; k < residues; ++k) {
            rect(svg, dynamics_left + k * cell_w, y, cell_w, cell_h,
                 neq_colour(picture.neq[static_cast<std::size_t>(w) * residues + k], top).c_str());
        }
    }

    // Window axis: the first frame of some windows, at least 14 px apart.
    const int window_step = std::max(1, static_cast<int>(std::ceil(14 / cell_h)));
    for (int w = 0; w < windows; w += window_step) {
        const double y = dynamics_top + (w + 0.5) * cell_h;
        svg << "<text x=\"" << dynamics_left - 6 << "\" y=\"" << plain(y + 4)
            << "\" font-size=\"10\" text-anchor=\"end\">" << picture.window_first[w] << "</text>\n";
    }
    const double middle = dynamics_top + windows * cell_h / 2;
    svg << "<text x=\"14\" y=\"" << plain(middle)
        << "\" font-size=\"12\" transform=\"rotate(-90 14 " << plain(middle)
        << ")\" text-anchor=\"middle\">frame</text>\n";

    // Residue axis: labels at least min_label_gap px apart.
    const int residue_step = std::max(1, static_cast<int>(std::ceil(min_label_gap / cell_w)));
    const double base = dynamics_top + windows * cell_h;
    for (int k = 0; k < residues; k += residue_step) {
        const double x = dynamics_left + (k + 0.5) * cell_w;
        svg << "<line x1=\"" << plain(x) << "\" y1=\"" << plain(base) << "\" x2=\"" << plain(x)
            << "\" y2=\"" << plain(base + 4) << "\" stroke=\"#000000\"/>\n"
            << "<text x=\"" << plain(x) << "\" y=\"" << plain(base + 16)
            << "\" font-size=\"10\" text-anchor=\"middle\">" << xml_text(picture.labels[k])
            << "</text>\n";
    }
    svg << "<text x=\"" << plain(dynamics_left + residues * cell_w / 2) << "\" y=\""
        << plain(base + 40) << "\" font-size=\"12\" text-anchor=\"middle\">residue</text>\n";

    // Changes: a triangle pointing down at the residue, its tip at the frame's place on the
    // window axis (clamped to the windows' span). 12 px wide and 10 px tall whatever the
    // columns' width, so a change stands out at a glance even where a column is 1 px wide.
    if (windows > 0 && !picture.changes.empty()) {
        const long long first = picture.window_first.front();
        const long long last = picture.window_last.back();
        const long long span = std::max(last - first + 1, 1LL);
        for (const auto& change : picture.changes) {
            const int k = change.residue;
            const double x = dynamics_left + (k + 0.5) * cell_w;
            const double place = static_cast<double>(change.frame - first) / span;
            const double y = dynamics_top + std::min(std::max(place, 0.0), 1.0) * windows * cell_h;
            const std::string title = picture.labels[k] + ' ' + picture.letters[k] + ": frame " +
                                      std::to_string(change.frame) + ", " +
                                      block_name(change.before) + " to " +
                                      block_name(change.after) + ", q " + q_text(change.q);
            svg << "<path d=\"M" << plain(x) << ' ' << plain(y) << " l"
                << plain(-change_mark_half_width) << ' ' << plain(-change_mark_height) << " h"
                << plain(2 * change_mark_half_width) << "z\" fill=\"" << change_colour
                << "\" stroke=\"#ffffff\" stroke-width=\"1\"><title>" << xml_text(title)
                << "</title></path>\n";
        }
    }

    // Colour scale from the top down to 1.
    const double x0 = dynamics_left + residues * cell_w + 24;
    for (int i = 0; i < scale_steps; ++i) {
        const double value = top - (top - 1) * i / (scale_steps - 1);
        rect(svg, x0, dynamics_top + i * 8, 14, 8, neq_colour(value, top).c_str());
    }
    const std::pair<double, int> scale_labels[] = {{top, dynamics_top + 8},
                                                   {1.0, dynamics_top + scale_steps * 8}};
    for (const auto& [value, y] : scale_labels) {
        svg << "<text x=\"" << plain(x0 + 20) << "\" y=\"" << y << "\" font-size=\"10\">"
            << plain(value) << "</text>\n";
    }
    svg << "<text x=\"" << plain(x0) << "\" y=\"" << dynamics_top - 6
        << "\" font-size=\"11\">Neq</text>\n"
        << "<path d=\"M" << plain(x0 + 7) << ' ' << dynamics_top + scale_steps * 8 + 24 << " l"
        << plain(-change_mark_half_width) << ' ' << plain(-change_mark_height) << " h"
        << plain(2 * change_mark_half_width) << "z\" fill=\"" << change_colour << "\"/>\n"
        << "<text x=\"" << plain(x0 + 18) << "\" y=\"" << dynamics_top + scale_steps * 8 + 21
        << "\" font-size=\"10\">change</text>\n"
        << "</svg>\n";
    out << svg.str();
}

void write_transitions_svg(std::ostream& out, const Dynamics_picture& picture) {
    constexpr int left = 40;
    constexpr int top = 60;
    constexpr int cell = transitions_cell;
    constexpr int width = left + 16 * cell + 20;
    constexpr int height = top + 16 * cell + 40;
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"sans-serif\">\n"
        << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << left << "\" y=\"20\" font-size=\"14\">"
        << xml_text("chain " + picture.chain + ' ' + picture.method)
        << " \u00b7 transitions at lag " << picture.lag << "</text>\n"
        << "<text x=\"" << left << "\" y=\"38\" font-size=\"11\">row: block at t; column: block "
        << "at t + " << picture.lag << "; shade: share of the row</text>\n";
    long long pairs = 0;
    for (int i = 0; i < 16; ++i) {
        long long row = 0;
        for (int j = 0; j < 16; ++j) {
            row += picture.transitions[i][j];
        }
        pairs += row;
        svg << "<text x=\"" << left - 8 << "\" y=\"" << top + i * cell + cell / 2 + 4
            << "\" font-size=\"11\" text-anchor=\"end\">" << block_letters[i] << "</text>\n"
            << "<text x=\"" << left + i * cell + cell / 2 << "\" y=\"" << top - 6
            << "\" font-size=\"11\" text-anchor=\"middle\">" << block_letters[i] << "</text>\n";
        for (int j = 0; j < 16; ++j) {
            const long long count = picture.transitions[i][j];
            const double share =
                row > 0 ? static_cast<double>(count) / static_cast<double>(row) : 0.0;
            const double level = std::nearbyint(255 * (1 - share));  // half to even
            svg << "<rect x=\"" << left + j * cell << "\" y=\"" << top + i * cell << "\" width=\""
                << cell << "\" height=\"" << cell << "\" fill=\"" << hex_colour(level, level, level)
                << "\" stroke=\"#e0e0e0\"><title>" << block_letters[i] << " to " << block_letters[j]
                << ": " << count << "</title></rect>\n";
        }
    }
    svg << "<text x=\"" << left << "\" y=\"" << top + 16 * cell + 24 << "\" font-size=\"11\">"
        << pairs << " pairs over " << picture.labels.size() << " residues</text>\n"
        << "</svg>\n";
    out << svg.str();
}
