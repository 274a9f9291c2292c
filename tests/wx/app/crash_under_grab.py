# Holds the display server for this client alone (a server grab: every other
# client's request waits, as in a round trip that gets no answer), sends the
# program SIGSEGV and waits for it to end before letting the server go.
# Arguments: the program's process id and a guard in seconds. Prints
# "ended" when the program ended while the server was held, else "held".
import ctypes
import os
import select
import signal
import sys

pid, guard = int(sys.argv[1]), float(sys.argv[2])
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGrabServer.argtypes = [ctypes.c_void_p]
x11.XUngrabServer.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
program = os.pidfd_open(pid)
x11.XGrabServer(display)
x11.XSync(display, 0)
os.kill(pid, signal.SIGSEGV)
ended, _, _ = select.select([program], [], [], guard)
x11.XUngrabServer(display)
x11.XSync(display, 0)
x11.XCloseDisplay(display)
print("ended" if ended else "held", flush=True)
