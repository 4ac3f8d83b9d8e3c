#!/usr/bin/env bash
# The one list of Debian packages ZorLib needs to build, test, benchmark and fuzz.
# Idempotent: installs only what is missing. Later pieces append their packages here.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev tzdata
  # tests, benchmarks, logging, formatting, command line
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev libspdlog-dev libcli11-dev
  # XML, ZIP, secrets
  libxml2-dev libxslt1-dev libzip-dev zipcmp zipmerge ziptool libsodium-dev
  # server: databases, JSON, HTTP(S)
  postgresql libpq-dev libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev libssl-dev zlib1g-dev
  # script benchmarks: the Lua interpreter run beside ours
  lua5.4
  # pages to PDF and PNG (superbills, letters) and reading PDFs back in tests
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
