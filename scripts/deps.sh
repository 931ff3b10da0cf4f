#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Corvalen need, when any
# is missing. Quiet when everything is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev nlohmann-json3-dev
  fonts-wqy-zenhei xdg-utils
)
# Only the tests need these.
test_packages=(libgtest-dev xvfb xauth libxtst-dev openbox)

wanted=("${packages[@]}")
if [[ "${1:-}" == "--tests" ]]; then wanted+=("${test_packages[@]}"); fi

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q >/dev/null
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
