#!/usr/bin/env bash
# The Windows installer under wine, as a user without administrator rights would run it: a
# silent install (/S) puts the files into %LOCALAPPDATA%\Programs\Kalvoro, a Start-menu entry
# and an entry in the list of programs (HKCU ...\Uninstall\Kalvoro); the installed
# kalvoro-cli.exe starts and prints its version; a silent uninstall leaves none of it behind.
#   tests/windows/test-installer.sh <kalvoro-VERSION-setup.exe>
# Runs in the caller's wine session (WINEPREFIX, DISPLAY; tools/wine-session.sh) or starts one.
set -euo pipefail
setup=$(realpath "$1")
cd "$(dirname "$0")/../.."
source tools/wine-session.sh
if [ -z "${WINEPREFIX:-}" ]; then
  trap wine_session_stop EXIT
  wine_session_start "$(dirname "$setup")/installer-test"
fi
version=$(sed -n 's/^project(Kalvoro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvoro'
failures=0
check() {  # check <what> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "  ok: $what"
  else
    echo "  FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
win() { "$WINE64" "$@" 2>/dev/null | tr -d '\r'; }

# Where the wine user's folders are, as Linux paths.
local_appdata=$(win cmd /c echo %LOCALAPPDATA%)
programs_menu=$(win cmd /c echo %APPDATA%)'\Microsoft\Windows\Start Menu\Programs'
unix() { "$WINE64" winepath -u "$1" 2>/dev/null; }
dir=$(unix "$local_appdata\\Programs\\Kalvoro")
menu=$(unix "$programs_menu")
files=(kalvoro.exe kalvoro-cli.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe)

echo "test-installer: $setup /S"
"$WINE64" "$setup" /S
wineserver -w
for f in "${files[@]}"; do
  check "installed $f" test -s "$dir/$f"
done
check "the Start-menu entry" test -s "$menu/Kalvoro.lnk"
check "the shortcut points at the installed kalvoro.exe" \
  grep -aqi 'Programs\\Kalvoro\\kalvoro.exe' "$menu/Kalvoro.lnk"
reg=$(win reg query "$key" || true)
check "listed in the programs (HKCU ...\\Uninstall\\Kalvoro)" grep -q 'DisplayName.*Kalvoro' <<<"$reg"
check "the listed version is $version" grep -q "DisplayVersion.*$version" <<<"$reg"
check "the listed uninstaller is the installed one" \
  grep -qi 'UninstallString.*Programs\\Kalvoro\\uninstall.exe' <<<"$reg"
printed=$(cd "$dir" && win cmd /c "kalvoro-cli.exe --version")
check "kalvoro-cli.exe --version from the install folder prints $version ($printed)" \
  grep -q "$version" <<<"$printed"
check "the installed files are the packaged ones" cmp -s "$dir/kalvoro-cli.exe" \
  "$(dirname "$setup")/kalvoro-$version-windows-x86_64/kalvoro-cli.exe"

# The language the window remembers once a person chose one; the uninstaller takes it too.
settings=$(unix "$local_appdata\\kalvoro")
mkdir -p "$settings"
printf 'en\n' > "$settings/language"
check "the installed files hold no portable marker" test ! -e "$dir/kalvoro.portable"

echo "test-installer: uninstall.exe /S"
"$WINE64" "$dir/uninstall.exe" /S
# The uninstaller copies itself away and runs from there; wait for every wine process.
wineserver -w
check "the install folder is gone" test ! -e "$dir"
check "the Start-menu entry is gone" test ! -e "$menu/Kalvoro.lnk"
check "the language setting and its folder are gone" test ! -e "$settings"
check "the list of programs has no Kalvoro" bash -c "! '$WINE64' reg query '$key' >/dev/null 2>&1"
if [ "$failures" -ne 0 ]; then
  echo "test-installer: $failures check(s) failed" >&2
  exit 1
fi
echo "test-installer: passed"
