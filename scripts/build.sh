#!/usr/bin/env bash
# Configures (once) and builds the tree into ./build with Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the tree are hashed relative to it, so a fresh clone elsewhere
# still finds its objects in the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
build_dir=${MDFE_BUILD_DIR:-build}
werror=OFF
default_type=RelWithDebInfo
# CI builds without debug information: with it, the statically linked test
# programs alone take several gigabytes of disk.
if [ "${CI:-}" = "true" ]; then werror=ON; default_type=Release; fi
build_type=${MDFE_BUILD_TYPE:-$default_type}
# Configure once; in CI also when the tree was configured without warnings as
# errors, so that a tree first built elsewhere still fails on warnings there.
if [ ! -f "$build_dir/build.ninja" ] \
   || { [ "$werror" = ON ] && ! grep -qx "MDFE_WERROR:BOOL=ON" "$build_dir/CMakeCache.txt"; }; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DMDFE_WERROR="$werror"
fi
cmake --build "$build_dir" -j "${MDFE_JOBS:-$(nproc)}" "$@"
