// SPDX-License-Identifier: MIT
// The pictures are rendered by an SVG renderer of the system (rsvg-convert) when it is
// installed; the test then checks that the PNG decodes and is not blank. The batch's pictures
// of a small ensemble are also compared byte for byte with tests/data.
#include "ensemble/svg_pictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// Decoded picture, row by row from the top left; each pixel holds red in the highest byte and
// alpha in the lowest, so opaque white is 0xffffffff.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // RGBA packed
};

// Reads the four bytes at p as an unsigned big-endian number, the byte order PNG uses for chunk
// lengths and the image size.
std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Paeth predictor of the PNG format: picks whichever of left a, above b and upper-left c is
// nearest to a + b - c, preferring a, then b, on ties; for example a=10, b=20, c=15 gives p=15 and
// distances 5, 5, 0, so c is chosen.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Decodes an 8-bit RGBA or RGB, non-interlaced PNG; false for anything else.
bool decode_png(const std::string& bytes, Image& image) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return false;
    }
    std::string compressed;
    int channels = 0;
    // Each chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, hence the 12 extra
    // bytes; the CRC is not checked, and a chunk running past the end rejects the file.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = big_endian(data + at);
        const std::string type = bytes.substr(at + 4, 4);
        if (at + 12 + length > bytes.size()) {
            return false;
        }
        const unsigned char* body = data + at + 8;
        if (type == "IHDR") {
            image.width = static_cast<int>(big_endian(body));
            image.height = static_cast<int>(big_endian(body + 4));
            // Byte 8 of IHDR is the bit depth and byte 12 the interlace method; colour type 6 is
            // RGBA with 4 channels and 2 is RGB with 3, and any other type leaves channels at 0 so
            // the check below rejects it.
            if (body[8] != 8 || body[12] != 0) {
                return false;
            }
            channels = body[9] == 6 ? 4 : (body[9] == 2 ? 3 : 0);
        } else if (type == "IDAT") {
            // Image data may be split over several IDAT chunks; their bodies form one zlib stream
            // only when joined in order.
            compressed.append(reinterpret_cast<const char*>(body), length);
        }
        at += 12 + length;
    }
    if (channels == 0 || image.width <= 0 || image.height <= 0) {
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each row carries one leading filter byte before its stride of samples, so a 3-pixel RGBA row
    // takes 13 bytes.
    std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image.height));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    // The stream must fill the buffer exactly; one that decompresses to fewer bytes than the
    // expected rows rejects the picture.
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        raw_size != raw.size()) {
        return false;
    }
    // The row above the first one is taken as all zeros, as are the samples left of the first
    // pixel.
    std::vector<unsigned char> previous(stride, 0);
    std::vector<unsigned char> row(stride);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* line = raw.data() + y * (stride + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            // a, b and c are the same channel of the pixel to the left, above and upper-left, read
            // from bytes already unfiltered.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predictor = 0;
            switch (filter) {
                case 0:
                    predictor = 0;
                    break;
                case 1:
                    predictor = a;
                    break;
                case 2:
                    predictor = b;
                    break;
                case 3:
                    // The average filter rounds down, e.g. a=7 and b=4 give 5.
                    predictor = (a + b) / 2;
                    break;
                case 4:
                    predictor = paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            // The sum wraps modulo 256 when stored, as the PNG filters expect; e.g. 200 + 100
            // stores 44.
            row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
        }
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = row.data() + static_cast<std::size_t>(x) * channels;
            // Without an alpha channel the pixel is made opaque, so RGB and RGBA pictures compare
            // alike.
            image.pixels.push_back((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | (channels == 4 ? p[3] : 255u));
        }
        // The finished row becomes the source of b and c for the next row.
        previous = row;
    }
    return true;
}

