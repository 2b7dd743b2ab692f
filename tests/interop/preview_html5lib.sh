#!/usr/bin/env bash
# The timetable preview read by html5lib, an HTML5 parser of its own: the
# export's preview of the shipped sample and of a generated centre, the
# preview of ITACA's own export (several templates, names from its own
# collections) and of an exported file alone (codes only). Each must parse
# without error, fetch nothing, and hold every record in exactly one cell
# of its group's, teacher's and room's grid (tests/interop/preview_check.py).
set -euo pipefail

src=${TVI_SOURCE_DIR:?}
bin=${TVI_BINARY_DIR:?}/bin
work=${TVI_BINARY_DIR}/interop/preview
rm -rf "$work"
mkdir -p "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 PYTHONIOENCODING=utf-8

fail() { echo "FAIL: $*" >&2; exit 1; }

# The Debian package installs for the system's interpreter, which another
# python3 earlier on PATH may not see.
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import html5lib' 2>/dev/null; then
    python=$candidate
    break
  fi
done
[ -n "$python" ] || fail "html5lib is missing (scripts/deps installs python3-html5lib)"
check() { "$python" "$src/tests/interop/preview_check.py" "$@" || fail "preview of $1"; }

cp "$src/examples/centro_ejemplo.xml" "$work/ejemplo.xml"
"$bin/transvelmar" import "$work/ejemplo.xml" --tables "$work/ejemplo" --template 1 >/dev/null
"$bin/solver" --tables "$work/ejemplo" >/dev/null
"$bin/transvelmar" export "$work/ejemplo.xml" --tables "$work/ejemplo" --template 1 \
  --preview "$work/ejemplo.html" >/dev/null
check "$work/ResultadoVelmarejemplo.xml" "$work/ejemplo.html"
grep -q 'Sin avisos' "$work/ejemplo.html" || fail "the sample's preview has warnings"

"$bin/gencentre" --profile primaria --seed 3 --no-bulk -o "$work/generado.xml" 2>/dev/null
template=$("$bin/transvelmar" templates "$work/generado.xml" | awk '/^Plantilla / && !t {t = $2} END {print t}')
"$bin/transvelmar" import "$work/generado.xml" --tables "$work/generado" --template "$template" >/dev/null
"$bin/solver" --tables "$work/generado" >/dev/null
"$bin/transvelmar" export "$work/generado.xml" --tables "$work/generado" --template "$template" \
  --preview "$work/generado.html" --language cas >/dev/null
check "$work/ResultadoVelmargenerado.xml" "$work/generado.html"

# ITACA's own export: every template, names from its own collections.
"$bin/transvelmar" preview "$work/generado.xml" --output "$work/itaca.html" >/dev/null
check "$work/generado.xml" "$work/itaca.html"
# The exported file alone: codes.
"$bin/transvelmar" preview "$work/ResultadoVelmargenerado.xml" >/dev/null
check "$work/ResultadoVelmargenerado.xml" "$work/ResultadoVelmargenerado.html"
