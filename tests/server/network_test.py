#!/usr/bin/env python3
"""The media server on a private network, against programs we did not write.

Runs inside a network namespace of its own (run_network_tests.sh enters it):
loopback only, with multicast, so nothing ever leaves the machine. It makes a
program folder and a media folder of real files (encoded by lame and ffmpeg),
runs the headless control panel (`velloran-cli serve --json`), which starts
the media server, and then checks what players see:

- gssdp-discover finds the server under the name of "ServerName.change";
- a third-party control point (npm upnp-device-client) browses the root,
  All Tracks page by page, a genre and a folder, and gets the files' tags;
- ffprobe plays an item's address and reads the same length as from the file;
  a ranged GET returns exactly the bytes asked for;
- a transfer is reported to the panel with rising positions and an end;
- a peer server (minidlna) is reported as found and, once stopped, as gone;
- a file added to the shared folder appears and SystemUpdateID rises;
- bad input (unknown ids, malformed SOAP, external entities, a 1 MiB request
  line, hundreds of idle connections, "../" in addresses) gets errors and
  never a file outside the catalogue.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET

BIN, RES, CLIENT = sys.argv[1], sys.argv[2], sys.argv[3]
NS = {
    "d": "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/",
    "dc": "http://purl.org/dc/elements/1.1/",
    "upnp": "urn:schemas-upnp-org:metadata-1-0/upnp/",
}
NAME = "Velloran Test Server"
passed = failed = 0


def check(condition, what):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print("FAILED:", what, flush=True)
    return condition


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def wait_for(predicate, seconds, step=0.2):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def network_up():
    for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                ["ip", "route", "add", "239.255.255.250/32", "dev", "lo"]):
        subprocess.run(cmd, check=False, capture_output=True)


def make_mp3(path, title, artist, album, genre, seconds, freq):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency={freq}:duration={seconds}", "-ac", "2", "-ar", "44100", wav],
                   check=True)
    subprocess.run(["lame", "--quiet", "-b", "128", "--tt", title, "--ta", artist, "--tl", album,
                    "--tg", genre, wav, path], check=True)
    os.remove(wav)


def browse(location, object_id, flag="BrowseDirectChildren", start=0, count=0, sort=""):
    out = run("node", CLIENT, location, "ContentDirectory", "Browse", json.dumps({
        "ObjectID": object_id, "BrowseFlag": flag, "Filter": "*", "StartingIndex": start,
        "RequestedCount": count, "SortCriteria": sort}), timeout=60)
    try:
        return json.loads(out.stdout.strip().splitlines()[-1])
    except (IndexError, json.JSONDecodeError):
        return {"error": out.stdout + out.stderr}


def didl(answer):
    return ET.fromstring(answer["Result"])


def titles(answer):
    return [e.findtext("dc:title", namespaces=NS) for e in didl(answer)]


def child(answer, title):
    for e in didl(answer):
        if e.findtext("dc:title", namespaces=NS) == title:
            return e
    return None


def ffprobe_duration(target):
    out = run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
              "default=nw=1:nk=1", target, timeout=60)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return None


def http(url, method="GET", headers=None, data=None):
    request = urllib.request.Request(url, method=method, headers=headers or {}, data=data)
    try:
        with urllib.request.urlopen(request, timeout=20) as response:
            return response.status, dict(response.headers), response.read()
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read()


def soap(control_url, action, body):
    envelope = ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/'
                'envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">'
                f'<s:Body>{body}</s:Body></s:Envelope>')
    return http(control_url, "POST", {
        "Content-Type": 'text/xml; charset="utf-8"',
        "SOAPACTION": f'"urn:schemas-upnp-org:service:ContentDirectory:1#{action}"'},
        envelope.encode())


class Serve:
    """`velloran-cli serve --json` and the JSON lines it prints."""

    def __init__(self, program, env):
        self.out = open(os.path.join(program, "serve.jsonl"), "w+")
        self.process = subprocess.Popen([os.path.join(BIN, "velloran-cli"), "serve", "--json"],
                                        cwd=program, env=env, stdout=self.out,
                                        stderr=subprocess.STDOUT)

    def events(self):
        self.out.flush()
        with open(self.out.name) as f:
            lines = [line for line in f if line.startswith("{")]
        return [json.loads(line) for line in lines]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main():
    network_up()
    root = tempfile.mkdtemp(prefix="velloran-net-")
    program, media = os.path.join(root, "program"), os.path.join(root, "Music")
    env = dict(os.environ, VELLORAN_PLATFORM_ROOT=os.path.join(root, "platform"),
               VELLORAN_SERVER_NETWORK="on", VELLORAN_SERVER_IDLE_SECONDS="3")
    os.makedirs(os.path.join(program, "language"))
    os.makedirs(os.path.join(program, "RadioList"))
    for name in os.listdir(os.path.join(RES, "language")):
        shutil.copy(os.path.join(RES, "language", name), os.path.join(program, "language"))
    shutil.copy(os.path.join(RES, "language.ini"), program)
    shutil.copy(os.path.join(RES, "consumer.ini"), program)
    with open(os.path.join(program, "ServerName.change"), "wb") as f:
        f.write(NAME.encode())
    with open(os.path.join(program, "RadioList", "Jazz FM.pls"), "w") as f:
        f.write("[playlist]\nFile1=http://radio.invalid/jazz\nTitle1=(#1) Jazz FM\n")

    tracks = [("Rock/one.mp3", "One", "Ann", "First", "Rock", 3, 330),
              ("Rock/two.mp3", "Two", "Bob", "First", "Rock", 4, 440),
              ("Jazz/three.mp3", "Three", "Ann", "Second", "Jazz", 5, 550),
              ("Jazz/four.mp3", "Four", "Cid", "Second", "Jazz", 2, 660),
              ("Jazz/long.mp3", "Long", "Cid", "Second", "Jazz", 40, 220)]
    for rel, title, artist, album, genre, seconds, freq in tracks:
        make_mp3(os.path.join(media, rel), title, artist, album, genre, seconds, freq)
    # A large file for the transfer reports: far more than the sockets' buffers
    # take at once, so the transfer runs while the client reads.
    with open(os.path.join(media, "Jazz", "big.mp3"), "wb") as f:
        for _ in range(64):
            f.write(os.urandom(1 << 20))
    with open(os.path.join(media, "party.m3u"), "w") as f:
        f.write(os.path.join(media, "Rock/one.mp3") + "\n/etc/passwd\n../../../../etc/shadow\n")

    add = run(os.path.join(BIN, "velloran-cli"), "add", media, cwd=program, env=env, timeout=120)
    check(add.returncode == 0, "velloran-cli add: " + add.stdout + add.stderr)

    serve = Serve(program, env)
    peer = None
    try:
        log = os.path.join(program, "VararAderav.log")
        serving = wait_for(lambda: os.path.exists(log) and "serving as" in open(log).read(), 30)
        check(serving, "the media server serves (log: %s)" %
              (open(log).read() if os.path.exists(log) else "none"))
        udn = open(os.path.join(program, "MediaServer.udn")).read().strip()

        # Discovery by a control point we did not write, with the panel's name.
        found = run("gssdp-discover", "-i", "lo", "--timeout=4",
                    "--target=urn:schemas-upnp-org:device:MediaServer:1", timeout=30).stdout
        locations = re.findall(r"USN:\s+" + re.escape(udn) + r"::\S+\s+Location:\s+(\S+)", found)
        if not check(locations, "gssdp-discover finds the server: " + found):
            return
        location = locations[0]
        status, _, description = http(location)
        check(status == 200 and f"<friendlyName>{NAME}</friendlyName>" in description.decode(),
              "the description names the server " + NAME)
        base = location.split("/", 3)[:3]
        base = "/".join(base)

        # Browse through the third-party client.
        top = browse(location, "0")
        check(titles(top) == ["Movie", "Music", "Photo", "OnlineMedia"], "root: %s" % top)
        music = browse(location, "music")
        all_tracks = child(music, "All Tracks")
        check(all_tracks is not None, "Music has All Tracks: %s" % music)
        seen, start = [], 0
        while True:
            page = browse(location, all_tracks.get("id"), start=start, count=2)
            if not check("Result" in page, "a page of All Tracks: %s" % page):
                break
            items = list(didl(page))
            check(int(page["TotalMatches"]) == 6 and int(page["NumberReturned"]) == len(items),
                  "counts of a page: %s" % page)
            seen += items
            start += len(items)
            if not items or start >= int(page["TotalMatches"]):
                break
        check(sorted(e.findtext("dc:title", namespaces=NS) for e in seen) ==
              sorted([t[1] for t in tracks] + ["big.mp3"]), "All Tracks by pages: %s" %
              [e.findtext("dc:title", namespaces=NS) for e in seen])
        one = next(e for e in seen if e.findtext("dc:title", namespaces=NS) == "One")
        check(one.findtext("upnp:artist", namespaces=NS) == "Ann" and
              one.findtext("upnp:album", namespaces=NS) == "First" and
              one.findtext("upnp:class", namespaces=NS) == "object.item.audioItem.musicTrack",
              "the tags of an item")
        res = one.find("d:res", NS)
        size = os.path.getsize(os.path.join(media, "Rock/one.mp3"))
        check(res is not None and res.get("size") == str(size) and
              "DLNA.ORG_PN=MP3" in res.get("protocolInfo", "") and res.get("duration"),
              "the resource of an item: %s" % (res.attrib if res is not None else None))
        check(os.path.join(media) not in ET.tostring(one, encoding="unicode"),
              "no path of the disk in the answer")

        genres = browse(location, child(music, "Genres").get("id"))
        jazz = child(genres, "jazz")
        check(jazz is not None and
              sorted(titles(browse(location, jazz.get("id")))) == ["Four", "Long", "Three"],
              "a genre lists its tracks")
        folders = browse(location, child(music, "Folders").get("id"))
        shared = list(didl(folders))
        check(len(shared) == 1, "one shared folder: %s" % titles(folders))
        inside = browse(location, shared[0].get("id"))
        check(titles(inside)[:2] == ["Jazz", "Rock"], "a folder's subfolders: %s" % titles(inside))
        playlists = browse(location, child(music, "Playlists").get("id"))
        party = browse(location, list(didl(playlists))[0].get("id"))
        check(titles(party) == ["One"], "a playlist offers only catalogued files: %s" %
              titles(party))
        online = browse(location, "online")
        radio = browse(location, list(didl(online))[0].get("id"))
        check(titles(radio) == ["Jazz FM"], "internet radio: %s" % titles(radio))
        meta = browse(location, one.get("id"), flag="BrowseMetadata")
        check(titles(meta) == ["One"], "BrowseMetadata of an item")

        # Playing: ffprobe over HTTP reads what it reads from the file.
        url = res.text
        check(url.startswith(base + "/media/") and "one" not in url, "the address names no file")
        over_http, from_file = ffprobe_duration(url), ffprobe_duration(
            os.path.join(media, "Rock/one.mp3"))
        check(over_http is not None and from_file is not None and
              abs(over_http - from_file) < 0.05, "ffprobe: %s over HTTP, %s from the file" %
              (over_http, from_file))
        data = open(os.path.join(media, "Rock/one.mp3"), "rb").read()
        status, headers, body = http(url, headers={"Range": "bytes=100-1099"})
        check(status == 206 and body == data[100:1100] and
              headers.get("Content-Range") == "bytes 100-1099/%d" % size,
              "a ranged GET: %s %s" % (status, headers.get("Content-Range")))
        status, headers, body = http(url, headers={"Range": "bytes=%d-" % (size + 10)})
        check(status == 416, "a range past the end: %s" % status)
        status, headers, body = http(url, method="HEAD")
        check(status == 200 and headers.get("Content-Length") == str(size) and
              "DLNA.ORG_PN=MP3" in headers.get("contentFeatures.dlna.org", "") and
              headers.get("transferMode.dlna.org") == "Streaming", "HEAD: %s %s" %
              (status, headers))

        # A transfer as the panel sees it: rising positions, then its end.
        big = next(e for e in seen if e.findtext("dc:title", namespaces=NS) == "big.mp3")
        big_size = os.path.getsize(os.path.join(media, "Jazz/big.mp3"))
        run("curl", "-s", "-o", "/dev/null", "--limit-rate", "16M", big.find("d:res", NS).text,
            timeout=120)

        def transfer_ended():
            rows = [e for e in serve.events() if e.get("event") == "client" and
                    e.get("file", "").endswith("big.mp3")]
            return rows if rows and rows[-1].get("status") != "Playing" else None
        rows = wait_for(transfer_ended, 15)
        positions = [int(r["position"]) for r in rows or []]
        check(len(positions) >= 3 and positions == sorted(positions) and
              positions[-1] == big_size and rows[-1]["address"] == "127.0.0.1",
              "transfer reports: %s" % rows)

        # A peer server on the same network is reported, once, and its leaving.
        db = os.path.join(root, "peer")
        os.makedirs(db)
        with open(os.path.join(db, "minidlna.conf"), "w") as f:
            f.write(f"media_dir=A,{media}\nfriendly_name=Peer Server\nnetwork_interface=lo\n"
                    f"port=8297\ndb_dir={db}\nlog_dir={db}\nnotify_interval=5\n")
        peer = subprocess.Popen(["minidlnad", "-d", "-f", os.path.join(db, "minidlna.conf"),
                                 "-P", os.path.join(db, "pid")], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        announced = wait_for(lambda: [e for e in serve.events() if e.get("event") ==
                                      "server-announced" and e.get("name") == "Peer Server"], 40)
        check(announced and announced[0]["address"] == "127.0.0.1",
              "the peer server is reported: %s" % announced)
        time.sleep(6)  # a further announcement of the peer must not be a second report
        check(len([e for e in serve.events() if e.get("event") == "server-announced" and
                   e.get("name") == "Peer Server"]) == 1, "one report per peer")
        check(not [e for e in serve.events() if e.get("event") == "server-announced" and
                   e.get("name") == NAME], "our own server is not reported")
        peer.send_signal(signal.SIGTERM)
        peer.wait(20)
        peer = None
        gone = wait_for(lambda: [e for e in serve.events() if e.get("event") == "server-gone" and
                                 e.get("name") == "Peer Server"], 30)
        check(gone, "the peer's leaving is reported")

        # A file added to the shared folder: the catalogue is published again,
        # the server reloads and says so through SystemUpdateID.
        control = base + "/ContentDirectory/control"
        def update_id():
            status, _, body = soap(control, "GetSystemUpdateID",
                                   '<u:GetSystemUpdateID xmlns:u="urn:schemas-upnp-org:service:'
                                   'ContentDirectory:1"/>')
            m = re.search(rb"<Id>(\d+)</Id>", body)
            return int(m.group(1)) if status == 200 and m else None
        before = update_id()
        make_mp3(os.path.join(media, "Rock/added.mp3"), "Added", "Dee", "Third", "Rock", 2, 770)
        appeared = wait_for(lambda: "Added" in titles(browse(location, all_tracks.get("id"))), 30,
                            step=1)
        after = update_id()
        check(appeared and before is not None and after is not None and after > before,
              "a new file appears after the reload (update id %s -> %s)" % (before, after))

        # Bad input: errors, a server that keeps running, nothing outside the catalogue.
        check(browse(location, "no/such/object").get("code") in (701, "701") or
              "701" in json.dumps(browse(location, "no/such/object")),
              "an unknown id is error 701")
        far = browse(location, all_tracks.get("id"), start=4294967295, count=10)
        check(far.get("NumberReturned") in (0, "0"), "a huge StartingIndex: %s" % far)
        status, _, _ = soap(control, "Browse", "<u:Browse xmlns:u='nothing'><oops")
        check(status in (400, 401, 500), "malformed SOAP: %s" % status)
        xxe = ('<?xml version="1.0"?><!DOCTYPE s [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
               '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
               '<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">'
               '<ObjectID>&x;</ObjectID><BrowseFlag>BrowseMetadata</BrowseFlag><Filter>*</Filter>'
               '<StartingIndex>0</StartingIndex><RequestedCount>0</RequestedCount>'
               '<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>')
        status, _, body = http(control, "POST", {
            "Content-Type": 'text/xml; charset="utf-8"',
            "SOAPACTION": '"urn:schemas-upnp-org:service:ContentDirectory:1#Browse"'},
            xxe.encode())
        check(b"root:" not in body, "an external entity is never read")
        for path in ("/media/../../../etc/passwd", "/media/%2e%2e/%2e%2e/etc/passwd",
                     "/media/0123456789abcdef.mp3", "/media/" + "a" * 16, "/etc/passwd"):
            status, _, body = http(base + path)
            check(status in (400, 404) and b"root:" not in body, "%s: %s" % (path, status))
        host, port = base[len("http://"):].split(":")
        with socket.create_connection((host, int(port)), timeout=20) as s:
            try:
                s.sendall(b"GET /" + b"a" * (1 << 20) + b" HTTP/1.1\r\nHost: x\r\n\r\n")
                reply = s.recv(200)
            except OSError:
                reply = b""
        check(not reply.startswith(b"HTTP/1.1 200"), "a 1 MiB request line: %r" % reply[:40])
        # Hundreds of connections that never ask anything: the server keeps a
        # bounded number open and closes the silent ones, then serves again.
        idle = []
        for _ in range(300):
            try:
                idle.append(socket.create_connection((host, int(port)), timeout=5))
            except OSError:
                break
        time.sleep(4)
        closed = 0
        for s in idle:
            s.settimeout(0.5)
            try:
                closed += s.recv(1) == b""
            except OSError:
                pass
        check(closed == len(idle), "silent connections are closed (%d of %d)" % (closed, len(idle)))
        alive = wait_for(lambda: "Result" in browse(location, "0"), 20, step=1)
        check(alive, "browsing after %d idle connections" % len(idle))
        for s in idle:
            s.close()
        check(serve.process.poll() is None and "Result" in browse(location, "music"),
              "the server still answers")
    finally:
        if peer:
            peer.kill()
        serve.stop()
        shutil.rmtree(root, ignore_errors=True)


try:
    main()
except Exception as error:  # a crash of the test itself is a failure
    import traceback
    traceback.print_exc()
    failed += 1
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
