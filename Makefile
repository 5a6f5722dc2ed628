BUILD := build
JOBS := $(shell nproc)

.PHONY: all deps configure build test demo bench asan clean

all: build

deps:
	@scripts/install-deps.sh

CXX_COMPILER := clang++-19

# A build folder configured with another compiler is configured afresh.
configure: deps
	@grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*$(CXX_COMPILER)$$' $(BUILD)/CMakeCache.txt || rm -f $(BUILD)/CMakeCache.txt
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CXX_COMPILER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/zembo $(BUILD)/guests/demo.com -c 29000

# The figures alone: the build's own output is shown only when it fails.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target interpreter_bench native_x87_loop headless_bench sound_bench \
	  history_bench >$(BUILD)/bench-build.log || { cat $(BUILD)/bench-build.log; false; }
	@$(BUILD)/bench/interpreter_bench
	@$(BUILD)/bench/native_x87_loop
	@$(BUILD)/bench/headless_bench
	@$(BUILD)/bench/sound_bench
	@$(BUILD)/bench/history_bench

# The sanitizer build and its tests, in a folder of their own; -O1 with line tables only
# keeps its build time near the release build's. Leaks are not looked for: the window's
# libraries (SDL, D-Bus, X) keep allocations to the end of the program.
ASAN_BUILD := build-asan
asan: deps
	@grep -qs 'CMAKE_CXX_COMPILER:[A-Z]*=.*$(CXX_COMPILER)$$' $(ASAN_BUILD)/CMakeCache.txt || rm -f $(ASAN_BUILD)/CMakeCache.txt
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug '-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1' -DCMAKE_CXX_COMPILER=$(CXX_COMPILER) \
	  -DZEMBO_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
