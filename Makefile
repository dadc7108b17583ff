# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps configure build test run bench tsan asan clean

# ccache keys relative to this folder, so that every clone of the tree shares one cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@bash scripts/timed.sh configure cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@bash scripts/timed.sh build cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash scripts/timed.sh test bash scripts/run-tests.sh $(BUILD) $(CTEST_JOBS)

# The program on the sample scene the build makes (build/res/samples).
SAMPLE_PROJECT := $(BUILD)/res/samples/sample_scene.lxp
SAMPLE_MODEL := $(BUILD)/res/samples/sample_scene.obj
run: build
	@if [ -f $(SAMPLE_PROJECT) ]; then $(BUILD)/bin/lumivex $(SAMPLE_PROJECT); \
	else $(BUILD)/bin/lumivex -i $(SAMPLE_MODEL); fi

bench: build
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# ThreadSanitizer build of the tests in a separate folder.
tsan: deps
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE_THREAD=ON
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && ctest --output-on-failure -j $(CTEST_JOBS) -L tsan

# AddressSanitizer (with UBSan) build of the whole suite in a separate folder; the window
# tests get a virtual display, as in `make test`.
asan: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_SANITIZE_ADDRESS=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	bash scripts/run-tests.sh $(BUILD)-asan $(CTEST_JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-tsan $(BUILD)-asan
