#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian packages,
# and generates the locales the engine switches to. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmarisa-dev libcmph-dev darts
  default-jdk-headless
  python3
  locales
  mecab-ipadic wamerican-small
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Locales: zh_CN.utf-8 and zh_CN.gb18030.
have_locale() { locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-' | grep -qx "$1"; }
if ! have_locale zh_cn.utf8; then
  echo "setup: generating zh_CN.UTF-8"
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
if ! have_locale zh_cn.gb18030; then
  echo "setup: generating zh_CN.GB18030"
  $SUDO localedef -i zh_CN -f GB18030 zh_CN.GB18030
fi
