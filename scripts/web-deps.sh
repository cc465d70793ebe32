#!/bin/sh
# Builds the browser build's libraries (SDL2, FreeType, SDL2_ttf, SDL2_mixer, pugixml) with
# Emscripten from Debian's own source packages, once, into a cache folder keyed by their versions.
# Prints the folder on the last line of stdout. Emscripten's ports would download, so they are not used.
set -eu

SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
SOURCES="libsdl2 freetype libsdl2-ttf libsdl2-mixer pugixml"
HERE=$(cd "$(dirname "$0")" && pwd)
# Our changes to SDL for the page (applied to Debian's source): see the patch's own lines.
SDL_PATCH="$HERE/web-sdl-shaders.patch"
LIST=/etc/apt/sources.list.d/corefall-web-src.sources

log() { echo "web-deps: $*" >&2; }

# deb-src entries for the suites the machine already uses (same mirrors, same keys).
have_src() { apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; }
if ! have_src; then
  log "adding deb-src entries ($LIST)"
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$LIST" ] && continue
    grep -qi 'debian' "$f" || continue
    sed -n 's/^Types: *deb *$/Types: deb-src/p; /^Types:/!p' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line sources: the same lines as deb-src, in the new format.
    awk '$1=="deb" && $0 ~ /debian/ { uri=""; n=0; for (i=2;i<=NF;i++) { if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; continue }
           if (uri=="") { uri=$i; continue } if (suite=="") { suite=$i; continue } comps=comps" "$i }
         printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:%s\n\n", uri, suite, comps; uri=""; suite=""; comps="" }' \
      /etc/apt/sources.list >>"$tmp"
  fi
  $SUDO cp "$tmp" "$LIST"
  rm -f "$tmp"
  $SUDO apt-get update -qq
fi

version_of() { apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n 1; }
emver=$(emcc --version | awk 'NR==1 {print $NF == "()" ? $(NF-1) : $NF}')
# RECIPE names how the libraries are built: a change to the options below changes it, so that
# caches built the old way are not reused.
RECIPE=3
key="emcc-$emver+r$RECIPE+sdlpatch-$(sha256sum "$SDL_PATCH" | cut -c1-12)"
for s in $SOURCES; do key="$key+$s-$(version_of "$s")"; done
key=$(echo "$key" | tr -c 'A-Za-z0-9.+\n-' '_')
cache="${XDG_CACHE_HOME:-$HOME/.cache}/corefall-web/$key"
prefix="$cache/prefix"
if [ -f "$cache/done" ]; then
  echo "$cache"
  exit 0
fi
log "building into $cache"
rm -rf "$cache"
mkdir -p "$cache/src" "$prefix"
export NODE_PATH=/usr/share/nodejs
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

unpack() {  # package -> prints its source folder
  ( cd "$cache/src" && apt-get source --download-only -qq "$1=$(version_of "$1")" >&2 &&
    dsc=$(ls "$1"_*.dsc | head -n 1) && dpkg-source --no-check -x "$dsc" "$1" >&2 )
  echo "$cache/src/$1"
}

cmake_build() {  # source dir, build name, extra args...
  src=$1; name=$2; shift 2
  emcmake cmake -S "$src" -B "$cache/build/$name" -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$cache/$name.log" 2>&1 ||
    { tail -n 40 "$cache/$name.log" >&2; exit 1; }
  cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/$name.log" 2>&1 ||
    { tail -n 40 "$cache/$name.log" >&2; exit 1; }
  log "$name built"
}

sdl=$(unpack libsdl2)
# SDL's GL ES renderer waited on the browser's graphics process for every shader at creation and
# for every program at its first draw (the patch says how it now starts them early and checks them
# once, when nothing else is queued).
patch -d "$sdl" -p1 --quiet --no-backup-if-mismatch <"$SDL_PATCH" >&2
# SDL's own iconv (UTF-8, UTF-16, UTF-32, Latin-1) is all the game needs; the C library's would
# bring its Far-East code pages into the page (about 130 KB gzipped).
cmake_build "$sdl" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF \
  -DSDL_SYSTEM_ICONV=OFF

ft=$(unpack freetype)
cmake_build "$ft" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

ttf=$(unpack libsdl2-ttf)
cmake_build "$ttf" sdl2_ttf -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"

mix=$(unpack libsdl2-mixer)
cmake_build "$mix" sdl2_mixer -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON

pugi=$(unpack pugixml)
cmake_build "$pugi" pugixml -DPUGIXML_BUILD_TESTS=OFF

touch "$cache/done"
echo "$cache"
