# Reads a sink monitor's recording as it arrives (an AU stream, Sun's format: ".snd", the
# offset of the samples, then 16-bit samples, all big-endian; libsndfile writes the same
# little-endian, its magic then reading "dns."), keeps its samples in RAW in this machine's
# order, of its first channel alone (the servers make a stereo sink of the window's mono
# stream by copying it to both, but PipeWire mixes the two back to one at another level), and
# writes "seconds bytes" to STAMPS for every piece read, the moment it was read.
#   python3 monitor_stamps.py PIPE RAW STAMPS
import array
import os
import struct
import sys
import time

pipe, raw_path, stamps_path = sys.argv[1:4]
source = os.open(pipe, os.O_RDONLY)
pending = b""
offset = None
order = None
channels = 1
with open(raw_path, "wb") as raw, open(stamps_path, "w") as stamps:
    while True:
        piece = os.read(source, 65536)
        now = time.time()
        if not piece:
            break
        pending += piece
        if offset is None:
            if len(pending) < 24:
                continue
            order = "big" if pending[:4] == b".snd" else "little"
            fields = struct.unpack(">6I" if order == "big" else "<6I", pending[:24])
            offset, channels = fields[1], fields[5]
        if offset > 0:
            if len(pending) < offset:
                continue
            pending, offset = pending[offset:], 0
        whole = len(pending) // (2 * channels) * (2 * channels)
        if whole == 0:
            continue
        samples = array.array("h")
        samples.frombytes(pending[:whole])
        if sys.byteorder != order:
            samples.byteswap()
        first = samples[0::channels]
        raw.write(first.tobytes())
        stamps.write(f"{now:.6f} {len(first) * 2}\n")
        pending = pending[whole:]
