#!/usr/bin/env bash
# Installs what Korvane needs to build, run and test on Debian 12, skipping what is there.
set -euo pipefail

packages=(build-essential lld cmake qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
          libgl-dev fonts-liberation2 fontconfig xvfb xauth xdotool imagemagick poppler-utils openbox x11-utils
          pkg-config libqpdf-dev qt6-svg-dev librsvg2-bin desktop-file-utils appstream dpkg-dev lintian groff-base
          xdg-utils shared-mime-info libfile-mimeinfo-perl
          cups cups-client cups-filters ghostscript libcups2-dev locales python3
          at-spi2-core python3-pyatspi dbus-x11)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
