#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system on the shipped sample data.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh build/release
bash scripts/run_demo.sh build/release
