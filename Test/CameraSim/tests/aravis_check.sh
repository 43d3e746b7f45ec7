#!/usr/bin/env bash
# An outside USB3 Vision host against the simulated camera: aravis' command-line tools
# must list it, read every feature, write and read back Width, and stream 100 frames
# without failures. Runs with the simulator first in LD_LIBRARY_PATH (set by CTest)
# and without network (aravis would broadcast discovery otherwise).
set -u

if [ -n "${CAMSIM_SANITIZER:-}" ]; then
  echo "SKIP: the simulator is built with the ${CAMSIM_SANITIZER} sanitizer; the aravis tools are not"
  exit 77
fi
if ! unshare -n true 2>/dev/null; then
  echo "SKIP: unshare -n is not permitted here"
  exit 77
fi
for tool in arv-tool-0.8 arv-camera-test-0.8; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not installed (scripts/setup)"; exit 1; }
done

fail() { echo "FAIL: $*"; exit 1; }
unset ORVU_CAMSIM_CONFIG
run() { timeout 60 unshare -n "$@" 2>&1; }

out=$(run arv-tool-0.8) || fail "arv-tool-0.8 (list): $out"
echo "$out"
grep -q 'SIM00001 (USB3)' <<<"$out" || fail "camera not listed"

out=$(run arv-tool-0.8 values) || fail "arv-tool-0.8 values: $out"
lines=$(grep -c " = " <<<"$out")
echo "feature values read: $lines"
for f in DeviceModelName Width Height PixelFormat PayloadSize AcquisitionFrameRate; do
  grep -q "'$f' = " <<<"$out" || fail "feature $f not printed"
done
if grep -i -E "error|failed|timeout" <<<"$out"; then fail "errors while reading features"; fi

out=$(run arv-tool-0.8 control Width=640 Width) || fail "arv-tool-0.8 control: $out"
echo "$out"
[ "$(grep -c '^Width = 640 ' <<<"$out")" -eq 2 ] || fail "Width did not read back as 640"

# Streams until aravis has reported 120 frames, however long a loaded machine takes (the
# camera drops the frames a starved host does not fetch in time, as a real one does; the
# time limit only ends a tool that hangs), then stops it with SIGINT, on which it prints its
# counts. Its per-second rates are only a guide to when to stop: the counts it prints at the
# end are what is checked. A failed frame is one the camera framed wrong: its transfers do
# not time out while it sends a block.
exec {arv}< <(exec stdbuf -oL timeout 240 unshare -n arv-camera-test-0.8 -w 640 -h 480 -f 100 2>&1)
pid=$!
out="" reported=0
while [ "$reported" -lt 120 ] && IFS= read -r line <&"$arv"; do
  out+="$line"$'\n'
  if [[ $line =~ ^\ *([0-9]+)\ frames/s ]]; then reported=$((reported + BASH_REMATCH[1])); fi
done
kill -INT "$pid" 2>/dev/null  # timeout passes it on
while IFS= read -r line <&"$arv"; do out+="$line"$'\n'; done
wait "$pid"
status=$?
exec {arv}<&-
echo "$out"
[ "$status" = 0 ] || fail "arv-camera-test-0.8 ended with status $status"
completed=$(sed -n 's/^n_completed_buffers *= *//p' <<<"$out")
failures=$(sed -n 's/^n_failures *= *//p' <<<"$out")
[ -n "$completed" ] && [ "$completed" -ge 100 ] || fail "only ${completed:-0} frames completed"
[ "$failures" = 0 ] || fail "$failures failed frames"
# The same camera serving its description file as a ZIP archive.
config=$(mktemp)
trap 'rm -f "$config"' EXIT
printf '[camera]\ndescription = zip\n' >"$config"
out=$(ORVU_CAMSIM_CONFIG=$config run arv-tool-0.8 control DeviceModelName) || fail "zipped description: $out"
echo "$out"
grep -q "DeviceModelName = OC-U3-2300M" <<<"$out" || fail "zipped description not understood"
echo "PASS"
