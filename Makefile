BUILD := build
JOBS := $(shell nproc)

.PHONY: all deps configure build test demo bench clean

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

# The five figures alone: the build's own output is shown only when it fails.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target interpreter_bench headless_bench sound_bench >$(BUILD)/bench-build.log \
	  || { cat $(BUILD)/bench-build.log; false; }
	@$(BUILD)/bench/interpreter_bench
	@$(BUILD)/bench/headless_bench
	@$(BUILD)/bench/sound_bench

clean:
	rm -rf $(BUILD)
