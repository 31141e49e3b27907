# zev --osc driven by a real OSC peer (python3-liblo): every message kind and its
# answer, the types, refusals that change nothing, bundles, the change stream, fades,
# and the allow-list. Usage: osc_test.py ZEV
import os
import socket
import struct
import sys
import time
import unittest

import liblo

from zev_osc import peer, zev_osc

ZEV = sys.argv.pop(1) if len(sys.argv) > 1 else 'build-test/bin/zev'
PATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'osc.json')

FLOAT_MAX = 3.4028234663852886e+38


def reply(path, text):
    return ('/zev/reply', 'ss', [path, text])


def error(path, text):
    return ('/zev/error', 'ss', [path, text])


class messages(unittest.TestCase):
    def setUp(self):
        self.zev = zev_osc(ZEV, PATCHER)

    def tearDown(self):
        self.assertEqual(self.zev.close(), 0, '\n'.join(self.zev.err))
        self.zev.peer.free()

    def run_table(self, table):
        for message, expected in table:
            with self.subTest(message=message):
                self.assertEqual(self.zev.ask(*message), expected)

    def test_each_kind_of_message_and_its_answer(self):
        self.run_table([
            (('/freq', 440.0), []),
            (('/freq',), [('/freq', 'f', [440.0])]),
            (('/steps', 3), []),
            (('/wave', 'sine'), []),
            (('/osc/gain', 0.25), []),
            (('/osc/gain',), [('/osc/gain', 'f', [0.25])]),
            (('/presets/store', 1), []),
            (('/freq', 880.0), []),
            (('/steps', 9), []),
            (('/presets/store', 2), []),
            (('/zev/undo', '/presets'), [reply('/presets', 'undo store 2')]),
            (('/zev/redo',), [reply('/presets', 'redo store 2')]),
            (('/zev/undo', 3), [error('/zev/undo', 'usage: /zev/undo [PATH]')]),
            (('/presets/slotname', 2, 'warm "and" loud'), []),
            (('/presets/getslotname', 2), [reply('/presets', r'slotname 2 "warm \"and\" loud"')]),
            (('/presets/recall', 1, 2, 0.5), [reply('/presets', 'recall 1 2 0.5')]),
            (('/freq',), [('/freq', 'f', [660.0])]),
            (('/steps',), [('/steps', 'f', [6.0])]),
            (('/presets/recall', 1), [reply('/presets', 'recall 1')]),
            (('/freq',), [('/freq', 'f', [440.0])]),
            (('/wave',), [('/wave', 's', ['sine'])]),
            (('/presets',), [('/presets', 'i', [1])]),
            (('/presets', 2), [reply('/presets', 'recall 2')]),
            (('/presets/getcurrent',), [reply('/presets', 'current 2')]),
            (('/freq/name',), [('/freq/name', 's', ['freq'])]),
        ])

    def test_types_map_to_longs_floats_and_symbols(self):
        self.run_table([
            (('/steps', ('h', 1 << 40)), []),
            (('/steps',), [('/steps', 'i', [2147483647])]),
            (('/steps', ('h', -(1 << 40))), []),
            (('/steps',), [('/steps', 'i', [-2147483648])]),
            (('/freq', ('d', 1e300)), []),
            (('/freq',), [('/freq', 'f', [FLOAT_MAX])]),
            (('/freq', ('d', 0.5)), []),
            (('/freq',), [('/freq', 'f', [0.5])]),
            (('/wave', ('S', 'tri')), []),
            (('/wave',), [('/wave', 's', ['tri'])]),
            (('/wave', ';', '#1', 'a b'), []),
            (('/wave',), [('/wave', 'sss', [';', '#1', 'a b'])]),
        ])

    def test_what_zev_cannot_do_is_answered_and_changes_nothing(self):
        self.zev.ask('/freq', 1.5)
        type_refusal = "argument 1 has the OSC type '%s'; zev takes int32, int64, float32, double, string and symbol"
        self.run_table([
            (('/nothing', 1), [error('/nothing', 'no box at /nothing')]),
            (('/freq/a/b', 1), [error('/freq/a/b', 'no box at /freq/a/b')]),
            (('/freq', ('b', b'\x01\x02')), [error('/freq', type_refusal % 'b')]),
            (('/freq', True), [error('/freq', type_refusal % 'T')]),
            (('/freq', 2.0, ('m', (1, 2, 3, 4))), [error('/freq', type_refusal.replace('1', '2', 1) % 'm')]),
            (('/freq/frob',), [error('/freq/frob', 'freq does not understand "frob"')]),
            (('/zev/frob',), [error('/zev/frob', 'no such message: /zev/frob')]),
            (('/zev/subscribe', 'x'), [error('/zev/subscribe', 'usage: /zev/subscribe [PORT]')]),
            (('/other/fade_to', 1, 1.0), [error('/other/fade_to', 'other is not a storage object')]),
            (('/presets/fade_to', 1), [error('/presets/fade_to', 'usage: :fade PATH [A] B SECONDS [linear|ease]')]),
            (('/freq',), [('/freq', 'f', [1.5])]),
        ])

    def test_a_packet_that_is_not_osc_is_answered_and_the_server_goes_on(self):
        raw = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        raw.bind(('127.0.0.1', 0))
        raw.settimeout(5)
        cut = osc_bytes('/freq', 'f', struct.pack('>f', 2.0))[:-2]
        for packet in (b'garbage!', b'/freq\0\0\0,f\0\0', cut, b'#bundle\0' + b'\0' * 7 + b'\1' + b'\0\0\0\x40'):
            with self.subTest(packet=packet):
                raw.sendto(packet, ('127.0.0.1', self.zev.port))
                data, _ = raw.recvfrom(1000)
                self.assertIn(b'/zev/error', data)
                self.assertIn(b'not an OSC packet', data)
        raw.close()
        self.assertEqual(self.zev.ask('/freq'), [('/freq', 'f', [0.0])])

    def test_a_bundle_runs_whole_in_order_or_not_at_all(self):
        self.zev.peer.take()
        self.zev.send_bundle(('/steps', 1), ('/nothing', 2), ('/freq', 3.0))
        self.assertEqual(self.zev.peer.wait(), [error('/nothing', 'no box at /nothing')])
        self.assertEqual(self.zev.ask('/steps'), [('/steps', 'i', [0])])
        self.zev.send_bundle(('/steps', 1), ('/presets/store', 4), ('/steps', 2), ('/presets/getcurrent',), ('/steps',))
        self.assertEqual(self.zev.peer.wait(), [reply('/presets', 'current 4'), ('/steps', 'i', [2])])
        self.assertEqual(self.zev.ask('/presets/recall', 4), [reply('/presets', 'recall 4')])
        self.assertEqual(self.zev.ask('/steps'), [('/steps', 'i', [1])])
        # A time tag does not hold a bundle back.
        self.zev.peer.server.send(self.zev.target, liblo.Bundle(liblo.time() + 60, liblo.Message('/steps', 5)))
        time.sleep(0.3)
        self.assertEqual(self.zev.ask('/steps'), [('/steps', 'i', [5])])


