#!/usr/bin/env bash
# scripts/demo as a newcomer runs it, on this build's programs, several
# times over: it must end with status 0 every time (a pipeline whose reader
# stops early fails at random under pipefail), and its last line must say
# what was done.
set -uo pipefail

runs=${DEMO_RUNS:-4}
for ((i = 1; i <= runs; i++)); do
  out=$(TRANSVELMAR_BIN="$TVI_BINARY_DIR/bin" bash "$TVI_SOURCE_DIR/scripts/demo" 2>&1)
  status=$?
  if [ "$status" -ne 0 ]; then
    printf 'run %d: scripts/demo ended with status %d; its last lines:\n' "$i" "$status"
    printf '%s\n' "$out" | tail -n 15
    exit 1
  fi
  last=$(printf '%s\n' "$out" | tail -n 1)
  if ! [[ $last =~ ^Hecho:\ centro_ejemplo\.xml\ importado.*\ con\ [1-9][0-9]*\ horario_grupo\ y\ [1-9][0-9]*\ horario_ocupacion\.$ ]]; then
    printf 'run %d: the last line does not say what was done:\n%s\n' "$i" "$last"
    exit 1
  fi
done
echo "scripts/demo: status 0 in $runs runs; $last"
