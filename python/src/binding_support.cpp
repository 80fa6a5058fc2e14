// SPDX-License-Identifier: MIT
#include "python/src/binding_support.h"

#include <sstream>

#include "foundation/Chain_store/aminoacid_codes.h"

namespace py = pybind11;

namespace {

constexpr char msg_float_dtype[] = " must hold float32 or float64 values; got dtype ";
constexpr char msg_sequence_length[] = "sequence has ";
constexpr char msg_sequence_letters[] = "sequence must hold one-letter residue codes (A-Z)";

}  // namespace

namespace bindings {

// Text from the library's bytes: file contents may hold any byte, never an invalid str.
py::str text(const std::string& bytes) {
    PyObject* object =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(object);
}

std::string shape_text(const py::array& array) {
    std::ostringstream out;
    out << '(';
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        out << (d > 0 ? ", " : "") << array.shape(d);
    }
    out << (array.ndim() == 1 ? ",)" : ")");
    return out.str();
}

// obj as a NumPy array of float32 or float64 values; ValueError for anything else.
py::array float_array(const py::handle& obj, const char* what) {
    py::array array = py::array::ensure(obj);
    if (!array) {
        PyErr_Clear();
        throw py::value_error(std::string(what) + " must be an array of coordinates");
    }
    const char kind = array.dtype().kind();
    const py::ssize_t size = array.dtype().itemsize();
    if (kind != 'f' || (size != 4 && size != 8)) {
        throw py::value_error(std::string(what) + msg_float_dtype +
                              std::string(py::str(array.dtype())));
    }
    return array;
}

// The three-letter names of sequence (one letter a residue), or "UNK" for each of n residues.
std::vector<std::string> residue_names(const py::object& sequence, py::ssize_t n) {
    if (sequence.is_none()) {
        return std::vector<std::string>(static_cast<std::size_t>(n), unknown_residue);
    }
    const std::string letters = py::cast<std::string>(py::str(sequence));
    if (static_cast<py::ssize_t>(letters.size()) != n) {
        throw py::value_error(msg_sequence_length + std::to_string(letters.size()) +
                              " letters for " + std::to_string(n) + " residues");
    }
    std::vector<std::string> names;
    names.reserve(letters.size());
    for (const char c : letters) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            throw py::value_error(msg_sequence_letters);
        }
        const std::string name = one_to_tri_letter_aa(c);
        names.push_back(name.front() == '?' ? unknown_residue : name);
    }
    return names;
}

py::array_t<double> nan_array(std::vector<py::ssize_t> shape) {
    py::array_t<double> array(shape);
    std::fill(array.mutable_data(), array.mutable_data() + array.size(),
              std::numeric_limits<double>::quiet_NaN());
    return array;
}

// obj as a NumPy array; ValueError(message) when it is none.
py::array any_array(const py::object& obj, const std::string& message) {
    py::array array = py::array::ensure(obj);
    if (!array) {
        PyErr_Clear();
        throw py::value_error(message);
    }
    return array;
}

// The values of an integer array as C-ordered long long; ValueError(message) for another kind.
Long_values integer_values(const py::array& array, const std::string& message) {
    const char kind = array.dtype().kind();
    if (kind != 'u' && kind != 'i') {
        throw py::value_error(message);
    }
    return Long_values::ensure(array);
}

}  // namespace bindings
