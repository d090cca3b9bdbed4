# Shared by the benchmarks: finding vantaro-cli, the clock, the median.
# Source it after setting `name` (the benchmark's name, for messages).

# find_cli [PATH]: prints the CLI given, or the one a build left in the tree.
find_cli() {
    local here cli=${1:-${VANTARO_CLI:-}}
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    if [[ -z "$cli" ]]; then
        for c in "$here"/build/vantaro-cli "$here"/build-*/vantaro-cli; do
            [[ -x "$c" ]] && { cli=$c; break; }
        done
    fi
    [[ -x "$cli" ]] || { echo "$name: vantaro-cli not found; give its path as first argument" >&2; return 2; }
    printf '%s\n' "$cli"
}

now_ns() { date +%s%N; }

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
