"""A local radio station: Icecast 2 on 127.0.0.1 with ffmpeg sources playing sine tones.

    station = ToneStation(processes, folder)
    station.add_mount("/tone.mp3", 440)                    # Icecast's usual 64 KiB burst
    station.add_mount("/tone-noburst.mp3", 440, burst=False)
    station.add_mount("/tone-320.mp3", 440, kbps=320)
    station.start()
    station.url("/tone.mp3")                              # http://127.0.0.1:<port>/tone.mp3
    station.set_title("/tone.mp3", "Tone one")

Each mount carries a tone as MP3 at 128 kbit/s unless told otherwise, fed in real time (`ffmpeg -re`). Icecast
refuses to run as root; then it changes to the icecast2 user, who must own its log folder.

    front = Relay(station.port, certificate, key)         # an https front for the station
    front.url("/tone.mp3")                                # https://127.0.0.1:<port>/tone.mp3
    front.stall()                                          # its connections go quiet, stay open
    slow = Relay(station.port, rate=14400)                 # a link at 90 % of 128 kbit/s
    authority = CertificateAuthority(folder)               # made with openssl for the test
"""

import base64
import grp
import http.client
import os
import pwd
import socket
import threading
import time
import urllib.parse
from xml.etree import ElementTree

from processes import free_port, wait_until

_SOURCE_PASSWORD = "e2e-source"
_ADMIN_PASSWORD = "e2e-admin"
_BURST_SIZE = 65536


class ToneStation:
    def __init__(self, processes, folder):
        self.processes = processes
        self.folder = os.path.join(folder, "icecast")
        os.makedirs(self.folder)
        os.chmod(self.folder, 0o755)
        self.port = free_port()
        self._mounts = []  # (mount, frequency, burst, kbps)
        self._server = None
        self._sources = []

    def add_mount(self, mount, frequency, burst=True, kbps=128):
        self._mounts.append((mount, frequency, burst, kbps))

    def url(self, mount):
        return f"http://127.0.0.1:{self.port}{mount}"

    def _write_config(self):
        security = ""
        if os.geteuid() == 0:
            user, group = pwd.getpwnam("icecast2"), grp.getgrnam("icecast")
            os.chown(self.folder, user.pw_uid, group.gr_gid)
            security = (
                "<security><chroot>0</chroot><changeowner><user>icecast2</user>"
                "<group>icecast</group></changeowner></security>"
            )
        mounts = "".join(
            f"<mount type=\"normal\"><mount-name>{mount}</mount-name><burst-size>0</burst-size>"
            "</mount>"
            for mount, _, burst, _ in self._mounts
            if not burst
        )
        config = os.path.join(self.folder, "icecast.xml")
        with open(config, "w") as file:
            file.write(
                "<icecast><location>loopback</location><admin>e2e@localhost</admin>"
                "<limits><clients>20</clients><sources>8</sources>"
                f"<burst-size>{_BURST_SIZE}</burst-size>"
                "<source-timeout>10</source-timeout></limits>"
                f"<authentication><source-password>{_SOURCE_PASSWORD}</source-password>"
                f"<admin-user>admin</admin-user><admin-password>{_ADMIN_PASSWORD}"
                "</admin-password></authentication>"
                "<hostname>127.0.0.1</hostname>"
                f"<listen-socket><port>{self.port}</port><bind-address>127.0.0.1</bind-address>"
                f"</listen-socket>{mounts}"
                "<paths><basedir>/usr/share/icecast2</basedir>"
                f"<logdir>{self.folder}</logdir><webroot>/usr/share/icecast2/web</webroot>"
                "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
                "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
                f"<loglevel>3</loglevel></logging>{security}</icecast>\n"
            )
        return config

    def _admin_headers(self):
        token = base64.b64encode(f"admin:{_ADMIN_PASSWORD}".encode()).decode()
        return {"Authorization": "Basic " + token}

    def bytes_read(self, mount):
        """How many bytes Icecast has taken from the mount's source so far."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        try:
            connection.request("GET", "/admin/stats", headers=self._admin_headers())
            stats = ElementTree.fromstring(connection.getresponse().read())
        finally:
            connection.close()
        for source in stats.iter("source"):
            if source.get("mount") == mount:
                return int(source.findtext("total_bytes_read", "0"))
        return 0

    def wait_for_burst(self, mount, timeout=20):
        """Waits until the mount holds a whole burst (64 KiB, 4 s at 128 kbit/s): a listener
        who comes earlier gets less and waits longer for the player's buffer to fill."""
        wait_until(
            lambda: self.bytes_read(mount) >= _BURST_SIZE, timeout, f"a full burst on {mount}"
        )

    def _status(self, path, headers=None):
        """The HTTP status of a GET on path, or None when nothing answers; never reads a body."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        try:
            connection.request("GET", path, headers=headers or {})
            return connection.getresponse().status
        except OSError:
            return None
        finally:
            connection.close()

    def start(self):
        self._server = self.processes.start("icecast", ["icecast2", "-c", self._write_config()])

        def answering():
            if self._server.poll() is not None:
                raise RuntimeError("icecast2 ended:\n" + self.processes.log("icecast"))
            return self._status("/status-json.xsl") == 200

        wait_until(answering, 20, "Icecast to answer")
        for mount, frequency, _, kbps in self._mounts:
            self._sources.append(self.processes.start(
                "ffmpeg" + mount.replace("/", "-"),
                [
                    "ffmpeg",
                    "-nostdin",
                    "-hide_banner",
                    "-loglevel",
                    "error",
                    "-re",
                    "-f",
                    "lavfi",
                    "-i",
                    f"sine=frequency={frequency}:sample_rate=44100",
                    "-c:a",
                    "libmp3lame",
                    "-b:a",
                    f"{kbps}k",
                    "-content_type",
                    "audio/mpeg",
                    "-f",
                    "mp3",
                    f"icecast://source:{_SOURCE_PASSWORD}@127.0.0.1:{self.port}{mount}",
                ],
            ))
        for mount, _, _, _ in self._mounts:
            wait_until(lambda: self._status(mount) == 200, 20, f"the source on {mount}")

    def stop(self):
        """Takes the station off the air, sources first; start() brings it back."""
        for process in [*self._sources, self._server]:
            self.processes.stop(process)
        self._sources = []

    def set_title(self, mount, title):
        """Sets the now-playing title listeners get in the stream's ICY metadata."""
        query = urllib.parse.urlencode({"mount": mount, "mode": "updinfo", "song": title})
        status = self._status("/admin/metadata?" + query, self._admin_headers())
        if status != 200:
            raise RuntimeError(f"Icecast refused the title for {mount}: {status}")


