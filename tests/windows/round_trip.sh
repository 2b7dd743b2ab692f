#!/usr/bin/env bash
# The Windows command line under Wine on folder and file names with
# Valencian and Castilian letters, against the Linux build: the sample
# centre and a generated large centre go through import, the solver
# stand-in and export on both; the seven tables must be equal byte for
# byte but the date of the last update (header bytes 1-3), the documents
# equal but fecha_exportacion. Run by scripts/windows-test, in its Wine
# session (WINEPREFIX set, wineserver running).
set -euo pipefail
src=${TVI_SOURCE_DIR:?}
win=${TVI_WIN_BUILD_DIR:?}/bin
lin=${TVI_LINUX_BUILD_DIR:-$src/build}/bin
for p in "$lin/transvelmar" "$lin/solver" "$lin/gencentre"; do
  [ -x "$p" ] || { echo "the Linux build is needed beside: $p" >&2; exit 1; }
done

work=$(mktemp -d "${TVI_WIN_BUILD_DIR}/round-trip.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FALLO: $*" >&2; exit 1; }
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
wine=${WINE:-wine}
wrun() { "$wine" "$win/$1.exe" "${@:2}" </dev/null | tr -d '\r'; }

tables=(ASIGNOMT PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST)

# Two tables folders must hold the same seven tables, but the date bytes.
same_tables() {
  local a=$1 b=$2 t
  for t in "${tables[@]}"; do
    [ -f "$a/$t.DBF" ] && [ -f "$b/$t.DBF" ] || fail "falta $t.DBF en $a o $b"
    cmp -s <(head -c1 "$a/$t.DBF"; tail -c+5 "$a/$t.DBF") \
           <(head -c1 "$b/$t.DBF"; tail -c+5 "$b/$t.DBF") || fail "$t.DBF difiere ($a, $b)"
  done
}
same_document() {
  local strip='s/fecha_exportacion="[^"]*"//'
  cmp -s <(sed "$strip" "$1") <(sed "$strip" "$2") || fail "los documentos difieren: $1 $2"
}

# round_trip NAME XML LANGUAGE TEMPLATE: the Windows run in folders with
# accents, the Linux run in plain ones; both must give the same bytes.
round_trip() {
  local name=$1 xml=$2 language=$3 template=$4
  local wdir="$work/$name/Horaris València" ldir="$work/$name/linux"
  local wtables="$work/$name/Taules Ñúñez i Ŀl" ltables="$work/$name/linux-tables"
  mkdir -p "$wdir" "$ldir"
  cp "$xml" "$wdir/centre_Xàtiva.xml"
  cp "$xml" "$ldir/centre_Xàtiva.xml"

  local out
  out=$(wrun transvelmar import "$(winpath "$wdir/centre_Xàtiva.xml")" --tables "$(winpath "$wtables")" \
        --template "$template" --language "$language")
  grep -qF "Tablas de Velmaran escritas en «$(winpath "$wtables")» (plantilla $template)" <<<"$out" \
    || fail "la consola no nombra la carpeta con sus letras: $out"
  grep -qF "Proceso finalizado" <<<"$out" || fail "importación sin terminar: $out"
  "$lin/transvelmar" import "$ldir/centre_Xàtiva.xml" --tables "$ltables" \
    --template "$template" --language "$language" >/dev/null
  same_tables "$wtables" "$ltables"

  wrun solver --tables "$(winpath "$wtables")" >/dev/null
  "$lin/solver" --tables "$ltables" >/dev/null
  cmp -s <(head -c1 "$wtables/SOLUC.DBF"; tail -c+5 "$wtables/SOLUC.DBF") \
         <(head -c1 "$ltables/SOLUC.DBF"; tail -c+5 "$ltables/SOLUC.DBF") || fail "SOLUC difiere"

  out=$(wrun transvelmar export "$(winpath "$wdir/centre_Xàtiva.xml")" --tables "$(winpath "$wtables")" \
        --template "$template" --language "$language")
  grep -qF "Archivo escrito: «$(winpath "$wdir/ResultadoVelmarcentre_Xàtiva.xml")»" <<<"$out" \
    || fail "la consola no nombra el archivo escrito: $out"
  "$lin/transvelmar" export "$ldir/centre_Xàtiva.xml" --tables "$ltables" \
    --template "$template" --language "$language" >/dev/null
  same_tables "$wtables" "$ltables"
  same_document "$wdir/ResultadoVelmarcentre_Xàtiva.xml" "$ldir/ResultadoVelmarcentre_Xàtiva.xml"
  echo "$name ($language, plantilla $template): tablas y documento iguales"
}

