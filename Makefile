# make run: install what is missing, build, and run fmnoise (pass options as ARGS="...").
# make test: the same set-up, then the tests, once in a normal build and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a Release build with its golden runs.
# make soak and make fuzz are run by hand.
BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
JOBS       ?= $(shell nproc)
ARGS       ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: deps build build-asan build-release run test install soak fuzz clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFMNOISE_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
	  -DFMNOISE_SANITIZE=ON -DFMNOISE_WERROR=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The build a packager makes (-O3, no debug information), with warnings as errors here; its
# golden runs show that the optimizer changes no output.
build-release: deps
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DFMNOISE_WERROR=ON >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/fmnoise $(ARGS)

test: build build-asan build-release
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE soak
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE soak
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure -j $(JOBS) -R Golden

# make install: the binary, its manual page, desktop entry, icons and completion under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# make soak: the long runs (an hour recorded, many interrupted runs), by hand.
soak: build
	ctest --test-dir $(BUILD) --output-on-failure -L soak

# make fuzz: each libFuzzer target for FUZZ_SECONDS, its corpus kept in $(FUZZ_BUILD)/corpus.
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DFMNOISE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for target in command_line key_script number_parse register_files; do \
	  corpus=$(abspath $(FUZZ_BUILD))/corpus/$$target; mkdir -p $$corpus; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(abspath $(FUZZ_BUILD))/ $$corpus || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)
