#!/bin/sh
# e2e: faults met while recording end with one line on stderr naming the file and exit code 1, without
# hanging, and what was written stays valid: WAV headers state the sound that is there, no MP4 is left or
# claimed when ffmpeg failed. Ctrl-C ends a recording with exit code 130 and a WAV of what was recorded.
# Usage: intro_record_faults.sh INTRO WORK_DIR
set -u
intro=$1
work=$2/intro_record_faults
log=$work/intro.stderr

fail() {
    echo "FAIL: $*" >&2
    [ -s "$log" ] && sed 's/^/intro: /' "$log" >&2
    exit 1
}
rm -rf "$work"
mkdir -p "$work/bin" || fail "cannot make $work"

# Runs the intro with a 60 s liveness bound; status is its exit status.
record() {
    timeout 60 "$intro" "$@" 2>"$log"
    status=$?
    [ "$status" != 124 ] || fail "the intro hung: $*"
}

# The last stderr line is the only one not about progress, names the file, and the exit status is 1.
expect_failure() {
    [ "$status" = 1 ] || fail "$1: exit status $status, not 1"
    [ "$(grep -vc "intro: recording frame" "$log")" = 1 ] || fail "$1: not one line besides the progress"
    tail -n 1 "$log" | grep -qF "$2" || fail "$1: the line does not name $2"
}

# A complete WAV of 16-bit stereo: its header states exactly the bytes that follow it.
wav_valid() {
    size=$(wc -c <"$1")
    riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
    data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
    [ "$size" -ge 44 ] && [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ] && [ $((data % 4)) = 0 ]
}

# ffmpeg that fails after saying why and leaving half a video behind.
cat >"$work/bin/ffmpeg" <<'FAKE'
#!/bin/sh
echo "ffmpeg: some warning" >&2
for last; do :; done
echo "half a video" >"$last"
echo "ffmpeg: the encoder gave up" >&2
exit 1
FAKE
chmod +x "$work/bin/ffmpeg"
PATH="$work/bin:$PATH" record --record "$work/ffmpeg" --seconds 1
expect_failure "failing ffmpeg" "$work/ffmpeg/intro.mp4"
tail -n 1 "$log" | grep -q "the encoder gave up" || fail "ffmpeg's own last line is not reported"
[ ! -e "$work/ffmpeg/intro.mp4" ] || fail "the half video of a failed ffmpeg was left"
wav_valid "$work/ffmpeg/intro.wav" || fail "intro.wav is not a complete WAV after ffmpeg failed"

# Ctrl-C once some frames are out. A background job starts with SIGINT ignored; env puts back the default
# a terminal's foreground program has.
env --default-signal=INT "$intro" --record "$work/interrupted" --seconds 600 2>"$log" &
recorder=$!
for _ in $(seq 1 300); do
    [ -e "$work/interrupted/frame-00040.png" ] && break
    sleep 0.1
done
kill -INT "$recorder"
for _ in $(seq 1 50); do
    kill -0 "$recorder" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$recorder" 2>/dev/null && kill -9 "$recorder" && fail "still recording 5 s after Ctrl-C"
wait "$recorder"
status=$?
[ "$status" = 130 ] || fail "exit status $status after Ctrl-C, not 130"
tail -n 1 "$log" | grep -q "interrupted after" || fail "no line saying the recording was interrupted"
wav_valid "$work/interrupted/intro.wav" || fail "intro.wav is not a complete WAV after Ctrl-C"
interruptedFrames=$(find "$work/interrupted" -name 'frame-*.png' | wc -l)
interruptedSound=$(od -An -tu4 -j40 -N4 "$work/interrupted/intro.wav" | tr -d ' ')
[ "$interruptedFrames" -ge 40 ] && [ "$interruptedSound" -gt 0 ] ||
    fail "$interruptedFrames frames and $interruptedSound bytes of sound after Ctrl-C"
[ ! -e "$work/interrupted/intro.mp4" ] || fail "an intro.mp4 after Ctrl-C"

# The WAV on a full disk: /dev/full in its place.
mkdir -p "$work/full" && ln -s /dev/full "$work/full/intro.wav"
record --record "$work/full" --seconds 1
expect_failure "/dev/full" "$work/full/intro.wav"
[ ! -e "$work/full/intro.mp4" ] || fail "an intro.mp4 without its sound"

# A folder that cannot be made: its parent is a regular file (as root, permissions stop nothing).
echo "not a folder" >"$work/file"
record --record "$work/file/take" --seconds 1
expect_failure "a folder under a file" "$work/file/take"

# A file-size limit of 200 KiB: the frames fit, the 2 s of sound (250 KiB) does not. SIGXFSZ ignored, so the
# write fails instead of the signal ending the process.
(trap '' XFSZ; ulimit -f 200; record --record "$work/limited" --seconds 2; exit "$status")
status=$?
expect_failure "a file-size limit" "$work/limited/intro.wav"
wav_valid "$work/limited/intro.wav" || fail "the cut intro.wav is not a valid WAV of what it holds"
[ ! -e "$work/limited/intro.mp4" ] || fail "an intro.mp4 from a cut recording"

# A full disk: a 1 MiB tmpfs holds about ten frames. Mounting needs the right to; without it this is skipped.
full=skipped
mkdir -p "$work/small"
if mount -t tmpfs -o size=1m tmpfs "$work/small" 2>/dev/null; then
    record --record "$work/small/take" --seconds 2
    frames=$(find "$work/small/take" -name 'frame-*.png' | wc -l)
    last=$(printf 'frame-%05d.png' "$frames")
    next=$(printf 'frame-%05d.png' $((frames + 1)))
    convert "$work/small/take/$last" info: >/dev/null 2>&1 || { umount "$work/small"; fail "$last is not a whole PNG"; }
    umount "$work/small"
    expect_failure "a full disk" "$work/small/take/$next"
    full="$frames whole frames on a full disk"
fi

rm -rf "$work"
echo "ok: /dev/full, a folder under a file, a size limit, full disk ($full), failing ffmpeg; Ctrl-C after $interruptedFrames frames left $interruptedSound bytes of sound"
