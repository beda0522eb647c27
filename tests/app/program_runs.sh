#!/usr/bin/env bash
# Runs the built program the way a player or CI does and checks its exit code,
# its log and what it wrote. Usage: program_runs.sh ZELVORA CASE
set -u
exe="$1"; case_name="$2"; keep="${3:-}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_VIDEO_DRIVER="${SDL_VIDEO_DRIVER:-offscreen}" SDL_AUDIO_DRIVER="${SDL_AUDIO_DRIVER:-dummy}"
export HOME="$work/home"; mkdir -p "$HOME"
fail() { echo "FALLO: $*"; echo "--- zlvr.log"; cat zlvr.log 2>/dev/null; exit 1; }

# Fails unless the file is a PNG with a picture in it: a blank or single-colour
# frame compresses to a few kilobytes and decodes to a handful of byte values.
check_picture() {
    [ -f "$1" ] || fail "no se escribió $1"
    python3 - "$1" <<'PY' || fail "la captura $1 está vacía"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n"
at, idat = 8, b""
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + length]
    at += 12 + length
raw = zlib.decompress(idat)
sys.exit(0 if len(data) > 50000 and len(set(raw)) > 64 else 1)
PY
}

# Runs the self-test with the given options; the picture and the log are kept
# in $keep (when given) as NAME.png and NAME.log.
run_autotest() {
    local name="$1"; shift
    local start=$SECONDS
    "$exe" --autotest "$@" --screenshot "$name.png" >/dev/null 2>&1; local code=$?
    echo "$name: $((SECONDS - start)) s, código $code"
    if [ -n "$keep" ]; then
        mkdir -p "$keep"; cp -f zlvr.log "$keep/$name.log"; [ -f "$name.png" ] && cp -f "$name.png" "$keep/"
    fi
    grep -F "[autotest]" zlvr.log | grep -v -F "] OK: " | sed 's/^\[[^]]*\] //'
    grep -F "FALLO" zlvr.log && fail "$name: hay comprobaciones fallidas"
    [ "$code" -eq 0 ] || fail "$name: terminó con $code"
    grep -q -F "AUTOTEST OK (0 fallos)" zlvr.log || fail "$name: sin resumen OK"
    check_picture "$name.png"
}

# Line number of the first log line holding a text (0 when absent).
line_of() { grep -n -F -m1 -- "$1" zlvr.log | cut -d: -f1 || true; }

case "$case_name" in
bad-number)
    for value in abc nan inf; do
        "$exe" --hour "$value" >/dev/null 2>&1; code=$?
        [ "$code" -eq 1 ] || fail "--hour $value terminó con $code"
        grep -q "Error fatal" zlvr.log || fail "sin 'Error fatal' para --hour $value"
        ! grep -q "Ventana creada" zlvr.log || fail "se abrió una ventana para --hour $value"
    done
    # Options without their values stop too, instead of starting the game.
    for args in "--look" "--look 1 2" "--ride-time" "--yaw"; do
        # shellcheck disable=SC2086
        "$exe" $args >/dev/null 2>&1; code=$?
        option="${args%% *}"
        [ "$code" -eq 1 ] || fail "$args terminó con $code"
        grep -q -F "Error fatal: Falta el valor de $option" zlvr.log || fail "sin 'Falta el valor de $option' para $args"
        ! grep -q "Ventana creada" zlvr.log || fail "se abrió una ventana para $args"
    done
    ;;
screenshot)
    "$exe" --perf --sin-menu --screenshot shot.png >/dev/null 2>&1; code=$?
    [ "$code" -eq 0 ] || fail "terminó con $code"
    [ -f shot.png ] || fail "no se escribió shot.png"
    size=$(python3 -c 'import struct,sys; d=open("shot.png","rb").read(24); print(*struct.unpack(">II", d[16:24]))')
    [ "$size" = "1600 900" ] || fail "la captura mide $size"
    prev=0
    for text in "Zelvora arrancando..." "Ventana creada: 1600x900 píxeles" "Renderer listo" \
                "Simulación a paso fijo: 60.00 Hz" "Cerrando. Ticks de simulación ejecutados:"; do
        n=$(line_of "$text")
        [ -n "$n" ] && [ "$n" -gt "$prev" ] || fail "falta o está fuera de orden: $text"
        prev=$n
    done
    ticks=$(grep -o "Ticks de simulación ejecutados: [0-9]*" zlvr.log | grep -o "[0-9]*$")
    [ "$ticks" -ge 200 ] && [ "$ticks" -le 207 ] || fail "ticks ejecutados: $ticks"
    ! grep -q "recursos GPU sin destruir" zlvr.log || fail "quedaron recursos GPU sin destruir"
    grep -q "\[rendimiento\] [0-9]* FPS | Entrada " zlvr.log || fail "sin línea de rendimiento"
    ;;
