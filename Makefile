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

# The program is hardened as Debian builds its packages: dpkg-buildflags with
# every hardening feature on (fortified functions, stack protector, full RELRO).
configure: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEN_WERROR=$(WERROR) -DBUILD_TESTING=$(TESTS) \
	      -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the tool that stages its demo; a TARSEN.DEF saved there stays.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarsen make_demo
	$(BUILD)/make_demo $(BUILD)/demo

run: demo
	cd $(BUILD)/demo && ../tarsen

test: build
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTARSEN_SANITIZE=ON -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN) && ctest --output-on-failure -j $(JOBS) -LE 'e2e|install'
# The command-line tests, whose walks run on a pool of threads, under the thread sanitizer.
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEN_TSAN=ON -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build $(TSAN) -j $(JOBS) --target test_cli
	cd $(TSAN) && ctest --output-on-failure -j $(JOBS) -R 'Commands\.|^(Fifo|LongListing|Walk|OrderedJobs|WorkCrew|LibraryTree|WalkSteps)\.'
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) WERROR=$(WERROR)

fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	      -DTARSEN_FUZZ=ON -DTARSEN_SANITIZE=ON -DTARSEN_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ) -j $(JOBS)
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
	cmake --build $(BUILD) -j $(JOBS) --target tarsen completions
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
