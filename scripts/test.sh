#!/usr/bin/env bash
# Installs what is needed, then builds and tests twice: a normal build and one
# with AddressSanitizer and UndefinedBehaviorSanitizer. Fails on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
jobs="$(nproc)"

bash scripts/build.sh build/release
(cd build/release && ctest --output-on-failure -j"$jobs")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash scripts/build.sh build/asan -DKESTU_SANITIZE=ON -DKESTU_BUILD_BENCH=OFF
(cd build/asan && ctest --output-on-failure -j"$jobs")
