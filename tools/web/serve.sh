#!/usr/bin/env bash
# Serves the browser build (build/web: index.html, stuntpark.js, .wasm, .data) on this machine
# and prints the address to open. Build it first: cmake --preset web && cmake --build --preset web
# Usage: serve.sh [PORT] (default 8080). The page needs no special headers.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/web
port=${1:-8080}
for f in index.html stuntpark.js stuntpark.wasm stuntpark.data; do
  [[ -f "$dir/$f" ]] || {
    echo "serve: $dir/$f is missing: build it with cmake --preset web && cmake --build --preset web" >&2
    exit 1
  }
done
echo "stuntpark: http://127.0.0.1:$port/ (Ctrl-C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$dir" "$port"
