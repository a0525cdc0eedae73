#!/usr/bin/env bash
# Configures (once) and builds the tree into ./build with Ninja.
#
# MDFE_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer
# into ./build-asan instead (or MDFE_BUILD_DIR, never ./build): a
# developer's build for running tests under the sanitizers, which neither
# ./test.sh nor CI makes on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the tree are hashed relative to it, so a fresh clone elsewhere
# still finds its objects in the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
sanitize=OFF
if [ -n "${MDFE_SANITIZE:-}" ] && [ "${MDFE_SANITIZE}" != 0 ]; then sanitize=ON; fi
if [ "$sanitize" = ON ] && [ "${CI:-}" = "true" ]; then
  echo "build.sh: MDFE_SANITIZE is a developer's build, not one of CI's" >&2
  exit 2
fi
if [ "$sanitize" = ON ]; then
  build_dir=${MDFE_BUILD_DIR:-build-asan}
  if [ "$(realpath -m "$build_dir")" = "$(realpath -m build)" ]; then
    echo "build.sh: the sanitizer build goes to a folder of its own, not build/ (MDFE_BUILD_DIR)" >&2
    exit 2
  fi
else
  build_dir=${MDFE_BUILD_DIR:-build}
fi
werror=OFF
default_type=RelWithDebInfo
# CI builds without debug information: with it, the statically linked test
# programs alone take several gigabytes of disk.
if [ "${CI:-}" = "true" ]; then werror=ON; default_type=Release; fi
build_type=${MDFE_BUILD_TYPE:-$default_type}
# Configure once; in CI also when the tree was configured without warnings as
# errors, so that a tree first built elsewhere still fails on warnings there;
# and when the sanitizers are asked of a folder configured without them. A
# folder configured with them keeps them.
if [ ! -f "$build_dir/build.ninja" ] \
   || { [ "$werror" = ON ] && ! grep -qx "MDFE_WERROR:BOOL=ON" "$build_dir/CMakeCache.txt"; } \
   || { [ "$sanitize" = ON ] && ! grep -qx "MDFE_SANITIZE:BOOL=ON" "$build_dir/CMakeCache.txt"; }; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DMDFE_WERROR="$werror" \
    -DMDFE_SANITIZE="$sanitize"
fi
cmake --build "$build_dir" -j "${MDFE_JOBS:-$(nproc)}" "$@"
