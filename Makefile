# Entry points. `make test` and `make demo` work on a fresh Debian 12 machine: they install what
# is missing first.
.PHONY: all deps build suite test test-ci package check-all demo bench test-asan test-tsan test-headless \
	test-sanitized test-threads fuzz format format-check tidy clean

PRESET ?= debug
JOBS ?= $(shell nproc)
# CI builds with warnings as errors; a build folder configured without them is configured again
# when CI is set, and the other way round (the stamp's name holds the setting).
# CI counts as set unless it is empty, 0, false, no or off.
CI_SET := $(filter-out 0 false False FALSE no No NO off Off OFF,$(CI))
WERROR := $(if $(CI_SET),ON,OFF)
CONFIGURED := .configured-werror-$(WERROR)

all: build

deps:
	@scripts/install-deps

# The presets file is a prerequisite: a changed preset configures its folders again.
build/%/$(CONFIGURED): CMakePresets.json | deps
	cmake --preset $* -DKELO_WERROR=$(WERROR)
	rm -f build/$*/.configured-werror-*
	touch $@

build: deps build/$(PRESET)/$(CONFIGURED)
	cmake --build build/$(PRESET) -j $(JOBS)

# The whole suite of one build folder.
suite: build
	ctest --test-dir build/$(PRESET) --output-on-failure -j $(JOBS)

# The format check runs first: it takes two seconds and a misformatted change fails at once. With
# CI set (CI sets it; `.ci/run` defaults it), the sanitizer runs follow, so CI's one command runs
# every check that fits its time; on a developer machine `make test` is the debug suite alone.
test: format-check suite $(if $(CI_SET),test-ci)

# CI's sanitizer runs. Their builds are unoptimised with line tables only (-O0 -g1): less than
# half the compile time of -O1 -g, and reports still name file and line.
test-ci: test-sanitized test-threads

# The Debian package, from the release build: build/release/package/vtr-updater_<version>_amd64.deb.
package: deps build/release/$(CONFIGURED)
	cmake --build build/release --target vtr_package_contents -j $(JOBS)
	scripts/build-package cpack build/release/CPackConfig.cmake build/release/package

demo: deps build/release/$(CONFIGURED)
	cmake --build build/release -j $(JOBS)
	scripts/demo build/release

# The GTK 4 reference window of the start-up benchmark needs packages the tests do not; the build
# folder is configured again when they were installed after it was first configured.
bench: deps
	scripts/install-bench-deps
	$(MAKE) build/release/$(CONFIGURED)
	grep -q "^GTK4_FOUND:INTERNAL=1" build/release/CMakeCache.txt || cmake build/release
	cmake --build build/release -j $(JOBS)
	scripts/bench build/release

# The whole suite under the address and undefined-behaviour sanitizers, X11 and long tests included.
test-asan:
	$(MAKE) suite PRESET=asan

# The whole suite under the thread sanitizer.
test-tsan:
	$(MAKE) suite PRESET=tsan

# X11 and libusb switched off: the headless platform and the sim transport only.
test-headless:
	$(MAKE) suite PRESET=headless

# The labels the sanitizer runs of CI take: `long` (the full-size image), `vm` and `package` stay
# with the plain debug suite. Tests of programs a run did not build carry no label.
SANITIZER_LABELS := ^(unit|sim|render)$$
export UBSAN_OPTIONS ?= print_stacktrace=1

# CI's address and undefined-behaviour run: clang (a second compiler over the tree), without X11
# and libusb (so it proves the platform seams at the same time), only the test programs, among
# them the fuzz targets, which then run for CI_FUZZ_SECONDS each.
CI_FUZZ_SECONDS ?= 10
test-sanitized: deps build/headless-asan/$(CONFIGURED)
	cmake --build build/headless-asan --target test_programs -j $(JOBS)
	ctest --test-dir build/headless-asan --output-on-failure -j $(JOBS) -L '$(SANITIZER_LABELS)'
	FUZZ_SECONDS=$(CI_FUZZ_SECONDS) scripts/fuzz build/headless-asan

# CI's thread sanitizer run, headless too: only the test programs whose code runs threads. The
# thread sanitizer's shadow memory needs fixed address ranges that full address-space
# randomisation can collide with, so the tests run with randomisation off where that is allowed.
NO_ASLR := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)
test-threads: deps build/headless-tsan/$(CONFIGURED)
	cmake --build build/headless-tsan --target thread_test_programs -j $(JOBS)
	$(NO_ASLR) ctest --test-dir build/headless-tsan --output-on-failure -j $(JOBS) -L '$(SANITIZER_LABELS)'

# Every check, CI's and the longer ones (full sanitizer suites, tidy, fuzzing).
check-all:
	scripts/check-all

# Each fuzz target for FUZZ_SECONDS (default 30).
fuzz: deps build/fuzz/$(CONFIGURED)
	cmake --build build/fuzz --target fuzzers -j $(JOBS)
	scripts/fuzz build/fuzz

# Sources and the kernel bodies included into them.
FORMATTED := '*.cpp' '*.h' '*.inc'

format:
	git ls-files $(FORMATTED) | xargs clang-format -i

format-check: deps
	git ls-files $(FORMATTED) | xargs clang-format --dry-run -Werror

# clang-tidy over every source of the debug build (its compile commands).
tidy: deps build/debug/$(CONFIGURED)
	scripts/tidy build/debug

clean:
	rm -rf build
