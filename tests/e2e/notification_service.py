#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop's notification service, for the end-to-end runs: it owns
org.freedesktop.Notifications on the session bus that DBUS_SESSION_BUS_ADDRESS names, answers
Notify as a notification server does (a new id, or the id that replaces_id names), and writes each
Notify and CloseNotification call to the log, one JSON object a line, its "method" naming which. A
test makes it act as the user would:

  Invoke(u id)   on io.github.corvelle.NotificationStandIn: the user clicked the notification
                 (ActionInvoked(id, "default"), then NotificationClosed(id, 2))

It prints "ready" once it owns the name.

  notification_service.py --log FILE

It runs under Debian's python3, which has GLib's introspection (gi).
"""

import argparse
import html
import json
import sys

import gi
from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
INTROSPECTION = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="io.github.corvelle.NotificationStandIn">
    <method name="Invoke"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""


class Service:
    def __init__(self, connection, log):
        self.connection, self.log = connection, log
        self.next_id = 1
        self.shown = set()

    def emit(self, signal, arguments):
        self.connection.emit_signal(None, PATH, INTERFACE, signal, arguments)

    def call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout = parameters.unpack()
            if replaces_id in self.shown:
                notification_id = replaces_id
            else:
                notification_id = self.next_id
                self.next_id += 1
            self.shown.add(notification_id)
            record = {"method": "Notify", "id": notification_id, "app_name": app_name, "replaces_id": replaces_id, "app_icon": app_icon,
                      "summary": summary, "body": body, "body_text": html.unescape(body), "actions": actions,
                      "hints": {key: value for key, value in hints.items() if isinstance(value, (str, int, bool))},
                      "expire_timeout": expire_timeout}
            self.log.write(json.dumps(record) + "\n")
            self.log.flush()
            invocation.return_value(GLib.Variant("(u)", (notification_id,)))
        elif method == "CloseNotification":
            (notification_id,) = parameters.unpack()
            self.log.write(json.dumps({"method": "CloseNotification", "id": notification_id}) + "\n")
            self.log.flush()
            if notification_id in self.shown:
                self.shown.discard(notification_id)
                self.emit("NotificationClosed", GLib.Variant("(uu)", (notification_id, 3)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "corvelle", "1", "1.2")))
        elif method == "Invoke":
            (notification_id,) = parameters.unpack()
            self.emit("ActionInvoked", GLib.Variant("(us)", (notification_id, "default")))
            self.shown.discard(notification_id)
            self.emit("NotificationClosed", GLib.Variant("(uu)", (notification_id, 2)))
            invocation.return_value(None)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--log", required=True, help="where each Notify call is written")
    args = parser.parse_args()
    log = open(args.log, "a")
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    service = Service(connection, log)
    node = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, service.call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print(f"could not own {NAME}", file=sys.stderr, flush=True)
        loop.quit()
    Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
