# The Debian packages the build needs, and the one way the scripts install
# those that are missing: with apt-get as root, else through sudo when the
# user may use it (without a password, or with one typed at a terminal).
# Where neither works, nothing is installed: the caller stops, and the
# apt-get line to run as root has been printed.
#
# Sourced (not run) by demarrer.sh, tester.sh and .ci/run; bash only. Their
# messages are translated through scripts/langue.sh, sourced here.
# QUELVAR_SANS_INSTALLATION=1 in the environment: install nothing, only say
# what is missing, as for a user without root or sudo.

. "$(dirname "${BASH_SOURCE[0]}")/langue.sh"

# What building, registering and converting needs.
paquets_construction=(g++ cmake ninja-build libsqlite3-dev gettext)
# What the tests and the benchmarks need besides (QUELVAR_TESTS, QUELVAR_BENCH):
# GoogleTest to build the tests, html5lib (for the system's python3) to check
# the pages of --html5.
paquets_googletest=(libgtest-dev libgmock-dev)
paquets_tests=("${paquets_googletest[@]}" python3-html5lib)
paquets_bancs=(libbenchmark-dev)
# The clang presets: libFuzzer and the sanitizer runtimes are in libclang-rt.
paquets_clang=(clang libclang-rt-14-dev)

# Prints those of PAQUET... that are not installed, one per line.
paquets_manquants() {
  local p
  for p in "$@"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] || echo "$p"
  done
}

# Succeeds when apt-get can be run as root: sets _paquets_root to the command
# prefix ("" as root, "sudo" through sudo). Asks sudo for a password at most
# once, and only where a terminal can answer.
_paquets_root_possible() {
  if [[ -n ${_paquets_root+x} ]]; then [[ $_paquets_root != non ]]; return; fi
  _paquets_root=non
  if [[ ${QUELVAR_SANS_INSTALLATION:-} == 1 ]]; then return 1; fi
  if [[ $(id -u) == 0 ]]; then
    _paquets_root=
  elif command -v sudo >/dev/null 2>&1; then
    if sudo -n true 2>/dev/null; then
      _paquets_root=sudo
    elif [[ -t 0 ]]; then
      echo "== $(gettext 'sudo asks for your password to install them')" >&2
      if sudo -v; then _paquets_root=sudo; fi
    fi
  fi
  [[ $_paquets_root != non ]]
}

# Succeeds when this user may install packages: as root, or through sudo,
# now or once a password is typed at the terminal. Asks nothing, so that a
# script can choose what to advise before anything is installed.
paquets_installables() {
  if [[ -n ${_paquets_root+x} ]]; then [[ $_paquets_root != non ]]; return; fi
  [[ ${QUELVAR_SANS_INSTALLATION:-} != 1 ]] || return 1
  [[ $(id -u) != 0 ]] || return 0
  command -v sudo >/dev/null 2>&1 || return 1
  sudo -n true 2>/dev/null || [[ -t 0 ]]
}

# apt-get ARGUMENT... as root. The package lists are brought up to date
# before the first installation, since a fresh machine has none.
_paquets_apt() {
  if [[ -z ${_paquets_listes:-} ]]; then
    _paquets_listes=1
    echo "== apt-get update" >&2
    if [[ -z $_paquets_root ]]; then
      DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2 || true
    else
      $_paquets_root apt-get update -qq >&2 || true
    fi
  fi
  echo "== apt-get $*" >&2
  if [[ -z $_paquets_root ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get "$@" >&2
  else
    $_paquets_root apt-get "$@" >&2
  fi
}

# Installs those of PAQUET... that are missing. Fails, after printing the
# apt-get line for root, when they cannot all be installed.
installer_paquets() {
  local manquants
  mapfile -t manquants < <(paquets_manquants "$@")
  ((${#manquants[@]})) || return 0
  local liste="${manquants[*]}"
  echo "== $(eval_gettext 'missing Debian packages: $liste')" >&2
  if _paquets_root_possible && _paquets_apt install -y -q "${manquants[@]}"; then
    mapfile -t manquants < <(paquets_manquants "${manquants[@]}")
    ((${#manquants[@]})) || return 0
  fi
  gettext 'Install them as root, then run this again:' >&2
  echo >&2
  echo "    apt-get install ${manquants[*]}" >&2
  return 1
}

# Installs PAQUET if it is missing and can be had; else says so with RAISON
# (what goes without it, already translated) and succeeds all the same.
installer_facultatif() {
  local paquet=$1 raison=$2
  [[ -n $(paquets_manquants "$paquet") ]] || return 0
  if _paquets_root_possible && _paquets_apt install -y -q "$paquet" &&
    [[ -z $(paquets_manquants "$paquet") ]]; then
    return 0
  fi
  echo "== $(eval_gettext '$paquet is not installed: $raison (as root: apt-get install $paquet)')" >&2
}
