# The scripts' messages in the user's language: gettext and eval_gettext
# from gettext-base look them up in the "quelvar" catalogue that the build
# compiles into build/locale (the scripts run from the source tree). Where
# gettext is not installed yet (a fresh machine), both print the English
# text; so does gettext itself before the first build.
#
# Sourced by scripts/paquets.sh; bash only. eval_gettext takes its text in
# single quotes, or with each '$' escaped, so that xgettext sees the
# variable names: eval_gettext 'missing: $liste'.

# QUELVAR_CATALOGUES names another build tree's catalogues, for the tests
# of a build other than build/.
export TEXTDOMAIN=quelvar
TEXTDOMAINDIR=${QUELVAR_CATALOGUES:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/locale"}
export TEXTDOMAINDIR

if command -v gettext.sh >/dev/null 2>&1 && command -v envsubst >/dev/null 2>&1; then
  . gettext.sh
else
  gettext() { printf '%s' "$1"; }
  # The text's variables replaced by their values; the text is the
  # script's own, never the user's.
  eval_gettext() { eval "printf '%s' \"$1\""; }
fi
