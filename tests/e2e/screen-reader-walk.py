"""The updater through AT-SPI alone, as a screen reader meets it.

Starts the updater with no controller on a private sim bus, plugs one in, and at every view walks
the application's tree and compares the roles and names of its objects (panels aside) with the
table below; no object that acts may be nameless. UPDATE is clicked through its Action, the
progress bar's Value must rise, a close request during the transfer must bring the quit question
as a dialog with its text and two buttons (Escape answers No), and FINISH, clicked through its
Action, ends the program.

    screen-reader-walk.py <updater> <vtr-device-sim>
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

APPLICATION = "VANTOR UPDATER"
# Failure guards only: each step normally takes well under a second.
STEP_SECONDS = 60

HEAD = [("frame", "VTR Updater"), ("label", "VANTOR UPDATER"), ("push button", "About")]
VIEWS = {
    "Connect": HEAD + [
        ("label", r"1\.8\.7"), ("label", "Updater Firmware"), ("label", "-"), ("label", "Installed Firmware"),
        ("label", "-"), ("label", "Serial Number"), ("image", "Vantor"),
        ("label", r"Please connect your VANTOR and click RESCAN\."),
        ("push button", "RESCAN"), ("push button", "QUIT")],
    "UpdateAvailable": HEAD + [
        ("label", r"1\.8\.7"), ("label", "Updater Firmware"), ("label", r"1\.8\.0"), ("label", "Installed Firmware"),
        ("label", "VT61-000911"), ("label", "Serial Number"), ("image", "Vantor 61"),
        ("label", r"A firmware update is available for your VANTOR\..*click QUIT\."),
        ("push button", "UPDATE"), ("push button", "QUIT")],
    "Updating": HEAD + [
        ("label", r"1\.8\.7"), ("label", "Updater Firmware"), ("label", r"1\.8\.0"), ("label", "Installed Firmware"),
        ("label", "VT61-000911"), ("label", "Serial Number"), ("image", "Vantor 61"),
        ("label", r"Please stand by while your VANTOR is being updated.*"),
        ("progress bar", "Update progress")],
    "Succeeded": HEAD + [
        ("label", r"1\.8\.7"), ("label", "Updater Firmware"), ("label", r"1\.8\.7"), ("label", "Installed Firmware"),
        ("label", "VT61-000911"), ("label", "Serial Number"), ("image", "Vantor 61"),
        ("label", r"The firmware of your VANTOR was successfully updated\."),
        ("push button", "FINISH")],
    "About": HEAD + [
        ("label", r"1\.8\.7"), ("label", "Updater Firmware"), ("label", r"1\.8\.0"), ("label", "Installed Firmware"),
        ("label", "VT61-000911"), ("label", "Serial Number"), ("image", "Vantor 61"),
        ("label", r"A firmware update is available.*"), ("push button", "UPDATE"), ("push button", "QUIT"),
        ("panel", "About"), ("label", "VANTOR UPDATER"), ("label", r"VTR Updater \d+\.\d+\.\d+"),
        ("label", "\u00a9 Kelo"), ("label", "Firmware: .*"), ("label", "Device access: .*"),
        ("label", "User interface: .*"), ("label", "Quality: .*")],
}


def fail(message):
    print("screen-reader-walk: " + message, file=sys.stderr)
    raise SystemExit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail("no " + what + " within %d s" % STEP_SECONDS)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APPLICATION:
            return app
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def frame_objects(app):
    """(role, name) of every object under the frame, panels with no name aside; nothing while the
    tree changes under the walk (an object gone between the listing and the question), as a
    screen reader would simply look again."""
    try:
        frames = [child for child in app if child.getRoleName() == "frame"]
        if not frames:
            return []
        return [(node.getRoleName(), node.name) for node in walk(frames[0])
                if node.getRoleName() != "panel" or node.name]
    except GLib.GError:
        return []


def matches(view, objects):
    expected = VIEWS[view]
    return len(objects) == len(expected) and all(
        role == want_role and re.fullmatch(want_name, name, re.S)
        for (role, name), (want_role, want_name) in zip(objects, expected))


def check_view(app, view):
    objects = wait_for("%s view" % view, lambda: (lambda o: o if matches(view, o) else None)(frame_objects(app)))

    def nameless():
        """[roles of acting objects without a name], or None while the tree changes under the walk."""
        try:
            return [[node.getRoleName() for node in walk(app)
                     if ("Action" in pyatspi.listInterfaces(node) or node.getRoleName() == "push button")
                     and not node.name]]
        except GLib.GError:
            return None

    missing = wait_for("a steady tree in the %s view" % view, nameless)[0]
    if missing:
        fail("a %s in the %s view has no name" % (missing[0], view))
    print("screen-reader-walk: %s: %d objects as expected" % (view, len(objects)))


def find(app, role, name):
    for node in walk(app):
        if node.getRoleName() == role and re.fullmatch(name, node.name, re.S):
            return node
    return None


def click(app, name, role="push button"):
    button = wait_for("%s %s" % (role, name), lambda: find(app, role, name))
    action = button.queryAction()
    if action.getName(0) != "click" or not action.doAction(0):
        fail("%s did not take its click" % name)


def request_close(title):
    """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
    window = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], capture_output=True, text=True,
                            check=True).stdout.split()[0]
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    display = xlib.XOpenDisplay(None)
    event = ClientMessage(type=33, window=int(window), format=32,
                          message_type=xlib.XInternAtom(display, b"WM_PROTOCOLS", 0))
    event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


