#!/usr/bin/env python3
"""Opens a page in a running headless Chromium through its DevTools protocol,
waits a few seconds after the load, and saves Page.captureScreenshot as PNG.
    devtools-screenshot.py <debug port> <url> <png file> [<seconds to wait>]"""
import base64, json, os, socket, struct, sys, time, urllib.request

port, url, out = int(sys.argv[1]), sys.argv[2], sys.argv[3]
wait = float(sys.argv[4]) if len(sys.argv) > 4 else 6.0


class Socket:
    """The little of a WebSocket client the DevTools protocol needs."""

    def __init__(self, ws_url):
        rest = ws_url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, p = hostport.split(":")
        self.s = socket.create_connection((host, int(p)))
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                        f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.s.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise SystemExit("no websocket: " + head.decode(errors="replace"))
        self.next_id = 0

    def send(self, method, **params):
        self.next_id += 1
        data = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))
        while True:
            msg = json.loads(self.recv())
            if msg.get("id") == self.next_id:
                return msg

    def exact(self, n):
        buf = b""
        while len(buf) < n:
            chunk = self.s.recv(n - len(buf))
            if not chunk:
                raise SystemExit("connection closed")
            buf += chunk
        return buf

    def recv(self):
        payload = b""
        while True:
            b0, b1 = self.exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self.exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.exact(8))[0]
            payload += self.exact(n)
            if b0 & 0x80:
                return payload.decode()


targets = None
for _ in range(100):
    try:
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json"))
        break
    except OSError:
        time.sleep(0.2)
if targets is None:
    sys.exit(f"devtools-screenshot: no browser answers on 127.0.0.1:{port}; start headless Chromium with "
             f"--remote-debugging-port={port} first (scripts/setup --browser installs it)")
page = next((t for t in targets if t.get("type") == "page"), None)
if page is None:
    sys.exit(f"devtools-screenshot: the browser on 127.0.0.1:{port} has no page open")
ws = Socket(page["webSocketDebuggerUrl"])
ws.send("Page.enable")
ws.send("Page.navigate", url=url)
time.sleep(wait)
shot = ws.send("Page.captureScreenshot", format="png")
with open(out, "wb") as f:
    f.write(base64.b64decode(shot["result"]["data"]))
