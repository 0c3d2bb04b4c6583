'''The desktop portal's Screenshot interface, as a python-dbusmock template.

Screenshot and PickColor answer through a Request object with a Response
signal after the method has returned, as the real portal does. The mock's own
interface steers it: Configure({"response": u, "uri": s, "color": (d, d, d)})
sets the next answers (the response 100 refuses the PickColor call itself, as
a portal whose backend has no picker does); Options() gives the options of
the last call. The parameter "late_ms" holds the interface back
(portal_late.py).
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
MAIN_IFACE = 'org.freedesktop.portal.Screenshot'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'

state = {'response': 0, 'uri': '', 'color': (0.0, 0.0, 0.0), 'options': {}}


def load(mock, parameters):
    portal_late.export_version(mock, MAIN_IFACE, 2, parameters)


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def Screenshot(self, parent_window, options, sender=None):
    state['options'] = dict(options)
    path = f'{MAIN_OBJ}/request/{sender[1:].replace(".", "_")}/{options["handle_token"]}'
    if path not in mockobject.objects:
        self.AddObject(path, REQUEST_IFACE, {}, [])
    results = {}
    if state['response'] == 0:
        results['uri'] = dbus.String(state['uri'], variant_level=1)

    def emit():
        mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                            [dbus.UInt32(state['response']), dbus.Dictionary(results, signature='sv')])
        return False

    GLib.idle_add(emit)
    return dbus.ObjectPath(path)


def respond(self, options, sender, results):
    path = f'{MAIN_OBJ}/request/{sender[1:].replace(".", "_")}/{options["handle_token"]}'
    if path not in mockobject.objects:
        self.AddObject(path, REQUEST_IFACE, {}, [])

    def emit():
        mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                            [dbus.UInt32(state['response']), dbus.Dictionary(results, signature='sv')])
        return False

    GLib.idle_add(emit)
    return dbus.ObjectPath(path)


@dbus.service.method(MAIN_IFACE, in_signature='sa{sv}', out_signature='o', sender_keyword='sender')
def PickColor(self, parent_window, options, sender=None):
    state['options'] = dict(options)
    if state['response'] == 100:
        raise dbus.exceptions.DBusException('no colour picker', name='org.freedesktop.DBus.Error.NotSupported')
    results = {}
    if state['response'] == 0:
        results['color'] = dbus.Struct([dbus.Double(c) for c in state['color']], signature='ddd', variant_level=1)
    return respond(self, options, sender, results)


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='a{sv}', out_signature='')
def Configure(self, settings):
    if 'response' in settings:
        state['response'] = int(settings['response'])
    if 'uri' in settings:
        state['uri'] = str(settings['uri'])
    if 'color' in settings:
        state['color'] = tuple(float(c) for c in settings['color'])


@dbus.service.method(dbusmock.MOCK_IFACE, in_signature='', out_signature='a{sv}')
def Options(self):
    return dbus.Dictionary(state['options'], signature='sv')
