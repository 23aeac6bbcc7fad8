# Entry points. `make test` and `make demo` work on a fresh Debian 12 machine: they install what
# is missing first.
.PHONY: all deps build test demo bench test-asan test-tsan fuzz format clean

PRESET ?= debug
JOBS ?= $(shell nproc)
# CI builds with warnings as errors.
WERROR := $(if $(CI),ON,OFF)

all: build

deps:
	@scripts/install-deps

build/%/build.ninja: | deps
	cmake --preset $* -DKELO_WERROR=$(WERROR)

build: deps build/$(PRESET)/build.ninja
	cmake --build build/$(PRESET) -j $(JOBS)

test: build
	ctest --test-dir build/$(PRESET) --output-on-failure -j $(JOBS)

demo: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	scripts/demo build/release

bench: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)
	scripts/bench build/release

test-asan:
	$(MAKE) test PRESET=asan

test-tsan:
	$(MAKE) test PRESET=tsan

fuzz: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)
	scripts/fuzz build/fuzz

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
