# Velloran: `make` builds and stages the program folder, `make run` starts it,
# `make test` builds and runs every test. Each first installs what is missing.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all bootstrap configure build stage run test bench fuzz fuzz-long clean format screenshots install

all: stage

bootstrap:
	@scripts/bootstrap

configure: bootstrap
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja --log-level=NOTICE $(CMAKE_FLAGS); fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

stage: build
	@scripts/stage $(BUILD)

# Running needs the programs only: the tests are left for `make test`.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target programs
	@scripts/stage $(BUILD)
	@scripts/run $(BUILD)/stage

test: stage
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# PREFIX (default /usr/local) and DESTDIR as usual; AUTOSTART=1 also starts
# the panel at every login.
install: stage
	@scripts/install $(BUILD)/stage

# Renders the desktop program's windows into docs/screenshots/ (on Xvfb).
screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target velloran-screenshots
	@scripts/screenshots $(BUILD)

bench: stage
	@VELLORAN_BOOTSTRAP_BENCH=1 scripts/bootstrap
	@cmake -S . -B $(BUILD) > /dev/null  # finds the peer libraries just installed
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/bench $(BUILD)

fuzz: bootstrap
	@scripts/fuzz replay

# FUZZ_SECONDS (default 600) or FUZZ_RUNS per harness, FUZZ_MAX_LEN bytes.
fuzz-long: bootstrap
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_RUNS=$(FUZZ_RUNS) FUZZ_MAX_LEN=$(FUZZ_MAX_LEN) scripts/fuzz long

format:
	@find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r clang-format -i

clean:
	@rm -rf $(BUILD)
