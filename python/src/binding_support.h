// SPDX-License-Identifier: MIT
// What every binding file of mirvox._core shares: text from the library's bytes, array checks
// and conversions, and the block letters.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace bindings {

constexpr char blocks[] = "ABCDEFGHIJKLMNOP";
constexpr int block_number = 16;
constexpr char unknown_residue[] = "UNK";  // name of a residue when no sequence is given

using Long_values =
    pybind11::array_t<long long, pybind11::array::c_style | pybind11::array::forcecast>;

// Text from the library's bytes: file contents may hold any byte, never an invalid str.
pybind11::str text(const std::string& bytes);
// The shape of array as NumPy writes it: "(3,)", "(2, 5)".
std::string shape_text(const pybind11::array& array);
// obj as a NumPy array of float32 or float64 values; ValueError for anything else.
pybind11::array float_array(const pybind11::handle& obj, const char* what);
// The three-letter names of sequence (one letter a residue), or "UNK" for each of n residues.
std::vector<std::string> residue_names(const pybind11::object& sequence, pybind11::ssize_t n);
// A float64 array of the shape, every value NaN.
pybind11::array_t<double> nan_array(std::vector<pybind11::ssize_t> shape);
// obj as a NumPy array; ValueError(message) when it is none.
pybind11::array any_array(const pybind11::object& obj, const std::string& message);
// The values of an integer array as C-ordered long long; ValueError(message) for another kind.
Long_values integer_values(const pybind11::array& array, const std::string& message);

}  // namespace bindings