sample=$src/examples/centro_ejemplo.xml
template=$("$lin/transvelmar" templates "$sample" | awk '/^Plantilla /{print $2; exit}')
sample_template=$template
round_trip muestra "$sample" VALENCIÁ "$template"
round_trip muestra-cas "$sample" CASTELLANO "$template"
# The language typed on the Windows command line reached the run: the two
# languages give different names.
! cmp -s "$work/muestra/Taules Ñúñez i Ŀl/ASIGNOMT.DBF" "$work/muestra-cas/Taules Ñúñez i Ŀl/ASIGNOMT.DBF" \
  || fail "VALENCIÁ y CASTELLANO dan la misma ASIGNOMT"

"$lin/gencentre" --profile secundaria --seed 7 -o "$work/grande.xml" 2>/dev/null
template=$("$lin/transvelmar" templates "$work/grande.xml" | awk '/^Plantilla /{print $2; exit}')
round_trip grande "$work/grande.xml" VALENCIÁ "$template"

# A missing file in a folder with accents: the Spanish message and exit 3.
status=0
"$wine" "$win/transvelmar.exe" import "$(winpath "$work/muestra/Horaris València/no_hi_és.xml")" \
  --tables "$(winpath "$work/t")" >"$work/missing.out" 2>&1 </dev/null || status=$?
out=$(tr -d '\r' <"$work/missing.out")
[ "$status" = 3 ] || fail "archivo que falta: estado $status ($out)"
grep -qF "No existe archivo" <<<"$out" || fail "archivo que falta: $out"

# `show` on a table in a folder with accents named by TRANSVELMAR_TABLES.
TRANSVELMAR_TABLES="$(winpath "$work/grande/Taules Ñúñez i Ŀl")" wrun transvelmar show PROFT >"$work/show.win"
"$lin/transvelmar" show PROFT --tables "$work/grande/linux-tables" >"$work/show.lin"
cmp -s "$work/show.win" "$work/show.lin" || fail "show PROFT difiere"
# On a console (a terminal, which Wine makes a Windows console) the text
# goes through WriteConsoleW and shows its letters; UTF-8 bytes written to
# the console as they stand would come out in its code page, garbled.
if command -v script >/dev/null; then
  wtables="$work/muestra/Taules Ñúñez i Ŀl"
  script -qec "'$wine' '$win/transvelmar.exe' templates '$(winpath "$work/muestra/Horaris València/centre_Xàtiva.xml")' --language CASTELLANO; \
'$wine' '$win/transvelmar.exe' show PROFT --tables '$(winpath "$wtables")'" /dev/null </dev/null >"$work/console.out"
  tr -d '\r' <"$work/console.out" | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' >"$work/console.txt"
  grep -qF "Plantilla $sample_template" "$work/console.txt" || fail "consola: $(head -c 300 "$work/console.txt")"
  "$lin/transvelmar" show PROFT --tables "$work/muestra/linux-tables" >"$work/show.lin"
  grep -qxFf <(grep '[^ -~]' "$work/show.lin" | head -n 3) "$work/console.txt" \
    || fail "consola: letras con acento mal mostradas: $(grep -m3 '[^ -~]' "$work/console.txt")"
fi
echo "ok"
