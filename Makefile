# The two commands a newcomer needs: `make run` and `make test`.
BUILD ?= build
JOBS  ?= 2
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-run deps-deb configure app build run test test-wayland test-debian13 test-unstable deb bench bench-desktop fuzz backend mutate clean

all: build

# What building and running the app needs, and no more: no window managers,
# compositors, trays or database server on a desktop that only wants the pets.
deps-run:
	@scripts/install-deps.sh run

# That plus what building the Debian package adds.
deps-deb:
	@scripts/install-deps.sh deb

# All that plus everything the tests, benchmarks, fuzzing and the local backend use.
deps:
	@scripts/install-deps.sh test

# A fresh tree is configured without the tests, so their packages are not needed;
# a tree that has them keeps them.
CONFIGURE_APP = [ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DPAWLANE_TESTS=OFF

# The app alone.
app: deps-run
	@$(CONFIGURE_APP)
	cmake --build $(BUILD) -j$(JOBS) --target pawlane

run: app
	$(BUILD)/pawlane

# Everything; turns the tests on in a tree `make run` configured without them.
configure: deps
	@grep -qsx 'PAWLANE_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt && [ -f $(BUILD)/build.ninja ] || \
	  cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DPAWLANE_TESTS=ON

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The desktop suites mostly wait on their own X servers, so three run at once.
TEST_JOBS ?= 3
test: build
	ctest --test-dir $(BUILD) --output-on-failure --timeout 900 -j$(TEST_JOBS)

# The strip under headless mutter, kwin_wayland, sway and weston through their
# XWayland, with the table of checks (also run by `make test`).
test-wayland: build
	tests/desktop/run_wayland_matrix.sh $(BUILD)/tests/desktop/test_wm_matrix

# The same tests on Debian 13 and on Debian unstable, each in a minimal chroot of
# that release made once by debootstrap and kept under /var/cache/pawlane/lanes
# (scripts/release-lane.sh; needs root); then that release's package installed
# into a clean chroot of it. LANE_TESTS=<ctest regex> runs only those tests,
# LANE_EXCLUDE=<ctest regex> leaves those out.
LANE_TESTS ?=
LANE_EXCLUDE ?=
test-debian13:
	LANE_EXCLUDE='$(LANE_EXCLUDE)' scripts/release-lane.sh debian13 test $(if $(LANE_TESTS),'$(LANE_TESTS)')
test-unstable:
	LANE_EXCLUDE='$(LANE_EXCLUDE)' scripts/release-lane.sh unstable test $(if $(LANE_TESTS),'$(LANE_TESTS)')

# The Debian package (build/pawlane_<version>_<arch>.deb): the app and what the
# package puts beside it, built as `app` builds (the tests are not needed).
deb: deps-deb
	@$(CONFIGURE_APP)
	cmake --build $(BUILD) -j$(JOBS) --target pawlane pawlane_icons
	cd $(BUILD) && cpack -G DEB

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# What the pets cost the machine (app + X server + compositor) under Xvfb against
# oneko, and on headless sway the layer-shell strip against the X11 strip through
# XWayland; BENCH_SECONDS per run, each figure the median of BENCH_RUNS rounds.
# BENCH_SETUPS picks set-ups (none.still none.sweep xcompmgr.still xcompmgr.sweep sway.still).
# BENCH_BEFORE=<other build dir> measures that build's app in the same rounds.
BENCH_SECONDS ?= 20
BENCH_RUNS ?= 3
BENCH_BEFORE ?=
bench-desktop: build
	bench/desktop_measure.sh $(BUILD) $(BENCH_SECONDS) $(BENCH_RUNS) $(BENCH_BEFORE)

# Throw-away PostgreSQL + dev gateway for trying the social features: prints the two
# variables to export before `make run`; Ctrl+C stops both.
backend: configure
	cmake --build $(BUILD) -j$(JOBS) --target pawlane-gateway
	@PAWLANE_GATEWAY=$(BUILD)/backend/local/pawlane-gateway scripts/backend.sh run

# libFuzzer builds (clang only) of the pet-code parser, the preferences file and the
# backend's answers; each runs for FUZZ_SECONDS over its own corpus.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = pet_code:corpus preferences:corpus_preferences backend_answers:corpus_backend
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAWLANE_FUZZ=ON
	cmake --build build-fuzz -j$(JOBS) --target fuzz_pet_code fuzz_preferences fuzz_backend_answers
	@set -e; for t in $(FUZZ_TARGETS); do \
	  name=$${t%%:*}; seeds=$${t#*:}; \
	  mkdir -p build-fuzz/corpus-$$name; \
	  build-fuzz/tests/fuzz/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus-$$name tests/fuzz/$$seeds; \
	done

# Mutation run: edits one literal or comparison of FILE at a time, rebuilds and
# runs TARGET, lists the edits no test noticed. Slow; not part of `make test`.
# Narrow it with MUTATE_ARGS, e.g. MUTATE_ARGS="--sample 20 --seed 1" or "--lines 100-160".
TARGET ?= test_behaviour
MUTATE_ARGS ?=
mutate: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(TARGET)
	scripts/mutate.py --build $(BUILD) --target $(TARGET) --jobs $(JOBS) $(MUTATE_ARGS) $(FILE)

clean:
	rm -rf $(BUILD) build-fuzz
