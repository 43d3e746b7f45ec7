#!/usr/bin/env bash
# Stages the install twice (the default prefix, then another one), checks the layout and that
# nothing lands outside the staging folder, then builds the example against the staged SDK only
# and runs it against the simulated camera, and a C program the same way.
# install_check.sh <build> <work> <camsim dir> <example.cpp> <vendor hex> <group> <c++> <flags> <c program> <cc>
set -euo pipefail
build=$1 work=$2 camsim=$3 example=$4 vendor=$5 group=$6 cxx=$7 flags=${8:-} cprogram=$9 cc=${10}

fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/home"
touch "$work/start"

# Every installed file (the manifest names them without DESTDIR) landed inside the staging
# folder, and nothing in the system's folders changed.
staged_only() {
  local stage=$1 file
  while IFS= read -r file; do
    [ -f "$stage$file" ] || fail "not staged: $file"
  done < "$build/install_manifest.txt"
  for dir in /etc/udev/rules.d /opt/OrvuCamSDK /usr/local/orvu; do
    if [ -d "$dir" ] && [ -n "$(find "$dir" -newer "$work/start" -print -quit)" ]; then
      fail "the install wrote into $dir"
    fi
  done
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/OrvuCamSDK > "$work/install.log"
staged_only "$stage"
sdk=$stage/opt/OrvuCamSDK
for f in lib/libOrvuU3vApi2_64.so lib/libOrvuU3vCamApi_64.so lib/libOrvuCamApi_64.so lib/libOrvuCamUtl_64.so \
         lib/OrvuCamSDK.cfg bin/OrvuCamLinuxViewer; do
  [ -f "$sdk/$f" ] || fail "missing $f"
done
[ "$(cd "$sdk/include" && ls | tr '\n' ' ')" = "OrvuCamApi.h OrvuCamFeature.h OrvuCamTypes.h OrvuCamUtl.h " ] ||
  fail "include/ holds: $(ls "$sdk/include")"
# The example configuration is all comment.
if grep -v '^[[:space:]]*\(//.*\)\?$' "$sdk/lib/OrvuCamSDK.cfg"; then fail "OrvuCamSDK.cfg has active lines"; fi
rule=$stage/etc/udev/rules.d/60-orvucamsdk.rules
[ -f "$rule" ] || fail "no udev rule under $stage/etc/udev/rules.d"
grep -q "ATTR{idVendor}==\"$vendor\", MODE=\"0660\", GROUP=\"$group\", TAG+=\"uaccess\"" "$rule" ||
  fail "udev rule: $(cat "$rule")"
# The installed viewer finds the installed libraries by itself.
loaded=$(env -u LD_LIBRARY_PATH LD_TRACE_LOADED_OBJECTS=1 "$sdk/bin/OrvuCamLinuxViewer" |
         sed -n 's/.*libOrvuCamApi_64\.so => \([^ ]*\).*/\1/p')
[ -n "$loaded" ] && [ "$(realpath "$loaded")" = "$(realpath "$sdk/lib/libOrvuCamApi_64.so")" ] ||
  fail "the viewer does not load lib/libOrvuCamApi_64.so of its own install (${loaded:-not found})"

# A second install keeps an edited configuration file.
echo "// edited" >> "$sdk/lib/OrvuCamSDK.cfg"
DESTDIR=$stage cmake --install "$build" --prefix /opt/OrvuCamSDK > "$work/install.log"
grep -q "^// edited$" "$sdk/lib/OrvuCamSDK.cfg" || fail "a new install replaced the edited configuration file"

# Another prefix: the rule goes under the prefix, not into /etc.
other=$work/stage-other
DESTDIR=$other cmake --install "$build" --prefix /usr/local/orvu > "$work/install-other.log"
staged_only "$other"
[ -f "$other/usr/local/orvu/share/OrvuCamSDK/udev/60-orvucamsdk.rules" ] || fail "no udev rule under the prefix"
[ ! -e "$other/etc" ] || fail "a non-default prefix installed into etc/"

# The example, from the staged headers and libraries only.
# shellcheck disable=SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror $flags "$example" -I"$sdk/include" -L"$sdk/lib" -lOrvuCamApi_64 \
  -lOrvuCamUtl_64 -o "$work/first_image"
out=$(cd "$work" && env -u ORVU_CAMSIM_CONFIG HOME="$work/home" ORVUCAMSDK="$sdk" \
        LD_LIBRARY_PATH="$camsim:$sdk/lib" "$work/first_image" "$work/first.bmp")
echo "$out"
grep -q "^camera: 1920 x 1200 pixels, exposure 10000 us$" <<< "$out" || fail "no feature values"
grep -q "^image: block [0-9]*, 1920 x 1200 pixels" <<< "$out" || fail "no image"
[ "$(head -c 2 "$work/first.bmp")" = "BM" ] || fail "no BMP file"
# A C program on the same headers and libraries: they compile as C and the C names link.
# shellcheck disable=SC2086
"$cc" -std=c11 -Wall -Wextra -Wpedantic -Wstrict-prototypes -Werror $flags "$cprogram" -I"$sdk/include" \
  -L"$sdk/lib" -lOrvuCamApi_64 -lOrvuCamUtl_64 -o "$work/c_program"
out=$(cd "$work" && env -u ORVU_CAMSIM_CONFIG HOME="$work/home" ORVUCAMSDK="$sdk" \
        LD_LIBRARY_PATH="$camsim:$sdk/lib" "$work/c_program")
echo "$out"
grep -q "^c: width 1920 (node 1920), Mono8 8 bits, empty wait 0x12, unknown signal 0xFFFFFFFF$" <<< "$out" ||
  fail "the C program: $out"
# The commented configuration started no log.
[ ! -e "$work/home/OrvuCamSDKLog" ] || fail "the example configuration started a log"

# The README's way to turn the logs on: delete the // in front of the log lines. That gives one
# line per library, and each library logs into ~/OrvuCamSDKLog.
sed -i 's#^//\(Orvu[A-Za-z0-9]*,\)#\1#' "$sdk/lib/OrvuCamSDK.cfg"
for key in OrvuCamApi OrvuU3vCamApi OrvuU3vApi2; do
  [ "$(grep -c "^$key," "$sdk/lib/OrvuCamSDK.cfg")" -eq 1 ] ||
    fail "not one $key line once the // are gone: $(grep "^$key," "$sdk/lib/OrvuCamSDK.cfg" | tr '\n' '|')"
done
if [ "$(df -Pk "$work" | awk 'NR == 2 { print $4 }')" -lt 204800 ]; then
  echo "SKIP: the logs (less than 200 MiB free)"
else
  (cd "$work" && env -u ORVU_CAMSIM_CONFIG HOME="$work/home" ORVUCAMSDK="$sdk" \
     LD_LIBRARY_PATH="$camsim:$sdk/lib" "$work/first_image" "$work/first.bmp" > /dev/null)
  for key in OrvuCamApi OrvuU3vCamApi OrvuU3vApi2; do
    ls "$work/home/OrvuCamSDKLog/${key}_"*.txt > /dev/null 2>&1 || fail "no $key log in ~/OrvuCamSDKLog"
  done
fi
echo "install: ok"
