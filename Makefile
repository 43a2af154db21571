# TARSEN: the two commands are `make run` and `make test`.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD := build
ASAN  := build-asan
TSAN  := build-tsan
FUZZ  := build-fuzz
FUZZ_SECONDS ?= 20
# Where `make install` puts the program; DESTDIR stages it under another root.
PREFIX ?= /usr/local
# A warning fails the builds of `make test` (what CI runs), not those of `make run`.
WERROR ?= OFF
test: WERROR := ON

# What building and running the program needs (make run, make install, make deb):
# the compiler and build tools, the libraries it is built with (libarchive reads
# the archives that hold libraries), and dpkg-dev for Debian's hardening flags
# and the package's dependencies.
RUN_PACKAGES := g++ cmake make libncurses-dev libarchive-dev libcli11-dev nlohmann-json3-dev dpkg-dev
# What make test needs besides: the test and benchmark libraries, clang for the
# fuzzers, tmux for the end-to-end tests, groff and lintian for the manual page
# and the package, jq for the scripts' JSON, the three shells whose completion
# is tried, cups, printer-driver-cups-pdf and poppler-utils for the printing
# test, ripgrep, which the benchmark of find runs beside it, and strace, which
# counts the libraries a walk opens once its reader has gone.
DEBIAN_PACKAGES := $(RUN_PACKAGES) libgtest-dev libbenchmark-dev tmux clang libclang-rt-14-dev python3 groff-base \
                   lintian jq bash-completion zsh fish cups printer-driver-cups-pdf poppler-utils ripgrep strace
# The packages checked, and whether the tests and benchmarks are configured:
# only for the targets that build or run them.
PACKAGES = $(RUN_PACKAGES)
TESTS := OFF
test fuzz bench pictures: PACKAGES = $(DEBIAN_PACKAGES)
test bench: TESTS := ON

.PHONY: run test build configure deps demo fuzz fuzz-long bench clean install uninstall deb pictures

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing"; echo "Install them with: sudo apt-get install$$missing"; exit 1; \
	  fi; \
	fi

# The builds are the presets of CMakePresets.json (plain, asan, tsan, fuzz); the
# Makefile adds what a preset cannot hold. The program is hardened as Debian
# builds its packages: dpkg-buildflags with every hardening feature on
# (fortified functions, stack protector, full RELRO), given on top of the preset.
configure: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake --preset plain -DTARSEN_WERROR=$(WERROR) -DBUILD_TESTING=$(TESTS) \
	      -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null

build: configure
	cmake --build --preset plain -j $(JOBS)

# Only the program and the tool that stages its demo; a TARSEN.DEF saved there stays.
demo: configure
	cmake --build --preset plain -j $(JOBS) --target tarsen make_demo
	$(BUILD)/make_demo $(BUILD)/demo

run: demo
	cd $(BUILD)/demo && ../tarsen

test: build
	cmake --preset asan -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset plain -j $(JOBS)
	ctest --preset asan -j $(JOBS)
# The command-line tests, whose walks run on a pool of threads, under the thread sanitizer.
	cmake --preset tsan -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) WERROR=$(WERROR)

fuzz: deps
	cmake --preset fuzz -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@for f in $(FUZZ)/fuzz_*; do \
	  [ -x "$$f" ] || continue; \
	  mkdir -p $(FUZZ)/corpus/$$(basename $$f); \
	  echo "fuzzing $$(basename $$f) for $(FUZZ_SECONDS)s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -timeout=5 -rss_limit_mb=2048 $(FUZZ)/corpus/$$(basename $$f) || exit 1; \
	done

fuzz-long:
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=600

# Only the program and its completions are built; it is installed stripped.
install: configure
	cmake --build --preset plain -j $(JOBS) --target tarsen completions
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	DESTDIR="$(DESTDIR)" cmake -DACTION=record -DBUILD=$(BUILD) -P cmake/InstallRecord.cmake

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DACTION=remove -DBUILD=$(BUILD) -DPREFIX="$(PREFIX)" -P cmake/InstallRecord.cmake

# The Debian package build/tarsen_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps.
deb: build
	cd $(BUILD) && cpack -G DEB

# The README's pictures of the screens in docs/, made from the real program in tmux.
pictures: build
	TARSEN_BUILD_DIR=$(BUILD) python3 tools/screen_pictures.py pictures docs

bench: build
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && $$b; done

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ)
