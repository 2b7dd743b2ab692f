#!/usr/bin/env bash
# The release zip, proven by itself: unpacked into a fresh Wine prefix, in
# a folder named like Velmaran's installation, with nothing from the build
# beside it but the stand-ins for Velmaran and its solver. There it must
# hold exactly what it promises (the two programs, the guide, LEAME.txt and
# LICENCIAS.txt readable in Notepad, sums that match), carry its version in
# each program's version resource and in `transvelmar.exe --version`, and
# do the whole round trip on the default tables folder C:\QTEMP: the window
# started by Velmaran's stand-in in its window imports the sample, the
# solver fills SOLUC, the window exports (Velmaran.ini says 1 after each),
# and `transvelmar.exe restore` gives back the tables the import replaced.
#   TVI_SOURCE_DIR=... TVI_WIN_BUILD_DIR=... [TVI_RELEASE_ZIP=...] bash tests/windows/release_zip.sh
# Without TVI_RELEASE_ZIP, scripts/release makes the zip from this build.
set -euo pipefail
src=${TVI_SOURCE_DIR:?}
build=${TVI_WIN_BUILD_DIR:?}
bin=$build/bin
wine=${WINE:-wine}
fail() { echo "FALLO: $*" >&2; exit 1; }

command -v Xvfb >/dev/null || fail "falta Xvfb (apt-get install xvfb)"
for stand_in in velmaran_standin solver; do
  [ -x "$bin/$stand_in.exe" ] || fail "falta $bin/$stand_in.exe"
done
zip=${TVI_RELEASE_ZIP:-}
if [ -z "$zip" ]; then
  zip=$(WIN_BUILD_DIR=$build "$src/scripts/release" | tail -1)
