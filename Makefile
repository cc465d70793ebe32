# The two commands a player or a developer needs: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev libx11-dev \
	libpugixml-dev nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev \
	libbenchmark-dev libpng-dev fonts-dejavu-core xvfb xauth \
	postgresql libpqxx-dev libcpp-httplib-dev libssl-dev dpkg-dev
ARGS ?=

# The browser build: Debian's Emscripten and Chromium, libraries built once into the user's cache.
WEB_PACKAGES := emscripten chromium dpkg-dev python3-fonttools
WEB_CACHE := $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/corefall-web
WEB_NPM := $(WEB_CACHE)/npm
PLAYWRIGHT_VERSION := 1.57.0
# Can this machine get the web toolchain (for `make test`)? Installed, or in the package lists.
WEB_INSTALLABLE := $(shell { command -v npm || apt-cache show npm; } >/dev/null 2>&1 && apt-cache show emscripten chromium >/dev/null 2>&1 && echo yes)

.PHONY: play test deps build-release build-debug bench balance clean web web-deps web-test measure deb

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing: $$missing"; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build-release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build-debug: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)

play: build-release
	./build/release/corefall $(ARGS)

# Tests run twice: under the sanitizers (debug) and optimised (release, as shipped).
# The browser test goes first, so that ctest's summary closes the output.
test: build-debug build-release
ifeq ($(WEB_INSTALLABLE),yes)
	$(MAKE) web-test
else
	@echo "make test: the browser build is skipped (Emscripten or Chromium cannot be installed here)"
endif
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --preset debug -j $(JOBS)
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --preset release -j $(JOBS)

# The Debian package of the game and the simulator: build/release/package/corefall_<version>_<arch>.deb
# (install it with: apt install ./build/release/package/corefall_*.deb).
deb: build-release
	cd build/release && cpack -G DEB
	@ls build/release/package/*.deb

bench: build-release
	./build/release/corefall-bench

# Speed and memory beside peer games from Debian (it installs ltris, and quadrapassel where it can).
measure: build-release
	python3 scripts/measure.py $(ARGS)

# The balance report: every level played by the bot at three skills, charts in build/balance/.
BALANCE_GAMES ?= 40
BALANCE_JOBS ?= 4
balance: build-release
	./build/release/corefall-sim --report build/balance --games $(BALANCE_GAMES) --max-landings 200 \
		--jobs $(BALANCE_JOBS) >build/balance.jsonl
	@echo "Open build/balance/index.html (suggested thresholds: build/balance/thresholds.json)"

web-deps: deps
	@missing=$$(for p in $(WEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing: $$missing"; \
		$(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
	@command -v npm >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends npm
	@[ -f $(WEB_NPM)/node_modules/playwright-core/package.json ] || \
		{ mkdir -p $(WEB_NPM) && cd $(WEB_NPM) && npm install --no-audit --no-fund --silent playwright-core@$(PLAYWRIGHT_VERSION); }

# build/web/: index.html, corefall.js, corefall.wasm (the level file and the fonts are inside), and
# for the installable offline app: manifest.webmanifest, sw.js and the icons.
# Built for size (-Os, optimised across files at the link): the page's download is what a player
# waits for first.
web: web-deps
	@mkdir -p build && deps=$$(sh scripts/web-deps.sh | tail -n 1) && \
	export NODE_PATH=/usr/share/nodejs && \
	emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DCOREFALL_WEB_DEPS="$$deps" \
		-DCOREFALL_BUILD_TESTS=OFF -DCOREFALL_BUILD_BENCH=OFF >build/web-cmake.log 2>&1 || { tail -n 30 build/web-cmake.log; exit 1; }
	NODE_PATH=/usr/share/nodejs cmake --build build/web-cmake --target corefall corefall_floor -j $(JOBS)
	mkdir -p build/web
	cp web/index.html web/manifest.webmanifest build/web-cmake/corefall.js build/web-cmake/corefall.wasm build/web/
	cmake --preset release >/dev/null && cmake --build --preset release --target corefall-icons -j $(JOBS)
	./build/release/corefall-icons build/web
	@# The service worker's cache is named after a hash of every file it caches and of itself, so
	@# that a new build installs a cache of its own and the old one is deleted.
	version=$$(cat build/web/index.html build/web/manifest.webmanifest build/web/corefall.js build/web/corefall.wasm \
		build/web/icon-*.png web/sw.js | sha256sum | cut -c1-16) && sed "s/@BUILD_VERSION@/$$version/" web/sw.js >build/web/sw.js
	@# The floor the browser test measures the first game frame against: the same page and files,
	@# with a module that only opens the game's window and clears one frame.
	rm -rf build/web-floor && cp -r build/web build/web-floor
	cp build/web-cmake/floor/corefall.js build/web-cmake/floor/corefall.wasm build/web-floor/
	@echo "Built build/web/ (serve it with: node web/serve.mjs build/web 8080)"

web-test: web
	COREFALL_WEB_NPM=$(WEB_NPM) node web/test.mjs build/web build/web-test build/web-floor

clean:
	rm -rf build