// An ensemble of six models over 40 residues, numbered from 101 with one insertion code.
Block_counts example_ensemble() {
    std::vector<std::string> keys;
    std::string sequence;
    for (int r = 0; r < 40; ++r) {
        // Residue 20 gets the key 121A, the label looked for in the block map; the sequence
        // repeats the 20 letters every 20 residues.
        keys.push_back(std::to_string(101 + r) + (r == 20 ? "A" : ""));
        sequence += "ACDEFGHIKLMNPQRSTVWY"[r % 20];
    }
    Block_counts counts;
    for (int m = 0; m < 6; ++m) {
        std::string blocks;
        for (int r = 0; r < 40; ++r) {
            // Two residues at each end get Z, no block; elsewhere each model steps through the 16
            // blocks A to P at its own rate so the models disagree, e.g. residue 5 of model 2
            // gives 15 % 16 = 15, block P.
            blocks += r < 2 || r > 37 ? 'Z' : static_cast<char>('A' + (r * (m + 1)) % 16);
        }
        counts.add_model(keys, keys, sequence, blocks);
    }
    return counts;
}

// Three models over 12 residues, numbered from 1 with one insertion code: no block at both
// ends, a three-way tie of blocks at one position.
Block_counts small_ensemble() {
    std::vector<std::string> keys;
    const std::string sequence = "ACDEFGHIKLMN";
    for (int r = 0; r < 12; ++r) {
        keys.push_back(std::to_string(1 + r) + (r == 6 ? "A" : ""));
    }
    Block_counts counts;
    // Per position: index 3 has M, M, L; index 8 has A, C, D, the three-way tie; indices 0, 1, 10
    // and 11 are Z in all three models.
    for (const char* blocks : {"ZZMMMNOPABZZ", "ZZMMKNOPCBZZ", "ZZMLKNOPDDZZ"}) {
        counts.add_model(keys, keys, sequence, blocks);
    }
    return counts;
}

TEST(SvgPictureBytes, BatchPicturesKeepTheirBytes) {
    // The angle brackets, ampersand and apostrophe in the title make the recorded files also cover
    // how these characters are written out.
    const std::string title = "small.pdb chain A <RMSD> & 'more'";
    std::ostringstream map;
    write_block_map_svg(map, small_ensemble(), title);
    EXPECT_EQ(map.str(), test_files::read_file(fs::path(TEST_DATA_DIR) / "small_ensemble.map.svg"));
    std::ostringstream logo;
    write_block_logo_svg(logo, small_ensemble(), title);
    EXPECT_EQ(logo.str(),
              test_files::read_file(fs::path(TEST_DATA_DIR) / "small_ensemble.logo.svg"));
}

class SvgPictures : public testing::Test {
  protected:
    void SetUp() override {
        // command -v exits non-zero when the program is not on the path, which skips the test
        // before any directory is made.
        if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "rsvg-convert not installed";
        }
        // One directory per test: CTest runs the tests of this suite in parallel.
        scratch_ = fs::path(SCRATCH_ROOT) / "svg_pictures" /
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears the outputs of an earlier run so a stale PNG can't pass for a new one.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }

    // Renders the SVG text to PNG and decodes it.
    Image render(const std::string& svg, const std::string& name) {
        const fs::path svg_file = scratch_ / (name + ".svg");
        const fs::path png_file = scratch_ / (name + ".png");
        // The temporary stream is destroyed, and the file closed, at the end of this statement,
        // before rsvg-convert reads it.
        std::ofstream(svg_file) << svg;
        const std::string command =
            "rsvg-convert -f png -o '" + png_file.string() + "' '" + svg_file.string() + "'";
        // EXPECT lets the test go on after a failed render; a missing PNG then reads as no bytes
        // and the decode check fails too.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(png_file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        Image image;
        EXPECT_TRUE(decode_png(bytes, image)) << png_file;
        return image;
    }

    fs::path scratch_;
};

