# The three commands of README: `make run`, `make test` and `make package`. Each installs what is
# missing first.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: all deps build run node-deps test test-sanitize fuzz bench package install uninstall clean

all: build

deps:
	bash scripts/install-deps --if-missing

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	./build/nearkit

# Node packages of the end-to-end tests, installed from their lock files.
NODE_TEST_DIRS := $(patsubst %/package-lock.json,%,$(wildcard tests/*/package-lock.json tests/*/*/package-lock.json))
node-deps: deps
	@for dir in $(NODE_TEST_DIRS); do \
		if [ ! -f $$dir/node_modules/.installed ] || [ $$dir/package-lock.json -nt $$dir/node_modules/.installed ]; then \
			echo "npm ci in $$dir"; (cd $$dir && npm ci --no-audit --no-fund && touch node_modules/.installed) || exit 1; \
		fi; \
	done

test: build node-deps
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The whole suite once more under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps node-deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEARKIT_SANITIZE=ON -DNEARKIT_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Formatting and clang-tidy of src/, as CI checks them.
lint: build
	bash scripts/lint build

# Every libFuzzer target for FUZZ_SECONDS, starting from its seed corpus.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNEARKIT_FUZZ=ON -DNEARKIT_SANITIZE=ON -DNEARKIT_TESTS=OFF -DNEARKIT_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# Benchmarks are built only here: the everyday build and the tests do without them.
bench: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEARKIT_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)
	bash bench/run-all build

# build/nearkit_<version>_amd64.deb and build/nearkit-desktop_<version>_amd64.deb, checked by lintian.
package: build
	cd build && cpack -G DEB
	lintian --fail-on error build/nearkit_*_amd64.deb build/nearkit-desktop_*_amd64.deb

# For the current user: ~/.local/bin/nearkit, its tray module, a launcher and icons.
install: build
	bash scripts/install-user --build-dir build

uninstall:
	bash scripts/uninstall-user

clean:
	rm -rf build build-sanitize build-fuzz
