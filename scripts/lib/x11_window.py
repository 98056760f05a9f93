#!/usr/bin/env python3
"""An X window for a screen-saver hack to draw into, as a daemon would hand it over, that later
goes out of sight. Prints the window's id, waits BEFORE seconds (or, with BEFORE "signal", for a
SIGUSR1), then:
  unmap   unmaps it
  cover   maps a second window over all of it
  dpms    turns the display off (DPMS), and on again when done
  none    leaves it shown
and after HOLD more seconds destroys it (which ends the hack). With BEFORE 0 and unmap the window
is never mapped at all. BACKGROUND is the window's pixel value (default 0, black): with none, the
window stands in for a desktop.
Usage: x11_window.py DISPLAY WIDTHxHEIGHT unmap|cover|dpms|none BEFORE HOLD [BACKGROUND]"""
import ctypes
import signal
import sys
import time

display_name, size, change, hold = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[5])
on_signal = sys.argv[4] == "signal"
before = None if on_signal else float(sys.argv[4])
if on_signal:
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGUSR1})
background = int(sys.argv[6], 0) if len(sys.argv) > 6 else 0
width, height = (int(n) for n in size.split("x"))
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XMapWindow.argtypes = x.XUnmapWindow.argtypes = x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = x.XSync.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(display_name.encode())
if not d:
    sys.exit("x11_window: cannot open " + display_name)
root = x.XDefaultRootWindow(d)
w = x.XCreateSimpleWindow(d, root, 0, 0, width, height, 0, 0, background)
if not (change == "unmap" and before == 0):
    x.XMapWindow(d, w)
x.XSync(d, 0)
print(w, flush=True)
if on_signal:
    signal.sigwait({signal.SIGUSR1})
else:
    time.sleep(before)
xext = None
if change == "unmap":
    x.XUnmapWindow(d, w)
elif change == "cover":
    x.XMapWindow(d, x.XCreateSimpleWindow(d, root, 0, 0, width, height, 0, 0, 0))
elif change == "dpms":
    xext = ctypes.CDLL("libXext.so.6")
    xext.DPMSEnable.argtypes = [ctypes.c_void_p]
    xext.DPMSForceLevel.argtypes = [ctypes.c_void_p, ctypes.c_ushort]
    xext.DPMSEnable(d)
    xext.DPMSForceLevel(d, 3)  # DPMSModeOff
x.XSync(d, 0)
time.sleep(hold)
if xext is not None:
    xext.DPMSForceLevel(d, 0)
x.XDestroyWindow(d, w)
x.XSync(d, 0)
time.sleep(1)
