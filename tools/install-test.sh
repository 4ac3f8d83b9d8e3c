#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, builds the outside project against it with
# find_package(ZorLib) and runs the program. Usage: install-test.sh BUILD_DIR OUTSIDE_PROJECT_DIR
set -euo pipefail
build_dir="$1"
project_dir="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/zorlib-install.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
for f in bin/zor bin/ZORLIB.BPL lib/libVEXAShared.a lib/libSharedMain.a lib/cmake/ZorLib/ZorLibConfig.cmake \
         include/VEXAShared/VEXA.FlatFile.h include/Shared/Main/ANSI.X12.v5010.Include.Segments.def; do
  [ -e "$scratch/prefix/$f" ] || { echo "install-test: $f was not installed" >&2; exit 1; }
done
cmake -S "$project_dir" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
isa='ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *240101*1200*^*00501*000000001*0*T*:~'
out="$("$scratch/build/outside" "${isa}GS*HB*S*R*20240101*1200*1*X*005010X279A1~GE*0*1~IEA*1*000000001~")"
if [ "$out" != "* 005010X279A1" ]; then
  echo "install-test: the outside program printed \"$out\"" >&2
  exit 1
fi
echo "install-test: built and ran a program against the installed tree"
