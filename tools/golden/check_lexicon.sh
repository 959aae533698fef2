#!/usr/bin/env bash
# check_lexicon.sh GOLDEN SYSDICT_DIR RECORD DIGEST TRIE DARTS SOURCE...
# Checks the answers on a generated lexicon against RECORD, made on the
# lexicon whose sources (the dictc inputs, SOURCE...) have the sha256 held in
# DIGEST. When the sources differ (the lexicon was retuned, or built from
# another release of its sources), the answers are expected to differ too:
# the check is skipped (77) with the commands that record it again.
set -euo pipefail
golden=$1 sysdict=$2 record=$3 digest=$4 trie=$5 darts=$6
shift 6
now=$(cat "$@" | sha256sum | cut -d' ' -f1)
if [ "$now" != "$(cat "$digest")" ]; then
  echo "The lexicon is not the one $record was recorded on (sources $now)."
  echo "Once its answers are known good, record them again:"
  echo "  $golden record $sysdict $record $trie $darts"
  echo "  echo $now > $digest"
  exit 77
fi
exec "$golden" check "$sysdict" "$record" "$trie" "$darts"