class Relay:
    """A front for the station on a port of its own, in this process, able to stall every
    connection it holds (each stays open but carries no further byte) while later ones pass as
    usual, and to go away (every connection cut, each new one closed unanswered) and come back
    at once, with no station to restart. Players send one request and
    then only read, so each connection is one thread that forwards the request, then the
    station's bytes."""

    def __init__(self, station_port, rate=None):
        self._station_port = station_port
        self._rate = rate  # bytes a second to each listener; None passes them as they come
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self._generation = 0  # connections from an older generation are stalled
        self.connections = 0
        self._away = False
        self._closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def url(self, mount):
        return f"http://127.0.0.1:{self.port}{mount}"

    def stall(self):
        self._generation += 1

    def go_away(self):
        self._away = True

    def come_back(self):
        self._away = False

    def close(self):
        self._closing = True
        self._listener.close()

    def _accept(self):
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            if self._away:
                client.close()
                continue
            self.connections += 1
            threading.Thread(
                target=self._serve, args=(client, self._generation), daemon=True
            ).start()

    def _serve(self, client, generation):
        upstream = None
        try:
            client.settimeout(10)
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = client.recv(4096)
                if not chunk:
                    return
                request += chunk
            upstream = socket.create_connection(("127.0.0.1", self._station_port), timeout=30)
            upstream.sendall(request)
            began, sent = time.monotonic(), 0
            while not self._closing:
                data = upstream.recv(16384)
                if not data:
                    return
                while generation != self._generation and not self._closing and not self._away:
                    time.sleep(0.1)
                if self._away:
                    return
                # Paced in tenths of a second's worth, as a slow link would carry them.
                step = len(data) if self._rate is None else self._rate // 10
                for first in range(0, len(data), step):
                    if self._rate is not None:
                        time.sleep(max(0.0, began + sent / self._rate - time.monotonic()))
                    client.sendall(data[first : first + step])
                    sent += min(step, len(data) - first)
        except OSError:
            pass
        finally:
            for end in (client, upstream):
                if end is not None:
                    end.close()
