#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one for a bounded
# time on a copy of its seed corpus (fuzz/corpus/<target>/, never changed
# here). Fails on any crash, sanitizer report, broken property, timeout or
# memory blow-up; the input that did it is kept under
# <build dir>/fuzz-findings/ with the command that replays it.
#
#   bash fuzz/run.sh                      # 20 seconds per target (CI)
#   FUZZ_SECONDS=600 bash fuzz/run.sh     # the longer run: 10 minutes each
#   FUZZ_TARGETS="shell_quote translation" bash fuzz/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-20}
build=${FUZZ_BUILD_DIR:-build-fuzz}
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DINSTALLER_FUZZ=ON \
  -DBUILD_TESTING=OFF -DINSTALLER_WERROR=ON
cmake --build "$build" -j2 --target fuzzers

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
failed=()
for target in "${targets[@]}"; do
  fuzzer="$build/fuzz/${target}_fuzzer"
  cp -r "fuzz/corpus/$target" "$work/$target"
  mkdir -p "$work/artifacts"
  echo "== $target: ${seconds}s"
  if "$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
       "$work/$target" >"$work/$target.log" 2>&1 </dev/null; then
    grep -E 'DONE|stat::number_of_executed_units' "$work/$target.log" || true
  else
    failed+=("$target")
    tail -n 60 "$work/$target.log"
    mkdir -p "$findings"
    for artifact in "$work/artifacts/$target-"*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "$findings/"
      echo "kept $findings/$(basename "$artifact"); replay: $fuzzer $findings/$(basename "$artifact")"
    done
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing passed: ${targets[*]}"
