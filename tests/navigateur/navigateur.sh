# shellcheck shell=bash
# What the browser tests share, sourced by each after it has read its
# arguments: finds headless Chromium (or ends the test as skipped, 77),
# makes the test's temporary directory ($dossier, removed at exit) with its
# own registry and a HOME that is not the user's, and defines
#   enregistrer ENREGISTREUR SERVEUR...   registers each server in that registry;
#   vue_du_navigateur PAGE DOM   writes to DOM what the browser parsed PAGE into.

navigateur=$(command -v chromium || command -v chromium-browser || true)
if [[ -z $navigateur ]]; then
  echo "SKIP: Chromium is not installed (apt-get install chromium)"
  exit 77
fi

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
export PLATEFORME_REGISTRE=$dossier/registre.sqlite
# The browser keeps settings and crash reports under HOME: not the user's.
export HOME=$dossier XDG_CONFIG_HOME=$dossier/config XDG_CACHE_HOME=$dossier/cache

enregistrer() {
  local hote=$1 serveur
  shift
  for serveur; do "$hote" "$serveur" >/dev/null; done
}

vue_du_navigateur() {
  local options=(--headless --disable-gpu --disable-quic --no-first-run
                 --disable-background-networking --disable-component-update --disable-sync
                 --user-data-dir="$dossier/profil")
  # Chromium refuses to start as root without this; ordinary users keep the sandbox.
  [[ $(id -u) -eq 0 ]] && options+=(--no-sandbox)
  "$navigateur" "${options[@]}" --dump-dom "file://$1" >"$2" 2>"$dossier/chromium.log" || {
    cat "$dossier/chromium.log"; exit 1; }
}
