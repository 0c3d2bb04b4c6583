'''A stand-in for udisksd on a test's own bus, for python3-dbusmock.

Loop devices are objects only: LoopSetup reads which file the handle
belongs to; the "file system" of an image IMAGE is the folder IMAGE.content
beside it (no such folder: the device has no file system). Mount answers
that folder, Unmount fails while IMAGE.content/.busy exists, Loop.Delete
removes the object. Every call is logged as dbusmock logs calls.
'''

import dbus

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

LOOP_SETUP = '''
import os
fd = args[0].take()
image = os.readlink('/proc/self/fd/%d' % fd)
os.close(fd)
if not args[1].get('read-only', False):
    raise dbus.exceptions.DBusException('read-write', name='org.freedesktop.UDisks2.Error.Failed')
n = 0
while '/org/freedesktop/UDisks2/block_devices/loop%d' % n in objects:
    n += 1
path = '/org/freedesktop/UDisks2/block_devices/loop%d' % n
main = objects['/org/freedesktop/UDisks2']
main.AddObject(path, 'org.freedesktop.UDisks2.Block',
               {'Device': dbus.ByteArray(('/dev/loop%d' % n).encode() + b'\\0'), 'ReadOnly': True}, [])
loop = objects[path]
loop.AddProperties('org.freedesktop.UDisks2.Loop', {'BackingFile': dbus.ByteArray(image.encode() + b'\\0')})
loop.AddMethods('org.freedesktop.UDisks2.Loop', [('Delete', 'a{sv}', '', UDISKS_DELETE)])
content = image + '.content'
if os.path.isdir(content):
    loop.AddProperties('org.freedesktop.UDisks2.Filesystem', {'MountPoints': dbus.Array([], signature='ay')})
    loop.AddMethods('org.freedesktop.UDisks2.Filesystem', [('Mount', 'a{sv}', 's', UDISKS_MOUNT), ('Unmount', 'a{sv}', '', UDISKS_UNMOUNT)])
ret = dbus.ObjectPath(path)
'''

MOUNT = '''
image = bytes(self.props['org.freedesktop.UDisks2.Loop']['BackingFile']).rstrip(b'\\0').decode()
if 'ro' not in args[0].get('options', '').split(','):
    raise dbus.exceptions.DBusException('not read-only', name='org.freedesktop.UDisks2.Error.Failed')
self.props['org.freedesktop.UDisks2.Filesystem']['MountPoints'] = dbus.Array(
    [dbus.ByteArray((image + '.content').encode() + b'\\0')], signature='ay')
ret = image + '.content'
'''

UNMOUNT = '''
import os
image = bytes(self.props['org.freedesktop.UDisks2.Loop']['BackingFile']).rstrip(b'\\0').decode()
if args[0].get('force', False):
    raise dbus.exceptions.DBusException('forced', name='org.freedesktop.UDisks2.Error.Failed')
if os.path.exists(image + '.content/.busy'):
    raise dbus.exceptions.DBusException('target is busy', name='org.freedesktop.UDisks2.Error.DeviceBusy')
self.props['org.freedesktop.UDisks2.Filesystem']['MountPoints'] = dbus.Array([], signature='ay')
'''

DELETE = '''
objects['/org/freedesktop/UDisks2'].RemoveObject(self.path)
'''


def load(mock, parameters):
    # Method code runs with the globals of dbusmock's object module.
    from dbusmock import mockobject
    mockobject.UDISKS_MOUNT = MOUNT
    mockobject.UDISKS_UNMOUNT = UNMOUNT
    mockobject.UDISKS_DELETE = DELETE
    mock.AddObject('/org/freedesktop/UDisks2/Manager', 'org.freedesktop.UDisks2.Manager', {'Version': '2.9.4'},
                   [('LoopSetup', 'ha{sv}', 'o', LOOP_SETUP)])
