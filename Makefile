# Set-up commands over the CMake presets (see README.md).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The interpreter the Python package is built for and tested with.
PYTHON ?= /usr/bin/python3

.PHONY: deps demo-deps demo test asan-test release-test clang-release-test release install docs bench fuzz \
        format clean

deps:
	.ci/install-deps

# What the tools alone need to build: the demo installs no test toolchain.
demo-deps:
	.ci/install-deps demo

demo: demo-deps
	cmake --preset release -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset release -j $(JOBS) --target MIRVOX
	rm -rf build/demo && mkdir -p build/demo && cp examples/1hpv.pdb build/demo/
	cd build/demo && ../release/MIRVOX 1hpv.pdb A && cat 1HPVA.RMSD_short.txt

release: deps
	cmake --preset release -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset release -j $(JOBS) --target MIRVOX mirvox-batch

test: deps
	cmake --preset dev -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

asan-test: deps
	cmake --preset asan -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The tools, the library with its headers and CMake package, and the residue templates, under
# PREFIX (bin, lib, include, share/mirvox).
PREFIX ?= /usr/local
install: release
	cmake --install build/release --prefix $(PREFIX)

# The documentation site in build/docs/html (warnings are errors), built against the dev build's
# package and tools, then its examples and the docstrings' run as doctests.
docs: deps
	cmake --preset dev -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset dev -j $(JOBS) --target MIRVOX mirvox-batch _core
	MIRVOX_PYTHON=$(PYTHON) docs/build build/dev build/docs

# The release configuration users build (also what a plain `cmake -S . -B build` gives).
release-test: deps
	cmake --preset release -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

clang-release-test: deps
	cmake --preset release-clang -DMIRVOX_PYTHON=$(PYTHON) >/dev/null
	cmake --build --preset release-clang -j $(JOBS)
	ctest --preset release-clang -j $(JOBS)

# The libFuzzer targets of fuzz/ (Clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build/fuzz: each replays its regression inputs, then fuzzes for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 60
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all \
             -fno-omit-frame-pointer
fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DWARNINGS_AS_ERRORS=ON -DMIRVOX_STATIC=OFF -DMIRVOX_TESTS=OFF -DMIRVOX_PYTHON=OFF \
	    -DMIRVOX_FUZZ=ON -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	fuzz/run build/fuzz $(FUZZ_SECONDS)

bench: release
	bench/run

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
