#!/usr/bin/env bash
# Makes the README's pictures under a virtual X server with a window
# manager, as a new user sees the program: a clean home folder that holds a
# small demo collection (AVI files with real frame sizes, a films.txt
# archive, a disk of small real Matroska, AVI and MP4 films) and nothing
# else of this machine.
#   docs/main-window.png   the main window on the collection, rows selected,
#                          the copy list and the "Risorse" places
#   docs/title-check.png   the title check against the archive, with its
#                          comparison window
#   docs/catalog.png       the "Catalogo" window: three disks stored with
#                          vantaro-cli, one of them unplugged, and a search
#   docs/title-details.png the title list of a scanned disk (the "Titoli"
#                          window alone) with its detail columns: length,
#                          video, audio, subtitles inside and beside the
#                          films, HDR
# The program is driven by its keyboard shortcuts and found by its window
# titles, never by the place of a button, so a change of layout does not
# break this script.
# As root the demo's disks are real ext4 disks on loop devices (the
# catalogue knows a disk by the UUID on it), mounted in a mount namespace
# of the script's own and taken down whatever happens. Without root the
# catalogue cannot identify the demo's folders and its picture is skipped.
# VT_SHOT_DISPLAY chooses the virtual display (default :97).
# Usage: scripts/screenshot.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
if [ "${1:-}" != --inside ]; then
  scripts/install-deps.sh xvfb xauth xdotool imagemagick openbox e2fsprogs util-linux mount
  cmake -S . -B build -G Ninja >/dev/null
  cmake --build build --target vantaro vantaro-cli
  # In a mount namespace of its own /home, /tmp and /mnt are empty: the
  # pictures show /home/utente and none of this machine's files. Root gets
  # a plain mount namespace (loop disks can be mounted there), anyone else
  # a user namespace. Where neither is possible, the demo lives in a
  # temporary folder.
  case "$repo" in
    /home/* | /tmp/* | /mnt/*) ;;
    *)
      if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
        exec unshare -m --propagation private "$0" --inside "" disks
      fi
      unshare -rm true 2>/dev/null && exec unshare -rm "$0" --inside "" ;;
  esac
  exec "$0" --inside "$(mktemp -d)"
fi
base=$2
realdisks=${3:-}
if [ -z "$base" ]; then
  # The disks of this machine (other mounts of loop devices and FUSE
  # drivers) leave this namespace's places list; elsewhere they stay.
  sed 's/ - /\t/' /proc/self/mountinfo | awk -F'\t' '{split($1, a, " "); split($2, b, " ")}
      b[1] ~ /^fuse/ || b[2] ~ /^\/dev\/loop/ {print a[5]}' | sort -r |
    while read -r m; do umount -l "$(printf '%b' "$m")" 2>/dev/null || true; done
  mount -t tmpfs none /tmp
  mount -t tmpfs none /mnt
  if [ -z "$realdisks" ]; then
    mount -t tmpfs none /home
  fi
fi
work="$base/tmp/vantaro-demo"
mkdir -p "$work"
app=; xvfb=; wm=; mounted=()
cleanup() {
  kill $app $wm $xvfb 2>/dev/null || true
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    mountpoint -q "${mounted[i]}" && { umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"; }
  done
  [ -n "$base" ] && rm -rf "$base"
  return 0
}
trap cleanup EXIT

# disk FOLDER LABEL SIZE: a new ext4 disk mounted at FOLDER (a sparse image
# on a loop device that goes with its mount).
disk() {
  local img="$work/disks/$2.img"
  mkdir -p "$work/disks" "$1"
  truncate -s "$3" "$img"
  mkfs.ext4 -q -F -L "$2" -E lazy_itable_init=1,lazy_journal_init=1 "$img"
  mount -o loop,noinit_itable "$img" "$1"
  mounted+=("$1")
}
if [ -n "$realdisks" ] && ! disk /home Casa 32G; then
  echo "no loop disk could be mounted here: the demo lives on tmpfs" >&2
  realdisks=
  mount -t tmpfs none /home
fi

# ---- the program, with its settings file beside it: the archive folder of
# the demo, the "Titolo Smart" check, the frame size read on a media scan.
mkdir -p "$work/prog"
cp build/vantaro build/vantaro-cli "$work/prog/"
home="$base/home/utente"
archive="$home/Archivio Cinarca"
# Lines 13 to 16 as a first start has them, line 17 the video types: the
# Matroska and MP4 films of the title list's picture are films only with it.
printf '%s\r\n' xdg-open Verif_Files_Sel_ON Verif_Dest_Sel_ON SkipFile 10 FileByFile Vocal_OFF \
  "$archive" 1 TestDataFile_SI TestDimFile_SI TestRis_SI \
  EliminaDefinitivamente_NO "" VerificaCopia_NO FileChecksum_NO "avi mkv mp4" >"$work/prog/VT_CFG.cfg"
# The window's state as it is kept once the user chose the title list's
# detail columns from its header's menu: Durata, Video, Audio, Sottotitoli
# and HDR, one bit each.
mkdir -p "$home/.local/state/vantaro"
printf 'colonneMedia=31\n' >"$home/.local/state/vantaro/finestra.txt"

# ---- the collection. An AVI file here is the first 72 bytes of a real one
# (RIFF, the header list, the main header with width and height at bytes
# 64-71) and then sparse space up to its size, so sizes and frame sizes are
# those a user would see.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
avi() { # path width height bytes
  { printf 'RIFF'; le32 $(($4 - 8)); printf 'AVI LIST'; le32 192; printf 'hdrlavih'; le32 56
    le32 40000; head -c 28 /dev/zero; le32 "$2"; le32 "$3"; } >"$1"
  truncate -s "$4" "$1"
  touch -d "$5" "$1"
}
films="$home/Film"
mkdir -p "$films/Saghe/Il Signore degli Anelli" "$films/Da vedere" "$archive/copertine" "$home/Documenti"
avi "$films/Alien (1979).avi" 720 304 734003200 2009-03-14
avi "$films/Blade Runner - CD1.avi" 640 272 702545920 2008-11-02
avi "$films/Blade Runner - CD2.avi" 640 272 699400192 2008-11-02
avi "$films/C'era una volta il West.avi" 720 306 1468006400 2009-01-20
avi "$films/La dolce vita [DVD].avi" 720 576 4508876800 2009-09-14
avi "$films/Metropolis.avi" 640 480 524288000 2007-05-30
avi "$films/Nuovo Cinema Paradiso.avi" 704 384 1073741824 2009-06-21
avi "$films/Otto e mezzo.avi" 720 400 786432000 2009-02-11
avi "$films/Saghe/Il Signore degli Anelli/La Compagnia dell'Anello.avi" 720 304 1468006400 2008-12-24
avi "$films/Da vedere/Stalker.avi" 640 480 733003776 2009-08-01
# The archive knows most of them; two with other sizes or dates, so the
# check finds differences to show.
line() { printf '%s\t%s\tAttori\tAltri attori\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\r\n' "$@"; }
{ line "Alien (1979).avi" Fantascienza "Ridley Scott" "UTENTE-A01" 117 1979 14/03/2009 700 1 "Un equipaggio e un ospite a bordo."
  line "Blade Runner - CD1.avi" Fantascienza "Ridley Scott" A02 117 1982 02/11/2008 670 2 "Primo disco."
  line "C'era una volta il West.avi" Western "Sergio Leone" A03 165 1968 20/01/2009 1400 3 "Un'armonica, una ferrovia."
  line "La dolce vita.avi" Drammatico "Federico Fellini" A04 174 1960 01/09/2009 4300 4 "Roma, una settimana."
  line "Metropolis.avi" Fantascienza "Fritz Lang" A05 153 1927 30/05/2007 500 5 "La città e il sottosuolo."
  line "Nuovo Cinema Paradiso.avi" Drammatico "Giuseppe Tornatore" A06 155 1988 21/06/2009 1024 6 "Un cinema di paese."
} >"$archive/films.txt"

# ---- the catalogue of disks, in its usual place under the home folder:
# two disks mounted under /mnt and the Film folder of the home disk. The
# science-fiction disk is unplugged after it was stored, as a disk on a
# shelf.
mnt=/mnt
[ -n "$base" ] && mnt="$base/mnt"
scifi="$mnt/Fantascienza" classics="$mnt/Classici italiani"
if [ -n "$realdisks" ]; then
  disk "$scifi" Fantascienza 16G
  disk "$classics" Classici 8G
fi
mkdir -p "$scifi/Anni 70" "$classics"
avi "$scifi/2001 Odissea nello spazio.avi" 720 320 1468006400 2008-10-05
avi "$scifi/Anni 70/Solaris (1972).avi" 720 304 1363148800 2008-10-07
avi "$scifi/Anni 70/Alien (1979).avi" 720 304 734003200 2008-10-07
avi "$scifi/Blade Runner - CD1.avi" 640 272 702545920 2008-10-09
avi "$scifi/Blade Runner - CD2.avi" 640 272 699400192 2008-10-09
avi "$classics/Ladri di biciclette.avi" 640 480 734003200 2009-04-02
avi "$classics/Il Gattopardo.avi" 720 400 1887436800 2009-04-03
avi "$classics/L'Été meurtrier.avi" 720 304 943718400 2009-04-05
avi "$classics/La strada.avi" 640 480 681574400 2009-04-05
cli() { env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$work/prog/vantaro-cli" "$@" >/dev/null; }
if [ -n "$realdisks" ]; then
  cli catalog add "$scifi" --archive "$archive"
  cli catalog add "$classics" --label "Classici italiani" --archive "$archive"
  cli catalog add "$films" --label "Film di casa" --archive "$archive"
  umount "$scifi"
  rmdir "$scifi"
else
  echo "without root and loop disks the demo's folders have no disk the catalogue can identify: docs/catalog.png is left as it is" >&2
fi

# ---- a virtual screen with a window manager, as on a desktop.
export DISPLAY=${VT_SHOT_DISPLAY:-:97}
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

cd "$home"
env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$work" \
  "$work/prog/vantaro" >/dev/null 2>&1 &
app=$!
cd "$repo"
# The id of the window whose title holds $1, waiting up to twenty seconds.
window() {
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "the window \"$1\" did not open" >&2; exit 1; }
  echo "$id"
}
# Keys to the window $1 (brought to the front first), as a user types them.
keys() { local w=$1; shift; xdotool windowactivate --sync "$w" 2>/dev/null || true; xdotool key --delay 80 "$@"; sleep 0.4; }
type_in() { local w=$1; shift; xdotool windowactivate --sync "$w" 2>/dev/null || true; xdotool type --delay 60 "$*"; sleep 0.4; }
shot() { sleep 0.8; import -window root "$1"; echo "$1"; }
mkdir -p docs

win=$(window "Vantaro - Quadrel")
sleep 2
# The Film folder, typed in the address bar (Ctrl+L): the list has the
# focus then. The second film and the two after it go to the copy list
# (Insert).
keys "$win" ctrl+l
type_in "$win" "$films"
keys "$win" Return
sleep 0.8
type_in "$win" "Blade"
keys "$win" shift+Down shift+Down Insert
# The title check of the whole folder against the archive (Ctrl+A, F5),
# then its comparison window (F6) with a row chosen.
keys "$win" ctrl+a F5
sleep 1.5
keys "$win" F6
cmp=$(window "Dettagli comparazione")
sleep 0.8
keys "$cmp" Down Down Down
shot "$repo/docs/title-check.png"
keys "$cmp" Escape

# The main window: the files marked by the check, three of them selected.
keys "$win" Home
type_in "$win" "Alien"
keys "$win" shift+Down shift+Down
shot "$repo/docs/main-window.png"

# The catalogue (Ctrl+K): every disk, whether it is plugged in, and a
# search typed as the user does.
if [ -n "$realdisks" ]; then
  keys "$win" ctrl+k
  cat=$(window "Catalogo dei media")
  sleep 0.8
  type_in "$cat" "la"
  sleep 0.5
  shot "$repo/docs/catalog.png"
  keys "$cat" Escape
fi

# ---- the title list with what is inside each film: a disk of real small
# video files under film names (copies of the test containers), a film in
# two parts and external subtitles. It is plugged in only now, so the
# pictures above show the places list without it.
cineteca="$mnt/Cineteca"
if [ -n "$realdisks" ]; then
  disk "$cineteca" Cineteca 64M
fi
mkdir -p "$cineteca"
media="$repo/tests/data/media/containers"
film() { cp "$media/$1" "$cineteca/$2"; touch -d "$3" "$cineteca/$2"; }
srt() { printf '1\r\n00:00:00,500 --> 00:00:01,000\r\n%s\r\n' "$2" >"$cineteca/$1"; }
film langs.mkv "Metropolis (1927).mkv" 2011-02-12
srt "Metropolis (1927).ita.srt" "Maria!"
film langs.mkv "Nosferatu CD1.mkv" 2011-03-05
film langs.mkv "Nosferatu CD2.mkv" 2011-03-05
film film.avi "Il sorpasso.avi" 2009-07-18
srt "Il sorpasso.eng.srt" "The overtaking"
film film.mp4 "Roma città aperta.mp4" 2012-01-22
film UNO.MKV "La terra trema.mkv" 2012-04-09
# The disk chosen for the scan (Ctrl+M: its path typed in the folder
# dialog), its scan (Ctrl+E), and the list that opens with it.
keys "$win" ctrl+m
pick=$(window "Scegli il disco")
sleep 0.8
type_in "$pick" "$cineteca"
keys "$pick" Return
# A completion list open under the typed path takes the first Return.
if xdotool search --onlyvisible --name "Scegli il disco" >/dev/null 2>&1; then keys "$pick" Return; fi
keys "$win" ctrl+e
titles=$(window "Lista titoli del Media")
sleep 0.8
# As wide as its columns, as a user widens it.
xdotool windowsize --sync "$titles" 1560 520 2>/dev/null || true
sleep 0.8
# The window alone, with its frame: the columns need a wide one.
import -window "$titles" -frame "$repo/docs/title-details.png"
echo "$repo/docs/title-details.png"
keys "$titles" Escape
