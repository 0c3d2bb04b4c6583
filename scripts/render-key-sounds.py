#!/usr/bin/env python3
"""Renders the typing sounds of the recorded profiles into assets/KeySounds/.

Each file is one key going down, made from the same small model of a key as
the synthesized profiles (decaying partials, filtered noise, a high tick),
with the parameters of the sets below and a little variation per file, so
that neighbouring keys never sound exactly alike:

  cherry-01.wav … cherry-32.wav  a linear mechanical switch: the stem's tick,
                                 then the keycap bottoming out on the plate
  pclick-1.wav … pclick-5.wav    a short, bright click
  ptick-1.wav … ptick-3.wav      a very short tick

Output: 44.1 kHz, mono, 16-bit PCM WAV, peaks normalised to 0.7. The same
script always writes the same bytes. Only the Python standard library.

Usage: scripts/render-key-sounds.py [folder]   (default: assets/KeySounds)
"""

import math
import os
import struct
import sys
import wave

RATE = 44100
PEAK = 0.7


class Noise:
    """The 32-bit linear congruential generator of the synthesized clicks,
    low-pass filtered."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF
        self.y = 0.0

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        signed = self.state - (1 << 32) if self.state & 0x80000000 else self.state
        self.y += (signed / 2147483647.0 - self.y) * 0.35
        return self.y


def strike(out, start, modes, noise_mix, noise_decay, tick, gain, seed):
    """Adds one impact at frame `start`: the partials (frequency Hz, decay 1/s,
    amplitude), noise and a 4.2 kHz tick, with a 0.4 ms attack ramp."""
    noise = Noise(seed)
    for i in range(start, len(out)):
        t = (i - start) / RATE
        tonal = sum(a * math.sin(2 * math.pi * f * t) * math.exp(-d * t) for f, d, a in modes)
        e = (1 - noise_mix) * tonal + math.exp(-noise_decay * t) * (2 * noise_mix * noise.next())
        if tick:
            e += tick * math.sin(2 * math.pi * 4200 * t) * math.exp(-900 * t)
        s = gain * e
        if t < 0.0004:
            s *= t / 0.0004
        out[i] += s


def normalised(samples):
    peak = max(abs(v) for v in samples) or 1.0
    return [v * PEAK / peak for v in samples]


def cherry(index):
    # Switch pitch and the time to bottom out vary from key to key.
    spread = ((index * 37) % 17 - 8) / 8.0          # -1 … 1
    pitch = 1.0 + 0.06 * spread
    travel_ms = 9.0 + 4.0 * (((index * 11) % 7) / 6.0)
    frames = int(RATE * (0.125 + 0.01 * ((index * 5) % 4)))
    out = [0.0] * frames
    strike(out, 0, [(3400 * pitch, 420, 0.35), (1700 * pitch, 260, 0.3)], 0.6, 700, 0.25, 0.35,
           index * 7919 + 305419896)
    bottom = int(RATE * travel_ms / 1000)
    strike(out, bottom,
           [(240 * pitch, 45, 1.0), (520 * pitch, 70, 0.5), (1180 * pitch, 150, 0.25)],
           0.35, 320, 0.0, 0.9, index * 104729 + 2654435761)
    return normalised(out)


def short_click(index, centre, length, modes, noise_mix, noise_decay, tick):
    """A short click or tick: `modes` scaled by a pitch that steps per file."""
    pitch = 1.0 + 0.045 * (index - centre)
    out = [0.0] * int(RATE * length)
    strike(out, 0, [(f * pitch, d, a) for f, d, a in modes], noise_mix, noise_decay, tick, 0.6,
           index * 7919 + 305419896)
    return normalised(out)


def pclick(index):
    return short_click(index, 2, 0.045, [(2900, 240, 0.5), (1450, 170, 0.4)], 0.45, 320, 0.35)


def ptick(index):
    return short_click(index, 1, 0.028, [(4800, 520, 0.45), (2400, 380, 0.2)], 0.3, 900, 0.6)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, round(v * 32767)))) for v in samples))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "assets", "KeySounds")
    os.makedirs(folder, exist_ok=True)
    sets = [("cherry-%02d.wav", cherry, 32), ("pclick-%d.wav", pclick, 5), ("ptick-%d.wav", ptick, 3)]
    for pattern, make, count in sets:
        for i in range(1, count + 1):
            write(os.path.join(folder, pattern % i), make(i))
    print("%d Dateien in %s" % (sum(n for _, _, n in sets), folder))


if __name__ == "__main__":
    main()
