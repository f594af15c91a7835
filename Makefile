BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run clean fuzz ci-time screenshots

deps:
	@bash tools/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests run under eatmydata when it is installed (tools/deps.sh): their files are thrown away
# at the end, so waiting for the disk at every fsync buys them nothing. A process a test kills
# still leaves its writes in the page cache, which is all the tests' crash cases read back.
EATMYDATA ?= $(shell command -v eatmydata 2>/dev/null)
# CTest runs half as many tests again as there are jobs: a test spends much of its time waiting
# (its database's engine, a server's start, a window's timers), so at one test per core the cores
# stood a quarter idle (1,347 s of processor time in 3:45 of tests on eight cores).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 3 / 2 > 0 ? $(JOBS) * 3 / 2 : 1 )))
test: build
	cd $(BUILD) && $(EATMYDATA) ctest --output-on-failure -j $(TEST_JOBS) --timeout 600

# The pictures of screenshots/ drawn again by their tests on a display server of their own and
# compared with the committed ones (tools/screenshots.sh): it fails and lists the pictures that
# differ beyond anti-aliasing; UPDATE=1 replaces them by their fresh drawing instead. Not part of
# "make test", where the same tests draw into the build folder.
screenshots: build
	@bash tools/screenshots.sh "$(BUILD)" $(if $(UPDATE),--update)

# The program on a local embedded database in the user's data folder (see tools/run.sh).
run: build
	@VEXLAGER_BIN="$(abspath $(BUILD))/bin" bash tools/run.sh

# Every fuzz harness of tests/fuzz for FUZZ_SECONDS seconds in a sanitizer build of its own
# (tools/fuzz.sh); not part of "make test".
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@bash tools/deps.sh fuzz
	@bash tools/fuzz.sh "$(FUZZ_BUILD)" "$(FUZZ_SECONDS)" "$(JOBS)"

# A clean clone's "make test" timed as CI runs it (tools/ci-time.sh); not part of "make test".
ci-time:
	@bash tools/ci-time.sh $(JOBS)

clean:
	rm -rf $(BUILD)
