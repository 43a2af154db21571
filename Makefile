# TARSEN: the two commands are `make run` and `make test`.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD := build
ASAN  := build-asan
FUZZ  := build-fuzz
FUZZ_SECONDS ?= 20

DEBIAN_PACKAGES := g++ cmake make libncurses-dev libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev tmux clang libclang-rt-14-dev python3

.PHONY: run test build deps demo fuzz fuzz-long bench clean

deps:
	@missing=""; \
	for p in $(DEBIAN_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing"; echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(BUILD)/make_demo $(BUILD)/demo

run: demo
	cd $(BUILD)/demo && ../tarsen

test: build
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTARSEN_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE e2e
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)

fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	      -DTARSEN_FUZZ=ON -DTARSEN_SANITIZE=ON >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)
	@for f in $(FUZZ)/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  mkdir -p $(FUZZ)/corpus/$$(basename $$f); \
	  echo "fuzzing $$(basename $$f) for $(FUZZ_SECONDS)s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=2048 $(FUZZ)/corpus/$$(basename $$f) || exit 1; \
	done

fuzz-long:
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=600

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && $$b; done

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
