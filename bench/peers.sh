#!/usr/bin/env bash
# Times whole processes on one photo scaled to a 12 MP JPEG (4000 x 2998): tessaly-render (default puzzle
# style, JPEG out) against G'MIC's flat puzzle and GIMP's jigsaw in batch mode, and prints each time and
# our ratio to each peer (targets: at most 1.0x G'MIC, at most 0.3x GIMP). Peers come from
# `scripts/setup --peers`; a peer that is missing or cannot run its filter is reported and skipped.
#   bench/peers.sh PHOTO [RUNS]    (RUNS runs each, taking turns, default 3; builds the Release tree first)
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

if [[ $# -lt 1 || ! -f $1 ]]; then
    echo "usage: bench/peers.sh PHOTO [RUNS]" >&2
    exit 2
fi
photo=$(realpath "$1")
runs=${2:-3}

configure_build release Release "" >/dev/null
build release tessaly-render tessaly_product_pack >/dev/null
render="$BUILD_ROOT/release/tools/tessaly-render"
export TESSALY_RESOURCE_PACK=${TESSALY_RESOURCE_PACK:-$BUILD_ROOT/release/tools/Tessaly.bin}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input="$work/input.jpg"
if ! { command -v gmic >/dev/null && gmic -v - "$photo" resize 4000,2998,1,3,5 output "$input",92; } &&
    ! { command -v convert >/dev/null && convert "$photo" -resize '4000x2998!' -quality 92 "$input"; }; then
    echo "peers.sh: needs gmic or ImageMagick's convert to make the 12 MP input" >&2
    exit 2
fi

# Our default render draws its puzzle style and piece size at random, so each run says what it drew.
# The three programs take turns, run after run, so a load that comes and goes falls on all of them; each
# line gives the best and the median of its runs, and the ratios compare the best times.
ours_cmd=("$render" "$input" "$work/ours.jpg")
gmic_cmd=(gmic -v - "$input" fx_puzzle 20,15,0.5,0,0,0.3,100,0.2,255,100,0,0,0,0,0,0 output "$work/gmic.jpg")
gimp=$(command -v gimp-console-2.10 || command -v gimp-console || true)
script="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$input\" \"$input\")))
               (layer (car (gimp-image-get-active-layer image))))
          (plug-in-jigsaw RUN-NONINTERACTIVE image layer 20 15 1 3 0.5)
          (gimp-file-save RUN-NONINTERACTIVE image layer \"$work/gimp.jpg\" \"$work/gimp.jpg\")
          (gimp-image-delete image))"
gimp_cmd=("$gimp" -i -d -f -b "$script" -b '(gimp-quit 0)')

declare -A times failed
# Appends the real time of one run of the command to times[name], or marks it failed with its last line.
time_run() {
    local name=$1 start end
    shift
    [[ -n ${failed[$name]:-} ]] && return
    start=$(date +%s.%N)
    if ! "$@" >"$work/$name.log" 2>&1; then
        failed[$name]=$(tail -n 1 "$work/$name.log")
        return
    fi
    end=$(date +%s.%N)
    times[$name]+="$(echo "$end - $start" | bc -l) "
}

have_gmic=$(command -v gmic || true)
for ((i = 0; i < runs; ++i)); do
    time_run ours "${ours_cmd[@]}"
    if [[ -z ${failed[ours]:-} ]]; then
        drawn=$(grep -E '^puzzle style' "$work/ours.log" | sed -E 's/, layer seed [^,]*//')
        printf 'run %d: tessaly-render %s\n' $((i + 1)) "$drawn"
    fi
    [[ -n $have_gmic ]] && time_run gmic "${gmic_cmd[@]}"
    [[ -n $gimp ]] && time_run gimp "${gimp_cmd[@]}"
done

if [[ -n ${failed[ours]:-} ]]; then
    echo "tessaly-render failed:" >&2
    cat "$work/ours.log" >&2
    exit 1
fi

best_of() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | head -n 1; }
median_of() {
    local sorted count
    sorted=$(tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g)
    count=$(wc -l <<<"$sorted")
    sed -n "$(((count + 1) / 2))p" <<<"$sorted"
}

ours=$(best_of ours)
printf '%-16s %6.2f s best, %6.2f s median\n' tessaly-render "$ours" "$(median_of ours)"

report() {
    local name=$1 target=$2 seconds
    seconds=$(best_of "$name")
    printf '%-16s %6.2f s best, %6.2f s median   ours / %s = %.2f (target at most %s)\n' "$name" "$seconds" \
        "$(median_of "$name")" "$name" "$(echo "$ours / $seconds" | bc -l)" "$target"
}

if [[ -z $have_gmic ]]; then
    echo "gmic: no peer (not installed; scripts/setup --peers)"
elif [[ -n ${failed[gmic]:-} ]]; then
    echo "gmic: no peer (this G'MIC cannot run fx_puzzle: ${failed[gmic]})"
else
    report gmic 1.0
fi

if [[ -z $gimp ]]; then
    echo "gimp: no peer (not installed; scripts/setup --peers)"
elif [[ -n ${failed[gimp]:-} || ! -s $work/gimp.jpg ]]; then
    echo "gimp: no peer (the jigsaw batch failed: ${failed[gimp]:-no output})"
else
    report gimp 0.3
fi
