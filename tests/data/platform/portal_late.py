"""A portal's interface that answers some time after the portal took its
name, as xdg-desktop-portal does on a crowded machine: the template's
parameter "late_ms" holds the interface's properties back for that long."""

import dbus
from gi.repository import GLib


def export_version(mock, interface, version, parameters):
    late = int(parameters.get('late_ms', 0))
    if late <= 0:
        mock.AddProperty(interface, 'version', dbus.UInt32(version))
        return
    # Until then the interface is unknown to the properties' calls.
    mock.props.pop(interface, None)

    def export():
        mock.AddProperty(interface, 'version', dbus.UInt32(version))
        return False

    GLib.timeout_add(late, export)