screenshot-unwritable)
    mkdir -p blocked.png/inside
    "$exe" --sin-menu --screenshot blocked.png >/dev/null 2>&1; code=$?
    [ "$code" -ne 0 ] || fail "terminó con 0 sin escribir la captura"
    grep -q "No se pudo guardar la captura" zlvr.log || fail "sin mensaje de captura fallida"
    ;;
demo-park)
    parks="$HOME/Documents/Zelvora/Parques"
    "$exe" --crear-parque Demo >/dev/null 2>&1; code=$?
    [ "$code" -eq 0 ] || fail "--crear-parque terminó con $code"
    grep -q 'Parque "Demo" creado: 10 atracciones, 96 objetos, [0-9]* plantas, [0-9]* caminos y 8 empleados' zlvr.log \
        || fail "sin la línea de parque creado"
    grep -q "Guardado en $parks/Demo.zlvr" zlvr.log || fail "sin la línea de guardado"
    [ -s "$parks/Demo.zlvr" ] || fail "no se escribió Demo.zlvr"
    before=$(md5sum < "$parks/Demo.zlvr")
    "$exe" --crear-parque "../Demo." >/dev/null 2>&1; code=$?
    [ "$code" -eq 0 ] || fail "el segundo --crear-parque terminó con $code"
    [ "$(md5sum < "$parks/Demo.zlvr")" = "$before" ] || fail "el segundo parque sobrescribió Demo.zlvr"
    ls "$parks" | grep -q "^_Demo.zlvr$" || fail "el segundo parque no se llama _Demo: $(ls "$parks")"
    # The report on the saved park, with a close-up picture of a guest.
    "$exe" --inspect Demo.zlvr --ride-time 20 --inspect-face --look 512 630 5 --screenshot face.png \
        >/dev/null 2>&1; code=$?
    [ "$code" -eq 0 ] || fail "--inspect Demo.zlvr terminó con $code"
    for text in "[inspect] Atracción 0 'El Dragón de Acero': tipo 0" "[inspect] Atracción 4 'Tobogán Cascada': tipo 1" \
                "[inspect] Visitantes en cola:" "[inspect] Caminos: " "[inspect]   tramo " "[inspect] Acceso de '" \
                "[inspect] 'El Dragón de Acero': a bordo" "[inspect] Puerta en (512,648) [Entrada y salida]" \
                "[inspect] Aglomeración en ("; do
        grep -q -F -- "$text" zlvr.log || fail "falta en el informe: $text"
    done
    grep -q "cerrada 1, estación (560.0," zlvr.log || fail "la montaña rusa no está cerrada"
    [ -s face.png ] || fail "no se escribió face.png"
    "$exe" --inspect no-existe.zlvr >/dev/null 2>&1; code=$?
    [ "$code" -eq 1 ] || fail "--inspect de un archivo que no existe terminó con $code"
    grep -q "\[inspect\] No se pudo cargar no-existe.zlvr" zlvr.log || fail "sin el error de --inspect"
    ! grep -q "\[inspect\] Caminos" zlvr.log || fail "--inspect informó del parque generado"
    ;;
demo-park-unwritable)
    mkdir -p "$HOME/Documents"; echo x > "$HOME/Documents/Zelvora"
    "$exe" --crear-parque Demo >/dev/null 2>&1; code=$?
    [ "$code" -eq 1 ] || fail "terminó con $code sin poder guardar"
    grep -q "Error al guardar el parque" zlvr.log || fail "sin el error de guardado"
    ! grep -q "creado:" zlvr.log || fail "dice que el parque se creó"
    ! grep -q "Guardado en" zlvr.log || fail "dice dónde se guardó"
    ;;
autotest)
    run_autotest autotest
    ;;
autotest-demo-park)
    # The demo park takes precedence: the self-test never runs, so it must not pass.
    "$exe" --autotest --crear-parque Prueba >/dev/null 2>&1; code=$?
    [ "$code" -ne 0 ] || fail "--autotest --crear-parque terminó con 0"
    ! grep -q -F "AUTOTEST OK" zlvr.log || fail "--autotest --crear-parque dio un resumen OK"
    ;;
autotest-scenes)
    # Each scene is a whole self-test run (minutes on lavapipe); one keeps CI short.
    for scene in staff-demo; do
        run_autotest "$scene" "--$scene"
    done
    ;;
*) fail "caso desconocido $case_name" ;;
esac
echo "ok: $case_name"