class bounds(unittest.TestCase):
    def test_a_huge_answer_stops_at_the_bound_and_the_server_goes_on(self):
        zev = zev_osc(ZEV, PATCHER, '--max-output', '4K')
        zev.ask('/presets/store', 2000000000)
        got = zev.ask('/presets/getslotnamelist', quiet=1.0)
        self.assertEqual(got[0], reply('/presets', 'slotname 0 (undefined)'))
        self.assertEqual(got[-1], error('/presets/getslotnamelist',
                                        'the output passed its bound of 4096 bytes; the script stops here'))
        self.assertLess(len(got), 200)
        self.assertEqual(zev.ask('/freq'), [('/freq', 'f', [0.0])])
        self.assertEqual(zev.close(), 0)
        zev.peer.free()

    def test_a_signal_ends_a_long_line_within_a_second(self):
        zev = zev_osc(ZEV, PATCHER)
        zev.ask('/presets/store', 2000000000)
        zev.send('/presets/getslotnamelist')
        time.sleep(0.3)
        start = time.monotonic()
        self.assertEqual(zev.close(), 0)
        self.assertLess(time.monotonic() - start, 1.5)
        zev.peer.free()


class change_stream(unittest.TestCase):
    def setUp(self):
        self.zev = zev_osc(ZEV, PATCHER)
        self.listener = peer()
        self.zev.ask('/freq', 100.0)
        self.zev.ask('/steps', 10)
        self.zev.ask('/presets/store', 1)
        self.zev.ask('/freq', 300.0)
        self.zev.ask('/steps', 30)
        self.zev.ask('/presets/store', 2)
        self.assertEqual(self.zev.ask('/zev/subscribe', self.listener.port),
                         [reply('/zev/subscribe', 'subscribed 127.0.0.1:%d' % self.listener.port)])
        self.state = self.listener.wait()

    def tearDown(self):
        self.assertEqual(self.zev.close(), 0)
        self.zev.peer.free()
        self.listener.free()

    def values(self, got, path):
        return [args for p, _, args in got if p == path]

    def test_a_new_subscriber_gets_every_value_and_slot_table(self):
        self.assertEqual(sorted(p for p, _, _ in self.state),
                         ['/freq', '/osc/gain', '/other', '/presets/current', '/presets/slots', '/steps', '/wave'])
        self.assertEqual(self.values(self.state, '/presets/slots'), [[1, 2]])
        self.assertEqual(self.values(self.state, '/freq'), [[300.0]])

    def test_a_recall_and_an_interpolation_send_each_change_once(self):
        self.zev.ask('/presets/recall', 1)
        got = self.listener.wait()
        self.assertEqual(self.values(got, '/freq'), [[100.0]])
        self.assertEqual(self.values(got, '/steps'), [[10]])
        self.assertEqual(self.values(got, '/presets/current'), [[1]])
        self.zev.ask('/presets/recall', 1, 2, 0.25)
        got = self.listener.wait()
        self.assertEqual(self.values(got, '/freq'), [[150.0]])
        self.assertEqual(self.values(got, '/presets/current'), [[1, 2, 0.25]])

    def test_a_bundle_of_a_hundred_sets_is_one_turn(self):
        self.zev.send_bundle(*[('/steps', i) for i in range(100)])
        got = self.listener.wait()
        self.assertEqual(self.values(got, '/steps'), [[99]])

    def test_slot_changes_are_sent(self):
        self.zev.ask('/presets/store', 5)
        got = self.listener.wait()
        self.assertEqual(self.values(got, '/presets/slots'), [[1, 2, 5]])
        self.zev.ask('/presets/delete', 1)
        got = self.listener.wait()
        self.assertEqual(self.values(got, '/presets/slots'), [[2, 5]])

    def test_a_fade_streams_its_steps_and_ends_at_the_slot(self):
        self.zev.ask('/presets/recall', 1)
        self.listener.wait()
        self.zev.send('/presets/fade_to', 2, 0.4)
        got = self.listener.wait(quiet=0.5)
        freq = [args[0] for args in self.values(got, '/freq')]
        self.assertEqual(freq[-1], 300.0)
        self.assertEqual(freq, sorted(freq))
        # At most one a step (0.4 s at 50 a second), the first and the last included.
        self.assertGreaterEqual(len(freq), 3)
        self.assertLessEqual(len(freq), 22)
        self.assertEqual(self.values(got, '/presets/current')[-1], [2])

    def test_unsubscribe_ends_the_stream(self):
        self.zev.ask('/zev/unsubscribe', self.listener.port)
        self.zev.ask('/presets/recall', 1)
        self.assertEqual(self.listener.wait(), [])

    def test_a_subscriber_that_no_longer_listens_is_dropped(self):
        gone = peer()
        port = gone.port
        self.zev.ask('/zev/subscribe', port)
        gone.free()
        for i in range(6):
            self.zev.ask('/steps', i)
        time.sleep(0.3)
        self.assertIn('zev: osc: 127.0.0.1:%d no longer listens; unsubscribed' % port, self.zev.err)
        self.zev.ask('/steps', 42)
        self.assertEqual(self.values(self.listener.wait(), '/steps')[-1], [42])


