#!/usr/bin/env bash
# Fuzzes the parsers of the files the game reads: builds one libFuzzer binary per
# target (tests/fuzz) with clang under AddressSanitizer and UBSan in build-fuzz/,
# runs each, and keeps what it learnt in the project's corpus.
#
#   tools/fuzz.sh [--time SECONDS | --runs N | --long] [--jobs 1|2] [--check] [TARGET...]
#
#   --time S   fuzz each target for S seconds (default 60)
#   --runs N   fuzz each target for N executions
#   --long     fuzz each target for 1,000,000 executions
#   --jobs J   fuzz J targets at once (at most 2)
#   --check    no fuzzing: run every corpus file once through its fuzzer with the
#              bounds a game file must keep (64 MB of memory above an empty
#              input's, 1 s a file), naming each file beyond them
#   TARGET     command_line ini string_table xml_texts font particle profile picture
#              zip_pack sound theora path_lookup (default: all)
#
# Each run starts from tests/fuzz/corpus/<target>/ and the files made at build
# time, grows build-fuzz/corpus/<target>/, and then merges what adds coverage
# into tests/fuzz/corpus/<target>/ (libFuzzer's -merge=1 on edge coverage; files
# over 4 KB are left out, named seeds always stay). Crashes, leaks, timeouts and
# out-of-memory inputs land in build-fuzz/artifacts/<target>/; the script then
# lists them and fails. Statistics of each run are in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

ALL_TARGETS=(command_line ini string_table xml_texts font particle profile picture zip_pack sound theora
  path_lookup)
MODE=(-max_total_time=60)
JOBS=1
CHECK=0
TARGETS=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --time) MODE=(-max_total_time="$2"); shift 2 ;;
    --runs) MODE=(-runs="$2"); shift 2 ;;
    --long) MODE=(-runs=1000000); shift ;;
    --jobs) JOBS="$2"; shift 2 ;;
    --check) CHECK=1; shift ;;
    -h|--help) sed -n '2,23p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) TARGETS+=("$1"); shift ;;
  esac
