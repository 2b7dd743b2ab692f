#!/usr/bin/env bash
# The window TransVelmarItaca.exe under Wine, on an X server of its own:
# Velmaran's stand-in starts it on its own and inside a window, drives both
# runs, the questions, a failure and host mode, and checks Velmaran.ini;
# the tables and the document the window writes must equal the command
# line's but the dates. Screenshots go to $TVI_WIN_BUILD_DIR/window-shots
# (scripts/windows-gui-test --docs copies them into docs/).
#   TVI_SOURCE_DIR=... TVI_WIN_BUILD_DIR=... bash tests/windows/window_gui.sh
set -euo pipefail
src=${TVI_SOURCE_DIR:?}
build=${TVI_WIN_BUILD_DIR:?}
bin=$build/bin
export WINEPREFIX=${WINEPREFIX:-$build/wine} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

command -v Xvfb >/dev/null || { echo "window_gui: falta Xvfb (apt-get install xvfb)"; exit 1; }
[ -x "$bin/TransVelmarItaca.exe" ] && [ -x "$bin/velmaran_standin.exe" ] ||
  { echo "window_gui: faltan TransVelmarItaca.exe o velmaran_standin.exe en $bin"; exit 1; }

work=$(mktemp -d "$build/window-gui.XXXXXX")
. "$src/scripts/wine-session.sh"
x_session "$work"
# A Wine server already running for this prefix (the display-less tests
# before this one) started Wine's desktop with no display, and windows
# would never show: this script's programs get a server of their own.
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -w </dev/null >/dev/null 2>&1 || true
[ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i </dev/null >/dev/null 2>&1 || true
# No window manager here: Wine draws the windows' frames and captions.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f </dev/null >/dev/null 2>&1

win() { winepath -w "$1" 2>/dev/null; }
standin=$bin/velmaran_standin.exe
failed=0
run() {  # name, then the stand-in's arguments
  local name=$1
  shift
  local start=$SECONDS
  if wine "$standin" "$@" </dev/null >"$work/$name.log" 2>&1; then
    printf '  %-28s ok (%ss)\n' "$name" "$((SECONDS - start))"
  else
    printf '  %-28s FAILED\n' "$name"
    { grep -a -E '^FAIL|fallos' "$work/$name.log" || tail -5 "$work/$name.log"; } | tr -d '\r' | sed 's/^/    /' || true
    failed=1
  fi
}
# Each case its own copy of the program, so Velmaran.ini starts absent.
program() {
  mkdir -p "$work/$1"
  cp "$bin/TransVelmarItaca.exe" "$work/$1/"
  win "$work/$1/TransVelmarItaca.exe"
}

sample=$src/examples/centro_ejemplo.xml

# --- The command line's tables and document, to compare with.
mkdir -p "$work/cli/QTEMP" "$work/cli/in"
cp "$sample" "$work/cli/in/"
cli() {
  wine "$@" </dev/null >>"$work/cli.log" 2>&1 || { echo "  falla: $(basename "$1") $2"; failed=1; }
}
cli "$bin/transvelmar.exe" import "$(win "$work/cli/in/centro_ejemplo.xml")" --tables "$(win "$work/cli/QTEMP")" \
  --template 1
cli "$bin/solver.exe" --tables "$(win "$work/cli/QTEMP")"
cli "$bin/transvelmar.exe" export "$(win "$work/cli/in/centro_ejemplo.xml")" --tables "$(win "$work/cli/QTEMP")" \
  --template 1

# --- Screenshots, and the places measured on the main window.
mkdir -p "$build/window-shots" "$work/shot/QTEMP"
cp "$sample" "$work/shot/"
TRANSVELMAR_TABLES=$(win "$work/shot/QTEMP") WINEPATH= \
  run screenshots shot "$(program shot)" "$(win "$build/window-shots")" "$(win "$work/shot/centro_ejemplo.xml")"
tr -d '\r' <"$work/screenshots.log" | grep -E ' en |ventana en' >"$build/window-shots/places.txt" || true

# --- On its own: both runs to "Proceso finalizado", then a failure; the
# file in a folder and under a name of the people who use the program.
input=$work/alone/Horaris\ València
mkdir -p "$work/alone/QTEMP" "$input"
cp "$sample" "$input/centre_Xàtiva.xml"
TRANSVELMAR_TABLES=$(win "$work/alone/QTEMP") \
  run stand-alone stand-alone "$(program alone)" "$(win "$input/centre_Xàtiva.xml")" \
  "$(win "$bin/solver.exe")" "$(win "$work/alone/QTEMP")"
# The same tables as the command line's, but the date of last update
# (bytes 2 to 4 of a table); SOLUC is the solver's.
same=1
for table in ASIGNOMT PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST; do
  a=$work/cli/QTEMP/$table.DBF b=$work/alone/QTEMP/$table.DBF
  if [ ! -f "$b" ] || ! cmp -s <(head -c 1 "$a"; tail -c +5 "$a") <(head -c 1 "$b"; tail -c +5 "$b"); then
    echo "    $table difiere de la línea de órdenes"
    same=0
  fi
done
strip_date() { sed 's/fecha_exportacion="[^"]*"//' "$1"; }
if ! cmp -s <(strip_date "$work/cli/in/ResultadoVelmarcentro_ejemplo.xml") \
            <(strip_date "$input/ResultadoVelmarcentre_Xàtiva.xml" 2>/dev/null); then
  echo "    el documento exportado difiere del de la línea de órdenes"
  same=0
fi
if [ $same = 1 ]; then echo "  mismas tablas y documento que la línea de órdenes"; else failed=1; fi

# --- Inside Velmaran's window.
mkdir -p "$work/hostq/QTEMP"
cp "$sample" "$work/hostq/"
export TRANSVELMAR_TABLES=$(win "$work/hostq/QTEMP")
run host-exportar-close host "$(program h1)" exportar close
run host-IMPORTAR-close host "$(program h2)" IMPORTAR close
run host-exportar-missing host "$(program h3)" exportar missing
run host-importar-missing host "$(program h4)" importar missing
run host-exportar-finished host "$(program h5)" exportar finished "$(win "$work/hostq/centro_ejemplo.xml")"
run host-importar-vanish host "$(program h6)" importar vanish
run bad-handle bad-handle "$(program h7)"
run gone-handle gone-handle "$(program h8)"
run help-missing help "$(program h9)"
exe=$(program h10)
: >"$work/h10/ITACA.chm"
cp "$bin/fake_help/hhctrl.ocx" "$work/h10/"
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;hhctrl.ocx=n" run help-file help-file "$exe"
[ -s "$bin/guia.html" ] && echo "  guia.html junto al programa" || { echo "  falta guia.html junto al programa"; failed=1; }

exit $failed
