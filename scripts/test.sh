#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole tree under
# AddressSanitizer and UndefinedBehaviorSanitizer, the link library again under
# ThreadSanitizer, and the fuzz targets over their corpora, side by side.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh || exit 1

jobs=$(nproc)
# Most of the suite waits on an instrument's time-out or a line's delay, not on a
# core: twice as many tests as cores keep the cores busy without slowing any.
test_jobs=${ORVANE_TEST_JOBS:-$((jobs * 2))}
fuzz_seconds=${ORVANE_FUZZ_SECONDS:-10}
fuzz_jobs=${ORVANE_FUZZ_JOBS:-$jobs}

# Line tables are all the sanitizers' reports need, and full debug information
# would triple the size of the build.
small_debug=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
# The tests and fuzz targets link the code as one shared library: with a copy of it in
# each of their executables the sanitized tree takes 18 GB, more than a CI machine has.
shared=(-DORVANE_SHARED_TESTS=ON)

# Each step runs whatever the ones before it gave; the command fails at the end,
# naming every step that failed.
failed_steps=()

asan_step() {
  echo "== ASan/UBSan build and tests"
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCH=ON "${small_debug[@]}" "${shared[@]}" >/dev/null &&
    cmake --build build/test -j"$jobs" || return 1
  local result=0
  ctest --test-dir build/test --output-on-failure -j"$test_jobs" --timeout 300 || result=1
  # The benchmark only has to run here; its figures come from a Release build (bench/).
  build/test/bench/bench_link --benchmark_min_time=0.01 >/dev/null || result=1
  return "$result"
}

tsan_step() {
  echo "== ThreadSanitizer build and link-library tests"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_ONLY=link "${small_debug[@]}" >/dev/null &&
    cmake --build build/tsan -j"$jobs" &&
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --test-dir build/tsan --output-on-failure -j"$jobs" --timeout 300
}

asan_step || failed_steps+=("ASan/UBSan build and tests")
tsan_step || failed_steps+=("ThreadSanitizer build and link-library tests")

# One fuzz target for its time over a copy of its corpus; what it says goes to
# $2/<target>.ok, or, with the inputs that broke it, to $2/<target>.failed.
fuzz_one() {
  local f=$1 results=$2 corpus="tests/fuzz/corpus/$1" work exe log a out
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  exe=$(find build/fuzz -type f -name "$f" -perm -u+x | head -n 1)
  log="$work.log"
  if "$exe" -max_total_time="$fuzz_target_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$work/" "$work" >"$log" 2>&1; then
    out="$results/$f.ok"
    { echo "-- $f"; tail -n 2 "$log"; } >"$out"
  else
    out="$results/$f.failed"
    { echo "-- $f FAILED"; tail -n 60 "$log"
      for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -f "$a" ] && { echo "input ($a):"; base64 -w0 "$a"; echo; }
      done; } >"$out"
  fi
  rm -rf "$work" "$log"
}

fuzz_step() {
  command -v clang++ >/dev/null 2>&1 || return 0
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF "${shared[@]}" >/dev/null || return 1
  local fuzzers
  mapfile -t fuzzers < <(grep -v '^$' build/fuzz/fuzzers.txt || true)
  if [ ${#fuzzers[@]} -gt 0 ]; then
    cmake --build build/fuzz -j"$jobs" --target "${fuzzers[@]}" || return 1
    # The step takes about as long as the targets one after the other for
    # ORVANE_FUZZ_SECONDS each would; run side by side, one per core, each gets
    # that time times the number of targets per round, so the slow ones (a few
    # hundred inputs in 10 s under the sanitizers' speed) see many more.
    rounds=$(( (${#fuzzers[@]} + fuzz_jobs - 1) / fuzz_jobs ))
    fuzz_target_seconds=$(( fuzz_seconds * ${#fuzzers[@]} / rounds ))
    echo "== Fuzz targets (${fuzz_target_seconds}s each, ${fuzz_jobs} side by side)"
    results=$(mktemp -d)
    export -f fuzz_one
    export fuzz_target_seconds
    printf '%s\n' "${fuzzers[@]}" | xargs -P "$fuzz_jobs" -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$results"
    for f in "${fuzzers[@]}"; do
      [ -f "$results/$f.ok" ] && cat "$results/$f.ok"
    done
    failed=0
    for f in "${fuzzers[@]}"; do
      if [ -f "$results/$f.failed" ]; then
        cat "$results/$f.failed"
        failed=1
      elif [ ! -f "$results/$f.ok" ]; then
        echo "-- $f did not report"
        failed=1
      fi
    done
    rm -rf "$results"
    [ "$failed" -eq 0 ] || return 1
  fi
  return 0
}

fuzz_step || failed_steps+=("fuzz targets")

if [ ${#failed_steps[@]} -gt 0 ]; then
  echo "== FAILED:"
  printf '   %s\n' "${failed_steps[@]}"
  exit 1
fi
echo "== All tests passed"
