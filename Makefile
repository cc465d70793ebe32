# The two commands a player or a developer needs: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev \
	libpugixml-dev nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev \
	libbenchmark-dev fonts-dejavu-core xvfb xauth
ARGS ?=

.PHONY: play test deps build-release build-debug bench clean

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
test: build-debug build-release
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --preset debug -j $(JOBS)
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --preset release -j $(JOBS)

bench: build-release
	./build/release/corefall-bench

clean:
	rm -rf build
