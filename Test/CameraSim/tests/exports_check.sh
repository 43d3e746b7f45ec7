#!/usr/bin/env bash
# The simulator exports exactly the libusb-1.0 API of the system's libusb and its own
# camsim_* test API, nothing else.
set -eu
sim=$1
system=$(ldconfig -p | sed -n 's/.*libusb-1\.0\.so\.0 (libc6,x86-64) => //p' | head -1)
[ -n "$system" ] || { echo "SKIP: no system libusb-1.0 to compare with"; exit 77; }
defined() { nm -D --defined-only "$1" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort; }
ours=$(defined "$sim")
theirs=$(defined "$system" | grep '^libusb_')
extra=$(grep -v -E '^(libusb_|camsim_)' <<<"$ours" || true)
[ -z "$extra" ] || { echo "FAIL: exported beyond the API:"; echo "$extra"; exit 1; }
missing=$(comm -13 <(grep '^libusb_' <<<"$ours") - <<<"$theirs")
[ -z "$missing" ] || { echo "FAIL: libusb functions missing:"; echo "$missing"; exit 1; }
surplus=$(comm -23 <(grep '^libusb_' <<<"$ours") - <<<"$theirs")
[ -z "$surplus" ] || { echo "FAIL: libusb names the system library lacks:"; echo "$surplus"; exit 1; }
objdump -p "$sim" | grep -q 'SONAME *libusb-1\.0\.so\.0$' || { echo "FAIL: SONAME"; exit 1; }
echo "PASS: $(wc -l <<<"$ours") symbols"
