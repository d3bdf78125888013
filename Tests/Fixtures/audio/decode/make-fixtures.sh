#!/usr/bin/env bash
# Makes the decoding fixtures with ffmpeg (only here: the tests read the files): 0.5 s of a 441 Hz sine at
# 44100 Hz, left at 0.5 and right at 0.25, in each lossy format, and 0.25 s of the left channel alone as
# FLAC. Run from anywhere; writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
ff=(ffmpeg -hide_banner -loglevel error -y -bitexact)
stereo=(-f lavfi -i "aevalsrc=exprs=0.5*sin(2*PI*441*t)|0.25*sin(2*PI*441*t):s=44100:d=0.5" -map_metadata -1)
mono=(-f lavfi -i "aevalsrc=exprs=0.5*sin(2*PI*441*t):s=44100:d=0.25" -map_metadata -1)

"${ff[@]}" "${stereo[@]}" -c:a libmp3lame -b:a 64k tone.mp3
"${ff[@]}" "${stereo[@]}" -c:a aac -b:a 56k tone.m4a
"${ff[@]}" "${stereo[@]}" -c:a aac -b:a 56k -f adts tone.aac
"${ff[@]}" "${stereo[@]}" -c:a libvorbis -q:a 1 tone.ogg
"${ff[@]}" "${stereo[@]}" -c:a libopus -b:a 48k tone.opus
"${ff[@]}" "${mono[@]}" -sample_fmt s16 -c:a flac tone.flac
