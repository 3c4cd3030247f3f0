# The two commands a user needs: `make run` and `make test`. Both install what the project
# needs on a fresh Debian machine first (scripts/install-deps is quick when all is present).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all run test build build-asan deps fuzz bench clean format install package web

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBK_SANITIZE=ON -DBK_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)

run: build
	@scripts/run-program $(BUILD)/bin

# The program, its tools, packages, desktop entry, icons and manual pages under PREFIX (and
# DESTDIR, for staging).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same files under /usr, checked with lintian (errors fail).
package: build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/blinkett_*.deb

# The whole suite twice: a normal build, then one with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any finding fails its test. The site is built first so
# that the normal run also plays it in headless chromium (WebBrowser).
test: build build-asan web
	ctest --test-dir $(BUILD) --output-on-failure -j2
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
		ctest --test-dir $(ASAN_BUILD) --output-on-failure -j2

# Every fuzz target for FUZZ_SECONDS seconds each (clang and libFuzzer).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBK_FUZZ=ON
	cmake --build $(FUZZ_BUILD)
	scripts/run-fuzzers $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

# The program as a static web site in $(WEB_BUILD)/site, for any web server
# (python3 -m http.server -d build-web/site). The libraries come from Debian's sources, built
# once into ~/.cache/blinkett/web-deps; the packages are the desktop build's.
web: build
	@scripts/install-deps-web
	@deps=$$(scripts/build-web-deps) && \
	export NODE_PATH=/usr/share/nodejs && \
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DBK_WEB_DEPS="$$deps" -DBK_WEB_PACKAGES="$(abspath $(BUILD))/bin" && \
	cmake --build $(WEB_BUILD)
	@echo "The site is in $(WEB_BUILD)/site: python3 -m http.server -d $(WEB_BUILD)/site"

bench: build
	scripts/run-benchmarks $(BUILD)

format:
	find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
