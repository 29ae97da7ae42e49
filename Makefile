# The two README commands and the steps under them.
#   make run            install what is missing, build the viewer alone, open it
#   make test           install what is missing, check the formatting, build, run every
#                       test headless
#   make format-check   every C++ source as .clang-format wants it (clang-format)
#   make test-sanitize  the same tests under AddressSanitizer and UBSan
#   make bench          the benchmark programs (figures in bench/README.md)
#   make install        build what is installed, and install it into PREFIX (default
#                       /usr/local; DESTDIR is honoured)
#   make package        the Debian package, in the build folder (builds only what it holds)

BUILD ?= build
PREFIX ?= /usr/local
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
export QT_QPA_PLATFORM ?= offscreen

# What the viewer needs to run, and nothing else: the window, the decoder it
# starts, the count tool (used instead when no display answers), the samples.
VIEWER_TARGETS = halvora halvora-decode halvora-count halvora_samples
# What `make install` and `make package` put in place: the viewer's targets and
# the manual pages, not the tests or benchmarks.
INSTALLED_TARGETS = $(VIEWER_TARGETS) halvora_manuals

.PHONY: all deps configure build build-viewer build-installed format-check test test-sanitize run bench install \
	package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_WERROR=ON > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-viewer: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(VIEWER_TARGETS)

format-check:
	@scripts/install-deps --test
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

test: format-check build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVORA_SANITIZE=ON \
		-DHALVORA_BUILD_BENCH=OFF -DHALVORA_WERROR=ON > /dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

build-installed: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)

run: build-viewer
	@scripts/run-viewer $(BUILD)

bench: build
	@scripts/install-deps --bench
	@bench/run-all $(BUILD)

install: build-installed
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build-installed
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
