# The two commands of the README: `make run` and `make test`. Both install
# what is missing first, so they work on a fresh Debian machine. The
# project's own builds treat warnings as errors (KESTROVA_WERROR).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
WINDOWS_DIR ?= build-windows
JOBS ?= $(shell nproc)
ARGS ?=
SEEDS ?= 100
STEPS ?= 2000
FIRST_SEED ?= 1
ROBUSTNESS_JOBS ?= 4

.PHONY: all deps build run test test-sanitize test-windows format format-check check-layers bench robustness clean

all: build

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/kestrova $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The Debian package (build/package/kestrova_VERSION_ARCH.deb), made by
# CPack from the test build; scripts/check-package.sh checks it.
.PHONY: package
package: build
	cmake --build $(BUILD_DIR) --target package

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON \
	  -DKESTROVA_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The platform layer and its tests cross-built for Windows with MinGW-w64
# and run under Wine, in a Wine prefix inside $(WINDOWS_DIR). The engine and
# the GUI are not part of it: they need Windows builds of SQLite, OpenSSL
# and Qt. Optimised as the Linux build is, but without debug information,
# which nothing reads under Wine and which costs a fifth of the build.
test-windows:
	./scripts/install-deps.sh windows
	cmake -S . -B $(WINDOWS_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DKESTROVA_PLATFORM_ONLY=ON -DKESTROVA_GTEST_SOURCE_DIR=/usr/src/googletest \
	  -DKESTROVA_WERROR=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure -j $(JOBS)

format: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails on any C++ file that clang-format would change; `make format` fixes it.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Fails on any include from a layer that the including file's layer may not
# use (docs/DEVELOPING.md "Modules").
check-layers:
	./scripts/check-layers.sh

bench: build
	./bench/run_benchmarks.sh

# The random-action robustness run, long: SEEDS seeds of STEPS steps each,
# on this file system and an exFAT image in turn, ROBUSTNESS_JOBS at once.
# Reproductions of failures go to $(BUILD_DIR)/robustness-failures/.
robustness: build
	PYTHONDONTWRITEBYTECODE=1 python3 tests/robustness/robustness.py --cli $(BUILD_DIR)/bin/kestrova-cli \
	  --seeds $(SEEDS) --first-seed $(FIRST_SEED) --steps $(STEPS) --roots plain,exfat \
	  --jobs $(ROBUSTNESS_JOBS) --out $(BUILD_DIR)/robustness-failures

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR)
