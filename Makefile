# Tarnwick: build, run the shipped example, run the tests, run the benchmarks.
BUILD_DIR      ?= build
SANITIZE_DIR   ?= build-sanitize
BENCH_DIR      ?= build-bench
FUZZ_DIR       ?= build-fuzz
JOBS           ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test test-heavy test-cluster test-sanitize test-all bench fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The shipped example, then the quick version of the whole study.
run: build
	@mkdir -p examples/out/study && cd examples && ../$(BUILD_DIR)/tarnwick example.par && \
	  ../$(BUILD_DIR)/tarnwick study.par quick.par && ../$(BUILD_DIR)/tarnwick simulation.par

# The quick suite; the heavy and cluster labels have targets of their own.
test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE '^(heavy|cluster)$$'

test-heavy: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L '^heavy$$'

# Runs as root: starts the one-node SLURM cluster, runs the cluster cases, stops it.
test-cluster: build
	@scripts/slurm-local.sh run ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L '^cluster$$'

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -LE '^(heavy|cluster)$$'

test-all: test test-sanitize

bench: deps
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

# Builds the libFuzzer targets with clang (the library instrumented too) and
# runs each for a minute, keeping its corpus in $(FUZZ_DIR)/corpus/<target>.
# Their own output is closed (-close_fd_mask=3); findings are still reported.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=OFF -DTARNWICK_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for f in $(FUZZ_DIR)/fuzz/*_fuzz; do n=$$(basename $$f); c=$(abspath $(FUZZ_DIR))/corpus/$$n; mkdir -p $$c; \
	  echo "== $$f"; $$f $$c -max_total_time=60 -print_final_stats=1 -close_fd_mask=3 || exit 1; done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(FUZZ_DIR)
