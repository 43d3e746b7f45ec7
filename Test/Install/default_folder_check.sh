#!/usr/bin/env bash
# The SDK in its default folder with ORVUCAMSDK unset: each of the three libraries reads the
# configuration file of that folder and starts the log its line asks for. The staged install is
# seen at /opt through a private mount namespace (private_opt.sh), so nothing outside the staging
# folder changes. Exits 77 (skipped) where no mount namespace can be made.
# default_folder_check.sh <build> <work> <camsim dir> <example.cpp> <c++> [flags]
set -euo pipefail
build=$1 work=$2 camsim=$3 example=$4 cxx=$5 flags=${6:-}

private_opt=$(cd "$(dirname "$0")" && pwd)/private_opt.sh

fail() { echo "FAIL: $*" >&2; exit 1; }
"$private_opt" true || exit  # 77 and its SKIP line where no namespace can be made
rm -rf "$work"
mkdir -p "$work/home"

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/OrvuCamSDK > "$work/install.log"
sdk=$stage/opt/OrvuCamSDK
printf '%s\n' 'OrvuCamApi,FILE,INFO,PATH=${HOME}/OrvuCamSDKLog' 'OrvuU3vCamApi,FILE,INFO,PATH=${HOME}/OrvuCamSDKLog' \
  'OrvuU3vApi2,FILE,INFO,PATH=${HOME}/OrvuCamSDKLog' >> "$sdk/lib/OrvuCamSDK.cfg"

# shellcheck disable=SC2086
"$cxx" -std=c++17 $flags "$example" -I"$sdk/include" -L"$sdk/lib" -lOrvuCamApi_64 -lOrvuCamUtl_64 \
  -o "$work/first_image"
# No configuration file next to the program: only the SDK folder's can be read.
out=$(cd "$work" && env -u ORVUCAMSDK -u ORVU_CAMSIM_CONFIG HOME="$work/home" \
        LD_LIBRARY_PATH="$camsim:/opt/OrvuCamSDK/lib" \
        "$private_opt" --bind "$stage/opt" "$work/first_image")
grep -q "^image: block" <<< "$out" || fail "no image: $out"

# The logs start, but write nothing with less than 200 MiB free.
room=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
for key in OrvuCamApi OrvuU3vCamApi OrvuU3vApi2; do
  log=$(find "$work/home/OrvuCamSDKLog" -maxdepth 1 -name "${key}_*.txt" -print -quit 2> /dev/null || true)
  [ -n "$log" ] || fail "no $key log in $work/home/OrvuCamSDKLog: $(ls "$work/home/OrvuCamSDKLog" 2> /dev/null | tr '\n' ' ')"
  [ "$room" -lt 204800 ] || grep -q "ENTER: " "$log" || fail "the $key log holds no trace line"
done
[ "$room" -ge 204800 ] || echo "NOTE: the logs' trace lines go unchecked (less than 200 MiB free)"
echo "default folder: ok"
