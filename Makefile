# `make run` plays the game, `make test` runs every test (a plain build and a sanitizer build).
# Both first install what a fresh Debian 12 machine lacks.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
DEB_PACKAGES := cmake make g++ pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
	libssl-dev libsqlite3-dev libcurl4-openssl-dev libgtest-dev libbenchmark-dev python3 python3-cryptography \
	dpkg-dev file
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-plain test-asan bench assets package install clean

all: build

deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/velmora $(ARGS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) -E '^WindowTest'
	@# The video drivers SDL loads and unloads leave allocations LeakSanitizer cannot attribute.
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -R '^WindowTest'

test: test-plain test-asan

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	./build-bench/velmora_bench

# A Debian package of the game in $(BUILD)/ (velmora_VERSION-1_ARCH.deb); its dependencies are the
# libraries the programs link. Install it with `apt-get install ./$(BUILD)/velmora_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs under PREFIX (default /usr/local; DESTDIR works too).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Remakes the pictures, sounds and desktop icons from their sources (needs librsvg2-bin and sox).
assets:
	tools/make_assets.sh && tools/make_sounds.sh && tools/make_icons.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench
