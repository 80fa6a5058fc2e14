# Set-up commands over the CMake presets (see README.md).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: demo test asan-test release bench format clean deps

demo: deps release
	rm -rf build/demo && mkdir -p build/demo && cp examples/1hpv.pdb build/demo/
	cd build/demo && ../release/MIRVOX 1hpv.pdb A && cat 1HPVA.RMSD_short.txt

release:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target MIRVOX mirvox-batch

test: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev -j $(JOBS)

asan-test:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: release
	bench/run

# Installs the build dependencies that are missing (as root, on Debian).
deps:
	.ci/install-deps

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
