// SPDX-License-Identifier: MIT
// Searching chains against a database of chains by their blocks from Python, as mirvox-search
// does: the same inputs (structure files, folders, block databases), the same search and the
// same hits. Built where the search room is (parasail found).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "python/src/binding_support.h"
#include "python/src/bindings.h"
#include "search/load_search_set.h"
#include "search/search_chains.h"

namespace py = pybind11;
using namespace bindings;

namespace {

// The paths as the file system names them (os.fsencode's bytes).
std::vector<std::string> path_list(const std::vector<py::bytes>& paths) {
    std::vector<std::string> result;
    result.reserve(paths.size());
    for (const py::bytes& path : paths) {
        result.push_back(path);
    }
    return result;
}

// (columns, warnings): the hits as columns (query, query_chain, target, target_chain: lists of
// str; integers (k, 7): score, qstart, qend, tstart, tend, aligned; evalue, tm_query,
// tm_target: float64 (k,)) and the warning lines of folder entries skipped.
py::tuple search_paths(const std::vector<py::bytes>& query_paths,
                       const std::vector<py::bytes>& database_paths, double max_evalue,
                       int max_hits, int tm_hits, int threads, long long database_size) {
    const std::vector<std::string> query_files = path_list(query_paths);
    const std::vector<std::string> database_files = path_list(database_paths);
    Search_options options;
    options.max_evalue = max_evalue;
    options.max_hits = max_hits;
    options.tm_hits = tm_hits;
    options.threads = threads;
    options.database_size = database_size;
    std::vector<std::string> warnings;
    Search_set queries;
    Search_set database;
    std::vector<Search_hit> hits;
    {
        py::gil_scoped_release release;
        queries = load_search_set(query_files, warnings);
        database = load_search_set(database_files, warnings);
        hits = search_chains(queries, database, options);
    }
    const auto k = static_cast<py::ssize_t>(hits.size());
    py::list query_names;
    py::list query_chains;
    py::list target_names;
    py::list target_chains;
    py::array_t<long long> integers({k, py::ssize_t{6}});
    py::array_t<double> evalues(k);
    py::array_t<double> tm_query(k);
    py::array_t<double> tm_target(k);
    long long* row = integers.mutable_data();
    for (py::ssize_t h = 0; h < k; ++h) {
        const Search_hit& hit = hits[static_cast<std::size_t>(h)];
        const Search_chain& query = queries.chains.at(static_cast<std::size_t>(hit.query));
        const Search_chain& target = database.chains.at(static_cast<std::size_t>(hit.target));
        query_names.append(text(query.path));
        query_chains.append(text(query.chain));
        target_names.append(text(target.path));
        target_chains.append(text(target.chain));
        for (const int value :
             {hit.score, hit.qstart, hit.qend, hit.tstart, hit.tend, hit.aligned}) {
            *row++ = value;
        }
        evalues.mutable_data()[h] = hit.evalue;
        tm_query.mutable_data()[h] = hit.tm_query;
        tm_target.mutable_data()[h] = hit.tm_target;
    }
    py::list warning_lines;
    for (const std::string& warning : warnings) {
        warning_lines.append(text(warning));
    }
    return py::make_tuple(py::make_tuple(query_names, query_chains, target_names, target_chains,
                                         integers, evalues, tm_query, tm_target),
                          warning_lines);
}

}  // namespace

void add_search_bindings(py::module_& m) {
    // An input a search cannot use: OSError with the one line naming the file.
    py::register_exception<Search_input_error>(m, "SearchInputError", PyExc_OSError);
    m.def("search_paths", &search_paths, py::arg("queries"), py::arg("database"),
          py::arg("max_evalue"), py::arg("max_hits"), py::arg("tm_hits"), py::arg("threads"),
          py::arg("database_size"),
          "search_paths(queries: list[bytes], database: list[bytes], max_evalue, max_hits,\n"
          "    tm_hits, threads, database_size) -> tuple\n\n"
          "mirvox-search's search: ((query, query_chain, target, target_chain, integers,\n"
          "evalue, tm_query, tm_target), warnings); integers (k, 6) hold score, qstart, qend,\n"
          "tstart, tend, aligned. Raises SearchInputError (an OSError) for an input given\n"
          "directly that cannot be used; folder entries that cannot are in warnings.");
}
