# Set-up commands over the CMake presets (see README.md).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps demo test asan-test release-test clang-release-test release bench format clean

deps:
	.ci/install-deps

demo: release
	rm -rf build/demo && mkdir -p build/demo && cp examples/1hpv.pdb build/demo/
	cd build/demo && ../release/MIRVOX 1hpv.pdb A && cat 1HPVA.RMSD_short.txt

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target MIRVOX mirvox-batch

test: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

asan-test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The release configuration users build (also what a plain `cmake -S . -B build` gives).
release-test: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

clang-release-test: deps
	cmake --preset release-clang >/dev/null
	cmake --build --preset release-clang -j $(JOBS)
	ctest --preset release-clang -j $(JOBS)

bench: release
	bench/run

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
