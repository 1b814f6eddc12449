# rollcup — the two front-door commands.
#   make run   set up, build (release) and play
#   make test  set up, check the formatting, build and run every test, plainly and under ASan/UBSan,
#              then a short run of every fuzzer and the browser test of the web build
#   make fuzz  build the fuzzers (clang, libFuzzer) and run each for FUZZ_SECONDS
#   make web   set up emscripten and the web libraries, build the WebGL2 page into build/web/
#   make web-serve  serve build/web on 127.0.0.1 (WEB_PORT, default 8000)
#   make test-web   build the page and play level 1 in headless chromium with touch

JOBS ?= $(shell nproc)
RUN_ARGS ?=
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 15

.PHONY: run test deps build build-asan test-plain test-asan format-check fuzz fuzz-smoke bench clean
.PHONY: web web-serve test-web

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

# Every C++ file must match .clang-format (scripts/check-format --fix formats them).
format-check: deps
	@scripts/check-format

test-asan: build-asan
	ctest --preset asan -j $(JOBS)

fuzz: deps
	JOBS=$(JOBS) scripts/run-fuzz $(FUZZ_SECONDS)

# A brief run of every fuzzer after the suites; fails when one of them crashes.
fuzz-smoke: deps
	JOBS=$(JOBS) FUZZ_SEED=1 scripts/run-fuzz $(FUZZ_SMOKE_SECONDS)

test: format-check test-plain test-asan
	$(MAKE) fuzz-smoke
	$(MAKE) test-web

bench: build
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

web:
	@JOBS=$(JOBS) scripts/install-web-deps
	JOBS=$(JOBS) scripts/build-web

web-serve:
	@scripts/serve-web

test-web: web
	@scripts/test-web

clean:
	rm -rf build
