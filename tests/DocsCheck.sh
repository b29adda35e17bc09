#!/bin/sh
# The README's tables of keys list exactly the keys that `quorb --help` (and so the manual
# page, made from it) lists: every key line of the help's "Keys ..." groups is a row
# "| KEY | WHAT |" of the README's keys block, and every row of that block is a key line of
# the help.
#   DocsCheck.sh QUORB README
set -u
quorb=$1
readme=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

QT_QPA_PLATFORM=offscreen "$quorb" --help >"$scratch/help" || { echo "FAIL: quorb --help"; exit 1; }
# "  KEY<two or more spaces>WHAT" lines of the groups whose heading starts with "Keys".
awk '/^Keys .*:$/ { keys = 1; next } /^[^ ]/ { keys = 0 } keys' "$scratch/help" |
  sed -nE 's/^  ([^ ]|[^ ].*[^ ])  +(.*)$/| \1 | \2 |/p' | sort >"$scratch/from-help"
sed -n '/<!-- keys: /,/<!-- end of keys -->/p' "$readme" |
  grep '^| ' | grep -v -e '^| Key | Does |' -e '^| --- |' | sort >"$scratch/from-readme"
[ -s "$scratch/from-help" ] || { echo "FAIL: no keys in quorb --help"; exit 1; }
if ! diff -u "$scratch/from-help" "$scratch/from-readme"; then
  echo "FAIL: the README's keys differ from quorb --help (- help, + README)"
  exit 1
fi
echo "ok: the README lists the $(wc -l <"$scratch/from-help") keys of quorb --help"
