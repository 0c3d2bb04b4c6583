#!/usr/bin/python3
# A GTK window with one entry for typing tests: every change of its text is
# written to the file named by the first argument.
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    path = sys.argv[1]
    app = Gtk.Application(application_id="ch.quellix.GtkTippziel")

    def write(entry):
        with open(path, "w", encoding="utf-8") as out:
            out.write(entry.get_text())

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title="GTK-Tippziel")
        window.set_default_size(480, 60)
        entry = Gtk.Entry()
        entry.connect("changed", write)
        window.set_child(entry)
        window.present()
        GLib.idle_add(lambda: print("ready", flush=True) and False)

    app.connect("activate", activate)
    return app.run([sys.argv[0]])


if __name__ == "__main__":
    sys.exit(main())
