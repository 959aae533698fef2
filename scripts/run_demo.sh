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

echo "== engine: everyday sentences through kestuime_cli (the real lexicon)"
cli="$build/tools/kestuime_cli/kestuime_cli"
sysdict="$build/data/sysdict"
mkdir -p "$root/imeuser"
# Each conversion as its phrases (segments), split at the converted ends.
"$cli" "$sysdict" "$root/imeuser" 2>/dev/null <<'CMDS' | python3 -c '
import sys
ends = []
for line in sys.stdin:
    if line.startswith("  converted ends:"):
        ends = [int(x) for x in line.split(":")[1].split()]
    elif line.startswith("  0 ") and ends:
        word, reading = line[4:].split("\treading ")[0], line.split("\treading ")[1].split()[0]
        cuts = [0] + ends
        print("  %-40s %s" % (reading, "|".join(word[a:b] for a, b in zip(cuts, cuts[1:]))))
        ends = []
'
kyouhaiitenkidesu
asitanokaigihagogosanjikaradesu
densyagaokureteirunodetikokusimasu
konohonhatotemoomosirokatta
toukyounisundeimasu
tomodatitoeigawomimasita
CMDS
"$cli" "$sysdict" "$root/imeuser" 2>/dev/null <<'CMDS' | head -12
segment kaigi
immediate tomoda
english hel
CMDS
echo "To convert text yourself: $cli $sysdict USER_DIR"
echo "(type romaji and press Enter; \"help\" lists the commands)"

echo "== Lokus: preset code \"jp\" from /fac/LOKUS, provisioning script answering success"
mkdir -p "$root/fac"
printf 'jp' > "$root/fac/LOKUS"
cat > "$root/fac/copy_files.sh" <<SCRIPT
#!/bin/sh
"$build/platform/devprop" set persist.localization.result 0
SCRIPT
chmod +x "$root/fac/copy_files.sh"
"$build/tools/devsim/devsim" init >/dev/null
timeout 60 "$build/provisioning/lokus/Lokus" 2>/dev/null | tail -3 || true
echo "recorded code: $(cat "$root/fac/.CC" 2>/dev/null)"
echo "reboot log: $(cat "$root/reboot.log" 2>/dev/null)"
"$build/tools/devsim/devsim" png "$root/lokus.png" >/dev/null 2>&1 && echo "last screen: PNG written"

echo "== properties"
"$build/platform/devprop" list

echo "== wifiregion: the country code into the Wi-Fi NVRAM record"
"$build/tools/nvramrec/nvramrec" create 29 512 1
"$build/provisioning/wifiregion/wifiregion" 2>/dev/null || true
echo "region bytes: $("$build/tools/nvramrec/nvramrec" get 29 10 2)"

echo "== tilmon -v (versions go to the early log)"
mkdir -p "$root/data/misc"
"$build/sensor/tilmon" -v || true
cat "$root/data/misc/sensor.log" 2>/dev/null || true
