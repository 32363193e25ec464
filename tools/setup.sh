#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: apt-get skips what is
# already there. With --web it also installs the browser build's tools (the WebAssembly compiler,
# node, chromium, the source-package tools and tclsh for SQLite's amalgamation) and makes the
# archive's source packages available, which tools/web/build-deps.sh builds from.
set -euo pipefail

web=0
for arg in "$@"; do
  case "$arg" in
  --web) web=1 ;;
  *)
    echo "setup: unknown option '$arg' (the only option is --web)" >&2
    exit 2
    ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config git file clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libbullet-dev nlohmann-json3-dev libstb-dev
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libgl-dev libgl1-mesa-dri libepoxy-dev
  xvfb xauth xdotool python3
)
if [ "$web" -eq 1 ]; then
  packages+=(emscripten nodejs chromium dpkg-dev tcl)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# A fresh machine lists only binary archives. The source lines are copies of the machine's own
# binary lines, kept in a file of ours, so whichever mirror the machine uses serves the sources.
add_source_lines() {
  local list=/etc/apt/sources.list.d/stuntpark-src.list deb822=/etc/apt/sources.list.d/stuntpark-src.sources
  if [ -f "$list" ] || [ -f "$deb822" ]; then return 0; fi
  local tmp
  tmp=$(mktemp)
  # One-line format: "deb [options] uri suite components" becomes the same line with deb-src.
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { $1 = "deb-src"; print }' >"$tmp.list" || true
  # deb822 format: every stanza whose Types has deb, with Types: deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
         }' "$f"
  done >"$tmp.sources"
  if [ -s "$tmp.list" ]; then $sudo cp "$tmp.list" "$list"; fi
  if [ -s "$tmp.sources" ]; then $sudo cp "$tmp.sources" "$deb822"; fi
  local added=0
  if [ -s "$tmp.list" ] || [ -s "$tmp.sources" ]; then added=1; fi
  rm -f "$tmp" "$tmp.list" "$tmp.sources"
  if [ "$added" -eq 0 ]; then
    echo "setup: no 'deb' line in /etc/apt/sources.list or /etc/apt/sources.list.d to copy as a source line" >&2
    exit 1
  fi
  echo "setup: added source lines copied from the machine's archive lines"
  return 0
}
sources_changed=0
if [ "$web" -eq 1 ] && ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
  add_source_lines
  sources_changed=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  if [ "$sources_changed" -eq 1 ]; then $sudo apt-get update; fi
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