done
[[ ${#TARGETS[@]} -gt 0 ]] || TARGETS=("${ALL_TARGETS[@]}")
[[ "$JOBS" == 1 || "$JOBS" == 2 ]] || { echo "fuzz.sh: --jobs is 1 or 2" >&2; exit 2; }

# The compiler and libFuzzer come from Debian's LLVM 14, beside the engine's
# own dependencies.
./tools/install-deps.sh clang-14 libfuzzer-14-dev libclang-rt-14-dev

BUILD="$ROOT/build-fuzz"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVEYL_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j2 --target veyl_fuzzers

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
# Leaks of system libraries that no caller can avoid (each named in the file).
export LSAN_OPTIONS=suppressions=$ROOT/tests/fuzz/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets' scratch folders: in memory where possible, since several targets
# write and sync a file for every input.
SCRATCH_PARENT=/dev/shm
[[ -d $SCRATCH_PARENT && -w $SCRATCH_PARENT ]] || SCRATCH_PARENT="$BUILD"
export TMPDIR
TMPDIR=$(mktemp -d "$SCRATCH_PARENT/veyl-fuzz-tmp.XXXXXX")
trap 'rm -rf "$TMPDIR"' EXIT
mkdir -p "$BUILD/logs"

# The bounds every run keeps: an allocation over them, or an input slower than
# the timeout, is a finding. Inputs stay within the 4 KB a corpus file may have.
BOUNDS=(-malloc_limit_mb=128 -rss_limit_mb=2048 -timeout=10 -max_len=4096)
CHECK_BOUNDS=(-malloc_limit_mb=64 -rss_limit_mb=2048 -timeout=1)
CHECK_EXTRA_KB=$((64 * 1024))
CHECK_MS=1000

# A name libFuzzer gives (a SHA-1) as against a seed named by hand.
is_generated_name() { [[ "$(basename "$1")" =~ ^[0-9a-f]{40}$ ]]; }

# Merges the work corpus into the project's corpus: the named seeds first, then
# whatever reaches code they do not (edges only, not hit counts, so the set stays
# small), left out when over 4 KB.
keep_corpus() {
  local t=$1 kept="$BUILD/merge/$1"
  rm -rf "$kept"
  mkdir -p "$kept"
  local f
  for f in tests/fuzz/corpus/"$t"/*; do
    if [[ -f "$f" ]] && ! is_generated_name "$f"; then cp "$f" "$kept/"; fi
  done
  if ! "$BUILD/fuzz/fuzz_$t" -merge=1 -use_counters=0 "${BOUNDS[@]}" "$kept" "$BUILD/corpus/$t" \
      "tests/fuzz/corpus/$t" >"$BUILD/logs/$t.merge.log" 2>&1; then
    echo "fuzz.sh: merging the corpus of $t failed (build-fuzz/logs/$t.merge.log); the project's corpus is unchanged" >&2
    return 0
  fi
  find "$kept" -type f -size +4k -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  find "tests/fuzz/corpus/$t" -type f -delete
  find "$kept" -type f -exec cp {} "tests/fuzz/corpus/$t/" \;
}

fuzz_one() {
  local t=$1
  local log="$BUILD/logs/$t.log"
  mkdir -p "$BUILD/corpus/$t" "$BUILD/artifacts/$t" "tests/fuzz/corpus/$t"
  local seeds=("tests/fuzz/corpus/$t")
  [[ -d "$BUILD/tests/fuzz-cases/$t" ]] && seeds+=("$BUILD/tests/fuzz-cases/$t")
  local start=$SECONDS status=0
  "$BUILD/fuzz/fuzz_$t" "${MODE[@]}" "${BOUNDS[@]}" -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$t/" "$BUILD/corpus/$t" "${seeds[@]}" >"$log" 2>&1 || status=$?
  keep_corpus "$t"
  local runs rate rss
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  rss=$(grep -o 'stat::peak_rss_mb: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  printf '%-13s %s  %9s runs  %6s s  %6s/s  peak %5s MB  corpus %4s files %6s KB\n' "$t" \
    "$([[ $status == 0 ]] && echo clean || echo FOUND)" "$runs" $((SECONDS - start)) "$rate" "$rss" \
    "$(find "tests/fuzz/corpus/$t" -type f | wc -l)" "$(du -sk "tests/fuzz/corpus/$t" | cut -f1)"
  return $status
}

# Runs one file through the fuzzer of target $1 alone: prints its peak memory
# in KB and its time in ms; fails on a finding.
measure_one() {
  local t=$1 f=$2 out="$TMPDIR/measure.$1" status=0
  /usr/bin/time -f '%M' -o "$out.rss" "$BUILD/fuzz/fuzz_$t" "${CHECK_BOUNDS[@]}" \
    -artifact_prefix="$BUILD/artifacts/$t/" "$f" >"$out.log" 2>&1 || status=$?
  cat "$out.log" >>"$BUILD/logs/$t.check.log"
  echo "$(tail -n1 "$out.rss") $(grep -o 'Executed .* in [0-9]* ms' "$out.log" | grep -o '[0-9]* ms$' | grep -o '[0-9]*' || echo 0)"
  return $status
}

# Every corpus file on its own, each within the bounds of a game file: no
# finding, at most 64 MB of memory above what an empty input takes, at most 1 s.
check_one() {
  local t=$1 files=() exceeded=() f m rss ms base
  mapfile -t files < <(find "tests/fuzz/corpus/$t" "$BUILD/tests/fuzz-cases/$t" -type f 2>/dev/null | sort)
  : >"$BUILD/logs/$t.check.log"
  : >"$TMPDIR/empty.$t"
  m=$(measure_one "$t" "$TMPDIR/empty.$t") || { echo "fuzz.sh: $t fails on an empty input" >&2; return 1; }
  read -r base ms <<<"$m"
  for f in "${files[@]}"; do
    if ! m=$(measure_one "$t" "$f"); then
      exceeded+=("$(basename "$f") (a finding)")
      continue
    fi
    read -r rss ms <<<"$m"
    if (( rss - base > CHECK_EXTRA_KB )); then
      exceeded+=("$(basename "$f") ($(( (rss - base) / 1024 )) MB)")
    elif (( ms > CHECK_MS )); then
      exceeded+=("$(basename "$f") ($ms ms)")
    fi
  done
  printf '%-13s %4d files, %d beyond the bounds %s\n' "$t" ${#files[@]} ${#exceeded[@]} "${exceeded[*]}"
  [[ ${#exceeded[@]} == 0 ]]
}

run_one() { if [[ $CHECK == 1 ]]; then check_one "$1"; else fuzz_one "$1"; fi; }

for t in "${TARGETS[@]}"; do
  [[ -x "$BUILD/fuzz/fuzz_$t" ]] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
done
failed=()
declare -A running=()  # pid -> target
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  [[ $status == 0 ]] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for t in "${TARGETS[@]}"; do
  [[ ${#running[@]} -lt $JOBS ]] || finish_one
  run_one "$t" &
  running[$!]=$t
done
while [[ ${#running[@]} -gt 0 ]]; do finish_one; done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz.sh: findings in: ${failed[*]} (inputs in build-fuzz/artifacts/, reports in build-fuzz/logs/)" >&2
  exit 1
fi
