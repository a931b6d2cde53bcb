# `make run` plays the game, `make test` runs every test (a plain build, the sanitizer builds and
# the browser build in headless Chromium) and builds the benchmarks and fuzzers.
# Both first install what a fresh Debian 12 machine lacks.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# WERROR=ON: warnings fail the build; BENCH=ON: the benchmarks are built too. `make test` sets
# both; unset, a build keeps what its directory was last configured with.
WERROR_CHOICE = $(if $(WERROR),-DVELMORA_WERROR=$(WERROR))
CMAKE_CHOICES = $(WERROR_CHOICE) $(if $(BENCH),-DVELMORA_BENCH=$(BENCH))
DEB_PACKAGES := cmake make g++ pkg-config gettext libicu-dev fonts-noto-cjk fonts-noto-core python3-fonttools libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev \
	libssl-dev libsqlite3-dev libcurl4-openssl-dev libgtest-dev libbenchmark-dev libabsl-dev python3 python3-cryptography \
	python3-colorspacious python3-colormath \
	dpkg-dev file xvfb xauth openmpi-bin libopenmpi-dev appstream dieharder libspeechd2
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Only `make fuzz` needs these (libFuzzer comes with clang's runtime libraries).
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_store_value fuzz_numbers fuzz_reel fuzz_rich_text fuzz_script fuzz_schedule
# `make format` and `make check-format` (tools/check-format.sh).
FORMAT_PACKAGES := clang-format-14
KILLS ?= 500

WEB_BUILD ?= build-web
# Built once per machine and kept between builds and checkouts; named for what tools/web/build-deps.sh
# builds into it (a new name when that changes).
WEB_DEPS ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/velmora-web-deps-2
# The browser build: the compiler, what builds its libraries from Debian's sources, what packs its
# assets (recompresses the pictures and sounds, cuts the fonts down).
WEB_PACKAGES := emscripten cmake make perl python3 xz-utils ca-certificates optipng vorbis-tools webp python3-fonttools \
	gettext fonts-noto-cjk fonts-noto-core
# The browser tests: Chromium, and Node.js with npm for the test driver.
WEB_TEST_PACKAGES := chromium fonts-dejavu-core
EMENV := NODE_PATH=/usr/share/nodejs

.PHONY: soak fuzz fuzz-deps fuzz-build all deps configure build run test test-plain test-asan test-tsan test-web bench \
	assets package install clean web serve-web web-deps format check-format format-deps montage

all: build

deps:
	$(call apt_install,$(DEB_PACKAGES))

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_CHOICES) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the game itself is built for playing.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target velmora
	@./$(BUILD)/velmora $(ARGS)

# Every language's screens, one picture each: $(BUILD)/montage/LANG.png (tools/montage.sh).
montage: configure
	$(call apt_install,python3-pil)
	@cmake --build $(BUILD) -j $(JOBS) --target velmora
	tools/montage.sh $(BUILD)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON $(WERROR_CHOICE) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) -E '^WindowTest'
	@# The video drivers SDL loads and unloads leave allocations LeakSanitizer cannot attribute.
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -R '^WindowTest'

# The unit tests under ThreadSanitizer: most start threads (the game's own fixture does: the
# store's keys, the picture decoders), and the rest cost seconds. tests/tsan.supp names what of
# SDL's is left out. Without address randomization: the sanitizer's fixed memory layout then
# fits whatever randomization the kernel is set to.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread $(WERROR_CHOICE) >/dev/null
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target velmora_tests velmora_catalogs velmora_faces
	cd $(TSAN_BUILD) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1" \
	  setarch $$(uname -m) -R ctest --output-on-failure --no-tests=error -j $(JOBS) -L '^unit$$'

# What CI runs: the layout check first (the tree follows .clang-format), then every build's tests.
test: WERROR = ON
test: BENCH = ON
test: check-format test-plain test-asan test-tsan fuzz-build test-web

# Installs the Debian packages named in $(1) that are missing.
define apt_install
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

web-deps:
	$(call apt_install,$(WEB_PACKAGES))
	JOBS=$(JOBS) tools/web/build-deps.sh $(WEB_DEPS)

# The game for the browser: $(WEB_BUILD)/index.html with its .js, .wasm and .data.
web: web-deps
	$(EMENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_WEB_DEPS=$(WEB_DEPS) \
	  -DVELMORA_TESTS=OFF $(WERROR_CHOICE) >/dev/null
	$(EMENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the browser build on http://127.0.0.1:$(PORT)/ (a phone on the same network needs a tunnel or HTTPS).
PORT ?= 8080
serve-web: web
	node tests/web/serve.mjs $(WEB_BUILD) $(PORT)

test-web: web
	@# The page's layers (its only ctest), before anything that may skip.
	cd $(WEB_BUILD) && $(EMENV) ctest --output-on-failure
	$(call apt_install,$(WEB_TEST_PACKAGES))
	@command -v npm >/dev/null || { $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm; }
	@# The driver comes from the npm registry; a machine that cannot reach it says so and skips.
	@if ! (cd tests/web && npm ping >/dev/null 2>&1); then \
	  echo "test-web: SKIPPED: the npm registry cannot be reached to install playwright-core"; exit 0; fi; \
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node play.mjs $(abspath $(WEB_BUILD)) && \
	  node bench.mjs $(abspath $(WEB_BUILD))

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-bench $(FUZZ_BUILD) $(WEB_BUILD)

# The long kill soak: sessions killed with SIGKILL at random moments and restarted (tools/kill_soak.py).
soak: build
	python3 tools/kill_soak.py --game $(BUILD)/velmora --prefs $(BUILD)/velmora-prefs --kills $(KILLS)

fuzz-deps:
	$(call apt_install,$(FUZZ_PACKAGES))

# The libFuzzer programs, built with clang (`make test` builds them; `make fuzz` runs them).
fuzz-build: deps fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
	  $(WERROR_CHOICE) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)

# Each fuzz target for FUZZ_SECONDS, from the seeds in fuzz/corpus/; what it finds is kept in
# $(FUZZ_BUILD)/corpus, crashes in $(FUZZ_BUILD)/crashes (copy them to fuzz/corpus/ once mended).
fuzz: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/crashes; failed=0; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  SDL_VIDEODRIVER=offscreen ./$(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$t- $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t >$(FUZZ_BUILD)/$$t.log 2>&1 || failed=1; \
	  printf '%-18s %12s runs  %6s runs/s  peak RSS %4s MB  %s\n' $$t \
	    "$$(sed -n 's/^stat::number_of_executed_units: *//p' $(FUZZ_BUILD)/$$t.log)" \
	    "$$(sed -n 's/^stat::average_exec_per_sec: *//p' $(FUZZ_BUILD)/$$t.log)" \
	    "$$(sed -n 's/^stat::peak_rss_mb: *//p' $(FUZZ_BUILD)/$$t.log)" \
	    "$$(grep -q 'ERROR\|deadly' $(FUZZ_BUILD)/$$t.log && echo CRASH, see $(FUZZ_BUILD)/$$t.log || echo no crash)"; \
	done; \
	echo "nproc $$(nproc), $(FUZZ_SECONDS) s a target"; exit $$failed

format-deps:
	$(call apt_install,$(FORMAT_PACKAGES))

# The C++ sources in the layout of .clang-format: `format` rewrites those that differ,
# `check-format` lists them and fails.
format: format-deps
	tools/check-format.sh --fix

check-format: format-deps
	tools/check-format.sh
