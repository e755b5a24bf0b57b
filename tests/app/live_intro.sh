# Sourced by the e2e scripts that run the live intro: a private Xvfb, the intro started on it with its stop
# signals at their default handling, and waits with liveness bounds.
# The script defines fail() and sets introLog (the intro's stderr) before sourcing this.
# The Windows build runs through INTRO_RUNNER (Wine) and takes longer to show its window
# (INTRO_START_TENTHS, tenths of a second).
runner=${INTRO_RUNNER:-}
startTenths=${INTRO_START_TENTHS:-50}

xvfb=""
intro_pid=""
numberFile=$(mktemp)
stop_live_intro() {
    [ -n "$intro_pid" ] && kill -9 "$intro_pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -f "$numberFile"
}
trap stop_live_intro EXIT

# Starts Xvfb and exports its DISPLAY; it picks a free display number and writes it once it accepts
# connections. -noreset: by default the server resets when its last client leaves, and a client arriving
# during that reset (the next intro of a script, or one right after a probe) is turned away.
start_xvfb() {
    Xvfb -noreset -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$numberFile" >/dev/null 2>&1 &
    xvfb=$!
    number=""
    for _ in $(seq 1 100); do
        number=$(head -n 1 "$numberFile")
        [ -n "$number" ] && break
        kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start"
        sleep 0.1
    done
    [ -n "$number" ] || fail "Xvfb gave no display number"
    export DISPLAY=":$number"
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}

# Starts the intro in the background with its arguments. A background job of a script starts with SIGINT
# ignored; env puts the stop signals back to their defaults, as a terminal's foreground program has them.
start_intro() {
    env --default-signal=INT,TERM,HUP $runner "$intro" "$@" 2>"$introLog" &
    intro_pid=$!
}

# Waits up to 5 s (or INTRO_START_TENTHS) for the intro's window and sets window to its id.
wait_for_window() {
    window=""
    for _ in $(seq 1 "$startTenths"); do
        window=$(xdotool search --name "Lumivex DirectDraw Wrapper" 2>/dev/null | head -n 1)
        [ -n "$window" ] && return 0
        kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended before its window appeared"
        sleep 0.1
    done
    fail "no window titled 'Lumivex DirectDraw Wrapper'"
}

# Waits up to 5 s for the intro to end and sets status to its exit status.
wait_for_exit() {
    for _ in $(seq 1 50); do
        kill -0 "$intro_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$intro_pid" 2>/dev/null && fail "the intro did not end within 5 s after $1"
    wait "$intro_pid"
    status=$?
    intro_pid=""
}
