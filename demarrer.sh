#!/usr/bin/env bash
# Builds everything, registers the component server in your registry
# ($PLATEFORME_REGISTRE when set) and converts the sample C++ file shipped in
# exemples/ to HTML.
# After it, convert your own files with: build/quelvar SOURCE.cpp PAGE.html
set -euo pipefail
cd "$(dirname "$0")"

cmake --preset defaut >/dev/null
cmake --build --preset defaut
./build/enregistreur ./build/Oustrane.so
./build/quelvar exemples/moyenne.cpp build/moyenne.html
echo
echo "Server registered in: $(./build/registre chemin)"
echo "  (set PLATEFORME_REGISTRE to use another registry file; build/quelvar reads the same one)"
echo "Page written: $PWD/build/moyenne.html"
echo "Open it in a browser, e.g.: xdg-open build/moyenne.html"
