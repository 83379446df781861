#!/usr/bin/env python3
"""Writes the program's two short sounds as 16-bit stereo PCM wave files.

The formats and data lengths are fixed (the player plays them as stored); the
content is a soft click that dies away quickly and a gentle rising two-note
chime, each followed by silence. The output is the same on every run.

    python3 tools/make-sounds/make_sounds.py resources/sounds
"""
import math
import struct
import sys
from pathlib import Path


def wave_file(rate, frames):
    """A standard 44-byte RIFF header followed by the interleaved frames."""
    data = b"".join(struct.pack("<hh", left, right) for left, right in frames)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


def sample(value):
    return max(-32767, min(32767, int(round(value * 32767))))


def envelope(t, attack, decay, end):
    """A raised-cosine attack, an exponential decay and a short fade to exact zero at end."""
    if t < 0 or t >= end:
        return 0.0
    rise = 0.5 - 0.5 * math.cos(math.pi * t / attack) if t < attack else 1.0
    fade_start = end * 0.8
    fade = 0.5 + 0.5 * math.cos(math.pi * (t - fade_start) / (end - fade_start)) if t > fade_start else 1.0
    return rise * math.exp(-t / decay) * fade


def click(frame_count, rate=44100):
    frames = []
    for n in range(frame_count):
        t = n / rate
        body = envelope(t, 0.0015, 0.030, 0.30) * math.sin(2 * math.pi * 1200 * t)
        shine = envelope(t, 0.0010, 0.012, 0.30) * math.sin(2 * math.pi * 2400 * t)
        value = 0.32 * body + 0.12 * shine
        frames.append((sample(value), sample(value)))
    return frames


def bell(t, frequency):
    env = envelope(t, 0.006, 0.35, 1.9)
    partials = (1.0, 0.30, 0.08)
    return env * sum(weight * math.sin(2 * math.pi * frequency * (k + 1) * t) for k, weight in enumerate(partials))


def start_chime(frame_count, rate=22050):
    # C5 then G5, the second a little later and a little to the right.
    low, high, gap = 523.25, 783.99, 0.22
    frames = []
    for n in range(frame_count):
        t = n / rate
        first = bell(t, low)
        second = bell(t - gap, high)
        left = 0.22 * first + 0.16 * second
        right = 0.16 * first + 0.22 * second
        frames.append((sample(left), sample(right)))
    return frames


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/sounds")
    out.mkdir(parents=True, exist_ok=True)
    # 308,736 and 320,000 bytes of sound data, four bytes per stereo frame.
    (out / "click.wav").write_bytes(wave_file(44100, click(308736 // 4)))
    (out / "start.wav").write_bytes(wave_file(22050, start_chime(320000 // 4, 22050)))


if __name__ == "__main__":
    main()
