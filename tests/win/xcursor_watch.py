#!/usr/bin/env python3
"""xcursor_watch.py OUT GO STOP: the cursor the X server shows, as the user sees it.

Waits until the file GO exists, then polls the displayed cursor every 10 ms and appends a
line "WIDTH HEIGHT XHOT YHOT" each time its shape changes (the frames of an animated
cursor share one line), until the file STOP exists (at most 60 s in all). OUT appears
only then, complete.
Reads the cursor through the XFixes extension of the display in DISPLAY."""
import ctypes
import os
import sys
import time


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def main(out, go, stop):
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("xcursor_watch: no display")
    end = time.monotonic() + 60
    while not os.path.exists(go) and time.monotonic() < end:
        time.sleep(0.005)
    last = None
    with open(out + ".part", "w") as log:
        while not os.path.exists(stop) and time.monotonic() < end:
            image = xfixes.XFixesGetCursorImage(display)
            if image:
                c = image.contents
                shape = (c.width, c.height, c.xhot, c.yhot)
                x11.XFree(image)
                if shape != last:
                    log.write("%d %d %d %d\n" % shape)
                    log.flush()
                    last = shape
            time.sleep(0.01)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