// Not blank: many colours, and a good share of the picture is not the white background.
void expect_not_blank(const Image& image) {
    ASSERT_FALSE(image.pixels.empty());
    std::set<std::uint32_t> distinct(image.pixels.begin(), image.pixels.end());
    EXPECT_GE(distinct.size(), 10u);
    std::size_t painted = 0;
    for (const std::uint32_t p : image.pixels) {
        painted += p != 0xffffffffu;
    }
    // At least 10 colours, and more than a tenth of the pixels other than opaque white: a 500 by
    // 200 picture needs over 10000 such pixels.
    EXPECT_GT(painted, image.pixels.size() / 10);
}

TEST_F(SvgPictures, BlockMapRendersWithColouredCells) {
    std::ostringstream svg;
    write_block_map_svg(svg, example_ensemble(), "ens.pdb chain A <RMSD> & more");
    // The title must appear with the angle brackets and ampersand written as XML entities.
    EXPECT_NE(svg.str().find("&lt;RMSD&gt; &amp; more"), std::string::npos);
    EXPECT_NE(svg.str().find(">121A<"), std::string::npos);  // a residue label with its code
    const Image image = render(svg.str(), "map");
    // The map of 40 residues must come out wider than 400 pixels.
    EXPECT_GT(image.width, 400);
    expect_not_blank(image);
}

TEST_F(SvgPictures, LogoRendersWithNeqUnderIt) {
    std::ostringstream svg;
    write_block_logo_svg(svg, example_ensemble(), "ens.pdb chain A RMSDA");
    EXPECT_NE(svg.str().find(">Neq<"), std::string::npos);
    expect_not_blank(render(svg.str(), "logo"));
}

// Only rendering is checked here: the pictures of no models and no positions must still be SVG
// that rsvg-convert turns into a decodable PNG.
TEST_F(SvgPictures, EmptyEnsembleStillRenders) {
    std::ostringstream map;
    std::ostringstream logo;
    write_block_map_svg(map, Block_counts(), "empty");
    write_block_logo_svg(logo, Block_counts(), "empty");
    render(map.str(), "empty_map");
    render(logo.str(), "empty_logo");
}

// A chain of three residues over two windows, one without Neq at its second residue, with a
// change and transitions between a few blocks.
Dynamics_picture small_dynamics() {
    Dynamics_picture picture;
    picture.chain = "A";
    picture.method = "RMSD";
    picture.labels = {"1", "2", "3"};
    picture.letters = {"M", "K", "L"};
    picture.window = 10;
    // Six values for three residues over two windows; the NaN is the Neq missing for one residue.
    picture.neq = {1.0, std::nan(""), 3.5, 2.25, 1.5, 6.0};
    // Window 0 covers 0 to 9 and window 1 covers 10 to 19, each as long as window.
    picture.window_first = {0, 10};
    picture.window_last = {9, 19};
    picture.changes = {{2, 10, 0, 5, 0.001}};
    // Four nonzero entries of the transition table, one of them on the diagonal at [5][5].
    picture.transitions[0][0] = 12;
    picture.transitions[0][5] = 3;
    picture.transitions[5][5] = 20;
    picture.transitions[12][3] = 1;
    return picture;
}

TEST_F(SvgPictures, DynamicsPicturesRender) {
    std::ostringstream heatmap;
    std::ostringstream transitions;
    write_dynamics_svg(heatmap, small_dynamics());
    write_transitions_svg(transitions, small_dynamics());
    expect_not_blank(render(heatmap.str(), "heatmap"));
    expect_not_blank(render(transitions.str(), "transitions"));
    // Nothing at all: no window, no residue, no change, no pair.
    std::ostringstream empty_heatmap;
    std::ostringstream empty_transitions;
    // A default Dynamics_picture has nothing in any field; for it only rendering and decoding are
    // checked.
    write_dynamics_svg(empty_heatmap, Dynamics_picture());
    write_transitions_svg(empty_transitions, Dynamics_picture());
    render(empty_heatmap.str(), "empty_heatmap");
    render(empty_transitions.str(), "empty_transitions");
}

}  // namespace