class allow_list(unittest.TestCase):
    def test_beyond_the_loopback_the_list_is_required(self):
        run = subprocess_run([ZEV, '--osc', '0.0.0.0:0', PATCHER, '/dev/null'])
        self.assertEqual(run.returncode, 2)
        self.assertIn('needs --osc-allow', run.stderr)
        for bad in ('10.0.0.1/33', 'nowhere', '::1/129', '10.0.0.1/'):
            with self.subTest(allow=bad):
                run = subprocess_run([ZEV, '--osc', '0', '--osc-allow', bad, PATCHER, '/dev/null'])
                self.assertEqual(run.returncode, 2)
                self.assertIn('--osc-allow: not', run.stderr)

    def test_peers_the_list_does_not_name_are_dropped_and_counted(self):
        zev = zev_osc(ZEV, PATCHER, '--osc-allow', '127.0.0.2/32')
        self.assertEqual(zev.ask('/freq', 5.0), [])
        allowed = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        allowed.bind(('127.0.0.2', 0))
        allowed.settimeout(5)
        allowed.sendto(osc_bytes('/freq', '', b''), ('127.0.0.1', zev.port))
        data, _ = allowed.recvfrom(1000)
        self.assertEqual(osc_bytes('/freq', 'f', struct.pack('>f', 0.0)), data)  # the set from 127.0.0.1 never ran
        allowed.close()
        self.assertEqual(zev.close(), 0)
        zev.peer.free()
        self.assertIn('zev: osc: dropping packets from 127.0.0.1:%d, not in --osc-allow' % zev.peer.port, zev.err)
        self.assertIn('zev: osc: 1 packets from peers not in --osc-allow were dropped', zev.err)


def osc_bytes(address, types, payload):
    """A message laid out by hand, for the raw sockets a test needs (python3-liblo
    neither binds to a chosen address nor hands out a message's bytes)."""
    def padded(text):
        data = text.encode() + b'\0'
        return data + b'\0' * (-len(data) % 4)
    return padded(address) + padded(',' + types) + payload


def subprocess_run(args):
    import subprocess
    return subprocess.run(args, capture_output=True, text=True, timeout=30)


if __name__ == '__main__':
    unittest.main(verbosity=2)
