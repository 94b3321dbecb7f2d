#!/usr/bin/env bash
# A two-player match in the real program: the right player's serve is returned
# by the right paddle at once, and its knock reaches the sound output.
source "$(dirname "$0")/lib.sh"

start_xvfb 640 480
prepare_folder
mix="$WORK/mix.raw"
SDL_AUDIODRIVER=disk start_game SDL_DISKAUDIOFILE="$mix" SDL_DISKAUDIODELAY=10
wait_for_window
click_at 300 210   # the two-player row
# The match's background covers the menu's plain colour.
match_shown() { [ "$(pixels "$1" count 0x00C8)" -lt 1000 ] || fail "the two-player row started no match"; }
until_shown 10 "$WORK/match.xwd" match_shown
before=$(stat -c %s "$mix")
hold Return 0.3    # the right player serves: the paddle turns the ball with a knock

# The mix is 16-bit stereo; silence is all zeros. Look for the knock after the serve (the mix
# is written in real time).
knock() {
  loud=$(python3 - "$mix" "$before" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
print(max((abs(s) for s in samples), default=0))
PY
  )
  [ "$loud" -gt 3000 ]
}
wait_until 10 knock || fail "no knock in the mix within 10 s of the serve (peak $loud)"

end_game
echo PASS
