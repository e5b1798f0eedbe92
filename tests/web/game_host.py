"""parrotone-host with its web page on free loopback ports, in a directory
of its own, for the web tests."""

import os
import re
import resource
import subprocess
import tempfile
import time


def limit_descriptors(limit):
    """In the host's process before it starts: soft and hard limit, so the
    host cannot raise it."""
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))


class GameHost:
    def __init__(self, host_binary, door_binary, nodes=1, extra=(), descriptor_limit=None):
        self.dir = tempfile.TemporaryDirectory(prefix="parrotone-web-")
        self.log_path = os.path.join(self.dir.name, "host.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [host_binary, "--listen=127.0.0.1:0", "--web=127.0.0.1:0", f"--nodes={nodes}",
             f"--door={door_binary}", f"--dir={self.dir.name}", *extra],
            stdout=subprocess.DEVNULL, stderr=self.log,
            preexec_fn=descriptor_limit and (lambda: limit_descriptors(descriptor_limit)))
        found = self.wait_for_log(r"web page on (http://127\.0\.0\.1:(\d+)/)")
        if not found:
            self.stop()
            raise RuntimeError("no web page in the host's log: " + self.log_text())
        self.url = found.group(1)
        self.port = int(found.group(2))
        self.origin = f"http://127.0.0.1:{self.port}"
        self.ws_url = f"ws://127.0.0.1:{self.port}/ws"

    def log_text(self):
        self.log.flush()
        with open(self.log_path, encoding="latin-1") as f:
            return f.read()

    def wait_for_log(self, pattern, seconds=30):
        """The first match of the regular expression in the log, once there."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = re.search(pattern, self.log_text())
            if found or self.process.poll() is not None:
                return found
            time.sleep(0.05)
        return None

    def terminate(self):
        """SIGTERM; the host's exit code."""
        self.process.terminate()
        return self.process.wait(timeout=30)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.log.close()
        self.dir.cleanup()
