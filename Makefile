# rollcup — the two front-door commands.
#   make run   set up, build (release) and play
#   make test  set up, build and run every test, plainly and under ASan/UBSan

JOBS ?= $(shell nproc)
RUN_ARGS ?=

.PHONY: run test deps build build-asan test-plain test-asan bench clean

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

run: build
	@scripts/run-game $(RUN_ARGS)

test-plain: build
	ctest --preset release -j $(JOBS)

test-asan: build-asan
	ctest --preset asan -j $(JOBS)

test: test-plain test-asan

bench: build
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
