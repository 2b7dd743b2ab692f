#!/usr/bin/env bash
# Host mode under a real X server: a stand-in for Velmaran's window, the
# program embedded in it, driven by real pointer and key events, and the
# outcome it leaves in Velmaran.ini.
#   host_mode.sh TransVelmarItaca x11_helper
# The script starts its own X server on a display the server picks itself,
# so that other servers starting on the machine at the same time cannot take
# it; every wait is a poll with a generous limit, so that a loaded machine
# makes the test slower, not red.
set -uo pipefail

program=$1
helper=$2
for tool in Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "falta ${tool%%:*} (paquete Debian ${tool##*:})"; exit 1; }
done
work=$(mktemp -d)
trap 'cleanup' EXIT
host_pid=
xvfb_pid=
pid=

cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
poll() {
  local tenths=$1; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# --- The X server. -displayfd: it takes a free display and writes its
# number once it accepts clients. -noreset: it does not reset when its last
# client leaves, which would refuse a program started in that moment.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3> "$work/display" \
  2> "$work/xvfb.log" &
xvfb_pid=$!
poll 300 grep -q '[0-9]' "$work/display" ||
  { echo "Xvfb no indica su pantalla:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -1 "$work/display" | tr -dc '0-9')
unset XAUTHORITY

# Before each program: the server answers.
display_ready() {
  poll 300 xwininfo -root >/dev/null 2>&1 || { echo "la pantalla $DISPLAY no responde"; exit 1; }
}

# --- Scenarios, counted as they run: each passes when it records no failure.
scenarios=0
failed_scenarios=0
scenario_failures=0
scenario_name=
scenario() {
  end_scenario
  scenario_name=$1
  scenarios=$((scenarios + 1))
  scenario_failures=0
}
end_scenario() {
  [ -n "$scenario_name" ] && [ "$scenario_failures" -gt 0 ] &&
    failed_scenarios=$((failed_scenarios + 1))
  scenario_name=
}
fail() { echo "FALLO ($scenario_name): $*"; scenario_failures=$((scenario_failures + 1)); }

# The program beside its own Velmaran.ini, as Velmaran installs it.
mkdir -p "$work/bin" "$work/QTEMP"
cp "$program" "$work/bin/TransVelmarItaca"
export TRANSVELMAR_TABLES=$work/QTEMP
ini=$work/bin/Velmaran.ini

cat > "$work/centro.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<centro codigo="46000001" denominacion="IES Les Fonts" curso="2024" version="1">
 <plantillas_horario><plantilla_horario codigo="P1" turno="M" descripcion_val="Matí" descripcion_cas="Mañana"/></plantillas_horario>
 <sesiones_horario>
  <sesion_horario plantilla="P1" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="P1" dia_semana="L" sesion_orden="2" hora_desde="08:55" hora_hasta="09:50"/>
 </sesiones_horario>
 <aulas><aula codigo="A01" nombre="Aula 1"/></aulas>
</centro>
XML

# A host window; its id (hexadecimal digits, no prefix) in $host.
start_host() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  rm -f "$work/fifo" "$work/host_id"
  mkfifo "$work/fifo"
  display_ready
  "$helper" window 700 320 < "$work/fifo" > "$work/host_id" &
  host_pid=$!
  exec 7> "$work/fifo"  # keeps the window alive
  poll 300 test -s "$work/host_id" || fail "no aparece la ventana anfitriona"
  host=$(cat "$work/host_id")
}

# Starts the program with the given parameters; its process id in $pid.
start_program() {
  display_ready
  "$work/bin/TransVelmarItaca" "$@" & pid=$!
}

# The id of the visible window of that name. The search is repeated rather
# than left to xdotool's --sync: a window that goes away while xdotool walks
# the tree (a closing dialog) makes Xlib end xdotool.
find_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# Waits for a window of the given name and gives it the keyboard.
focus_window() {
  local id=
  for _ in $(seq 200); do
    id=$(find_window "$1")
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { fail "no aparece la ventana «$1»"; return 1; }
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
}

press() { focus_window "$1" && xdotool key --delay 50 "$2"; }

wait_exit() {
  local p=$1
  if poll 300 eval "! kill -0 $p 2>/dev/null"; then wait "$p"; pid=; return 0; fi
  fail "el programa no termina"
  kill "$p" 2>/dev/null
  pid=
  return 1
}

embedded_now() {
  xwininfo -children -id "0x$host" 2>/dev/null |
    grep -q '"Exportar e importar datos entre Velmaran e ITACA"'
}
embedded() { poll 300 embedded_now; }

flag() { sed -n 's/^Transformado=//p' "$ini" | tr -d '\r'; }

# The colour at the middle of the language combo, in $combo, once the
# program has painted over the host's grey: white when the left panel is
# what shows. A failing pixel command is a failure of its own, never an
# answer.
combo=
read_combo() {
  local colour
  combo=
  for _ in $(seq 300); do
    colour=$("$helper" pixel "0x$host" 250 78) ||
      { fail "no se puede leer el color de la ventana anfitriona"; return 1; }
    [ "$colour" != "808080" ] && { combo=$colour; return 0; }
    sleep 0.1
  done
  fail "el programa no pinta la ventana anfitriona"
  return 1
}
# expect_combo shown|hidden WHAT
expect_combo() {
  read_combo || return 1
  if [ "$1" = shown ]; then
    # A panel still being painted may show its gradient before the combo.
    for _ in $(seq 50); do
      [ "$combo" = FFFFFF ] && break
      sleep 0.1
      read_combo || return 1
    done
    [ "$combo" = FFFFFF ] || fail "$2 (color $combo en el desplegable)"
  else
    [ "$combo" != FFFFFF ] || fail "$2"
  fi
}

click() { xdotool mousemove --window "0x$host" "$1" "$2" click 1; }

scenario "exportar, cerrado con «&Salir» sin proceso: 0"
start_host
rm -f "$ini"
start_program exportar "$host"
embedded || fail "no se incrusta en 0x$host"
expect_combo shown "no muestra el panel izquierdo"
click 300 212
wait_exit "$pid"
[ "$(flag)" = "0" ] || fail "Transformado='$(flag)', se esperaba 0"

# Its button starts the export, whose notice comes first.
scenario "importar, diálogo de archivo cancelado en la primera ejecución: -1"
start_host
rm -f "$ini"
start_program IMPORTAR "$host"
embedded || fail "no se incrusta en 0x$host"
expect_combo hidden "muestra el panel izquierdo"
click 140 132
press TransVelmarItaca Return          # "Deberá Abrir el fichero XML de ITACA, ..."
press "Archivo XML" Escape
press TransVelmarItaca Return          # "No existe archivo XML o Solución."
wait_exit "$pid"
[ "$(flag)" = "-1" ] || fail "Transformado='$(flag)', se esperaba -1"

scenario "exportar, importación completa con el archivo escrito en el diálogo: 1"
start_host
rm -f "$ini"
start_program exportar "$host"
embedded || fail "no se incrusta en 0x$host"
expect_combo shown "no muestra el panel izquierdo"
click 140 132
if focus_window "Archivo XML"; then
  xdotool type --delay 10 "$work/centro.xml"
  xdotool key Return
fi
press TransVelmarItaca Return          # "Proceso finalizado"
wait_exit "$pid"
[ "$(flag)" = "1" ] || fail "Transformado='$(flag)', se esperaba 1"
ls "$work/QTEMP" | grep -qi '^DIASHORAST.DBF$' || fail "no hay DIASHORAST"

scenario "independiente, y asa que no se convierte: no se escribe nada"
rm -f "$ini"
start_program
focus_window "Exportar e importar datos entre Velmaran e ITACA" && xdotool key alt+s
wait_exit "$pid"
start_program exportar "0x$host"
press TransVelmarItaca Return          # "'$0x...' no es un valor entero válido"
if focus_window "Exportar e importar datos entre Velmaran e ITACA"; then
  embedded_now && fail "asa no válida: se ha incrustado"
  xdotool key alt+s
fi
wait_exit "$pid"
[ -e "$ini" ] && fail "sin modo anfitrión se ha escrito Velmaran.ini"

# The program ends too, leaving its outcome.
scenario "la ventana de Velmaran se cierra con el programa dentro: 0"
start_host
rm -f "$ini"
display_ready
"$work/bin/TransVelmarItaca" exportar "$host" 7>&- & pid=$!   # only we hold the host open
embedded || fail "no se incrusta en 0x$host"
exec 7>&-                              # the host window goes
wait "$host_pid" 2>/dev/null; host_pid=
wait_exit "$pid"
[ "$(flag)" = "0" ] || fail "Transformado='$(flag)', se esperaba 0"

# An error box, then the program on its own, writing nothing.
scenario "asa que se convierte pero no nombra ninguna ventana"
start_host
exec 7>&-
wait "$host_pid" 2>/dev/null; host_pid=
rm -f "$ini"
start_program exportar "$host"
press TransVelmarItaca Return          # "No se encuentra la ventana de Velmaran indicada ..."
focus_window "Exportar e importar datos entre Velmaran e ITACA" && xdotool key alt+s
wait_exit "$pid"
[ -e "$ini" ] && fail "ventana inexistente: se ha escrito Velmaran.ini"
end_scenario

passed=$((scenarios - failed_scenarios))
echo "host_mode: $passed passed, $failed_scenarios failed"
[ "$failed_scenarios" -eq 0 ]
