"""parrotone-host with its web page on free loopback ports, in a directory
of its own, for the web tests."""

import os
import re
import subprocess
import tempfile
import time


class GameHost:
    def __init__(self, host_binary, door_binary, nodes=1, extra=()):
        self.dir = tempfile.TemporaryDirectory(prefix="parrotone-web-")
        self.log_path = os.path.join(self.dir.name, "host.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [host_binary, "--listen=127.0.0.1:0", "--web=127.0.0.1:0", f"--nodes={nodes}",
             f"--door={door_binary}", f"--dir={self.dir.name}", *extra],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        banner = self.process.stdout.readline() + self.process.stdout.readline()
        found = re.search(r"web page on (http://127\.0\.0\.1:(\d+)/)", banner)
        if not found:
            self.stop()
            raise RuntimeError("no web page in the host's banner: " + banner)
        self.url = found.group(1)
        self.port = int(found.group(2))
        self.origin = f"http://127.0.0.1:{self.port}"
        self.ws_url = f"ws://127.0.0.1:{self.port}/ws"

    def log_text(self):
        self.log.flush()
        with open(self.log_path, encoding="latin-1") as f:
            return f.read()

    def wait_for_log(self, text, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if text in self.log_text():
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process.stdout.close()
        self.log.close()
        self.dir.cleanup()
