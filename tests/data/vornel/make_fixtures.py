#!/usr/bin/env python3
"""Writes the hand-made trace fixtures of this folder (run from here).

small#v2.scf, small#v3.scf and small#v3.scf.gz hold one trace of 1600
points and five calls (A C T G N); small.phd.1 and small.poly beside them
are its expected output, worked out by hand (the TIME value is replaced by
the test)."""
import gzip
import struct

P = 1600
A = {1509: 100, 1510: 200, 1511: 100}
C = {1529: 50, 1530: 400, 1531: 50}
G = {1530: 100}
G.update({k: 2 for k in range(1565, 1590)})
T = {1559: 300, 1560: 600, 1561: 300, 1590: 60}
channels = [[ch.get(k, 0) for k in range(P)] for ch in (A, C, G, T)]
bases = b"ACTGN"
peaks = [1510, 1530, 1560, 1580, 1590]
# probabilities of A, C, G, T per call; the called one is its quality
probs = [(20, 1, 2, 3), (4, 30, 5, 6), (1, 2, 3, 40), (0, 0, 200, 0), (0, 0, 7, 3)]
comments = b"NAME=small\nBCAL=HandCaller\n\0"


def header(version, samples_offset, bases_offset, comments_offset):
    h = bytearray(128)
    h[0:4] = b".scf"
    struct.pack_into(">I", h, 4, P)
    struct.pack_into(">I", h, 8, samples_offset)
    struct.pack_into(">I", h, 12, len(bases))
    struct.pack_into(">I", h, 24, bases_offset)
    struct.pack_into(">I", h, 28, len(comments))
    struct.pack_into(">I", h, 32, comments_offset)
    h[36:40] = version
    struct.pack_into(">I", h, 40, 2)
    return h


def v2():
    samples = b"".join(struct.pack(">4H", *(ch[i] for ch in channels)) for i in range(P))
    calls = b"".join(struct.pack(">I4Bc3x", peaks[i], *probs[i], bases[i:i + 1]) for i in range(len(bases)))
    so = 128
    bo = so + len(samples)
    co = bo + len(calls)
    return bytes(header(b"2.00", so, bo, co)) + samples + calls + comments


def delta_delta(xs):
    out, p1, p2 = [], 0, 0
    for x in xs:
        d1 = (x - p1) & 0xFFFF
        out.append((d1 - p2) & 0xFFFF)
        p1, p2 = x, d1
    return out


def v3():
    samples = b"".join(struct.pack(">%dH" % P, *delta_delta(ch)) for ch in channels)
    calls = struct.pack(">%dI" % len(peaks), *peaks)
    for c in range(4):
        calls += bytes(p[c] for p in probs)
    calls += bases + bytes(3 * len(bases))
    so = 128
    bo = so + len(samples)
    co = bo + len(calls)
    return bytes(header(b"3.00", so, bo, co)) + samples + calls + comments


open("small#v2.scf", "wb").write(v2())
open("small#v3.scf", "wb").write(v3())
with open("small#v3.scf.gz", "wb") as f:
    f.write(gzip.compress(v3(), mtime=0))
