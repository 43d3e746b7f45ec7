#!/usr/bin/env bash
# Builds the LoadRWH fuzz target with clang (libFuzzer + AddressSanitizer + UBSan) and runs it.
#   Test/OrvuCamUtl/fuzz/run_fuzz.sh [seconds] [work folder]
# Not part of the CMake build or the test run; needs clang with libFuzzer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-300}"
work="${2:-$root/build-camutl-fuzz}"
src="$root/Source/OrvuCamUtl/src"
mkdir -p "$work/corpus"

clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src" "$here/LoadRwhFuzz.cpp" "$src/RawImageFile.cpp" "$src/OutputFile.cpp" "$src/PixelFormatDic.cpp" \
  -o "$work/load_rwh_fuzz"

# Seeds: a valid Mono8 2x2 file, a header alone, and a header that promises too much.
printf '\x01\x00\x08\x01\x02\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00abcd' > "$work/corpus/valid"
printf '\x1f\x00\x10\x02\x04\x00\x00\x00\x01\x00\x00\x00\x08\x00\x00\x00' > "$work/corpus/header"
printf '\x01\x00\x08\x01\xff\xff\x00\x00\xff\xff\x00\x00\xff\xff\x00\x00ab' > "$work/corpus/short"

"$work/load_rwh_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work/corpus"
