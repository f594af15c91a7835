#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Only the names listed here are installed, through apt-get; nothing else is fetched or run.
set -u

PACKAGES=(
  g++ make cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-webengine-dev libqt6opengl6-dev libgl-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgtest-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libssl-dev openssl zlib1g-dev libxml2-dev libxml2-utils
  libcurl4-openssl-dev libarchive-dev pxlib-dev libqrencode-dev libfreexl-dev libxlsxwriter-dev libcpp-httplib-dev libsqlite3-dev libengine-gost-openssl
  python3 qt6-image-formats-plugins qt6-translations-l10n xvfb
  python3-openpyxl python3-xlwt python3-dbfread dbview unrtf libdbd-xbase-perl
  fonts-liberation2 fonts-dejavu-core poppler-utils zbar-tools
  eatmydata mold libfaketime
  xdotool e2fsprogs util-linux
)

# Only for "make fuzz" (bash tools/deps.sh fuzz): clang and its libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
case "${1:-}" in
  "") ;;
  fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
  *) echo "Неизвестный список пакетов: $1 (есть только fuzz)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
echo "Устанавливаются пакеты: ${missing[*]}"
if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q; then
  echo "Не удалось обновить список пакетов (apt-get update)" >&2; exit 1
fi
# The server package would start the system's Firebird service from its install script; the
# tests start a private server of their own, so services stay down while packages are installed
# (a policy-rc.d that refuses every start; one the machine already has is left as it is).
POLICY=/usr/sbin/policy-rc.d
own_policy=""
if [ ! -e "$POLICY" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$POLICY" >/dev/null && $SUDO chmod 755 "$POLICY" && own_policy=1
fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
rc=$?
[ -n "$own_policy" ] && $SUDO rm -f "$POLICY"
if [ $rc -ne 0 ]; then
  echo "Не удалось установить пакеты: ${missing[*]}" >&2; exit 1
fi
exit 0
