#!/usr/bin/env bash
# scripts/setup against locks that another package manager holds. Each row holds one lock (the
# package lists', which apt-get update takes, or dpkg's front-end lock, which apt-get install takes)
# either for good, which setup must wait out for its whole wait and then give up with its message,
# or until setup has said that it waits, which setup must then notice and go on: on the test's
# empty package database the install then fails with apt's own "Unable to locate package". The
# lock is freed on what setup says, never after a time, and the wait is measured between setup's
# own lines, so however long apt-get itself takes on a busy machine counts for nothing.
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

# Each line of setup's output, behind the millisecond at which it was read.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$((${EPOCHREALTIME//[!0-9]/} / 1000))" "$line"; done; }
at() { grep -m1 "$1" "$work/out" | cut -d' ' -f1; }

# lock file | setup's wait (s) | what setup must do
rows=(
  "lists/lock         3   give-up"
  "dpkg/lock-frontend 3   give-up"
  "lists/lock         120 go-on"
  "dpkg/lock-frontend 120 go-on"
)
for row in "${rows[@]}"; do
  read -r lock wait expect <<<"$row"
  echo "--- $lock held, setup waits up to ${wait} s: $expect"
  rm -f "$work/held" "$work/out"
  "$hold" 900 "$work/$lock" >"$work/held" &
  holder=$!
  for _ in $(seq 600); do grep -q held "$work/held" 2>/dev/null && break; sleep 0.1; done
  grep -q held "$work/held" || fail "the lock holder did not take $lock"

  (ORVU_SETUP_LOCK_WAIT=$wait timeout 240 "$setup" viewer 2>&1 | stamp >"$work/out"; exit "${PIPESTATUS[0]}") &
  setup_pid=$!
  if [ "$expect" = go-on ]; then
    # Free the lock once setup says that it waits for it (or has ended without saying so).
    while kill -0 "$setup_pid" 2>/dev/null && ! grep -q "waiting up to" "$work/out"; do sleep 0.1; done
    kill "$holder" 2>/dev/null
  fi
  wait "$setup_pid"
  status=$?
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  cat "$work/out"
  out=$(cut -d' ' -f2- "$work/out")
  echo "exit $status"

  [ "$status" -ne 0 ] || fail "setup reported success on a database without its packages"
  [ "$status" -ne 124 ] || fail "setup did not end within 240 s"
  grep -q "waiting up to $wait s" <<<"$out" || fail "setup did not say that it waits for the lock"
  case $expect in
    give-up)
      grep -q "still holds the package manager's lock after $wait s" <<<"$out" || fail "no give-up message"
      grep -q "$work/$lock" <<<"$out" || fail "the message does not name $lock"
      # From its saying that it waits to its giving up, setup waits its whole wait (the lines are
      # stamped as they are read, so a late read of the first line shortens this by that much).
      waited_ms=$(($(at "still holds") - $(at "waiting up to")))
      echo "waited $waited_ms ms"
      [ "$waited_ms" -ge $(((wait - 1) * 1000)) ] || fail "setup gave up after $waited_ms ms of its wait of $wait s"
      ;;
    go-on)
      grep -q "Unable to locate package" <<<"$out" || fail "setup did not go on once the lock was free"
      grep -q "still holds" <<<"$out" && fail "setup gave up although the lock was freed"
      ;;
  esac
done
echo "PASS"
