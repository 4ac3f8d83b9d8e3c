#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (in build-fuzz/) and runs each for a bounded time.
#   tools/fuzz.sh [SECONDS] [TARGET...]     default: 60 seconds, every target (naming targets builds only them)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"; shift || true
"$root/tools/deps.sh"
build_dir="$root/build-fuzz"
if [ ! -f "$build_dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DZOR_FUZZ=ON >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  cmake --build "$build_dir" -- -j "$(nproc)"
  mapfile -t targets < <(cd "$build_dir/bin" && ls fuzz_* 2>/dev/null)
else
  # Only the named targets and what they link: far quicker than the whole tree.
  build_args=()
  for t in "${targets[@]}"; do build_args+=(--target "$t"); done
  cmake --build "$build_dir" "${build_args[@]}" -- -j "$(nproc)"
fi
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"; mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/$t"
  echo "== $t: ${seconds}s"
  args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
  "$build_dir/bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${args[@]}" 2>&1 | tail -n 12
done
