#!/usr/bin/env python3
"""Draws the two sample cross-promotion videos frame by frame and encodes them with the
ffmpeg command-line tool (H.264 in MP4) into content/StreamingAssets/Helvix/.

Usage: tools/make_sample_videos.py [OUTPUT_DIR]"""
import math
import os
import subprocess
import sys

W, H, FPS, SECONDS = 320, 180, 30, 4


def clamp(v):
    return max(0, min(255, int(v)))


def rooftop(t):
    """A runner square hopping across rooftops under a dusk sky."""
    rows = []
    x = (t * 90) % (W + 40) - 20
    y = 110 - abs(math.sin(t * 5)) * 40
    for j in range(H):
        k = j / H
        sky = bytes((clamp(250 - 120 * k), clamp(140 - 60 * k), clamp(90 + 80 * k)))
        row = bytearray(sky * W)
        for i in range(W):
            roof = 130 + 12 * ((i // 64) % 3)
            if j >= roof:
                row[i * 3:i * 3 + 3] = bytes((40, 30, 60))
            if x <= i < x + 18 and y <= j < y + 18:
                row[i * 3:i * 3 + 3] = bytes((255, 230, 60))
        rows.append(bytes(row))
    return b"".join(rows)


def harbor(t):
    """A boat rocking on waves that roll past."""
    rows = []
    bx = W / 2 + math.sin(t * 1.3) * 60
    for j in range(H):
        row = bytearray(W * 3)
        for i in range(W):
            wave = 100 + 8 * math.sin(i / 18 + t * 4)
            if j < wave:
                c = (clamp(120 + j / 2), clamp(180 + j / 3), 235)
            else:
                c = (20, clamp(70 + 30 * math.sin(i / 9 - t * 6)), 140)
            if bx - 30 <= i < bx + 30 and wave - 14 <= j < wave + 2:
                c = (200, 40, 40)
            if bx - 2 <= i < bx + 2 and wave - 44 <= j < wave - 14:
                c = (240, 240, 240)
            row[i * 3:i * 3 + 3] = bytes(c)
        rows.append(bytes(row))
    return b"".join(rows)


def encode(path, draw):
    cmd = ["ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
           "-s", "%dx%d" % (W, H), "-r", str(FPS), "-i", "-", "-c:v", "libx264",
           "-pix_fmt", "yuv420p", "-preset", "slow", "-crf", "20", "-g", str(FPS),
           "-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact", path]
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    for n in range(FPS * SECONDS):
        p.stdin.write(draw(n / FPS))
    p.stdin.close()
    if p.wait() != 0:
        sys.exit("ffmpeg failed for " + path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content",
                                                             "StreamingAssets", "Helvix")
    os.makedirs(out, exist_ok=True)
    encode(os.path.join(out, "rooftop_run.mp4"), rooftop)
    encode(os.path.join(out, "harbor_heist.mp4"), harbor)


if __name__ == "__main__":
    main()
