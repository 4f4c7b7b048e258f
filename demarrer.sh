#!/usr/bin/env bash
# Builds everything, registers the component server in your registry and
# converts the sample C++ file shipped in exemples/ to HTML.
# After it, convert your own files with: build/quelvar SOURCE.cpp PAGE.html
set -euo pipefail
cd "$(dirname "$0")"

cmake --preset defaut >/dev/null
cmake --build --preset defaut
./build/enregistreur ./build/Oustrane.so
./build/quelvar exemples/moyenne.cpp build/moyenne.html
echo
echo "Page written: $PWD/build/moyenne.html"
echo "Open it in a browser, e.g.: xdg-open build/moyenne.html"
