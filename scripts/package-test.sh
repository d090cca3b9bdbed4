#!/usr/bin/env bash
# Makes the Debian package from a build folder, installs it with apt-get,
# runs vantaro-cli and the window (offscreen) from the installed paths,
# checks that every installed file is in its place, and removes the package
# again. It needs root; run otherwise it says so and exits 77 (ctest's
# "skipped"). A vantaro package already installed is left alone.
#   scripts/package-test.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "${1:?uso: package-test.sh CARTELLA-DI-BUILD}")
if [ "$(id -u)" -ne 0 ]; then
  echo "saltato: installare il pacchetto richiede root" >&2
  exit 77
fi
if dpkg-query -W -f='${Status}' vantaro 2>/dev/null | grep -q "install ok installed"; then
  echo "saltato: un pacchetto vantaro è già installato e il test non lo tocca" >&2
  exit 77
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=120 vantaro >"$work/remove.log" 2>&1 ||
      { echo "rimozione del pacchetto non riuscita:" >&2; cat "$work/remove.log" >&2; }
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "errore: $*" >&2
  exit 1
}

# The package, from what the build folder holds.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack non riuscito"; }
deb=$(ls "$work"/pkg/vantaro_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libc6 libqt6widgets6 libsqlite3-0 liburing2 libavformat libpq5 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "manca $lib fra le dipendenze"
done

DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=120 \
  "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install non riuscito"; }
installed=1

for f in /usr/bin/vantaro /usr/bin/vantaro-cli /usr/libexec/vantaro/Bivisore \
         /usr/share/vantaro/FineDest.wav /usr/share/vantaro/FineJob.wav \
         /usr/share/applications/org.vantaro.vantaro.desktop \
         /usr/share/icons/hicolor/scalable/apps/vantaro.svg \
         /usr/share/metainfo/org.vantaro.vantaro.metainfo.xml \
         /usr/share/man/man1/vantaro.1.gz /usr/share/man/man1/vantaro-cli.1.gz \
         /usr/share/bash-completion/completions/vantaro-cli; do
  [ -e "$f" ] || fail "non installato: $f"
done
[ -x /usr/libexec/vantaro/Bivisore ] || fail "Bivisore non eseguibile"
[ "$(man -w vantaro-cli)" = /usr/share/man/man1/vantaro-cli.1.gz ] || fail "man non trova vantaro-cli(1)"

version=$(/usr/bin/vantaro-cli --version) || fail "vantaro-cli --version non riuscito"
echo "vantaro-cli --version: $version"
[ "$version" = "$("$build/vantaro-cli" --version)" ] || fail "versione diversa da quella della build"
# The other containers' frame sizes come from a library loaded by name:
# the package must have brought it.
mkv="$(dirname "$0")/../tests/data/media/containers/UNO.MKV"
info=$(/usr/bin/vantaro-cli info --ext mkv "$mkv") || fail "vantaro-cli info su un MKV non riuscito"
grep -q "W = " <<<"$info" || fail "risoluzione di un MKV non letta: $info"

# The window, started and closed again, as a user with a home of their own:
# its settings go to the user's folder, never beside /usr/bin.
home="$work/home"
mkdir -p "$home"
out=$(cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$work" \
        QT_QPA_PLATFORM=offscreen VANTARO_QUIT_AFTER_START=1 timeout 60 /usr/bin/vantaro 2>&1) ||
  { echo "$out" >&2; fail "la finestra non si è aperta e chiusa"; }
grep -q "folder rows:" <<<"$out" || { echo "$out" >&2; fail "la finestra non ha finito l'avvio"; }
[ -f "$home/.config/vantaro/VT_CFG.cfg" ] || fail "impostazioni non scritte in \$XDG_CONFIG_HOME/vantaro"
[ ! -e /usr/bin/VT_CFG.cfg ] || fail "impostazioni scritte in /usr/bin"
echo "pacchetto installato, avviato e tolto: $(basename "$deb")"
