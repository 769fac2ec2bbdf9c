#!/usr/bin/python3
"""A desktop notification service for the system tests: owns org.freedesktop.Notifications on
the session bus and writes each Notify call to OUT as one JSON object per line.

    notifyservice.py OUT READY    (READY is created once the name is owned)
"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

out_path, ready_path = sys.argv[1], sys.argv[2]
received = 0


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global received
    if method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        received += 1
        with open(out_path, "a", encoding="utf-8") as out:
            out.write(json.dumps({"app": app, "replaces": replaces, "icon": icon,
                                  "summary": summary, "body": body, "actions": actions,
                                  "urgency": hints.get("urgency"), "timeout": timeout}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (received,)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("halvard-test", "halvard", "1", "1.2")))


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call,
                               None, None)


def on_name(connection, name):
    open(ready_path, "w").close()


def on_lost(connection, name):
    sys.exit(1)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.MainLoop().run()