fi
[ -f "$zip" ] || fail "no hay zip: $zip"
name=$(basename "$zip")
version=${name#TransVelmarItaca-}
version=${version%-windows-x64.zip}
[[ $name == TransVelmarItaca-*-windows-x64.zip && $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "nombre del zip sin versión: $name"

# --- What the zip holds: the programs and the guide, the texts for the
# coordinator, no developer's tool.
expected="LEAME.txt LICENCIAS.txt SHA256SUMS.txt TransVelmarItaca.exe guia.html transvelmar.exe vista_horario.png win_copias_anteriores.png win_detalles_proceso.png win_plantillas_horarias.png win_ventana_principal.png"
listing=$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[ "$listing" = "$expected" ] || fail "el zip tiene: $listing; se esperaba: $expected"

# --- A fresh Wine prefix, on an X server of its own for the window, and
# the zip unpacked into Velmaran's folder.
work=$(mktemp -d "$build/release-zip.XXXXXX")
. "$src/scripts/wine-session.sh"
x_session "$work"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
unset TRANSVELMAR_TABLES
"$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
[ -d "$WINEPREFIX/drive_c/windows" ] || fail "no se ha creado el prefijo de Wine"
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
c=$WINEPREFIX/drive_c
velmaran="$c/Program Files (x86)/Velmaran"
mkdir -p "$velmaran"
python3 -m zipfile -e "$zip" "$velmaran"
cp "$bin/velmaran_standin.exe" "$bin/solver.exe" "$velmaran/"
mkdir -p "$c/ITACA"
cp "$src/examples/centro_ejemplo.xml" "$c/ITACA/"
xml='C:\ITACA\centro_ejemplo.xml'

cd "$velmaran"
(sha256sum -c --strict SHA256SUMS.txt >"$work/sums.log") || fail "SHA256SUMS.txt: $(cat "$work/sums.log")"
summed=$(cut -d' ' -f3 SHA256SUMS.txt | paste -sd' ')
[ "$summed" = "${expected/SHA256SUMS.txt /}" ] || fail "SHA256SUMS.txt no cubre cada archivo: $summed"

# Notepad shows the accents and the line ends: UTF-8 with its mark, CRLF.
for text in LEAME.txt LICENCIAS.txt; do
  [ "$(head -c3 "$text" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text sin la marca de UTF-8"
  iconv -f UTF-8 -t UTF-8 "$text" >/dev/null || fail "$text no es UTF-8"
  perl -ne '/\r\n\z/ or exit 1' "$text" || fail "$text tiene líneas sin CRLF"
done
grep -q "TransVelmarItaca $version para Windows" LEAME.txt || fail "LEAME.txt no dice la versión $version"
# Each library the programs carry, by a line of its own licence.
for mark in "Arseny Kapoulkine" "Niels Lohmann" "GCC RUNTIME LIBRARY EXCEPTION" "MinGW-w64"; do
  grep -q "$mark" LICENCIAS.txt || fail "LICENCIAS.txt sin «$mark»"
done

# --- The version: in each program's version resource, and printed.
for exe in TransVelmarItaca transvelmar; do
  x86_64-w64-mingw32-windres -i "$exe.exe" -O rc >"$work/$exe.rc" || fail "$exe.exe sin recursos"
  for line in "FILEVERSION ${version//./, }, 0" "PRODUCTVERSION ${version//./, }, 0" \
              "VALUE \"FileVersion\", \"$version\"" "VALUE \"ProductVersion\", \"$version\"" \
              "VALUE \"ProductName\", \"TransVelmarItaca\"" "VALUE \"OriginalFilename\", \"$exe.exe\""; do
    grep -qF "$line" "$work/$exe.rc" || fail "$exe.exe: falta «$line» en su recurso de versión"
  done
  # windres writes a text with letters beyond ASCII as L"…", octal escapes.
  grep -qE 'VALUE "FileDescription", L?"Exportar e importar datos entre Velmaran e ITACA' "$work/$exe.rc" ||
    fail "$exe.exe: sin descripción en su recurso de versión"
done
out=$("$wine" transvelmar.exe --version </dev/null | tr -d '\r')
[ "$out" = "transvelmar $version" ] || fail "transvelmar.exe --version: «$out», se esperaba «transvelmar $version»"

# --- Tables there before: an import in Castilian from the command line.
"$wine" transvelmar.exe import "$xml" --template 1 --language cas </dev/null >"$work/before.log" 2>&1 ||
  fail "importación previa: $(tr -d '\r' <"$work/before.log")"
tables=(ASIGNOMT PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST)
mkdir "$work/before"
for t in "${tables[@]}"; do
  cp "$c/QTEMP/$t.DBF" "$work/before/" || fail "falta C:\\QTEMP\\$t.DBF"
  [ ! -f "$c/QTEMP/$t.MDX" ] || cp "$c/QTEMP/$t.MDX" "$work/before/"
done

# --- Velmaran: the import and the export inside its window.
status=0
"$wine" velmaran_standin.exe installed "$xml" </dev/null >"$work/standin.log" 2>&1 || status=$?
tr -d '\r' <"$work/standin.log" | grep -E '^FAIL|fallos' || true
[ "$status" = 0 ] || fail "el sustituto de Velmaran: $status fallos"
grep -qx 'Transformado=1' <(tr -d '\r' <Velmaran.ini) || fail "Velmaran.ini: $(cat Velmaran.ini)"
! cmp -s "$c/QTEMP/ASIGNOMT.DBF" "$work/before/ASIGNOMT.DBF" || fail "la ventana no ha importado en valenciano"
# The window's document is the command line's from the same tables.
mkdir -p "$c/ITACA/cli"
cp "$c/ITACA/centro_ejemplo.xml" "$c/ITACA/cli/"
"$wine" transvelmar.exe export 'C:\ITACA\cli\centro_ejemplo.xml' --template 1 </dev/null >"$work/export.log" 2>&1 ||
  fail "exportación: $(tr -d '\r' <"$work/export.log")"
strip_date() { sed 's/fecha_exportacion="[^"]*"//' "$1"; }
[ -f "$c/ITACA/ResultadoVelmarcentro_ejemplo.xml" ] || fail "la ventana no ha escrito ResultadoVelmarcentro_ejemplo.xml"
cmp -s <(strip_date "$c/ITACA/ResultadoVelmarcentro_ejemplo.xml") \
       <(strip_date "$c/ITACA/cli/ResultadoVelmarcentro_ejemplo.xml") ||
  fail "el documento de la ventana difiere del de la línea de órdenes"

# --- The import undone: the Castilian tables, byte for byte.
"$wine" transvelmar.exe restore </dev/null >"$work/restore.log" 2>&1 ||
  fail "restore: $(tr -d '\r' <"$work/restore.log")"
for kept in "$work"/before/*; do
  cmp -s "$kept" "$c/QTEMP/$(basename "$kept")" || fail "restore no ha devuelto $(basename "$kept")"
done
echo "ok: $name ($version) desde el zip, en «C:\\Program Files (x86)\\Velmaran»"
