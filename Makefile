# make run: install what building and running need, build the program alone, and run it (pass
# options as ARGS="...").
# make build: the program, its tests and benchmarks; make check runs that build's tests.
# make test: every package group's set-up, then the tests, once in a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, the golden runs of a Release build, the
# Debian package, each fuzz target for a few seconds, the web page's tests in each browser
# engine (make web-test), and two make deb and make web of the commit, which must make the
# same bytes.
# make web: the web page, a static site in $(WEB_BUILD)/site; make web-serve serves it here.
# make web-test: every tests/web/*.test.mjs in each engine of WEB_ENGINES (Chromium, Firefox,
# WebKit), the engines side by side on a machine of six cores or more; web-test-ENGINE in one.
# make soak and make fuzz (the fuzz targets for a minute each) are run by hand.
BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
DEB_BUILD  ?= build-deb
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8000
JOBS       ?= $(shell nproc)
ARGS       ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5

.PHONY: deps test-deps configure build build-asan build-release build-fuzz web web-serve \
        web-test-deps web-test run check test deb install soak fuzz clean

# Quiet builds: CMake's makefiles call make again, and the directory lines say nothing here.
MAKEFLAGS += --no-print-directory

# Debian's emscripten runs its JavaScript tools with Debian's node modules.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs

deps:
	@scripts/install-deps
test-deps:
	@scripts/install-deps tests

build: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFMNOISE_WERROR=ON \
	  -DFMNOISE_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: test-deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
	  -DFMNOISE_SANITIZE=ON -DFMNOISE_WERROR=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The build a packager makes (-O3, no debug information), with warnings as errors here; its
# golden runs show that the optimizer changes no output.
build-release: test-deps
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DFMNOISE_WERROR=ON >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

# The fuzz targets (clang's libFuzzer, with AddressSanitizer), each a test that fuzzes for
# FUZZ_SECONDS.
build-fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DFMNOISE_FUZZ=ON -DFMNOISE_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

# The libraries it compiles come from Debian's source packages (scripts/fetch-web-sources).
web:
	@scripts/install-deps page
	@scripts/fetch-web-sources $(WEB_BUILD)/sources
	@$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
	  -DCMAKE_CROSSCOMPILING_EMULATOR="$$(command -v node)" >/dev/null
	@$(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# HOST=0.0.0.0 serves it to the other machines of the network too.
HOST ?= 127.0.0.1
web-serve: web
	python3 -m http.server $(WEB_PORT) --bind $(HOST) --directory $(WEB_BUILD)/site

# The page's test driver, at the versions package-lock.json holds (again when that changes).
web-test-deps: tests/web/node_modules/.package-lock.json
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json | web
	@cd tests/web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null

# The page's tests, a file at a time in each engine: every file starts a browser and a sound
# server of its own.
WEB_ENGINES ?= chromium firefox webkit
WEB_TEST_JOBS ?= $(if $(filter 1 2 3 4 5,$(shell nproc)),1,$(words $(WEB_ENGINES)))
WEB_TEST_ENGINES = $(MAKE) --output-sync=target -j $(WEB_TEST_JOBS) $(addprefix web-test-,$(WEB_ENGINES))
web-test: build web web-test-deps
	@$(WEB_TEST_ENGINES)
# WebKitGTK's web process now and then stops at an assertion of its own (the kernel logs an
# invalid opcode trapped in libwebkit2gtk), and headless Firefox now and then stops answering
# its driver, whatever the page does: a file that fails in an engine of WEB_TEST_AGAIN runs once
# more, and fails the tests if it fails again.
WEB_TEST_AGAIN = firefox webkit
web-test-%:
	@export FMNOISE_ENGINE=$* FMNOISE_SITE=$(WEB_BUILD)/site FMNOISE_BINARY=$(BUILD)/src/fmnoise; \
	for file in tests/web/*.test.mjs; do \
	  node --test $$file && continue; \
	  case " $(WEB_TEST_AGAIN) " in *" $* "*) ;; *) exit 1 ;; esac; \
	  echo "== $$file failed in $*: once more"; \
	  node --test $$file || exit 1; \
	done

# The build of make run and make install, with the running packages alone: a first one
# configures without the tests (whose packages it has not installed); one that has them keeps
# them.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFMNOISE_WERROR=ON \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DFMNOISE_TESTS=OFF) >/dev/null

# Only the program.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target fmnoise
	$(BUILD)/src/fmnoise $(ARGS)

# The developer's loop: the normal build's tests.
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE soak

test: FUZZ_SECONDS = $(FUZZ_TEST_SECONDS)
test: build build-asan build-release build-fuzz web web-test-deps
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE soak
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE soak
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure -j $(JOBS) -R 'Golden|Package'
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	@$(WEB_TEST_ENGINES)
	JOBS=$(JOBS) tests/check_reproducible $(WEB_BUILD)/sources

# make deb: fmnoise_VERSION_ARCH.deb in $(DEB_BUILD), from a Release build of the program and
# what is installed beside it (no tests or benchmarks), with the running and package groups.
deb:
	@scripts/install-deps package
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DFMNOISE_WERROR=ON \
	  -DFMNOISE_TESTS=OFF >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS)
	@# CPack gives the package's own members the modes its files were made with.
	@cd $(DEB_BUILD) && umask 022 && cpack >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
	@ls $(DEB_BUILD)/fmnoise_*.deb

# make install: the binary, its manual page, desktop entry, icons and completion under PREFIX.
PREFIX ?= /usr/local
install: configure
	@cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# make soak: the long runs (an hour recorded, many interrupted runs), by hand.
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

# make fuzz: each fuzz target for FUZZ_SECONDS, its corpus kept in $(FUZZ_BUILD)/corpus.
fuzz: build-fuzz
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(DEB_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
