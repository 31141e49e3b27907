# zev --osc under load: RATE OSC messages a second for SECONDS seconds, each setting one
# of the 1,000 clients of a patcher (10 sub-patchers of 100 vexils), with the web view
# serving beside it. Reports what was sent, what the kernel dropped before zev could read
# it (the UDP receive errors of /proc/net/snmp, which count every UDP socket on the
# machine), what zev read and ran, zev's memory each second, and how long the web view
# took to answer GET /state while the load ran. Every client's last value is asked for
# at the end and must be the last one sent to it.
#
#   /usr/bin/python3 bench/osc_load.py build-rel/bin/zev [RATE] [SECONDS] [page|nopage]
#
# With nopage the web view serves but is not asked (memory is still sampled).
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'osc'))
import liblo  # noqa: E402
from zev_osc import peer  # noqa: E402

ZEV = sys.argv[1]
RATE = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 10
ASK_PAGE = (sys.argv[4] if len(sys.argv) > 4 else 'page') == 'page'
PATCHERS, CLIENTS = 10, 100


def document():
    boxes = [{"class": "vexilstorage", "varname": "presets", "args": ["presets", "@autorestore", 0, "@savemode", 0]}]
    for p in range(PATCHERS):
        inner = [{"class": "vexil", "varname": "c%d" % c, "value": [0.0]} for c in range(CLIENTS)]
        boxes.append({"class": "patcher", "varname": "p%d" % p, "patcher": {"boxes": inner}})
    return {"patcher": {"boxes": boxes}}


def udp_receive_errors():
    with open('/proc/net/snmp') as f:
        rows = [line.split() for line in f if line.startswith('Udp:')]
    header, values = rows[0], rows[1]
    return int(values[header.index('RcvbufErrors')])


def rss_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def main():
    folder = tempfile.mkdtemp()
    patcher = os.path.join(folder, 'load.json')
    with open(patcher, 'w') as f:
        json.dump(document(), f)
    proc = subprocess.Popen([ZEV, '--serve', '0', '--osc', '0', patcher, '/dev/null'],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    serving = proc.stdout.readline().strip()
    osc_line = proc.stdout.readline().strip()
    page = serving.split(' ', 1)[1]
    port = int(re.search(r':(\d+)/$', osc_line).group(1))
    err = []
    threading.Thread(target=lambda: err.extend(proc.stderr), daemon=True).start()
    threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()

    state_url = page.replace('/?', '/state?') if '?' in page else page + 'state'
    answers, memory, stop = [], [], threading.Event()

    def watch():
        while not stop.is_set():
            t0 = time.monotonic()
            if not ASK_PAGE:
                memory.append(rss_kb(proc.pid))
                stop.wait(0.5)
                continue
            try:
                urllib.request.urlopen(state_url, timeout=10).read()
                answers.append(time.monotonic() - t0)
            except OSError:
                answers.append(None)
            memory.append(rss_kb(proc.pid))
            stop.wait(0.5)

    sender = peer()
    target = liblo.Address('127.0.0.1', port)
    errors_before = udp_receive_errors()
    watcher = threading.Thread(target=watch)
    watcher.start()
    total = int(RATE * SECONDS)
    last = {}
    start = time.monotonic()
    for i in range(total):
        p, c = (i // CLIENTS) % PATCHERS, i % CLIENTS
        value = float(i)
        sender.server.send(target, '/p%d/c%d' % (p, c), value)
        last[(p, c)] = value
        # Paced by the clock, a burst at most a millisecond's worth.
        ahead = (i + 1) / RATE - (time.monotonic() - start)
        if ahead > 0.001:
            time.sleep(ahead)
    elapsed = time.monotonic() - start
    time.sleep(1)
    stop.set()
    watcher.join()
    dropped_by_kernel = udp_receive_errors() - errors_before

    wrong = 0
    for (p, c), value in last.items():
        sender.take()
        sender.server.send(target, '/p%d/c%d' % (p, c))
        got = sender.wait(count=1, limit=5)
        if not got or got[0][2] != [value]:
            wrong += 1
    proc.terminate()
    proc.wait(timeout=30)
    time.sleep(0.2)
    counts = [line.strip() for line in err if 'packets' in line]
    answered = [a for a in answers if a is not None]
    print('sent %d messages in %.2f s (%.0f a second)' % (total, elapsed, total / elapsed))
    print('UDP receive errors on the machine meanwhile: %d' % dropped_by_kernel)
    print('zev: ' + '; '.join(counts))
    print('clients whose last value is not the last sent: %d of %d' % (wrong, len(last)))
    print('GET /state: %d answered, %d not; slowest %.1f ms, median %.1f ms' % (
        len(answered), len(answers) - len(answered), 1000 * max(answered or [0]),
        1000 * sorted(answered or [0])[len(answered) // 2]))
    print('resident memory (KiB), each half second: %s' % ' '.join(str(m) for m in memory))


main()
