#!/usr/bin/env bash
# scripts/setup against locks that another package manager holds. Each row holds one lock (the
# package lists', which apt-get update takes, or dpkg's front-end lock, which apt-get install takes)
# either past setup's wait, which must then give up with its message after the wait, or for a few
# seconds, which setup must wait out and then go on: on the test's empty package database the
# install then fails with apt's own "Unable to locate package".
#   setup_lock_check.sh SETUP HOLD_FILE_LOCKS WORK
set -u
setup=$1 hold=$2 work=$3

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: apt-get installs only as root, and setup would ask sudo"
  exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }

# A package database with no package installed and no source to get one from.
rm -rf "$work"
mkdir -p "$work"/dpkg/{info,updates} "$work"/lists/partial "$work"/cache/archives/partial \
         "$work"/etc/{apt.conf.d,sources.list.d,preferences.d,trusted.gpg.d} "$work"/log
touch "$work"/dpkg/status "$work"/etc/sources.list
cat >"$work/apt.conf" <<CONF
Dir::State "$work";
Dir::State::status "$work/dpkg/status";
Dir::State::lists "$work/lists/";
Dir::Cache "$work/cache/";
Dir::Cache::archives "$work/cache/archives/";
Dir::Etc "$work/etc/";
Dir::Log "$work/log/";
CONF
export APT_CONFIG="$work/apt.conf" DPKG_ADMINDIR="$work/dpkg"

# lock file | seconds held | setup's wait | what setup must do
rows=(
  "lists/lock        600 3   give-up"
  "dpkg/lock-frontend 600 3   give-up"
  "lists/lock        3   120 go-on"
  "dpkg/lock-frontend 3   120 go-on"
)
for row in "${rows[@]}"; do
  read -r lock held wait expect <<<"$row"
  echo "--- $lock held ${held} s, setup waits up to ${wait} s: $expect"
  rm -f "$work/held"
  "$hold" "$held" "$work/$lock" >"$work/held" &
  holder=$!
  for _ in $(seq 100); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
  grep -q held "$work/held" || fail "the lock holder did not take $lock"

  start=$(date +%s%N)
  out=$(ORVU_SETUP_LOCK_WAIT=$wait timeout 240 "$setup" viewer 2>&1)
  status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  echo "$out"
  echo "exit $status after $elapsed_ms ms"

  [ "$status" -ne 0 ] || fail "setup reported success on a database without its packages"
  [ "$status" -ne 124 ] || fail "setup did not end within 240 s"
  grep -q "waiting up to $wait s" <<<"$out" || fail "setup did not say that it waits for the lock"
  case $expect in
    give-up)
      grep -q "still holds the package manager's lock after $wait s" <<<"$out" || fail "no give-up message"
      grep -q "$work/$lock" <<<"$out" || fail "the message does not name $lock"
      [ "$elapsed_ms" -ge 2000 ] || fail "setup gave up after $elapsed_ms ms, before its wait of $wait s"
      ;;
    go-on)
      grep -q "Unable to locate package" <<<"$out" || fail "setup did not go on once the lock was free"
      grep -q "still holds" <<<"$out" && fail "setup gave up although the lock was freed"
      ;;
  esac
done
echo "PASS"
