#!/usr/bin/env bash
# The installer under wine, in the prefix of tests/windows/with_wine.sh:
#   tests/windows/with_wine.sh tests/windows/msi_install.sh kemforge.msi
# Installed, both programs are in Program Files\kemforge, its folder is on the system's PATH
# so that a new console finds kemforge, and the Start menu has the texts; removed, none of
# them is left.
set -euo pipefail
msi=$1
fail() { echo "msi: $*"; exit 1; }
folder="$WINEPREFIX/drive_c/Program Files/kemforge"
# A machine's install belongs in the menu of all users; wine's msiexec puts it in the user's own.
menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/kemforge"
       "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/kemforge")
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

wine msiexec /i "$msi" /qn </dev/null || fail "msiexec /i exited $?"
for name in kemforge.exe kemcheck.exe README.txt kemforge.1.txt kemcheck.1.txt file-format.md; do
  [ -f "$folder/$name" ] || fail "installing left no $name in Program Files\\kemforge"
done
[ -d "$folder/codes" ] || fail "installing left no codes folder"
wine reg query "$environment" /v PATH </dev/null | tr -d '\r' | grep -qi 'C:\\Program Files\\kemforge\\\?$' ||
  fail "the system's PATH does not end in Program Files\\kemforge"
# A new console, started without the folder, finds the program on PATH alone.
help=$(cd / && wine cmd /c kemforge /? </dev/null | tr -d '\r')
grep -q '^Usage: KEMFORGE <output file>' <<<"$help" || fail "a new cmd does not find kemforge on PATH: $help"
help=$(cd / && wine cmd /c kemcheck -? </dev/null | tr -d '\r')
grep -q '^Usage: kemcheck' <<<"$help" || fail "a new cmd does not find kemcheck on PATH: $help"
menu=${menus[0]}
[ -d "$menu" ] || menu=${menus[1]}
for link in "kemforge README" "kemforge manual" "kemcheck manual" "KEM file format" "kemcheck problem codes"; do
  [ -f "$menu/$link.lnk" ] || fail "the Start menu lacks $link"
done

wine msiexec /x "$msi" /qn </dev/null || fail "msiexec /x exited $?"
left=$(find "$folder" "${menus[@]}" 2>/dev/null || true)
[ -z "$left" ] || fail "removing left $left"
if wine reg query "$environment" /v PATH </dev/null | tr -d '\r' | grep -qi 'Program Files\\kemforge'; then
  fail "removing left Program Files\\kemforge on the system's PATH"
fi
echo "msi: installed, found on PATH and in the Start menu, removed without a trace"
