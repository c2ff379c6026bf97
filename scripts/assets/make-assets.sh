#!/usr/bin/env bash
# Redraws the icon and the tips picture in data/ (see make_assets.cpp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -fPIC "$here/make_assets.cpp" -o "$out/make_assets" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$out/make_assets" "$here/../../data"
