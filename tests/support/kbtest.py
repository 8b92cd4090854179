"""What the Python tests share: a bounded wait and a private X server.

A test script adds this folder to its path:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""
import os
import select
import subprocess
import time


def wait_for(what, condition, limit=60.0, step=0.05, fail=True):
    """Calls condition until it answers something true, which is returned; after limit seconds
    the test fails naming what it waited for (or, with fail=False, None is returned)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    if fail:
        raise AssertionError("gave up after %.0f s waiting for %s" % (limit, what))
    return None


class PrivateDisplay:
    """Xvfb on a free display number, without a window manager, ready to take clients.

    -noreset: the server must not reset when its last client leaves. Tests run xdotool many times
    a second; a server that resets each time one of them disconnects refuses a program that
    connects during the reset, and that program ends at once."""

    def __init__(self, size="1280x1024x24", limit=30.0):
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", size, "-nolisten", "tcp",
                                      "-noreset"], pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(wfd)
        # The read end stays open while the server runs (one that cannot write to it ends). The
        # number and the line end come in separate writes: read up to the line end.
        self._pipe = rfd
        try:
            text = b""
            end = time.monotonic() + limit
            while not text.endswith(b"\n"):
                ready, _, _ = select.select([rfd], [], [], max(0.0, end - time.monotonic()))
                if not ready:
                    raise AssertionError("Xvfb did not report its display within %.0f s" % limit)
                chunk = os.read(rfd, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended at start (exit code %s)" % self.xvfb.poll())
                text += chunk
            self.display = ":" + text.decode().strip()
            # The number comes a moment before the server takes clients.
            env = dict(os.environ, DISPLAY=self.display)
            wait_for("the X server to take clients", lambda: subprocess.run(
                ["xdotool", "getdisplaygeometry"], env=env, capture_output=True, timeout=30).returncode == 0, limit)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        if self._pipe is not None:
            os.close(self._pipe)
            self._pipe = None
