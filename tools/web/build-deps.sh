#!/usr/bin/env bash
# Builds the browser build's libraries (SDL2, FreeType, SDL2_ttf, Bullet, SQLite) for WebAssembly
# from Debian's own source packages, into a cache outside the work tree:
#   ${STUNTPARK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stuntpark-web}/<key>/
# where <key> names the toolchain and every source version, so a finished cache is reused as is
# and a new version builds beside it. Prints the cache's prefix on its last line.
#
# Nothing is fetched but Debian's packages: the toolchain's own ports download at build time, so
# they are not used. Fails with one line saying what is missing when a tool or package cannot be
# had.
#
# With --check it builds nothing: it prints the prefix when the cache is built and otherwise says
# in one line what is missing, exiting 1.
set -euo pipefail

check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
*)
  echo "build-deps: unknown option '$1' (the only option is --check)" >&2
  exit 2
  ;;
esac

die() {
  echo "build-deps: $*" >&2
  exit 1
}

# Each tool with the Debian package that has it, so the message names what to install.
declare -A tool_package=([emcc]=emscripten [emcmake]=emscripten [emar]=emscripten [node]=nodejs
  [cmake]=cmake [ninja]=ninja-build [make]=make [tclsh]=tcl [dpkg-source]=dpkg-dev [apt-get]=apt)
absent=()
for tool in emcc emcmake emar node cmake ninja make tclsh dpkg-source apt-get; do
  command -v "$tool" >/dev/null || absent+=("'$tool' (package ${tool_package[$tool]})")
done
[[ ${#absent[@]} -eq 0 ]] || die "missing ${absent[*]}: run 'bash tools/setup.sh --web' first"

packages=(libsdl2 freetype libsdl2-ttf bullet sqlite3 googletest)

# The version of each source package the archive offers; a missing deb-src line shows up here.
declare -A version
for pkg in "${packages[@]}"; do
  v=$(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2; exit}')
  [[ -n "$v" ]] || die "the archive offers no source package '$pkg' (no deb-src line, or no 'apt-get update' since): run 'bash tools/setup.sh --web'"
  version[$pkg]=$v
done

emver=$(emcc --version | awk 'NR == 1 {print $NF == "()" ? $(NF-1) : $NF}')
key="em-${emver}"
for pkg in "${packages[@]}"; do key+="_${pkg}-${version[$pkg]}"; done
key=$(printf '%s' "$key" | tr -c 'A-Za-z0-9._+-' '_')

root="${STUNTPARK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stuntpark-web}"
cache="$root/$key"
prefix="$cache/prefix"
if [[ -f "$cache/done" ]]; then
  echo "$prefix"
  exit 0
fi
[[ "$check" -eq 0 ]] || die "the libraries are not built yet in $cache: run 'bash tools/web/build-deps.sh' (about 12 minutes on 2 cores)"

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [[ -f "$cache/done" ]]; then
  echo "$prefix"
  exit 0
fi

src="$cache/src"
work="$cache/work"
mkdir -p "$src" "$work" "$prefix"

# Debian's toolchain config freezes its system cache; a private copy lets the toolchain add the
# libraries it builds on first use (the GL emulation, the C++ library's variants ...).
emcache="$root/emcache-$emver"
if [[ ! -f "$emcache/.copied" ]]; then
  rm -rf "$emcache"
  cp -a "$(dirname "$(readlink -f "$(command -v emcc)")")/../share/emscripten/cache" "$emcache" 2>/dev/null ||
    cp -a /usr/share/emscripten/cache "$emcache"
  touch "$emcache/.copied"
fi
sed -e 's/^FROZEN_CACHE.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten >"$root/emscripten.config"
printf '\nCACHE = %s\n' "'$emcache'" >>"$root/emscripten.config"
export EM_CONFIG="$root/emscripten.config"
# Linking at -O2 runs the toolchain's JavaScript optimiser, which needs Debian's node modules.
export NODE_PATH=/usr/share/nodejs

jobs=$(nproc)
cflags="-O2"

cd "$src"
for pkg in "${packages[@]}"; do
  [[ -d "$src/$pkg" ]] && continue
  echo "== fetching the source of $pkg ${version[$pkg]}" >&2
  if ! err=$(apt-get source --download-only "$pkg=${version[$pkg]}" 2>&1 >/dev/null); then
    die "could not fetch the source package '$pkg' ${version[$pkg]} from the archive: $(printf '%s' "$err" | tail -n 1)"
  fi
  dsc=$(ls "${pkg}"_*.dsc 2>/dev/null | head -n 1)
  [[ -n "$dsc" ]] || die "the source package '$pkg' ${version[$pkg]} came without its .dsc file"
  dpkg-source --no-check -x "$dsc" "$pkg" >/dev/null || die "could not unpack $dsc (needs dpkg-dev and enough space in $src)"
done

# Each library keeps a stamp of its own, so a failed run resumes where it stopped.
cmake_build() { # name source-dir cmake-args...
  local name=$1 dir=$2
  shift 2
  [[ -f "$work/$name.done" ]] && return 0
  echo "== building $name" >&2
  emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" "$@" >"$work/$name.log" 2>&1 ||
    die "configuring $name failed: see $work/$name.log"
  cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 || die "building $name failed: see $work/$name.log"
  cmake --install "$work/$name" >>"$work/$name.log" 2>&1 || die "installing $name failed: see $work/$name.log"
  touch "$work/$name.done"
}

cmake_build sdl2 "$src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
  -DSDL_THREADS=OFF
cmake_build freetype "$src/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_build sdl2_ttf "$src/libsdl2-ttf" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_INSTALL=ON
cmake_build bullet "$src/bullet" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF \
  -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF

cmake_build googletest "$src/googletest" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON

# SQLite's single-file amalgamation is made from its source tree by its own tcl scripts.
if [[ ! -f "$work/sqlite3.done" ]]; then
echo "== building sqlite3" >&2
mkdir -p "$work/sqlite3"
(cd "$work/sqlite3" && "$src/sqlite3/configure" >"$work/sqlite3.log" 2>&1 &&
  make sqlite3.c >>"$work/sqlite3.log" 2>&1) || die "making the SQLite amalgamation failed: see $work/sqlite3.log"
emcc $cflags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
  -c "$work/sqlite3/sqlite3.c" -o "$work/sqlite3/sqlite3.o" >>"$work/sqlite3.log" 2>&1 ||
  die "compiling SQLite failed: see $work/sqlite3.log"
mkdir -p "$prefix/lib" "$prefix/include"
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3/sqlite3.o"
cp "$work/sqlite3/sqlite3.h" "$work/sqlite3/sqlite3ext.h" "$prefix/include/"
touch "$work/sqlite3.done"
fi

# The header-only libraries come from the machine's own Debian packages, copied so the build
# never searches the host's system headers.
for dir in nlohmann stb; do
  [[ -d "/usr/include/$dir" ]] || die "/usr/include/$dir is missing: run 'bash tools/setup.sh'"
  rm -rf "${prefix:?}/include/$dir"
  cp -r "/usr/include/$dir" "$prefix/include/$dir"
done

printf '%s\n' "$key" >"$cache/done"
rm -rf "$src" "$work"
echo "$prefix"
