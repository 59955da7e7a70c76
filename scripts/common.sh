# Shared by the scripts: where the build trees live and how they are configured.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${TESSALY_BUILD_ROOT:-$ROOT/build}
JOBS=${TESSALY_JOBS:-$(nproc)}

# configure_build NAME BUILD_TYPE SANITIZERS
configure_build() {
    local name=$1 type=$2 sanitize=${3:-}
    cmake -S "$ROOT" -B "$BUILD_ROOT/$name" -G Ninja \
        -DCMAKE_BUILD_TYPE="$type" -DTESSALY_SANITIZE="$sanitize" >/dev/null
}

# build NAME [TARGET...]
build() {
    local name=$1; shift
    cmake --build "$BUILD_ROOT/$name" -j "$JOBS" ${1:+--target "$@"}
}
