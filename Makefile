# Entry points. `make test` and `make demo` work on a fresh Debian 12 machine: they install what
# is missing first.
.PHONY: all deps build test package check-all demo bench test-asan test-tsan test-headless fuzz format format-check tidy clean

PRESET ?= debug
JOBS ?= $(shell nproc)
# CI builds with warnings as errors; a build folder configured without them is configured again
# when CI is set, and the other way round (the stamp's name holds the setting).
WERROR := $(if $(CI),ON,OFF)
CONFIGURED := .configured-werror-$(WERROR)

all: build

deps:
	@scripts/install-deps

build/%/$(CONFIGURED): | deps
	cmake --preset $* -DKELO_WERROR=$(WERROR)
	rm -f build/$*/.configured-werror-*
	touch $@

build: deps build/$(PRESET)/$(CONFIGURED)
	cmake --build build/$(PRESET) -j $(JOBS)

# The format check runs first: it takes two seconds and a misformatted change fails at once.
test: format-check build
	ctest --test-dir build/$(PRESET) --output-on-failure -j $(JOBS)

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

test-asan:
	$(MAKE) test PRESET=asan

test-tsan:
	$(MAKE) test PRESET=tsan

# X11 and libusb switched off: the headless platform and the sim transport only.
# Every check (format, sanitizers, headless build, tidy, fuzzing); far longer than `make test`.
check-all:
	scripts/check-all

test-headless:
	$(MAKE) test PRESET=headless

# Each fuzz target for FUZZ_SECONDS (default 30).
fuzz: deps build/fuzz/$(CONFIGURED)
	cmake --build build/fuzz --target fuzzers -j $(JOBS)
	scripts/fuzz build/fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# clang-tidy over every source of the debug build (its compile commands).
tidy: deps build/debug/$(CONFIGURED)
	scripts/tidy build/debug

clean:
	rm -rf build
