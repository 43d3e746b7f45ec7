#!/usr/bin/env bash
# Runs a program in a private mount namespace whose /opt is <folder> (bound over it) or, without
# --bind, an empty tmpfs: the program sees the default SDK folder as the test needs it, and
# nothing outside changes. Exits 77 (the tests' skip code) with a SKIP line where no such
# namespace can be made here.
#   private_opt.sh [--bind <folder>] <program> [args...]
set -euo pipefail
folder=""
if [ "${1:-}" = --bind ]; then
  folder=$2
  shift 2
fi

# A refused namespace or mount is a skip; a run that fails once it has them is a failure.
if ! unshare --mount --propagation private mount -t tmpfs orvu-opt /opt 2> /dev/null; then
  echo "SKIP: no private mount namespace with its own /opt here (unshare --mount or mount refused)"
  exit 77
fi
exec unshare --mount --propagation private sh -c '
  if [ -n "$1" ]; then mount --bind "$1" /opt; else mount -t tmpfs -o mode=0755 orvu-opt /opt; fi
  shift
  exec "$@"' _ "$folder" "$@"
