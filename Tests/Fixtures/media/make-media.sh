#!/usr/bin/env bash
# Makes the media fixtures with ffmpeg (scripts/setup.sh installs it): a 1 s 440 Hz tone in each format the
# engine plays, kept small, and the bad files the engine must refuse; then the video clips. Run from anywhere;
# writes beside itself. Given a folder, it makes only the video benchmarks' clips, there.
set -euo pipefail
cd "$(dirname "$0")"
ff=(ffmpeg -hide_banner -loglevel error -y -bitexact)

# With a folder (the build folder), only the video benchmarks' clips, into it: 10 s of 640 × 360 H.264 at 30
# frames a second, and 1 s of 3840 × 2160.
if [[ $# -ge 1 ]]; then
    "${ff[@]}" -f lavfi -i "testsrc2=s=640x360:r=30:d=10,format=yuv420p" -c:v libx264 -preset fast -crf 23 \
        -map_metadata -1 "$1/bench-640x360.mp4"
    "${ff[@]}" -f lavfi -i "testsrc2=s=3840x2160:r=30:d=1,format=yuv420p" -c:v libx264 -preset veryfast \
        -crf 28 -map_metadata -1 "$1/bench-3840x2160.mp4"
    exit 0
fi
tone=(-f lavfi -i "sine=frequency=440:sample_rate=22050:duration=1" -ac 1 -map_metadata -1)

"${ff[@]}" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -ac 1 -c:a pcm_u8 tone.wav
"${ff[@]}" "${tone[@]}" -c:a libmp3lame -b:a 32k tone.mp3
"${ff[@]}" "${tone[@]}" -c:a aac -b:a 32k tone.m4a
"${ff[@]}" "${tone[@]}" -c:a libvorbis -q:a 0 tone.ogg
"${ff[@]}" "${tone[@]}" -c:a libopus -b:a 16k tone.opus
"${ff[@]}" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -ac 1 -sample_fmt s16 -c:a flac tone.flac

# Noise, an empty file, text.
"${ff[@]}" -f lavfi -i "anoisesrc=seed=7:sample_rate=8000:duration=0.5" -f u8 noise.bin
: > empty.mp3
printf 'This is not a sound.\n' > text.mp3
# Noise behind ADTS headers, which the AAC probe takes for a stream: 40 frames of 100 bytes.
for ((frame = 0; frame < 40; frame++)); do
    printf '\xff\xf1\x5c\x40\x0c\x9f\xfc'
    tail -c +$((frame * 93 + 1)) noise.bin | head -c 93
done > adtsnoise.aac
# An MP4 whose index comes last, cut before it.
"${ff[@]}" "${tone[@]}" -c:a aac -b:a 32k -movflags -faststart full.m4a
head -c 2000 full.m4a > cut.m4a
rm full.m4a

# WAVE headers that ffmpeg won't write: an unknown format tag (no decoder), 65 channels, a rate of 800 kHz.
# wave FORMAT CHANNELS RATE BITS DATA-BYTES: a canonical 44-byte header and that many zero bytes.
wave() {
    local format=$1 channels=$2 rate=$3 bits=$4 bytes=$5
    local align=$((channels * bits / 8))
    le() { local value=$1 size=$2 i; for ((i = 0; i < size; i++)); do printf "\\x$(printf %02x $(((value >> (8 * i)) & 255)))"; done; }
    printf 'RIFF'; le $((36 + bytes)) 4; printf 'WAVEfmt '; le 16 4; le "$format" 2; le "$channels" 2
    le "$rate" 4; le $((rate * align)) 4; le "$align" 2; le "$bits" 2; printf 'data'; le "$bytes" 4
    head -c "$bytes" /dev/zero
}
wave 0x1234 1 8000 16 1600 > nodecoder.wav
wave 1 65 8000 16 1300 > channels65.wav
wave 1 1 800000 16 1600 > rate800k.wav

# A playlist naming a file beside it and a URL: nothing it names may be opened.
printf '#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntone.wav\n#EXTINF:1,\nhttp://127.0.0.1:9/tone.mp3\n#EXT-X-ENDLIST\n' > playlist.m3u8

# Video: 3 s of red, green and blue at 160 × 120 and 10 frames a second, one second each; H.264 + AAC in
# MP4, VP9 + Opus and VP8 alone in WebM. rgb.mp4 and rgb1s.webm are 1 s of the same for looping.
rgb() {
    local seconds=$1
    local colours=(red green blue) parts="" i
    for ((i = 0; i < seconds; i++)); do
        parts+="color=c=${colours[i % 3]}:s=160x120:r=10:d=1[c$i];"
    done
    local inputs="" ; for ((i = 0; i < seconds; i++)); do inputs+="[c$i]"; done
    echo "${parts}${inputs}concat=n=${seconds}:v=1:a=0,format=yuv420p"
}
quiet=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=3,volume=0.1")
"${ff[@]}" -f lavfi -i "$(rgb 3)" "${quiet[@]}" -c:v libx264 -preset veryslow -crf 30 -g 10 -ac 1 -c:a aac -b:a 8k \
    -movflags +faststart -map_metadata -1 rgb.mp4
"${ff[@]}" -f lavfi -i "$(rgb 3)" "${quiet[@]}" -c:v libvpx-vp9 -b:v 20k -g 10 -ac 1 -c:a libopus -b:a 8k \
    -map_metadata -1 rgb-vp9.webm
"${ff[@]}" -f lavfi -i "$(rgb 3)" -c:v libvpx -b:v 20k -g 10 -map_metadata -1 rgb-vp8.webm
"${ff[@]}" -f lavfi -i "$(rgb 1)" -c:v libvpx -b:v 20k -g 10 -map_metadata -1 rgb1s.webm
# A black picture in a 4-pixel lime border, for where a view puts the picture.
"${ff[@]}" -f lavfi -i "color=c=black:s=152x112:r=10:d=1,pad=160:120:4:4:color=0x00FF00,format=yuv420p" \
    -c:v libvpx -b:v 50k -g 10 -map_metadata -1 border.webm
# A picture claiming 16385 pixels a side: the width in its header made larger, its frames' start codes
# broken, so that nothing decodes a real size over it.
"${ff[@]}" -f lavfi -i "color=c=red:s=256x120:r=10:d=0.3" -c:v libvpx -b:v 20k -map_metadata -1 wide.webm
perl -0777 -pe 's/\xb0\x82\x01\x00/\xb0\x82\x40\x01/; s/\x9d\x01\x2a/\x00\x00\x00/g' wide.webm > huge.webm
rm wide.webm

# Pixels twice as wide as high: 80 × 60 coded, shown at 160 × 60, red on the left half and blue on the right;
# H.264 in MP4 (the ratio in the stream) and VP8 in WebM (in the container). The video package that draws
# it into a canvas has a copy.
wide="color=c=red:s=80x60:r=10:d=1,drawbox=x=40:y=0:w=40:h=60:color=blue:t=fill,setsar=2,format=yuv420p"
"${ff[@]}" -f lavfi -i "$wide" -c:v libx264 -preset veryslow -crf 30 -g 10 -movflags +faststart -map_metadata -1 \
    wide-pixels.mp4
"${ff[@]}" -f lavfi -i "$wide" -c:v libvpx -b:v 20k -g 10 -map_metadata -1 wide-pixels.webm
mkdir -p ../video/first-draw
cp wide-pixels.mp4 ../video/first-draw/clip.mp4
