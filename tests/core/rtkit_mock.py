'''RealtimeKit for the tests: grants high priority down to MinNiceLevel, or
refuses every request when the parameter "refuse" is true. The calls are
recorded (org.freedesktop.DBus.Mock.GetMethodCalls).'''

import dbus

BUS_NAME = 'org.freedesktop.RealtimeKit1'
MAIN_OBJ = '/org/freedesktop/RealtimeKit1'
MAIN_IFACE = 'org.freedesktop.RealtimeKit1'
SYSTEM_BUS = True


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'MinNiceLevel': dbus.Int32(parameters.get('MinNiceLevel', -15)),
        'MaxRealtimePriority': dbus.Int32(20),
        'RTTimeUSecMax': dbus.Int64(200000),
    })
    if parameters.get('refuse', False):
        code = ('raise dbus.exceptions.DBusException("Operation not permitted", '
                'name="org.freedesktop.DBus.Error.AccessDenied")')
    else:
        code = ''
    mock.AddMethod(MAIN_IFACE, 'MakeThreadHighPriority', 'ti', '', code)
