#!/usr/bin/env bash
# Builds the Debian package, installs it, checks the installed show and its
# files as a user meets them, and purges it: the machine is left as it was
# found, packages that came with it included. Refuses, changing nothing, when
# zizo is installed already, since purging would take the user's own install.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$(pwd)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

installed_status() { dpkg-query -W -f='${Status}' zizo 2> /dev/null || true; }
status=$(installed_status)
if [ -n "$status" ] && [[ $status != *not-installed ]]; then
  echo "package test: zizo is on this machine already ($status); the test installs and purges it," \
       "so it leaves yours alone: purge it first to run the test" >&2
  exit 1
fi

Tools/package.sh
deb=$(echo build/package/zizo_*.deb)
version=$(dpkg-deb -f "$deb" Version)

failures=0
fail() {
  echo "package test: $*" >&2
  failures=$((failures + 1))
}

installed_packages() { dpkg-query -W -f='${db:Status-Abbrev}${Package}\n' | sed -n 's/^ii *//p' | sort; }

work=$(mktemp -d)
installed_packages > "$work/before"
# The package's files and folders, and those of them the machine had already.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\./#/#; s#/$##' | grep -v '^$' > "$work/paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done < "$work/paths" > "$work/existed"

purge() {
  local new
  new=$(comm -13 "$work/before" <(installed_packages) | grep -vx zizo || true)
  # shellcheck disable=SC2086 # one word a package
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq zizo $new > /dev/null
}
finish() {
  status=$(installed_status)
  if [ -n "$status" ] && [[ $status != *not-installed ]]; then purge; fi
  rm -rf "$work"
}
trap finish EXIT

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "./$deb" > /dev/null

# From an empty folder, the installed programs find the installed data: the
# capture gives the record's frames and sound, and the player starts the show.
mkdir "$work/empty"
if ! (cd "$work/empty" && /usr/games/zizo-capture --hashes show.record 2> "$work/capture.log"); then
  fail "the installed zizo-capture failed: $(tail -n 1 "$work/capture.log")"
elif ! cmp -s "$work/empty/show.record" Tests/Show.record; then
  fail "the installed zizo-capture differs from the record:" \
       "$(diff "$work/empty/show.record" Tests/Show.record | sed -n 2p)"
fi
code=0
(cd "$work/empty" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --preserve-status -s INT 3 /usr/games/zizo -nosound \
   2> "$work/zizo.log") || code=$?
[ "$code" -eq 130 ] || fail "the installed zizo, ended by SIGINT while playing, gave $code, not 130: $(cat "$work/zizo.log")"

# Each manual page renders without a warning and has every option its
# program's --help names.
for program in zizo zizo-capture zizo-data; do
  page=/usr/share/man/man6/$program.6.gz
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 > "$work/$program.txt") || fail "man -l $page failed"
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  for option in $("/usr/games/$program" --help | grep -oE '^ +--?[a-z][a-z-]+' | tr -d ' '); do
    grep -qe "$option" "$work/$program.txt" || fail "$program --help has $option, its manual page has not"
  done
done

# The menu entry, its icons at every size and the metainfo of this release.
id=example.zizo.zizo
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "desktop-file-validate failed"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" > "$work/appstream.log" ||
  fail "appstreamcli validate failed: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no release $version"
grep -qx "Icon=$id" "/usr/share/applications/$id.desktop" || fail "the menu entry's icon is not $id"
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ "$(identify -format %wx%h "$icon" 2> /dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon $icon"
done

# Bash completes each program's options, loading the completion on demand
# as an interactive shell does.
complete_line() {
  PATH=/usr/games:$PATH bash -c 'source /usr/share/bash-completion/bash_completion
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _completion_loader "$1"
    function=$(complete -p "$1" | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    "$function" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$@"
}
for line in "zizo --ov:--overlay" "zizo-capture --da:--data" "zizo-data --sc:--scramble"; do
  words=${line%%:*}
  # shellcheck disable=SC2086 # the words of the line
  completed=$(complete_line $words 2> /dev/null | tr '\n' ' ')
  [ "$completed" = "${line#*:} " ] || fail "bash completes '$words' as '$completed', not '${line#*:}'"
done

# Purged, nothing of the package is left that the machine did not have.
purge
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$work/existed"; then
    fail "$path is left after the purge"
  fi
done < "$work/paths"
comm -3 "$work/before" <(installed_packages) | grep -q . && fail "the installed packages differ from before"

cd "$repo"
if [ "$failures" -ne 0 ]; then
  echo "package test: $failures failed"
  exit 1
fi
echo "package test: passed"
