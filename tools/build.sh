#!/usr/bin/env bash
# Configures (once) and builds the tree with Ninja: everything, or only the targets given
# (tools/build.sh zor). ZOR_BUILD_DIR picks the build folder; ZOR_SANITIZE=ON configures that
# folder with the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${ZOR_BUILD_DIR:-$root/build}"
sanitize="${ZOR_SANITIZE:-OFF}"
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DZOR_SANITIZE="$sanitize" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build_dir" "${targets[@]}" -- -j "$(nproc)"
