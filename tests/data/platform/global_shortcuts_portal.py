'''The desktop portal's GlobalShortcuts interface, as a python-dbusmock template.

Sessions and bindings answer through Request objects with a Response signal,
after the method has returned, as the real portal does. The mock's own
interface steers it: Configure({"refuse": ["id", ...], "bind_response": u})
leaves ids out of the answer or refuses the whole bind; Activate("id") presses
a bound shortcut; Bound() lists the ids of the last bind. The parameter "late_ms"
holds the interface back (portal_late.py).
'''

import os
import sys

import dbus
import dbusmock
from dbusmock import mockobject
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import portal_late  # noqa: E402

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'

state = {'refuse': [], 'bind_response': 0, 'session': '', 'bound': []}


def load(mock, parameters):
    portal_late.export_version(mock, MAIN_IFACE, 1, parameters)


def _sender_part(sender):
    return sender[1:].replace('.', '_')


def _answer(self, path, response, results):
    if path not in mockobject.objects:
        self.AddObject(path, REQUEST_IFACE, {}, [])

    def emit():
        mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(response), results])
        return False

    GLib.idle_add(emit)
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    who = _sender_part(sender)
    session = f'{MAIN_OBJ}/session/{who}/{options["session_handle_token"]}'
    if session not in mockobject.objects:
        self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])
    state['session'] = session
    path = f'{MAIN_OBJ}/request/{who}/{options["handle_token"]}'
    return _answer(self, path, 0, {'session_handle': dbus.String(session, variant_level=1)})


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o', sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
    path = f'{MAIN_OBJ}/request/{_sender_part(sender)}/{options["handle_token"]}'
    state['bound'] = [str(s[0]) for s in shortcuts]
    given = []
    for shortcut_id, props in shortcuts:
        if shortcut_id in state['refuse']:
            continue
        given.append((shortcut_id, {'description': props.get('description', ''),
                                    'trigger_description': props.get('preferred_trigger', '')}))
    answer = dbus.Array(given, signature='(sa{sv})', variant_level=1)
    return _answer(self, path, state['bind_response'], {'shortcuts': answer})


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='a{sv}', out_signature='')
def Configure(self, settings):
    if 'refuse' in settings:
        state['refuse'] = [str(s) for s in settings['refuse']]
    if 'bind_response' in settings:
        state['bind_response'] = int(settings['bind_response'])


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='s', out_signature='')
def Activate(self, shortcut_id):
    self.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}',
                    [dbus.ObjectPath(state['session']), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature='sv')])


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='', out_signature='as')
def Bound(self):
    return dbus.Array(state['bound'], signature='s')
