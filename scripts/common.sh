# Shared by the scripts: where the build trees live and how they are configured.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_ROOT=${TESSALY_BUILD_ROOT:-$ROOT/build}
# One compile job per core, but no more than one per 2 GiB of available memory: the sanitizer
# builds of the larger test files take well over a gigabyte each.
_mem_jobs=$(awk '/MemAvailable/ { j = int($2 / 2097152); print (j < 1 ? 1 : j) }' /proc/meminfo)
_cpu_jobs=$(nproc)
JOBS=${TESSALY_JOBS:-$((_cpu_jobs < _mem_jobs ? _cpu_jobs : _mem_jobs))}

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
