#!/usr/bin/env bash
# Makes 3 hours of mono silence at 8000 Hz as FLAC in packets of 65535 frames (26 KB) with ffmpeg (only
# here: the tests read the file). It lies apart from the decoding fixtures, which seed the decode fuzzer:
# decoded whole, it is gigabytes. Run from anywhere; writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y -bitexact -f lavfi -i "anullsrc=r=8000:cl=mono" -t 10800 -map_metadata -1 \
    -sample_fmt s16 -c:a flac -frame_size 65535 silence.flac
