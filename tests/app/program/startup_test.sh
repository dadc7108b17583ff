#!/usr/bin/env bash
# The program lumivex as a user starts it: each case in a fresh home folder, on a private
# 1940 x 1050 X display, its boxes found by their titles and answered like a user would.
#   startup_test.sh <lumivex> <resource folder> [case ...]
set -u

LUMIVEX=$(readlink -f "$1")
RES=$(readlink -f "$2")
shift 2
if [ -z "${LUMIVEX_STARTUP_TEST_DISPLAY:-}" ]; then
    exec env LUMIVEX_STARTUP_TEST_DISPLAY=1 xvfb-run -a -s "-screen 0 1940x1050x24 -noreset" bash "$0" "$LUMIVEX" "$RES" "$@"
fi

WORK=$(mktemp -d /tmp/lumivex_startup.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
PID=
OUT=

fail() { echo "FAIL [$CASE]: $*"; failures=$((failures + 1)); }
check() { # check <description> <command...>
    local what=$1; shift
    "$@" || fail "$what"
}

# A fresh home folder for one case.
new_home() {
    CASE=$1
    HOME_DIR="$WORK/$CASE/home"
    mkdir -p "$HOME_DIR"
    LOG="$HOME_DIR/Lumivex/tmp/lumivex.log"
    echo "== $CASE"
}

# start [VAR=value ...] -- [arguments]: the program in the background, in folder $RUN_DIR.
start() {
    local env_args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do env_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    OUT="$WORK/$CASE/out.$RANDOM"
    (cd "${RUN_DIR:-$WORK}" && exec env HOME="$HOME_DIR" XDG_DATA_HOME= XDG_CONFIG_HOME= "${env_args[@]}" \
        "${PROGRAM:-$LUMIVEX}" "$@" >"$OUT" 2>&1) &
    PID=$!
}

# Waits for the program to end; sets STATUS (128 + n after signal n). Kills it after $1 s.
finish() {
    local limit=${1:-30} waited=0
    while kill -0 "$PID" 2>/dev/null && [ $waited -lt $((limit * 10)) ]; do sleep 0.1; waited=$((waited + 1)); done
    if kill -0 "$PID" 2>/dev/null; then
        fail "still running after ${limit}s"
        kill -KILL "$PID" 2>/dev/null
    fi
    { wait "$PID"; } 2>/dev/null # a crash the test causes is expected, not news
    STATUS=$?
}

# After finish: the program ended with an error of its own (a failed start-up gives the
# toolkit's -1, 255), not by a signal (128 + n, n up to 64).
ended_with_error() { [ "$STATUS" -ne 0 ] && { [ "$STATUS" -le 128 ] || [ "$STATUS" -gt 192 ]; }; }

# The id of the first window whose title starts with $1, waiting up to $2 s (empty if none).
find_window() {
    local title=$1 limit=${2:-30} i
    for ((i = 0; i < limit * 10; i++)); do
        local id
        # The name field only: every window of the program also carries "Lumivex" in its class.
        id=$(xwininfo -root -tree 2>/dev/null |
            awk -v t="$title" '{ i = index($0, " \""); if (i && substr($0, i + 2, length(t)) == t) { print $1; exit } }')
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Answers the message box titled $1... with Return, as a user presses OK, or with the key $2.
answer_box() {
    local id
    id=$(find_window "$1" 30) || { fail "no box titled \"$1\""; return 1; }
    sleep 0.3
    xdotool windowfocus --sync "$id" key --clearmodifiers "${2:-Return}" 2>/dev/null
    leaves_screen "$id" || fail "box \"$1\" stayed open"
}

# Whether the window $1 leaves the screen within five seconds.
leaves_screen() {
    local i
    for ((i = 0; i < 50; i++)); do
        xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.1
    done
    return 1
}

# Waits until the log holds the line $1 (at least $2 times, default once).
wait_log_line() {
    local i
    for ((i = 0; i < 600; i++)); do
        [ -f "$LOG" ] && [ "$(grep -cxF "$1" "$LOG")" -ge "${2:-1}" ] && return 0
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

geometry_of() { # "x y w h" of window id $1
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

glx_value() { # the value of glxinfo -B's line $1
    glxinfo -B 2>/dev/null | sed -n "s/^$1: //p" | head -1
}

want() { # want <case>: true when no case list was given or it names this case
    [ ${#CASES[@]} -eq 0 ] && return 0
    local c
    for c in "${CASES[@]}"; do [ "$c" = "$1" ] && return 0; done
    return 1
}
CASES=("$@")

# The picture of the program's window: mean and standard deviation of its grey levels.
picture_stats() {
    timeout 30 import -window "$1" "$2" 2>/dev/null && convert "$2" -colorspace gray -format "%[fx:mean] %[fx:standard_deviation]" info:
}

# --- a normal start: the log, the windows and their places, SIGTERM as the end --------------
if want normal; then
    new_home normal
    start --
    if wait_log_line "Start"; then
        for line in "Lumivex Version: 4.13.0" "OpenGL Vendor: $(glx_value 'OpenGL vendor string')" \
            "OpenGL Renderer: $(glx_value 'OpenGL renderer string')" "OpenGL Version: $(glx_value 'OpenGL version string')" \
            "Using FSAA with 4 samples" "new_scene()" "Testing OpenGL extension support...done"; do
            grep -qxF "$line" "$LOG" || fail "log lacks \"$line\""
        done
        # The hidden selection manager and outliner have no X window before they are first
        # shown; their place is checked by the window tests.
        for expected in "Library:5 5 384 1040" "Lumivex:394 5 1152 1040" "Editor:1551 5 384 1040"; do
            title=${expected%%:*}
            id=$(find_window "$title" 5) || { fail "no window \"$title\""; continue; }
            got=$(geometry_of "$id")
            [ "$got" = "${expected#*:}" ] || fail "\"$title\" at $got, expected ${expected#*:}"
        done
        kill -TERM "$PID"
        finish 30
        check "SIGTERM ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
        check "settings.bin written" [ -s "$HOME_DIR/Lumivex/Settings/settings.bin" ]
        check "history.bin written" [ -f "$HOME_DIR/Lumivex/Settings/history.bin" ]
        check "the log ends with the exit" [ "$(tail -n 1 "$LOG")" = "Saving settings...done" ]
    else
        fail "no \"Start\" in the log"; cat "$OUT"; finish 5
    fi
fi

# --- unknown options, -h and --help among them: the usage, an error exit, no start ----------
if want bogus; then
    new_home bogus
    for option in --bogus --help -h; do
        start -- "$option"
        finish 20
        # The toolkit's -1 for a failed start-up; a crash would end with 128 + its signal.
        check "$option exits with 255 (got $STATUS)" [ "$STATUS" -eq 255 ]
        check "$option is reported as unknown" grep -qi "unknown" "$OUT"
        for text in "Usage" "-i, --inportfile=<str>" "[name of the file to load]"; do
            grep -qF -- "$text" "$OUT" || fail "$option: the usage lacks \"$text\""
        done
        check "$option: the usage offers no --help" [ -z "$(grep -F -- "--help" "$OUT")" ]
        check "$option starts nothing" [ ! -e "$HOME_DIR/Lumivex" ]
    done
fi

# --- OpenGL 1.5: the box, the log's last line, an error exit ---------------------------------
if want old_gl; then
    new_home old_gl
    start MESA_GL_VERSION_OVERRIDE=1.5 --
    # The splash stands above every window: it must be gone, not hide the box.
    if find_window "Message" 30 >/dev/null; then
        splash=$(find_window "Splash" 1)
        [ -n "$splash" ] && xwininfo -id "$splash" 2>/dev/null | grep -q "IsViewable" && fail "the splash is still on screen over the box"
    fi
    answer_box "Message"
    finish 30
    check "an OpenGL failure exits with an error, not a signal (got $STATUS)" ended_with_error
    check "the log ends with the failure" \
        [ "$(tail -n 1 "$LOG")" = "Testing OpenGL extension support...failed, error: GL_VERSION_2_0 not supported" ]
fi

# --- the log's size limit ---------------------------------------------------------------------
for size in 4194304 4194305; do
    want "log_$size" || continue
    new_home "log_$size"
    mkdir -p "$HOME_DIR/Lumivex/tmp"
    head -c "$size" /dev/zero | tr '\0' 'x' >"$LOG"
    start --
    if wait_log_line "Start"; then
        first=$(head -c 1 "$LOG")
        size_now=$(stat -c %s "$LOG")
        if [ "$size" -eq 4194304 ]; then
            check "a log of 4194304 bytes keeps its content" [ "$first" = "x" ]
            check "a log of 4194304 bytes is appended to" [ "$size_now" -gt "$size" ]
        else
            check "a log of 4194305 bytes starts afresh" [ "$(head -n 2 "$LOG" | tail -n 1)" = "Lumivex Version: 4.13.0" ]
            check "the old content is gone" [ "$size_now" -lt 100000 ]
        fi
    else
        fail "no start"
    fi
    kill -TERM "$PID"; finish 30
done

# --- a home folder below a regular file: three boxes, then the end ---------------------------
if want home_file; then
    new_home home_file
    touch "$WORK/home_file/plain"
    HOME_DIR="$WORK/home_file/plain/home"
    start --
    answer_box "Path initialization failed: "
    answer_box "Failed to initialize CrashPad"
    answer_box "Cannot create directory: "
    finish 30
    check "an unusable home exits with an error, not a signal (got $STATUS)" ended_with_error
fi

# --- an installation without the render core ----------------------------------------------------
if want no_render_core; then
    new_home no_render_core
    copy="$WORK/no_render_core/build"
    mkdir -p "$copy/bin"
    # The program's own files only: the test programs beside it take gigabytes (tens of
    # them in the sanitizer build), which a copy to the temporary folder must not.
    find "$(dirname "$LUMIVEX")" -mindepth 1 -maxdepth 1 ! -name 'test_*' ! -name 'fuzz_replay_*' ! -name 'bench_*' \
        -exec cp -a {} "$copy/bin/" \;
    cp -a "$RES" "$copy/res"
    rm -f "$copy"/bin/libvorta_sse2.so "$copy"/bin/libvorta_avx.so
    PROGRAM="$copy/bin/lumivex" start --
    answer_box "Cannot load the render core from: "
    finish 30
    check "no render core exits with an error, not a signal (got $STATUS)" ended_with_error
    check "no crash dump" [ -z "$(find "$HOME_DIR/Lumivex/tmp/crashpad" -name '*.dump' 2>/dev/null)" ]
fi

# --- a crash: the next start writes its report ------------------------------------------------------
if want crash; then
    new_home crash
    start --
    if wait_log_line "Start"; then
        kill -SEGV "$PID"
        finish 30
        check "the crash ends by SIGSEGV (got $STATUS)" [ "$STATUS" -eq $((128 + 11)) ]
        start --
        wait_log_line "Start" 2 || fail "no second start"
        report=$(find "$HOME_DIR/Lumivex/tmp/crashpad" -name '*.txt' | head -1)
        if [ -n "$report" ]; then
            check "the report names main in app/main.cpp with its line" grep -qE "# main at .*app/main\.cpp:[0-9]+" "$report"
            check "the report names the signal" grep -q "SIGSEGV" "$report"
        else
            fail "no crash report"
        fi
        kill -TERM "$PID"; finish 30
    else
        fail "no start"; finish 5
    fi
fi

# --- a model named relative to the start folder -----------------------------------------------------
if want import; then
    new_home import
    mkdir -p "$WORK/import/m" "$WORK/import/w"
    cp "$RES/samples/sample_scene.obj" "$WORK/import/m/a.obj"
    cp "$RES/samples/sample_scene.mtl" "$WORK/import/m/sample_scene.mtl"
    # The picture without the model, from a start in a home of its own.
    HOME_DIR="$WORK/import/empty_home"
    LOG="$HOME_DIR/Lumivex/tmp/lumivex.log"
    mkdir -p "$HOME_DIR"
    start --
    if wait_log_line "Start"; then
        sleep 8
        picture_stats "$(find_window Lumivex 5)" "$WORK/import/empty.png" >/dev/null || fail "no picture without the model"
    else
        fail "no start without the model"; cat "$OUT"
    fi
    kill -TERM "$PID"; finish 30
    HOME_DIR="$WORK/import/home"
    LOG="$HOME_DIR/Lumivex/tmp/lumivex.log"
    RUN_DIR="$WORK/import/w" start -- -i ../m/a.obj
    if wait_log_line "Start"; then
        # The named model is imported at once: no file dialog asks for it.
        check "no \"Import model\" dialog" [ -z "$(find_window "Import model" 2)" ]
        id=$(find_window "Lumivex" 5)
        sleep 8
        stats=$(picture_stats "$id" "$WORK/import/shot.png")
        echo "picture (mean, deviation): $stats"
        read -r mean deviation <<<"$stats"
        check "the imported model shows: not black" awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }'
        check "the imported model shows: not uniform" awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }'
        difference=$(compare -metric RMSE "$WORK/import/shot.png" "$WORK/import/empty.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
        echo "difference to the document without the model: $difference"
        check "the model changes the picture" awk -v d="$difference" 'BEGIN { exit !(d > 0.03) }'
    else
        fail "no start"; cat "$OUT"
    fi
    kill -TERM "$PID"; finish 30
fi

# --- a project and a model: the project opens, then the model joins it ---------------------------
if want project_import; then
    new_home project_import
    mkdir -p "$WORK/project_import/p"
    cp "$RES/samples/sample_scene.lxp" "$WORK/project_import/p/a.lxp"
    cp "$RES/samples/sample_scene.obj" "$WORK/project_import/p/cube.obj"
    cp "$RES/samples/sample_scene.mtl" "$WORK/project_import/p/sample_scene.mtl"
    RUN_DIR="$WORK/project_import/p" start -- a.lxp -i cube.obj
    if wait_log_line "Start"; then
        check "no \"Import model\" dialog" [ -z "$(find_window "Import model" 2)" ]
        check "the project was opened first" grep -qxF "open_scene($WORK/project_import/p/a.lxp)" "$LOG"
        # The title names the opened project, starred by the import's change.
        check "the title is \"Lumivex - a.lxp*\"" find_window "Lumivex - a.lxp*" 10 >/dev/null
        check "the project file is untouched" cmp -s "$RES/samples/sample_scene.lxp" "$WORK/project_import/p/a.lxp"
    else
        fail "no start"; cat "$OUT"
    fi
    kill -TERM "$PID"; finish 30
fi

# --- recent projects: each opened project is remembered across starts, the latest first ---------
if want recent; then
    new_home recent
    mkdir -p "$WORK/recent/p"
    starts=0
    for name in a b c; do
        cp "$RES/samples/sample_scene.lxp" "$WORK/recent/p/$name.lxp"
        start -- "$WORK/recent/p/$name.lxp"
        starts=$((starts + 1))
        wait_log_line "Start" "$starts" || fail "no start with $name.lxp"
        kill -TERM "$PID"; finish 30
    done
    history="$HOME_DIR/Lumivex/Settings/history.bin"
    expected=$(printf 'file1=%s\nfile2=%s\nfile3=%s' "$WORK/recent/p/c.lxp" "$WORK/recent/p/b.lxp" "$WORK/recent/p/a.lxp")
    check "history.bin lists c, b, a" [ "$(grep '^file' "$history" 2>/dev/null)" = "$expected" ]
    # A file that is no project is dropped from the list when it fails to open.
    echo "no project" >"$WORK/recent/p/b.lxp"
    start -- "$WORK/recent/p/b.lxp"
    answer_box "Unrecognized file format"
    wait_log_line "Start" 4 || fail "no start with the broken b.lxp"
    kill -TERM "$PID"; finish 30
    check "the broken project left the history" [ "$(grep -c "b.lxp" "$history")" -eq 0 ]
    check "the others stay" [ "$(grep -c '^file' "$history")" -eq 2 ]
fi

# --- what make run starts: the sample scene, its picture on screen --------------------------------
if want sample; then
    new_home sample
    if [ -f "$RES/samples/sample_scene.lxp" ]; then
        start -- "$RES/samples/sample_scene.lxp"
    else
        start -- -i "$RES/samples/sample_scene.obj"
        answer_box "Import model"
    fi
    if wait_log_line "Start"; then
        id=$(find_window "Lumivex" 5)
        sleep 8
        if [ -f "$RES/samples/sample_scene.lxp" ]; then
            check "the sample project was opened" grep -qxF "open_scene($RES/samples/sample_scene.lxp)" "$LOG"
            find_window "Open Project" 1 >/dev/null && fail "the sample project could not be opened"
        fi
        read -r mean deviation <<<"$(picture_stats "$id" "$WORK/sample.png")"
        echo "sample picture (mean, deviation): $mean $deviation"
        check "the sample picture is not black" awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }'
        check "the sample picture is not uniform" awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }'
    else
        fail "no start"; cat "$OUT"
    fi
    kill -TERM "$PID"; finish 30
fi

# --- closing while the library scan still runs: the close waits for it and ends with 0 ---------
# The scan thread names itself "library scan"; the user library is large enough that the
# scan is still walking it when File > Exit (Ctrl+Q) arrives.
if want close_mid_scan; then
    new_home close_mid_scan
    python3 - "$HOME_DIR/Lumivex/UserLibrary/Environments" <<'EOF'
import os, sys
root = sys.argv[1]
for folder in range(150):
    path = os.path.join(root, "set%03d" % folder)
    os.makedirs(path, exist_ok=True)
    for item in range(2000):
        open(os.path.join(path, "sky%04d.hdr" % item), "wb").close()
EOF
    scanning() { grep -qx "library scan" /proc/"$PID"/task/*/comm 2>/dev/null; }
    start --
    if wait_log_line "Start"; then
        id=$(find_window "Lumivex" 5)
        if scanning; then
            xdotool windowfocus --sync "$id" key --clearmodifiers ctrl+q 2>/dev/null
            close_sent=$SECONDS
            closed_during_scan=0
            for ((i = 0; i < 50; i++)); do
                kill -0 "$PID" 2>/dev/null || break
                scanning && closed_during_scan=1
                sleep 0.1
            done
            check "the scan was still running after the close began" [ "$closed_during_scan" -eq 1 ]
            finish 120
            echo "the program ended $((SECONDS - close_sent)) s after the close"
            check "a close during the scan ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
            check "the log ends with the exit" [ "$(tail -n 1 "$LOG")" = "Saving settings...done" ]
            check "no crash dump" [ -z "$(find "$HOME_DIR/Lumivex/tmp/crashpad" -name '*.dump' 2>/dev/null)" ]
        else
            fail "the scan had ended before the close: the library is too small for this machine"
            kill -TERM "$PID"; finish 60
        fi
    else
        fail "no start"; cat "$OUT"; finish 5
    fi
    rm -rf "$HOME_DIR/Lumivex/UserLibrary"
fi

# --- the release check against a local HTTPS server -------------------------------------------
# The server's certificate is made here and trusted only through the "update ca file" setting.
# Sets SERVER_DIR, SERVER_BASE and SERVER_LOG; the server ends with this script.
start_https_server() {
    SERVER_DIR="$WORK/$CASE/server"
    mkdir -p "$SERVER_DIR/files"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$SERVER_DIR/key.pem" -out "$SERVER_DIR/cert.pem" >/dev/null 2>&1 ||
        { fail "openssl could not make the certificate"; return 1; }
    SERVER_LOG="$SERVER_DIR/log.txt"
    : >"$SERVER_LOG"
    python3 "$LUMIVEX_HTTPS_TEST_SERVER" "$SERVER_DIR/cert.pem" "$SERVER_DIR/key.pem" "$SERVER_DIR/files" \
        "$SERVER_LOG" "$SERVER_DIR/ports.txt" &
    SERVER_PID=$!
    local i
    for ((i = 0; i < 200; i++)); do [ -f "$SERVER_DIR/ports.txt" ] && break; sleep 0.1; done
    [ -f "$SERVER_DIR/ports.txt" ] || { fail "the test server did not start"; return 1; }
    SERVER_BASE="https://127.0.0.1:$(cut -d' ' -f1 "$SERVER_DIR/ports.txt")"
}
stop_https_server() { kill "$SERVER_PID" 2>/dev/null; wait "$SERVER_PID" 2>/dev/null; }

# A stand-in xdg-open in $1/bin that records its argument count and arguments in $1/opened.txt.
make_opener_shim() {
    mkdir -p "$1/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" > "%s/opened.tmp" && mv "%s/opened.tmp" "%s/opened.txt"\n' "$1" "$1" "$1" >"$1/bin/xdg-open"
    chmod +x "$1/bin/xdg-open"
}

settings_file() { echo "$HOME_DIR/Lumivex/Settings/settings.bin"; }

LIST_PATH=/wp/download/updates/release_list.xml
# A shell that took the page apart would make the file $WORK/made.
PAGE="https://h.test/lumivex/download?from=\$(touch\${IFS}$WORK/made)"
if want release_check; then
    new_home release_check
    if [ -z "${LUMIVEX_SETTINGS_TOOL:-}" ] || [ -z "${LUMIVEX_HTTPS_TEST_SERVER:-}" ]; then
        fail "LUMIVEX_SETTINGS_TOOL and LUMIVEX_HTTPS_TEST_SERVER must be set"
    elif start_https_server; then
        printf '<release_list><release version="4.13.0"/><release version="4.14.1"/></release_list>\n' \
            >"$SERVER_DIR/files/release_list.xml"
        mkdir -p "$HOME_DIR/Lumivex/Settings"
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "release list url=$SERVER_BASE$LIST_PATH" \
            "release page url=$PAGE" "update ca file=$SERVER_DIR/cert.pem"
        SHIM="$WORK/$CASE/shim"
        make_opener_shim "$SHIM"
        start PATH="$SHIM/bin:$PATH" --
        if wait_log_line "Start"; then
            # The box offers 4.14.1; Return presses its default button, "Download".
            answer_box "Update Available"
            check "the server saw one GET of the list" [ "$(cat "$SERVER_LOG")" = "GET $LIST_PATH" ]
            for ((i = 0; i < 100; i++)); do [ -f "$SHIM/opened.txt" ] && break; sleep 0.1; done
            check "Download hands xdg-open the release page as its one argument" \
                [ "$(cat "$SHIM/opened.txt" 2>/dev/null)" = "$(printf '1\n%s' "$PAGE")" ]
            check "the page went through no shell" [ ! -e "$WORK/made" ]
            check "the program goes on" kill -0 "$PID"
            kill -TERM "$PID"
            finish 30
            check "\"release update\" stays the program's version after Download" \
                [ "$("$LUMIVEX_SETTINGS_TOOL" get "$(settings_file)" "release update")" = "265472" ]
        else
            fail "no start"; cat "$OUT"; finish 5
        fi
        stop_https_server
    fi
fi

# Without the list address no release check runs, and the standard-library check follows at
# once; without the certificate setting the server's certificate is refused before any
# request, the release check ends there, and nothing follows it. The package list's address
# is the server's plain listener, which logs every connection: only the standard-library
# check connects there. Either way no request, no box, and the program goes on.
for variant in no_address untrusted; do
    want "release_check_$variant" || continue
    new_home "release_check_$variant"
    if [ -z "${LUMIVEX_SETTINGS_TOOL:-}" ] || [ -z "${LUMIVEX_HTTPS_TEST_SERVER:-}" ]; then
        fail "LUMIVEX_SETTINGS_TOOL and LUMIVEX_HTTPS_TEST_SERVER must be set"
        continue
    fi
    start_https_server || continue
    printf '<release_list><release version="9.0.0"/></release_list>\n' >"$SERVER_DIR/files/release_list.xml"
    mkdir -p "$HOME_DIR/Lumivex/Settings"
    PACKAGE_LIST="https://127.0.0.1:$(cut -d' ' -f2 "$SERVER_DIR/ports.txt")/package_list.xml"
    if [ "$variant" = no_address ]; then
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "update ca file=$SERVER_DIR/cert.pem" "release page url=$PAGE" \
            "package list url=$PACKAGE_LIST"
        expected_log="PLAIN connection"
    else
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "release list url=$SERVER_BASE$LIST_PATH" "release page url=$PAGE" \
            "package list url=$PACKAGE_LIST"
        expected_log=
    fi
    start --
    if wait_log_line "Start"; then
        sleep 5
        check "the server's log is \"$expected_log\"" [ "$(cat "$SERVER_LOG")" = "$expected_log" ]
        find_window "Update Available" 1 >/dev/null && fail "a box offered a release"
        check "the program goes on" kill -0 "$PID"
        kill -TERM "$PID"
        finish 30
        check "nothing stored as \"release update\"" \
            [ -z "$("$LUMIVEX_SETTINGS_TOOL" get "$(settings_file)" "release update")" ]
    else
        fail "no start"; cat "$OUT"; finish 5
    fi
    stop_https_server
done

# --- the standard library's packages from a local HTTPS server ---------------------------------
# Downloads > Update Standard Library through the keyboard: F10 opens the first menu, two steps
# left (past Help) reach Downloads, whose first item is the update.
open_update_menu() {
    local id
    id=$(find_window Lumivex 5) || { fail "no main window"; return 1; }
    xdotool windowactivate --sync "$id" 2>/dev/null
    xdotool windowfocus --sync "$id" key --clearmodifiers F10 2>/dev/null
    sleep 0.5
    xdotool key --clearmodifiers Left Left 2>/dev/null
    sleep 0.5
    xdotool key --clearmodifiers Down Return 2>/dev/null
}
if want std_lib_update; then
    new_home std_lib_update
    if [ -z "${LUMIVEX_SETTINGS_TOOL:-}" ] || [ -z "${LUMIVEX_HTTPS_TEST_SERVER:-}" ]; then
        fail "LUMIVEX_SETTINGS_TOOL and LUMIVEX_HTTPS_TEST_SERVER must be set"
    elif start_https_server; then
        SEEDS=$(dirname "$0")/../../fuzz/seeds/material_file
        python3 - "$SERVER_DIR/files" "$SEEDS/principled.lxm" <<'PY'
import os, sys, zipfile
files, material = sys.argv[1:3]
with zipfile.ZipFile(os.path.join(files, "pk.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("pk/version", "1.2.0\n")
    z.write(material, "pk/red.lxm")
size = os.path.getsize(os.path.join(files, "pk.zip"))
with open(os.path.join(files, "package_list.xml"), "w") as f:
    f.write("<package_list version='1.0.0'><package type='material' url='pk.zip' version='1.2.0' size='%d' checked='true'/></package_list>\n" % size)
PY
        mkdir -p "$HOME_DIR/Lumivex/Settings"
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "package list url=$SERVER_BASE/files/package_list.xml" \
            "update ca file=$SERVER_DIR/cert.pem"
        start --
        if wait_log_line "Start"; then
            # No release list address is set, and the start-up check runs all the same: from
            # version 0 it offers the package. Escape declines, and the menu offers it again.
            answer_box "Downloads available" Escape
            check "the start-up check fetched the list, and only the list" \
                [ "$(cat "$SERVER_LOG")" = "GET /files/package_list.xml" ]
            sleep 1
            open_update_menu
            # Return presses "Download", the dialog's default button.
            answer_box "Downloads available"
            MATERIAL="$HOME_DIR/Lumivex/StandardLibrary/Materials/pk/red.lxm"
            for ((i = 0; i < 200; i++)); do [ -f "$MATERIAL" ] && break; sleep 0.1; done
            check "the package is installed" cmp -s "$MATERIAL" "$SEEDS/principled.lxm"
            check "with its version file" [ "$(cat "$HOME_DIR/Lumivex/StandardLibrary/Materials/pk/version" 2>/dev/null)" = "1.2.0" ]
            check "the server saw the list and the archive" grep -qxF "GET /files/pk.zip" "$SERVER_LOG"
            thumbnail=
            for ((i = 0; i < 300; i++)); do
                thumbnail=$(find "$HOME_DIR/.local/share/Lumivex/Thumbnails" -path "*pk*" -name "red*" 2>/dev/null | head -1)
                [ -n "$thumbnail" ] && break
                sleep 0.2
            done
            check "the material's thumbnail appears" [ -n "$thumbnail" ]
            check "no temporary archive is left" [ -z "$(find /tmp "${TMPDIR:-/tmp}" -maxdepth 1 -name '????-????-????-????.zip' -user "$(id -u)" -newer "$SERVER_DIR/cert.pem" 2>/dev/null)" ]
            kill -TERM "$PID"
            finish 30
            check "\"std lib version\" is the highest package version" \
                [ "$("$LUMIVEX_SETTINGS_TOOL" get "$(settings_file)" "std lib version")" = "66048" ]
            # Again: nothing is newer now, neither for the start-up check nor for the menu.
            : >"$SERVER_LOG"
            start --
            if wait_log_line "Start" 2; then
                for ((i = 0; i < 100; i++)); do [ -s "$SERVER_LOG" ] && break; sleep 0.1; done
                sleep 1
                check "the start-up check offers nothing" [ -z "$(find_window "Downloads available" 1)" ]
                open_update_menu
                answer_box "Warning"
                check "no package was offered" [ -z "$(find_window "Downloads available" 1)" ]
                check "the list was fetched by the start-up check and the menu, no archive" \
                    [ "$(cat "$SERVER_LOG")" = "$(printf 'GET /files/package_list.xml\nGET /files/package_list.xml')" ]
                kill -TERM "$PID"
                finish 30
            else
                fail "no second start"; cat "$OUT"; finish 5
            fi
        else
            fail "no start"; cat "$OUT"; finish 5
        fi
        stop_https_server
    fi
fi

# --- under a window manager: the program starts, its main window shows, no box -----------------
# openbox maps a window only once it has placed it; the OpenGL test must wait for its canvas.
if want window_manager; then
    new_home window_manager
    if command -v openbox >/dev/null; then
        openbox --sm-disable >"$WORK/window_manager.openbox.log" 2>&1 &
        WM_PID=$!
        for ((i = 0; i < 100; i++)); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
        check "openbox runs" kill -0 "$WM_PID"
        for attempt in 1 2 3; do
            start --
            if wait_log_line "Start" "$attempt"; then
                check "start $attempt: the OpenGL test passed" [ "$(grep -c "^Testing OpenGL extension support...done$" "$LOG")" -eq "$attempt" ]
                id=$(find_window "Lumivex" 10) || fail "start $attempt: no main window"
                [ -n "$id" ] && { xwininfo -id "$id" | grep -q "IsViewable" || fail "start $attempt: the main window is not on screen"; }
                find_window "Message" 1 >/dev/null && fail "start $attempt: a box titled \"Message\" is open"
                kill -TERM "$PID"
                finish 30
                check "start $attempt: SIGTERM ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
            else
                fail "start $attempt: no \"Start\" in the log"; tail -n 3 "$LOG" 2>/dev/null; cat "$OUT"
                find_window "Message" 1 >/dev/null && answer_box "Message"
                finish 10
            fi
        done
        kill "$WM_PID" 2>/dev/null; wait "$WM_PID" 2>/dev/null
    else
        fail "openbox is not installed"
    fi
fi

# --- every dialog under openbox: whole controls, no GTK warning ---------------------------------
# The program logs every dialog it shows (LUMIVEX_DIALOG_LOG: its title and client size) and
# every control of a dialog shown below its least size. The toolkit learns the size of a
# window manager's frame from the first decorated window of a run (the main windows have no
# frame), and a dialog sized before then could lose the frame from its client area: the first
# start opens Render Animation first, then the other dialogs in turn; the second start has the
# release check's box first, the one dialog that shows only at start-up, and the package box.
# Places clicked: in the Editor window, its camera tab and the camera's "Add a new scene";
# in the main window, the toolbar's Change Resolution and the sample scene's sphere.
dialog_checked() { # whether the log names the dialog titled $1 (waits up to 10 s)
    local i
    for ((i = 0; i < 100; i++)); do
        grep -qF "Dialog \"$1\" shown at " "$LOG" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
find_dialog() { # the id of the window titled exactly $1 once it is on screen, waiting up to 10 s
    local i id
    for ((i = 0; i < 100; i++)); do
        id=$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, " " t) { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}
# visit_dialog <title> <key ...>: the dialog shows and is checked, then the keys close it.
visit_dialog() {
    local title=$1 id
    shift
    id=$(find_dialog "$title") || { fail "no dialog \"$title\""; return 1; }
    dialog_checked "$title" || fail "\"$title\" was not checked"
    [ $# -gt 0 ] || return 0
    xdotool windowfocus --sync "$id" key --clearmodifiers "$@" 2>/dev/null
    leaves_screen "$id" || fail "\"$title\" stayed open"
}
# main_menu <menus to the right of File> <key ...>: the menu bar through F10, then the keys.
main_menu() {
    local i
    xdotool windowactivate --sync "$MAIN_ID" 2>/dev/null
    xdotool windowfocus --sync "$MAIN_ID" key --clearmodifiers F10 2>/dev/null
    sleep 0.3
    for ((i = 0; i < $1; i++)); do xdotool key --clearmodifiers Right 2>/dev/null; done
    shift
    sleep 0.2
    xdotool key --clearmodifiers "$@" 2>/dev/null
}
main_keys() {
    xdotool windowactivate --sync "$MAIN_ID" 2>/dev/null
    xdotool windowfocus --sync "$MAIN_ID" key --clearmodifiers "$@" 2>/dev/null
}
# After a start: the program ended by SIGTERM with 0, no control short, no GTK warning.
check_dialog_run() {
    kill -TERM "$PID"
    finish 30
    check "$1: SIGTERM ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
    local short
    short=$(grep '^Dialog ".*": ' "$LOG")
    check "$1: every control at its least size${short:+ (not: $short)}" [ -z "$short" ]
    local warned
    warned=$(grep -E -- '-(WARNING|CRITICAL) \*\*' "$OUT")
    check "$1: no GTK warning${warned:+ (got: $warned)}" [ -z "$warned" ]
}
if want dialogs_under_openbox; then
    new_home dialogs_under_openbox
    openbox --sm-disable >"$WORK/dialogs_under_openbox.openbox.log" 2>&1 &
    WM_PID=$!
    for ((i = 0; i < 100; i++)); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
    # The file chooser would write its settings through D-Bus, which the test display lacks.
    start GSETTINGS_BACKEND=memory LUMIVEX_DIALOG_LOG=1 --
    # The viewport's programs are made at its first paint: the windows take clicks from then on.
    if wait_log_line "VBlur Program: OK" && MAIN_ID=$(find_window "Lumivex - " 10) && editor=$(find_window "Editor" 10); then
        xdotool windowactivate --sync "$editor" 2>/dev/null
        xdotool mousemove --window "$editor" 126 16 click 1 2>/dev/null
        sleep 1
        for k in 1 2 3; do xdotool mousemove --window "$editor" 359 522 click 1 2>/dev/null; sleep 0.5; done
        main_menu 3 Up Return # Tools > Render Animation
        if visit_dialog "Render Animation"; then
            check "Render Animation is the run's first dialog" [ "$(grep -m 1 '^Dialog "' "$LOG" | cut -d'"' -f2)" = "Render Animation" ]
            animation=$(find_dialog "Render Animation")
            # Quality's last choice asks for a custom value; two fields on, Preview.
            xdotool windowfocus --sync "$animation" key --clearmodifiers Tab Tab Tab Tab End 2>/dev/null
            visit_dialog "Enter custom quality" Escape
            xdotool windowfocus --sync "$animation" key --clearmodifiers Tab Tab space 2>/dev/null
            visit_dialog "Preview" alt+F4
            visit_dialog "Render Animation" Escape
        fi
        main_menu 5 Up Up Return # Help > Assistant Settings
        visit_dialog "Assistant Settings" Escape
        main_menu 5 Up Return # Help > About
        visit_dialog "About Lumivex 4.13.0" Return
        main_menu 4 Down Down Return # Downloads > Download Settings
        visit_dialog "Downloads" Escape
        main_menu 4 Down Return # Downloads > Update Standard Library, without a package list
        visit_dialog "Warning" Return
        main_keys ctrl+shift+j
        visit_dialog "Create Materials" Escape
        main_keys ctrl+shift+k
        visit_dialog "Import Materials" Escape
        xdotool mousemove --window "$MAIN_ID" 486 49 click 1 2>/dev/null # the resolution's menu, its last row
        sleep 0.5
        xdotool key --clearmodifiers Up Return 2>/dev/null
        visit_dialog "Enter custom resolution" Escape
        # The sample scene through File > Open: its progress box, then a sphere to scatter on.
        main_menu 0 Down Down Return # File > Open
        visit_dialog "Lumivex" alt+n # the scenes added: "Project modified, save changes?"
        if chooser=$(find_dialog "Open project"); then
            sleep 1.5 # GTK's chooser takes keys once it has read its folder
            xdotool windowfocus --sync "$chooser" key --clearmodifiers ctrl+l type --delay 10 "$RES/samples/sample_scene.lxp" 2>/dev/null
            sleep 0.3
            xdotool key --clearmodifiers Return 2>/dev/null
            wait_log_line "open_scene($RES/samples/sample_scene.lxp)" || fail "the sample scene was not opened"
            dialog_checked "Open Project" || fail "the opening's progress box was not checked"
        else
            fail "no file chooser"
        fi
        sleep 1
        xdotool mousemove --window "$MAIN_ID" 359 312 click 1 2>/dev/null
        sleep 0.5
        main_menu 3 Down Down Down Return # Tools > Scatter Assets
        if visit_dialog "Scatter"; then
            xdotool windowfocus --sync "$(find_dialog "Scatter")" key --clearmodifiers Tab Tab Tab Tab Tab space 2>/dev/null
            visit_dialog "Select Asset" Escape
            visit_dialog "Scatter" Escape
        fi
        main_menu 3 Down Down Down Down Return # Tools > Create Hair Patch
        visit_dialog "Create Hair Patch" Escape
        check_dialog_run "first start"
    else
        fail "no start"; cat "$OUT"; finish 5
    fi
    # Again with a release and a package on offer: both boxes at start-up, one after the other.
    if [ -z "${LUMIVEX_SETTINGS_TOOL:-}" ] || [ -z "${LUMIVEX_HTTPS_TEST_SERVER:-}" ]; then
        fail "LUMIVEX_SETTINGS_TOOL and LUMIVEX_HTTPS_TEST_SERVER must be set"
    elif start_https_server; then
        printf '<release_list><release version="9.0.0"/></release_list>\n' >"$SERVER_DIR/files/release_list.xml"
        printf "<package_list version='1.0.0'><package type='material' url='pk.zip' version='1.2.0' size='10' checked='true'/></package_list>\n" \
            >"$SERVER_DIR/files/package_list.xml"
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "release list url=$SERVER_BASE$LIST_PATH" \
            "package list url=$SERVER_BASE/files/package_list.xml" "update ca file=$SERVER_DIR/cert.pem"
        : >"$LOG"
        start GSETTINGS_BACKEND=memory LUMIVEX_DIALOG_LOG=1 --
        visit_dialog "Update Available" Escape
        visit_dialog "Downloads available" Escape
        check_dialog_run "second start"
        stop_https_server
    fi
    kill "$WM_PID" 2>/dev/null; wait "$WM_PID" 2>/dev/null
fi

# --- SIGTERM with a modal box or dialog open: the box goes, then the program, with 0 ------------
# Whether the program is still running: not ended, and not a zombie whose windows are gone.
program_runs() {
    local state
    state=$(ps -o stat= -p "$PID" 2>/dev/null) && [ "${state:0:1}" != Z ]
}

# sigterm_with_window <title>: waits for the window, sends SIGTERM and checks the end. The
# window must be taken off the screen while the program still runs: the end of the program
# would take it along all the same.
sigterm_with_window() {
    local id gone=0 i
    id=$(find_window "$1" 60) || { fail "no window titled \"$1\""; kill -TERM "$PID"; finish 30; return 1; }
    sleep 0.5
    kill -TERM "$PID"
    for ((i = 0; i < 1500 && gone == 0; i++)); do
        program_runs || break
        if ! xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
            program_runs && gone=1
            break
        fi
        sleep 0.02
    done
    finish 30
    check "SIGTERM with \"$1\" open ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
    check "settings.bin written" [ -s "$(settings_file)" ]
    check "history.bin written" [ -f "$HOME_DIR/Lumivex/Settings/history.bin" ]
    check "the log ends with the exit" [ "$(tail -n 1 "$LOG")" = "Saving settings...done" ]
    check "\"$1\" goes before the program ends" [ "$gone" -eq 1 ]
}

if want sigterm_release_box; then
    new_home sigterm_release_box
    if start_https_server; then
        printf '<release_list><release version="9.0.0"/></release_list>\n' >"$SERVER_DIR/files/release_list.xml"
        mkdir -p "$HOME_DIR/Lumivex/Settings"
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "release list url=$SERVER_BASE$LIST_PATH" "update ca file=$SERVER_DIR/cert.pem"
        start --
        sigterm_with_window "Update Available"
        # Ended as "Remind me later": the next start offers the release again.
        check "\"release update\" stays the program's version" \
            [ "$("$LUMIVEX_SETTINGS_TOOL" get "$(settings_file)" "release update")" = "265472" ]
        stop_https_server
    fi
fi

if want sigterm_downloads_dialog; then
    new_home sigterm_downloads_dialog
    if start_https_server; then
        printf "<package_list version='1.0.0'><package type='material' url='pk.zip' version='1.2.0' size='10' checked='true'/></package_list>\n" \
            >"$SERVER_DIR/files/package_list.xml"
        mkdir -p "$HOME_DIR/Lumivex/Settings"
        "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "package list url=$SERVER_BASE/files/package_list.xml" \
            "update ca file=$SERVER_DIR/cert.pem"
        start --
        sigterm_with_window "Downloads available"
        check "nothing was downloaded" [ "$(grep -c "pk.zip" "$SERVER_LOG")" -eq 0 ]
        stop_https_server
    fi
fi

# File > Open (Ctrl+O) over the sample project: the toolkit's file dialog.
if want sigterm_open_dialog; then
    new_home sigterm_open_dialog
    start -- "$RES/samples/sample_scene.lxp"
    if wait_log_line "Start"; then
        id=$(find_window "Lumivex" 5)
        sleep 1
        xdotool windowfocus --sync "$id" key --clearmodifiers ctrl+o 2>/dev/null
        sigterm_with_window "Open project"
    else
        fail "no start"; cat "$OUT"; finish 5
    fi
fi

# --- SIGTERM during the start-up: the command line's import runs before the main loop ------------
# Its progress dialog, and the box of an import that fails, close as they would later; the
# start-up then runs to its end, and only then the main window closes.
if want sigterm_startup_import; then
    new_home sigterm_startup_import
    # A grid of 700 x 700 vertices (16 MB): the importer reads it for seconds.
    python3 - "$WORK/$CASE/grid.obj" <<'PY'
import sys
n = 700
with open(sys.argv[1], "w") as f:
    for y in range(n):
        f.write("".join("v %d %d 0\n" % (x, y) for x in range(n)))
    for y in range(n - 1):
        f.write("".join("f %d %d %d\n" % (y * n + x + 1, y * n + x + 2, (y + 1) * n + x + 1) for x in range(n - 1)))
PY
    start -- -i "$WORK/$CASE/grid.obj"
    sigterm_with_window "Import Model"
    check "the start-up ran to its end before the close" grep -qxF "Start" "$LOG"
fi

if want sigterm_startup_import_error; then
    new_home sigterm_startup_import_error
    # Nine vertices announced, one given: the reader's complaint comes in the "Import Failed" box.
    printf 'ply\nformat ascii 1.0\nelement vertex 9\nproperty float x\nproperty float y\nproperty float z\nend_header\n0 0 0\n' \
        >"$WORK/$CASE/short.ply"
    start -- -i "$WORK/$CASE/short.ply"
    sigterm_with_window "Import Failed"
    check "the start-up ran to its end before the close" grep -qxF "Start" "$LOG"
fi

# A box that comes before the settings are read and before the main window exists: the
# start-up goes on after it, and the user's settings are kept, not replaced by the defaults.
if want sigterm_startup_early_box; then
    new_home sigterm_startup_early_box
    mkdir -p "$HOME_DIR/Lumivex/tmp" "$HOME_DIR/Lumivex/Settings"
    touch "$HOME_DIR/Lumivex/tmp/crashpad" # a file where the crash reporter's folder goes
    "$LUMIVEX_SETTINGS_TOOL" write "$(settings_file)" "release page url=https://h.test/mine"
    start --
    sigterm_with_window "Failed to initialize CrashPad"
    check "the start-up ran to its end before the close" grep -qxF "Start" "$LOG"
    check "the user's settings are kept" \
        [ "$("$LUMIVEX_SETTINGS_TOOL" get "$(settings_file)" "release page url")" = "https://h.test/mine" ]
fi

# --- SIGTERM while an import builds the scene: 16000 parts, all named "part" ---------------------
# Once the importer process has read the file and ended, the program builds the scene and gives
# each part its unique name, behind the import's dialog. The end's Cancel must reach that work:
# the program ends within seconds. The building lasts well under a second, so the signal goes
# as soon as the importer has ended, while the dialog is still on screen; a start in which the
# building was over first is tried again.
if want sigterm_import_building; then
    new_home sigterm_import_building
    python3 - "$WORK/$CASE/parts.stl" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(16000):
        f.write("solid part\nfacet normal 0 0 1\nouter loop\nvertex %d 0 0\nvertex %d 0 0\nvertex %d 1 0\n"
                "endloop\nendfacet\nendsolid part\n" % (i, i + 1, i))
PY
    importer_runs() { pgrep -P "$PID" -f "/lumivex_importer" >/dev/null; }
    on_screen() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }
    sent=
    seen=0
    for attempt in 1 2 3; do
        start -- -i "$WORK/$CASE/parts.stl"
        dialog=$(find_window "Import Model" 60) || { fail "no \"Import Model\" dialog"; cat "$OUT"; kill -TERM "$PID"; finish 120; break; }
        seen=0
        for ((i = 0; i < 1500; i++)); do
            if importer_runs; then seen=1; elif [ "$seen" -eq 1 ]; then break; fi
            sleep 0.02
        done
        [ "$seen" -eq 1 ] || { fail "the importer process was not seen"; kill -TERM "$PID"; finish 120; break; }
        if on_screen "$dialog"; then
            kill -TERM "$PID"
            sent=$(date +%s%N)
            break
        fi
        echo "start $attempt: the building was over before the signal"
        kill -TERM "$PID"; finish 120
    done
    if [ -n "$sent" ]; then
        finish 120
        took_ms=$((($(date +%s%N) - sent) / 1000000))
        echo "the program ended $took_ms ms after the signal"
        check "the program ends within 5 s of the signal (took $took_ms ms)" [ "$took_ms" -le 5000 ]
        check "SIGTERM during the building ends with 0 (got $STATUS)" [ "$STATUS" -eq 0 ]
        check "settings.bin written" [ -s "$(settings_file)" ]
        check "the log ends with the exit" [ "$(tail -n 1 "$LOG")" = "Saving settings...done" ]
    elif [ "$seen" -eq 1 ]; then
        fail "the building was over before the signal in every start"
    fi
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
