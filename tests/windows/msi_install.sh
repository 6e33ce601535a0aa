#!/usr/bin/env bash
# The installer under wine, in the prefix of tests/windows/with_wine.sh:
#   tests/windows/with_wine.sh tests/windows/msi_install.sh kemforge.msi kemforge.zip
# Installed, both programs are in Program Files\kemforge, its folder is on the system's PATH
# so that a new console finds kemforge, the Start menu has the texts and Apps & features the
# folder, the help link and no Modify; installed again, nothing changes; an installer of a
# rebuilt ZIP of the same version replaces the files, one of a newer version upgrades, one of an
# older version is refused; removed, none of it is left, and PATH is as it was, without a stray
# ';' at any step. The other installers are made here, from the ZIP, by make_msi.py.
set -euo pipefail
msi=$(realpath "$1")
zip=$(realpath "$2")
fail() { echo "msi: $*"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
make_msi="$here/../../packaging/windows/make_msi.py"
folder="$WINEPREFIX/drive_c/Program Files/kemforge"
# A machine's install belongs in the menu of all users; wine's msiexec puts it in the user's own.
menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/kemforge"
       "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/kemforge")
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

system_path() {
  wine reg query "$environment" /v PATH </dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
# msiinfo writes the streams of a table it exports into the folder it runs in: only tables
# without streams are exported elsewhere than in $work.
property() {  # the value of a property of an installer
  msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"
}
# The products of kemforge that Windows lists, one code a line.
products() {
  wine reg query "$uninstall" /s </dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +kemforge$/ { print key }' | sed 's/.*\\//'
}
path_before=$(system_path)
expect_path() {  # PATH as before with the folder at its front, once: no stray ';'
  local now
  now=$(system_path)
  [ "$now" = "C:\\Program Files\\kemforge\\;$path_before" ] || fail "$1: PATH is now $now"
}

# Another build of the same version: the ZIP with one byte more in README.txt. And a newer one.
python3 - "$zip" "$work/rebuilt.zip" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as old, zipfile.ZipFile(sys.argv[2], "w") as new:
    for info in old.infolist():
        data = old.read(info)
        if info.filename.endswith("/README.txt"):
            data += b"Rebuilt.\r\n"
        new.writestr(info, data)
EOF
version=$(property "$msi" ProductVersion)
newer=$(awk -F. '{ print $1 "." $2 + 1 }' <<<"$version")
python3 "$make_msi" "$work/rebuilt.zip" "$version" "$work/rebuilt.msi" 2>/dev/null
python3 "$make_msi" "$zip" "$newer" "$work/newer.msi" 2>/dev/null
product=$(property "$msi" ProductCode)
[ "$(property "$work/rebuilt.msi" ProductCode)" != "$product" ] ||
  fail "a rebuilt installer of the same version has the same product code"
[ "$(property "$msi" ARPPRODUCTICON)" = kemforge.exe ] && (cd "$work" && msiinfo export "$msi" Icon) | grep -q '^kemforge.exe' ||
  fail "Apps & features shows no icon"
msiinfo export "$msi" Component | awk -F'\t' 'NR > 3 && int($4 / 256) % 2 == 0 { bad = 1 } END { exit bad }' ||
  fail "a component is not marked 64-bit"
msiinfo export "$msi" File | grep -qP '\tkemforge.exe\t\d+\t\d+\.\d+\.0\.0\t' || fail "kemforge.exe has no version"
if msiinfo export "$msi" Registry | awk -F'\t' 'NR > 3 && $2 != 2' | grep -q .; then
  fail "a per-machine package writes outside HKLM"
fi

wine msiexec /i "$msi" /qn </dev/null || fail "msiexec /i exited $?"
for name in kemforge.exe kemcheck.exe README.txt kemforge.1.txt kemcheck.1.txt file-format.md; do
  [ -f "$folder/$name" ] || fail "installing left no $name in Program Files\\kemforge"
done
[ -d "$folder/codes" ] || fail "installing left no codes folder"
expect_path "installed"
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
entry=$(wine reg query "$uninstall\\$product" </dev/null | tr -d '\r')
grep -qE 'InstallLocation +REG_SZ +C:\\Program Files\\kemforge\\$' <<<"$entry" || fail "Apps & features shows no folder"
grep -qE 'HelpLink +REG_SZ +https://' <<<"$entry" || fail "Apps & features shows no help link"
grep -qE 'NoModify +REG_DWORD +0x1$' <<<"$entry" || fail "Apps & features offers a Modify that does nothing"

wine msiexec /i "$msi" /qn </dev/null || fail "msiexec /i of the installed package exited $?"
expect_path "installed again"

old_readme=$(md5sum <"$folder/README.txt")
wine msiexec /i "$work/rebuilt.msi" /qn </dev/null || fail "msiexec /i of a rebuilt $version exited $?"
[ "$(md5sum <"$folder/README.txt")" != "$old_readme" ] || fail "a rebuilt $version left the old files"
grep -q '^Rebuilt\.' "$folder/README.txt" || fail "a rebuilt $version did not install its README.txt"
[ "$(products)" = "$(property "$work/rebuilt.msi" ProductCode)" ] ||
  fail "after a rebuilt $version Windows lists $(products | tr '\n' ' ')"
expect_path "a rebuilt $version"

wine msiexec /i "$work/newer.msi" /qn </dev/null || fail "msiexec /i of $newer exited $?"
[ "$(products)" = "$(property "$work/newer.msi" ProductCode)" ] ||
  fail "after the upgrade to $newer Windows lists $(products | tr '\n' ' ')"
grep -q '^Rebuilt\.' "$folder/README.txt" && fail "the upgrade to $newer left the old README.txt"
expect_path "upgraded to $newer"

if wine msiexec /i "$msi" /qn </dev/null; then fail "$version was installed over $newer"; fi
[ "$(products)" = "$(property "$work/newer.msi" ProductCode)" ] || fail "refusing $version changed what is installed"
expect_path "$version refused over $newer"

wine msiexec /x "$work/newer.msi" /qn </dev/null || fail "msiexec /x exited $?"
left=$(find "$folder" "${menus[@]}" 2>/dev/null || true)
[ -z "$left" ] || fail "removing left $left"
[ -z "$(products)" ] || fail "removing left $(products) in Apps & features"
[ "$(system_path)" = "$path_before" ] || fail "removing left PATH as $(system_path)"
echo "msi: installed, found on PATH and in the Start menu, installed again, replaced by a rebuild," \
  "upgraded, a downgrade refused, removed without a trace"
