#!/usr/bin/env bash
# The installer under wine, in the prefix of tests/windows/with_wine.sh:
#   tests/windows/with_wine.sh tests/windows/msi_install.sh kemforge.msi kemforge.zip
# Installed, both programs are in Program Files\kemforge, its folder is on the system's PATH
# so that a new console finds kemforge, the Start menu has the texts and Apps & features the
# folder, the help link and no Modify; installed again, nothing changes; an installer of a
# rebuilt ZIP of the same version replaces the files, one of a newer version upgrades, one of an
# older version is refused; removed, none of it is left, and PATH is as it was, without a stray
# ';' at any step. The other installers are made here, from the ZIP, by make_msi.py.
# The installer for one user (make_msi.py --per-user, which sets no ALLUSERS) is taken through
# the same steps in the user's places: %LOCALAPPDATA%\Programs\kemforge, the user's PATH (which
# is there before, as on Windows 10 and later, or is not), the user's registry; nothing of the
# machine's changes. Removed, it leaves no key of its own in the registry, and no folder it made
# (%LOCALAPPDATA%\Programs included, when it was not there before).
set -euo pipefail
msi=$(realpath "$1")
zip=$(realpath "$2")
fail() { echo "msi: $*"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
make_msi="$here/../../packaging/windows/make_msi.py"
user_home="$WINEPREFIX/drive_c/users/$(id -un)"
user_menu="$user_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/kemforge"
machine_environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# Windows lists a user's products beside the machine's; wine lists both under HKLM.
uninstalls=('HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
            'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# msiinfo writes the streams of a table it exports into the folder it runs in: only tables
# without streams are exported elsewhere than in $work.
property() {  # the value of a property of an installer
  msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2\t//p"
}
if [ "$(property "$msi" ALLUSERS)" = 1 ]; then
  scope=machine
  per_user=()
  folder="$WINEPREFIX/drive_c/Program Files/kemforge"
  folder_name='C:\Program Files\kemforge\'
  # A machine's install belongs in the menu of all users; wine's msiexec puts it in the user's own.
  menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/kemforge" "$user_menu")
  environment=$machine_environment
  registry_root=2  # HKLM, in the Registry table
  registry_key='HKLM\Software\kemforge'
else
  scope=user
  per_user=(--per-user)
  folder="$user_home/AppData/Local/Programs/kemforge"
  folder_name="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\kemforge\\"
  menus=("$user_menu")
  environment='HKCU\Environment'
  registry_root=1  # HKCU
  registry_key='HKCU\Software\kemforge'
  [ -z "$(property "$msi" ALLUSERS)" ] || fail "the installer for one user sets ALLUSERS"
  # The summary's word count says that no administrator rights are needed (8).
  words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
  [ $((words & 8)) = 8 ] || fail "the installer for one user asks for administrator rights ($words)"
fi

system_path() {  # PATH of the installer's scope: the machine's, or the user's (maybe none)
  { wine reg query "$environment" /v PATH </dev/null 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
machine_path() {
  wine reg query "$machine_environment" /v PATH </dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
# The products of kemforge that Windows lists, one code a line.
products() {
  local key
  for key in "${uninstalls[@]}"; do
    wine reg query "$key" /s </dev/null 2>/dev/null | tr -d '\r' |
      awk '/^HKEY/ { key = $0 } /DisplayName +REG_SZ +kemforge$/ { print key }' | sed 's/.*\\//'
  done
}
registry_left() {  # what of the installer's own key is in the registry (reg says "none" on stdout)
  local out
  if out=$(wine reg query "$registry_key" /s </dev/null 2>/dev/null); then tr -d '\r' <<<"$out" | grep . || true; fi
}
# The folder the installer's folder is in: for one user %LOCALAPPDATA%\Programs, which the
# first program installed there makes.
programs=$(dirname "$folder")
programs_before=$([ -d "$programs" ] && echo there || true)
uninstall_entry() {
  local key
  for key in "${uninstalls[@]}"; do
    wine reg query "$key\\$1" </dev/null 2>/dev/null | tr -d '\r' || true
  done
}
if [ "$scope" = user ]; then
  # Without a PATH of the user's, installing makes one of the folder alone (wine's msiexec
  # ends it with a ';', which finds nothing more), and removing takes it away again.
  [ -z "$(system_path)" ] || fail "a fresh prefix has a PATH of the user's: $(system_path)"
  wine msiexec /i "$msi" /qn </dev/null || fail "msiexec /i without a PATH of the user's exited $?"
  now=$(system_path)
  [ "$now" = "$folder_name" ] || [ "$now" = "$folder_name;" ] || fail "installed without a PATH of the user's, it is $now"
  wine msiexec /x "$msi" /qn </dev/null || fail "msiexec /x exited $?"
  [ -z "$(system_path)" ] || fail "removing left the user's PATH as $(system_path)"
  [ -z "$(products)" ] || fail "removing left $(products) in Apps & features"
  [ -z "$(registry_left)" ] || fail "removing left in the registry $(registry_left)"
  [ -n "$programs_before" ] || [ ! -e "$programs" ] || fail "removing left the folder $programs"
  # Then with one, as Windows gives every user.
  wine reg add "$environment" /v PATH /t REG_EXPAND_SZ /d 'C:\Tools;C:\More tools' /f </dev/null >/dev/null
fi
path_before=$(system_path)
machine_before=$(machine_path)
expect_path() {  # PATH as before with the folder at its front, once: no stray ';'
  local now
  now=$(system_path)
  [ "$now" = "$folder_name;$path_before" ] || fail "$1: PATH is now $now"
  [ "$scope" = machine ] || [ "$(machine_path)" = "$machine_before" ] ||
    fail "$1: the machine's PATH is now $(machine_path)"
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
python3 "$make_msi" "${per_user[@]}" "$work/rebuilt.zip" "$version" "$work/rebuilt.msi" 2>/dev/null
python3 "$make_msi" "${per_user[@]}" "$zip" "$newer" "$work/newer.msi" 2>/dev/null
product=$(property "$msi" ProductCode)
[ "$(property "$work/rebuilt.msi" ProductCode)" != "$product" ] ||
  fail "a rebuilt installer of the same version has the same product code"
# (grep reads a table whole: one that stops at its match would end msiinfo with SIGPIPE, a
# failure of the pipe under pipefail, whenever msiinfo has more to write.)
[ "$(property "$msi" ARPPRODUCTICON)" = kemforge.exe ] && grep -q '^kemforge.exe' <<<"$(cd "$work" && msiinfo export "$msi" Icon)" ||
  fail "Apps & features shows no icon"
msiinfo export "$msi" Component | awk -F'\t' 'NR > 3 && int($4 / 256) % 2 == 0 { bad = 1 } END { exit bad }' ||
  fail "a component is not marked 64-bit"
grep -qP '\tkemforge.exe\t\d+\t\d+\.\d+\.0\.0\t' <<<"$(msiinfo export "$msi" File)" || fail "kemforge.exe has no version"
if grep -q . <<<"$(msiinfo export "$msi" Registry | awk -F'\t' -v root=$registry_root 'NR > 3 && $2 != root')"; then
  fail "a package for the $scope writes elsewhere in the registry than the $scope's"
fi

wine msiexec /i "$msi" /qn </dev/null || fail "msiexec /i exited $?"
for name in kemforge.exe kemcheck.exe README.txt kemforge.1.txt kemcheck.1.txt file-format.md; do
  [ -f "$folder/$name" ] || fail "installing left no $name in $folder_name"
done
[ -d "$folder/codes" ] || fail "installing left no codes folder"
expect_path "installed"
# A new console, started without the folder, finds the program on PATH alone.
help=$(cd / && wine cmd /c kemforge /? </dev/null | tr -d '\r')
grep -q '^Usage: KEMFORGE <output file>' <<<"$help" || fail "a new cmd does not find kemforge on PATH: $help"
help=$(cd / && wine cmd /c kemcheck -? </dev/null | tr -d '\r')
grep -q '^Usage: kemcheck' <<<"$help" || fail "a new cmd does not find kemcheck on PATH: $help"
menu=${menus[0]}
[ -d "$menu" ] || menu=${menus[-1]}
for link in "kemforge README" "kemforge manual" "kemcheck manual" "KEM file format" "kemcheck problem codes"; do
  [ -f "$menu/$link.lnk" ] || fail "the Start menu lacks $link"
done
entry=$(uninstall_entry "$product")
grep -qxF "    InstallLocation    REG_SZ    $folder_name" <<<"$entry" || fail "Apps & features shows no folder: $entry"
grep -qE 'HelpLink +REG_SZ +https://' <<<"$entry" || fail "Apps & features shows no help link"
grep -qE 'NoModify +REG_DWORD +0x1$' <<<"$entry" || fail "Apps & features offers a Modify that does nothing"
registry_left | grep -qE '^ +menu +REG_DWORD +0x1$' || fail "installing wrote no menu value in $registry_key"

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
[ -z "$(registry_left)" ] || fail "removing left in the registry $(registry_left)"
[ -n "$programs_before" ] || [ ! -e "$programs" ] || fail "removing left the folder $programs"
[ "$(system_path)" = "$path_before" ] || fail "removing left PATH as $(system_path)"
[ "$(machine_path)" = "$machine_before" ] || fail "removing left the machine's PATH as $(machine_path)"
echo "msi ($scope): installed, found on PATH and in the Start menu, installed again, replaced by a" \
  "rebuild, upgraded, a downgrade refused, removed without a trace"
