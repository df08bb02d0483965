#!/usr/bin/env python3
"""Makes the two key-capture sounds: data/sound_ok.wav (a short rising chirp) and
data/sound_err.wav (a low double buzz). 8 kHz, 16-bit mono; run again to remake them."""
import math
import struct
import wave
from pathlib import Path

RATE = 8000


def tone(freq, seconds, volume=0.5):
    n = int(RATE * seconds)
    fade = int(RATE * 0.005)
    out = []
    for i in range(n):
        envelope = min(1.0, i / fade, (n - i) / fade)
        out.append(volume * envelope * math.sin(2 * math.pi * freq * i / RATE))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


if __name__ == "__main__":
    data = Path(__file__).resolve().parent.parent / "data"
    data.mkdir(exist_ok=True)
    write(data / "sound_ok.wav", tone(1320, 0.06) + tone(1760, 0.08))
    write(data / "sound_err.wav", tone(330, 0.12, 0.6) + silence(0.05) + tone(330, 0.12, 0.6))
