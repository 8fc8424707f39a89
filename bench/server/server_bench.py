#!/usr/bin/env python3
"""Media server benchmark, run in a private network namespace by ./run.

1. Browse of Music/All Tracks of the generated 20,000-file tree, paged by 200,
   against MiniDLNA serving the same tree (its "All Music" container), with the
   same client code for both: the ratio of the total times (best of three).
2. The streaming rate of a 256 MiB file over HTTP (curl) against cat of the
   same file, both from the page cache: the ratio of the rates.
"""
import http.client
import os
import re
import shutil
import subprocess
import sys
import time

BIN, RES, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
PAGE = 200
BIG = 256 << 20


def network_up():
    for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                ["ip", "route", "add", "239.255.255.250/32", "dev", "lo"]):
        subprocess.run(cmd, check=False, capture_output=True)


def browse_body(object_id, start, count):
    return ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
            '<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">'
            f'<ObjectID>{object_id}</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag>'
            f'<Filter>*</Filter><StartingIndex>{start}</StartingIndex>'
            f'<RequestedCount>{count}</RequestedCount><SortCriteria></SortCriteria>'
            '</u:Browse></s:Body></s:Envelope>').encode()


def browse(port, path, object_id, start, count, conn=None):
    conn = conn or http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    conn.request("POST", path, browse_body(object_id, start, count), {
        "Content-Type": 'text/xml; charset="utf-8"',
        "SOAPACTION": '"urn:schemas-upnp-org:service:ContentDirectory:1#Browse"'})
    body = conn.getresponse().read().decode("utf-8", "replace")
    returned = int(re.search(r"<NumberReturned>(\d+)<", body).group(1))
    total = int(re.search(r"<TotalMatches>(\d+)<", body).group(1))
    return returned, total


def page_through(port, path, object_id):
    """Seconds to page through a container (the first pass, the best of three)
    and the items seen."""
    best, seen, first = None, 0, None
    for _ in range(3):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        start_time, start, total = time.perf_counter(), 0, 1
        while start < total:
            returned, total = browse(port, path, object_id, start, PAGE, conn)
            if returned == 0:
                break
            start += returned
        elapsed = time.perf_counter() - start_time
        conn.close()
        best, seen = min(best or elapsed, elapsed), start
        first = first if first is not None else elapsed
    return first, best, seen


def content_key(text):
    h = 14695981039346656037
    for b in text.encode():
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def main():
    network_up()
    tree = os.path.join(WORK, "tree")
    big = os.path.join(tree, "big", "big.mp3")
    if not os.path.exists(big):
        os.makedirs(os.path.dirname(big), exist_ok=True)
        with open(big, "wb") as f:
            for _ in range(BIG >> 20):
                f.write(os.urandom(1 << 20))
    program = os.path.join(WORK, "program")
    shutil.rmtree(program, ignore_errors=True)
    os.makedirs(os.path.join(program, "language"))
    for name in os.listdir(os.path.join(RES, "language")):
        shutil.copy(os.path.join(RES, "language", name), os.path.join(program, "language"))
    for name in ("language.ini", "consumer.ini"):
        shutil.copy(os.path.join(RES, name), program)
    with open(os.path.join(program, "ServerName.change"), "w") as f:
        f.write("Bench")
    env = dict(os.environ, VELLORAN_PLATFORM_ROOT=os.path.join(WORK, "platform"),
               VELLORAN_SERVER_NETWORK="on")
    subprocess.run([os.path.join(BIN, "velloran-cli"), "add", tree, "--quiet"], cwd=program,
                   env=env, check=True)
    server = subprocess.Popen([os.path.join(BIN, "VararAderav")], cwd=program, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer_dir = os.path.join(WORK, "minidlna")
    shutil.rmtree(peer_dir, ignore_errors=True)
    os.makedirs(peer_dir)
    with open(os.path.join(peer_dir, "minidlna.conf"), "w") as f:
        f.write(f"media_dir=A,{tree}\nfriendly_name=Peer\nnetwork_interface=lo\nport=8298\n"
                f"db_dir={peer_dir}\nlog_dir={peer_dir}\ninotify=no\n")
    peer = subprocess.Popen(["minidlnad", "-d", "-f", os.path.join(peer_dir, "minidlna.conf"),
                             "-P", os.path.join(peer_dir, "pid")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        log = os.path.join(program, "VararAderav.log")
        port = None
        for _ in range(150):
            m = os.path.exists(log) and re.search(r"serving on lo at http://127\.0\.0\.1:(\d+)",
                                                  open(log).read())
            if m:
                port = int(m.group(1))
                break
            time.sleep(0.2)
        if not port:
            print("server: the media server did not start")
            return 1
        # MiniDLNA scans in the background: wait until its count stops growing.
        last, stable = -1, 0
        for _ in range(300):
            try:
                _, total = browse(8298, "/ctl/ContentDir", "1$4", 0, 1)
            except (OSError, AttributeError, http.client.HTTPException):
                total = -1
            stable = stable + 1 if total == last and total > 0 else 0
            last = total
            if stable >= 3:
                break
            time.sleep(1)
        our_first, ours, our_items = page_through(port, "/ContentDirectory/control", "music/all")
        their_first, theirs, their_items = page_through(8298, "/ctl/ContentDir", "1$4")
        per_item = (theirs / max(their_items, 1)) / (ours / max(our_items, 1))
        print(f"server: Browse of All Tracks by pages of {PAGE}: {our_items} items in "
              f"{ours * 1000:.0f} ms (first pass, reading each file: {our_first * 1000:.0f} ms); "
              f"MiniDLNA {their_items} items in {theirs * 1000:.0f} ms (first pass "
              f"{their_first * 1000:.0f} ms): {theirs / ours:.1f}x faster, {per_item:.1f}x per item")

        url = f"http://127.0.0.1:{port}/media/{content_key(big)}.mp3"
        subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # page cache
        rates = {}
        for name, cmd in (("velloran", ["curl", "-s", "-o", "/dev/null", url]),
                          ("cat", ["cat", big])):
            best = None
            for _ in range(3):
                t = time.perf_counter()
                subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
                best = min(best or 1e9, time.perf_counter() - t)
            rates[name] = (BIG / (1 << 20)) / best
        print(f"server: streaming {BIG >> 20} MiB: {rates['velloran']:.0f} MiB/s over HTTP, "
              f"cat {rates['cat']:.0f} MiB/s: {rates['velloran'] / rates['cat']:.2f} of cat")
        return 0
    finally:
        server.terminate()
        peer.terminate()
        server.wait(20)
        peer.wait(20)


sys.exit(main())
