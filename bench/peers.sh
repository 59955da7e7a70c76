#!/usr/bin/env bash
# Times whole processes on one photo scaled to a 12 MP JPEG (4000 x 2998): tessaly-render (default puzzle
# style, JPEG out) against G'MIC's flat puzzle and GIMP's jigsaw in batch mode, and prints each time and
# our ratio to each peer (targets: at most 1.0x G'MIC, at most 0.3x GIMP). Peers come from
# `scripts/setup --peers`; a peer that is missing or cannot run its filter is reported and skipped.
#   bench/peers.sh PHOTO [RUNS]    (the best of RUNS runs each, default 3; builds the Release tree first)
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

# The best real time in seconds of RUNS runs of the command, or nothing when it fails.
best_time() {
    local best="" start end elapsed
    for ((i = 0; i < runs; ++i)); do
        start=$(date +%s.%N)
        if ! "$@" >"$work/log" 2>&1; then
            return 1
        fi
        end=$(date +%s.%N)
        elapsed=$(echo "$end - $start" | bc -l)
        if [[ -z $best ]] || (($(echo "$elapsed < $best" | bc -l))); then
            best=$elapsed
        fi
    done
    echo "$best"
}

ours=$(best_time "$render" "$input" "$work/ours.jpg") || {
    echo "tessaly-render failed:" >&2
    cat "$work/log" >&2
    exit 1
}
printf 'tessaly-render   %6.2f s\n' "$ours"

report() {
    local name=$1 seconds=$2 target=$3
    printf '%-16s %6.2f s   ours / %s = %.2f (target at most %s)\n' "$name" "$seconds" "$name" \
        "$(echo "$ours / $seconds" | bc -l)" "$target"
}

if command -v gmic >/dev/null; then
    if seconds=$(best_time gmic -v - "$input" fx_puzzle 20,15,0.5,0,0,0.3,100,0.2,255,100,0,0,0,0,0,0 \
        output "$work/gmic.jpg"); then
        report gmic "$seconds" 1.0
    else
        echo "gmic: no peer (this G'MIC cannot run fx_puzzle: $(tail -n 1 "$work/log"))"
    fi
else
    echo "gmic: no peer (not installed; scripts/setup --peers)"
fi

gimp=$(command -v gimp-console-2.10 || command -v gimp-console || true)
if [[ -n $gimp ]]; then
    script="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$input\" \"$input\")))
                   (layer (car (gimp-image-get-active-layer image))))
              (plug-in-jigsaw RUN-NONINTERACTIVE image layer 20 15 1 3 0.5)
              (gimp-file-save RUN-NONINTERACTIVE image layer \"$work/gimp.jpg\" \"$work/gimp.jpg\")
              (gimp-image-delete image))"
    if seconds=$(best_time "$gimp" -i -d -f -b "$script" -b '(gimp-quit 0)') && [[ -s $work/gimp.jpg ]]; then
        report gimp "$seconds" 0.3
    else
        echo "gimp: no peer (the jigsaw batch failed: $(tail -n 1 "$work/log"))"
    fi
else
    echo "gimp: no peer (not installed; scripts/setup --peers)"
fi
