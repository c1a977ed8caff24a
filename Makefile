# Front door: `make test` builds everything and runs every test,
# `make example` builds the programs alone and runs them on the example
# project, `make install` installs the programs stripped, `make format`
# formats every tracked source file. One configuration serves them all, so
# they can follow one another in the same build tree in any order.
BUILD    ?= build
PREFIX   ?= /usr/local
WERROR   ?= OFF
SANITIZE ?= OFF
TSAN     ?= OFF
# The test suite needs GoogleTest at configure time; TESTS=OFF leaves it
# out (`make example TESTS=OFF` on a machine without libgtest-dev).
TESTS    ?= ON
JOBS     ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_FLAGS ?=
# `make fuzz`: the libFuzzer targets (clang only), each run FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_CXX     ?= clang++

.PHONY: all configure build programs test example install format clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DDUSKMAR_WERROR=$(WERROR) -DDUSKMAR_SANITIZE=$(SANITIZE) \
	  -DDUSKMAR_TSAN=$(TSAN) -DDUSKMAR_TESTS=$(TESTS) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target duskmar vornel pelstrom

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

example: programs
	bash examples/run $(BUILD)

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

.PHONY: fuzz
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) -DDUSKMAR_FUZZ=ON \
	  -DDUSKMAR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	bash fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)
