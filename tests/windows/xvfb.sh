# Sourced by the Windows e2e scripts: a private Xvfb for Wine's windows, stopped when the script ends.
numberFile=$(mktemp)
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$numberFile" >/dev/null 2>&1 &
xvfb=$!
stopXvfb() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    rm -f "$numberFile"
}
trap stopXvfb EXIT
number=""
for _ in $(seq 1 100); do
    number=$(head -n 1 "$numberFile")
    [ -n "$number" ] && break
    sleep 0.1
done
[ -n "$number" ] || { echo "FAIL: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$number"
