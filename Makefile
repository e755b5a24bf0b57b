# Front door: `make run` sets up, builds and runs the intro; `make test` sets up, builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
# Only these executables hold tests labelled `thread`.
TSAN_TARGETS ?= music_tests

# The Windows programs, cross-compiled with mingw-w64 and tested under Wine (with Xvfb for the window).
WINDOWS_BUILD ?= build-windows
WINDOWS_DEPS = g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64

# The browser build (Debian's Emscripten) and its tests in Debian's Chromium, driven by puppeteer-core from npm.
WEB_BUILD ?= build-web
EMSCRIPTEN_TOOLCHAIN = /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
WEB_RECORD_SECONDS = 6

.PHONY: run test deps configure build asan-test tsan-test fuzz format format-check check-layering clean windows \
	windows-configure windows-dist windows-test web web-test web-bench

run: build
	./$(BUILD)/app/intro $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

deps:
	@bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

asan-test: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DINTRO_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

tsan-test: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_TSAN=ON -DINTRO_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L thread

fuzz:
	@bash scripts/install-deps.sh clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINTRO_FUZZ=ON -DBUILD_TESTING=OFF -DINTRO_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_xm fuzz_xm_api fuzz_object_text fuzz_bitmap fuzz_seed_writer
	bash fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS)

windows-configure:
	@bash scripts/install-deps.sh $(WINDOWS_DEPS)
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
		-DINTRO_BENCH=OFF $(CMAKE_FLAGS)

windows: windows-configure
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The download for Windows users: $(WINDOWS_BUILD)/tarnwick-windows.zip (also made by `make windows`).
windows-dist: windows-configure
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows_dist

# The Windows programs are compared with the Linux build's.
windows-test: windows build
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Emscripten's link steps run its JavaScript tools on Node, which finds Debian's acorn in /usr/share/nodejs.
web:
	@bash scripts/install-deps.sh emscripten
	cmake -S . -B $(WEB_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(EMSCRIPTEN_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
		-DINTRO_BENCH=OFF
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

# The backend's unit tests under Node; the pages against the Linux build's recording and xm_render, in headless
# Chromium from a plain static server.
web-test: web
	@bash scripts/install-deps.sh chromium
	@command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target intro xm_render render_modes
	cd $(WEB_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd tests/web && npm ci --no-audit --no-fund --ignore-scripts
	rm -rf $(BUILD)/web-test && ./$(BUILD)/app/intro --record $(BUILD)/web-test/recording --seconds $(WEB_RECORD_SECONDS)
	node tests/web/web_test.mjs $(WEB_BUILD) $(BUILD)/web-test/recording $(BUILD)/examples/xm_render \
		$(BUILD)/tests/web/render_modes $(WEB_RECORD_SECONDS)

# WebAssembly over native: every corpus song rendered whole by xm_render under Node and on Linux.
web-bench: web
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target xm_render
	node bench/web_render_ratio.mjs $(BUILD)/examples/xm_render $(WEB_BUILD)/xm_render.js ../shared/corpus

# The project's .clang-format over every C and C++ file git knows.
FORMAT_FILES = git ls-files '*.c' '*.cpp' '*.h'

format:
	@bash scripts/install-deps.sh clang-format
	$(FORMAT_FILES) | xargs clang-format -i

format-check:
	@bash scripts/install-deps.sh clang-format
	$(FORMAT_FILES) | xargs clang-format --dry-run --Werror

# Includes only downward through the layers, SDL only inside platform/.
check-layering:
	bash scripts/check-layering.sh

clean:
	rm -rf build build-asan build-tsan build-fuzz $(WINDOWS_BUILD) $(WEB_BUILD)