def main(updater, sim):
    work = tempfile.mkdtemp()
    env = dict(os.environ, XDG_RUNTIME_DIR=work + "/run", KELO_USB_SIM_DIR=work + "/bus", KELO_DEBUG_OUTPUT="1")
    os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
    os.mkdir(env["KELO_USB_SIM_DIR"], 0o700)
    log = open(work + "/updater.log", "w")
    program = subprocess.Popen([updater], env=env, stdout=log, stderr=subprocess.STDOUT)
    unit = None
    try:
        app = wait_for("application named " + APPLICATION, application)
        check_view(app, "Connect")
        # A poll timeout of 1 ms a block makes the transfer last long enough to watch.
        unit = subprocess.Popen([sim, "--bus", env["KELO_USB_SIM_DIR"], "--no-request-lines", "--model", "61",
                                 "--serial", "VT61-000911", "--release", "1.8.0", "--poll-timeout", "1"],
                                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check_view(app, "UpdateAvailable")
        click(app, "About")
        check_view(app, "About")
        # The overlay closes on a click anywhere, which its own action gives.
        click(app, "About", "panel")
        check_view(app, "UpdateAvailable")

        click(app, "UPDATE")
        check_view(app, "Updating")
        bar = find(app, "progress bar", "Update progress")
        values = []
        while len(set(values)) < 2 or values[-1] < 20:
            if program.poll() is not None or find(app, "push button", "FINISH"):
                break
            value = bar.queryValue()
            values.append(value.currentValue)
            if not 0 <= values[-1] <= value.maximumValue == 100:
                fail("the progress value %s lies outside 0 to 100" % values[-1])
            time.sleep(0.05)
        if values != sorted(values) or len(set(values)) < 2:
            fail("the progress value did not rise: %s" % values)
        print("screen-reader-walk: progress values read: %s" % sorted(set(values)))

        request_close("VTR Updater")
        dialog = wait_for("quit question", lambda: next(
            (child for child in app if child.getRoleName() == "dialog"), None))
        texts = [node.queryText().getText(0, -1) for node in walk(dialog) if node.getRoleName() == "label"]
        buttons = [node.name for node in walk(dialog) if node.getRoleName() == "push button"]
        if not any("Do you really want to quit" in text for text in texts) or buttons != ["Yes", "No"]:
            fail("the quit question reads %s with buttons %s" % (texts, buttons))
        print("screen-reader-walk: the quit question is a dialog with buttons %s" % buttons)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("the quit question to go", lambda: all(child.getRoleName() != "dialog" for child in app))

        check_view(app, "Succeeded")
        click(app, "FINISH")
        if program.wait(STEP_SECONDS) != 0:
            fail("the updater ended with status %d" % program.returncode)
        program = None
    except BaseException:
        log.flush()
        print(open(work + "/updater.log").read(), file=sys.stderr)
        raise
    finally:
        for process in (program, unit):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait()


if __name__ == "__main__":
    main(*sys.argv[1:3])
