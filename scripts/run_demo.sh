#!/usr/bin/env bash
# Runs each deliverable once against a simulated device tree: run_demo.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(mktemp -d /tmp/kestu-demo-XXXXXX)"
trap 'rm -rf "$root"' EXIT
export DEVICE_ROOT="$root"
mkdir -p "$root/properties"

echo "== engine library exports"
nm -D --defined-only "$build/ime/jni/libkestuime.so" | grep -E ' (SetKanavoShellProperties|g_kanavo_shell_properties|JNI_OnLoad)$'

echo "== engine: sample sentences through kestuime_cli"
cli="$build/tools/kestuime_cli/kestuime_cli"
sysdict="$build/data/sysdict"
mkdir -p "$root/imeuser"
"$cli" "$sysdict" "$root/imeuser" 2>/dev/null <<'CMDS'
watashihagakuseidesu
segment watashi
immediate wata
english hel
CMDS
echo "To convert text yourself: $cli $sysdict USER_DIR"
echo "(type romaji and press Enter; \"help\" lists the commands)"

echo "== properties"
"$build/platform/devprop" set ro.product.countrycode JP
"$build/platform/devprop" list

echo "== tilmon -v"
"$build/sensor/tilmon" -v || true
echo "== wifiregion"
"$build/provisioning/wifiregion/wifiregion" || true
