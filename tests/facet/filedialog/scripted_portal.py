#!/usr/bin/python3
# A scripted desktop portal file chooser for the file-dialog tests. It owns
# org.freedesktop.portal.Desktop on the session bus, prints "ready", and answers the calls in
# the order of the script's lines:
#   respond CODE [uri=URI] [filter=INDEX] [early]  reply, then send Response CODE with the URI and
#                                                  the INDEX-th filter received (early: the
#                                                  Response goes out before the reply)
#   silent                                         never reply
#   hold                                           reply, never send a Response
#   vanish                                         reply, then leave the bus
# Every call is written to the log: "call METHOD", "parent ...", "title ...", one "option KEY
# VALUE" line per option in key order, "end"; a Close of a request writes "close".
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


def arguments():
    values = dict(zip(sys.argv[1::2], sys.argv[2::2]))
    return values["--log"], values["--script"]


LOG_PATH, SCRIPT_PATH = arguments()
with open(SCRIPT_PATH, encoding="utf-8") as script_file:
    SCRIPT = [line.split() for line in script_file if line.strip()]

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
BUS = dbus.SessionBus()
LOOP = GLib.MainLoop()


def log(lines):
    with open(LOG_PATH, "a", encoding="utf-8") as log_file:
        log_file.write("".join(line + "\n" for line in lines))


def shown_filter(value):
    label, patterns = value
    return str(label) + "=" + ",".join(("" if kind == 0 else "mime:") + str(glob) for kind, glob in patterns)


def shown(key, value):
    if key in ("current_folder", "current_file"):
        return bytes(value).rstrip(b"\0").decode("utf-8", "replace")
    if key == "filters":
        return "|".join(shown_filter(entry) for entry in value)
    if key == "current_filter":
        return shown_filter(value)
    if key == "handle_token":
        token = str(value)
        return "ok" if token and all(c.isalnum() or c == "_" for c in token) else "bad:" + token
    if isinstance(value, dbus.Boolean):
        return "true" if value else "false"
    return str(value)


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        log(["close"])


class FileChooser(dbus.service.Object):
    def __init__(self):
        super().__init__(BUS, PATH)
        self.calls = 0
        self.requests = []

    def answer(self, method, parent, title, options, sender, reply):
        lines = ["call " + method, "parent " + str(parent), "title " + str(title)]
        lines += ["option %s %s" % (key, shown(key, options[key])) for key in sorted(options)]
        log(lines + ["end"])
        step = SCRIPT[self.calls] if self.calls < len(SCRIPT) else ["silent"]
        self.calls += 1
        token = str(options.get("handle_token", "t%d" % self.calls))
        handle = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        request = Request(BUS, handle)
        self.requests.append(request)
        if step[0] == "silent":
            return
        if step[0] == "respond":
            results = {}
            flags = dict(item.split("=", 1) for item in step[2:] if "=" in item)
            if "uri" in flags:
                results["uris"] = dbus.Array([flags["uri"]], signature="s")
            if "filter" in flags:
                label, patterns = options["filters"][int(flags["filter"])]
                results["current_filter"] = dbus.Struct((label, patterns), signature="sa(us)")
            results = dbus.Dictionary(results, signature="sv")
            if "early" in step:
                request.Response(dbus.UInt32(int(step[1])), results)
                reply(dbus.ObjectPath(handle))
            else:
                reply(dbus.ObjectPath(handle))
                GLib.idle_add(lambda: request.Response(dbus.UInt32(int(step[1])), results) and False)
            return
        reply(dbus.ObjectPath(handle))
        if step[0] == "vanish":
            GLib.idle_add(LOOP.quit)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender=None, reply=None, error=None):
        self.answer("OpenFile", parent, title, options, sender, reply)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def SaveFile(self, parent, title, options, sender=None, reply=None, error=None):
        self.answer("SaveFile", parent, title, options, sender, reply)


CHOOSER_OBJECT = FileChooser()
NAME = dbus.service.BusName(PORTAL, BUS)
print("ready", flush=True)
LOOP.run()
