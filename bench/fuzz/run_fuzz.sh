#!/bin/sh
# Builds a fuzzer with clang's libFuzzer and the address and
# undefined-behaviour sanitizers, straight from the core sources it needs,
# and runs it for SECONDS seconds (default 60), or RUNS runs when given.
#   bench/fuzz/run_fuzz.sh 120            films.txt and the name rules
#   bench/fuzz/run_fuzz.sh 0 details 1000000   the details reader, a million runs
# Output and corpus go to $VT_FUZZ_BUILD (default: build-fuzz beside src/).
# A crash leaves its input as crash-* in that folder. $VT_FUZZ_FLAGS adds
# libFuzzer flags, say "-jobs=2 -workers=2" (each job makes RUNS runs).
set -eu
seconds=${1:-60}
target=${2:-films}
runs=${3:--1}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${VT_FUZZ_BUILD:-$repo/build-fuzz}
cxx=${CXX_FUZZ:-clang++}
src="$repo/src"
flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
limit="-max_total_time=$seconds"
[ "$seconds" -gt 0 ] || limit=""

case "$target" in
films)
    mkdir -p "$out/corpus"
    "$cxx" $flags -I"$src" -o "$out/films_fuzz" \
        "$here/films_fuzz.cpp" \
        "$src/archive/FilmArchive.cpp" "$src/archive/TitleKey.cpp" \
        "$src/rename/NameTransforms.cpp" \
        "$src/platform/Regional.cpp" "$src/platform/DateTime.cpp" \
        "$src/platform/TextCodec.cpp" "$src/platform/Files.cpp" "$src/platform/Error.cpp"
    # Seeds: the test archives. Inputs may grow past the 10000-character cut of
    # a line, but start small: long inputs slow every run down.
    for f in "$repo"/tests/data/archive/*/films.txt; do
        cp "$f" "$out/corpus/seed-$(basename "$(dirname "$f")")"
    done
    cd "$out"
    exec ./films_fuzz $limit -runs="$runs" -max_len=12000 -dict="$here/films.dict" -print_final_stats=1 corpus
    ;;
details)
    # The library itself is not instrumented (it is Debian's, loaded at run
    # time): the fuzzer is guided by the reader's own code (our Matroska and
    # AVI header readers above all) and the seeds, real files of each
    # container, each behind the byte that names it.
    mkdir -p "$out/corpus-details"
    "$cxx" $flags -I"$src" $(pkg-config --cflags libavformat) -o "$out/details_fuzz" \
        "$here/details_fuzz.cpp" \
        "$src/media/MediaDetails.cpp" "$src/media/OwnHeaders.cpp" "$src/media/MediaExport.cpp" "$src/media/LibAv.cpp" \
        "$src/media/MediaTitles.cpp" "$src/media/VideoTypes.cpp" "$src/media/Sidecars.cpp" "$src/archive/TitleKey.cpp" "$src/archive/FilmArchive.cpp" "$src/platform/Trash.cpp" \
        "$src/rename/NameTransforms.cpp" \
        "$src/platform/Regional.cpp" "$src/platform/DateTime.cpp" "$src/platform/Text.cpp" \
        "$src/platform/TextCodec.cpp" "$src/platform/Files.cpp" "$src/platform/Error.cpp" -ldl -lutf8proc
    i=0
    for f in "$repo"/tests/data/media/containers/*; do
        case "$f" in
        *.mkv|*.MKV) b='\000' ;; *.mp4) b='\001' ;; *.ts) b='\002' ;; *.avi) b='\003' ;;
        *.webm) b='\004' ;; *.mov) b='\005' ;; *) b='\007' ;;
        esac
        { printf "$b"; cat "$f"; } > "$out/corpus-details/seed-$(basename "$f")"
        i=$((i + 1))
    done
    cd "$out"
    exec ./details_fuzz $limit -runs="$runs" -max_len=${VT_FUZZ_MAX_LEN:-40000} -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 ${VT_FUZZ_FLAGS:-} corpus-details
    ;;
*)
    echo "run_fuzz.sh: films or details" >&2
    exit 2
    ;;
esac
