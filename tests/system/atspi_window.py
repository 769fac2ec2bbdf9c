"""The real window on the simulated LAN, driven over AT-SPI as a screen reader user drives it.

Run by tests/system/a11y.sh inside scripts/atspi-session.sh. Starts the window on the operator's
PC, scans, reads every row back from the accessible table and compares it with the simulator's
configuration, checks two rows with the keyboard, reboots them with confirmation and closes the
window. The script then checks which APs the simulator rebooted.

Environment: HALVARD_WINDOW (the executable), SIMLAN (scripts/simlan.sh), LAN_CONFIG (the
simulator's configuration), TIMINGS (HALVARD_TEST_TIMINGS), SYSTEM_TMP (a private folder),
REBOOT_MACS (the APs to check and reboot, space-separated), WEBSERVER_STARTS (0: the copy of
the firmware web server cannot start, so the window's first message says so; otherwise it starts).
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
from atspi import Atspi  # noqa: E402

COLUMN_ID, COLUMN_CHECK, COLUMN_NAME, COLUMN_IP, COLUMN_MAC, COLUMN_INFO = 0, 1, 2, 3, 4, 7

failures = []


def check(what, condition):
    print(("ok: " if condition else "FAILED: ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def expected_aps(config, listen_ms):
    """MAC -> (name, address) of every AP the scan can find: not offline, answering within the
    listening window; the APs behind a relaying AP too."""
    found = {}
    for ap in config["aps"]:
        if ap.get("offline") or int(ap.get("slowMs", 0)) >= listen_ms:
            continue
        # A version 1 AP's discovery answer carries no name.
        name = ap.get("APName", "") if int(ap.get("version", 2)) == 2 else ""
        found[ap["mac"]] = (name, ap["Ipaddr"])
        for behind in ap.get("behind", []):
            if not behind.get("offline"):
                # A relaying AP reports the address and MAC of the APs behind it, not their names.
                found[behind["mac"]] = ("", behind["Ipaddr"])
    return found


def press_key(name):
    code = KEYSYMS[name]
    Atspi.generate_keyboard_event(code, None, Atspi.KeySynthType.SYM)
    time.sleep(0.05)


KEYSYMS = {"Tab": 0xff09, "space": 0x20, "Up": 0xff52, "Down": 0xff54}


def read_rows(table):
    """MAC -> (name, address, description) for every row, as the table interface gives them."""
    iface = table.get_table_iface()
    rows = {}
    for r in range(iface.get_n_rows()):
        mac = iface.get_accessible_at(r, COLUMN_MAC).get_name()
        rows[mac] = (iface.get_accessible_at(r, COLUMN_NAME).get_name(),
                     iface.get_accessible_at(r, COLUMN_IP).get_name(),
                     iface.get_row_description(r), r)
    return rows


def read_controls(table):
    """MAC -> what the drawn controls of its row read as: the ID cell's name, the check box's
    name, the address link's description, the Device Info cell's name and description."""
    iface = table.get_table_iface()
    controls = {}
    for r in range(iface.get_n_rows()):
        cell = lambda column: iface.get_accessible_at(r, column)
        controls[cell(COLUMN_MAC).get_name()] = {
            "row": r,
            "id": cell(COLUMN_ID).get_name(),
            "check": cell(COLUMN_CHECK).get_name(),
            "link": cell(COLUMN_IP).get_description(),
            "info": cell(COLUMN_INFO).get_name(),
            "button": cell(COLUMN_INFO).get_description(),
        }
    return controls


def checked(table, row):
    cell = table.get_table_iface().get_accessible_at(row, COLUMN_CHECK)
    return atspi.has_state(cell, Atspi.StateType.CHECKED)


def dialog_named(app, name, timeout=15.0):
    return atspi.poll(lambda: next((w for w in atspi.children(app) if w.get_name() == name
                                    and atspi.showing(w)), None), timeout, "dialog %r" % name)


def message_of(dialog):
    labels = [o.get_name() for o in atspi.find_all(dialog, role="label") if o.get_name()]
    return " ".join(labels)


def read_and_close(message):
    """The text of a message box, which is then closed with OK."""
    text = message_of(message)
    atspi.press(atspi.find(message, role="push button", name="OK"))
    atspi.poll(lambda: not atspi.showing(message), 10, "the message to close")
    return text


def main():
    config = json.load(open(os.environ["LAN_CONFIG"]))
    timings = os.environ["TIMINGS"]
    listen_ms = int(dict(p.split("=") for p in timings.split(","))["scanListenMs"])
    reboot_macs = os.environ["REBOOT_MACS"].split()
    server_starts = os.environ.get("WEBSERVER_STARTS", "1") != "0"
    private = os.environ["SYSTEM_TMP"]
    for folder in ("tmp", "config"):
        os.makedirs(os.path.join(private, folder), exist_ok=True)
    environment = ["LC_ALL=C.UTF-8", "LANG=C.UTF-8", "LANGUAGE=",
                   "HALVARD_TEST_TIMINGS=" + timings,
                   # Its own instance lock and settings, never a user's.
                   "TMPDIR=" + os.path.join(private, "tmp"),
                   "XDG_CONFIG_HOME=" + os.path.join(private, "config"),
                   # The window draws no OpenGL; without this the xcb plugin loads Mesa's GLX
                   # driver, whose allocation, left at exit, fails the sanitizer build's leak check.
                   "QT_XCB_GL_INTEGRATION=none"]
    log = open(os.path.join(private, "window.log"), "w")
    window = subprocess.Popen([os.environ["SIMLAN"], "exec-pc", "env"] + environment
                              + [os.environ["HALVARD_WINDOW"]], stdout=log, stderr=log)
    try:
        app = atspi.application("Halvard", 30)
        main_window = atspi.poll(lambda: next((w for w in atspi.children(app)
                                               if w.get_name() == "Halvard" and atspi.showing(w)),
                                              None), 20, "the main window")
        # A screen reader announces and switches to frames; a filler is no window to it.
        check("the main window reads as a frame (%s)" % main_window.get_role_name(),
              main_window.get_role() == Atspi.Role.FRAME)
        if not server_starts:
            # The operator learns that the server is missing once its start has been waited for
            # (stopping an earlier run's servers, then webReadyWaitMs), whatever the window is
            # doing: read it first, so that it comes in the way of nothing below.
            text = read_and_close(dialog_named(app, "Message", 60))
            print("the window's first message: %r" % text)
            check("the window says that the firmware web server did not start",
                  text == "The firmware web server did not start on port 9001.")
        print("--- the main window as a screen reader reads it")
        for line in atspi.dump(main_window):
            if "list item" not in line:
                print(line)

        scan = atspi.find(main_window, role="push button", name="Scan")
        check("Scan names its key", "F5" in scan.get_description())
        atspi.press(scan)
        table = atspi.find(main_window, role="table", name="Access points")
        check("the table names the row keys", all(key in table.get_description()
                                                   for key in ("Ctrl+I", "Ctrl+Shift+U")))
        # The toolbar is disabled during the scan and enabled again at its end.
        atspi.poll(lambda: not atspi.has_state(scan, Atspi.StateType.ENABLED), 10,
                   "the scan to start")
        atspi.poll(lambda: atspi.has_state(scan, Atspi.StateType.ENABLED), 60,
                   "the scan to end")
        # Relayed APs announced after the end of the scan come in a little later.
        expected = expected_aps(config, listen_ms)
        try:
            atspi.poll(lambda: len(read_rows(table)) >= len(expected), 15, "every AP's row")
        except atspi.NotFound:
            pass
        rows = read_rows(table)
        print("--- rows as read from the accessible table")
        for mac, (name, address, description, index) in sorted(rows.items(),
                                                                  key=lambda i: i[1][3]):
            print("row %d: description %r; cells: name %r, IP %r, MAC %r"
                  % (index, description, name, address, mac))
        check("one row per AP the simulator runs (%d)" % len(expected),
              set(rows) == set(expected))
        hint = atspi.find(main_window, role="label",
                          predicate=lambda o: o.get_name().startswith("No AP answered the scan"))
        check("the window does not say that no AP answered", not atspi.showing(hint))
        for mac, (name, address) in sorted(expected.items()):
            if mac in rows:
                check("%s reads as %s at %s" % (mac, name, address),
                      rows[mac][:2] == (name, address)
                      and rows[mac][2].startswith("%s, %s, %s, " % (name, address, mac)))

        # The controls drawn in the cells read as what they are: the row's number, the check box
        # with its AP, the link with where it leads, the update button with its key.
        controls = read_controls(table)
        for mac, (name, address) in sorted(expected.items()):
            if mac not in controls:
                continue
            read = controls[mac]
            print("%s controls: %r" % (mac, read))
            check("%s: the ID reads as its row's number" % mac, read["id"] == str(read["row"] + 1))
            check("%s: the check box reads as checking %r" % (mac, name),
                  read["check"] == "Check %s" % name)
            check("%s: the address reads as a link to http://%s" % (mac, address),
                  read["link"] == "Link to http://%s" % address)
            if read["info"] == "Update Firmware":
                check("%s: the update button reads as a button with its key" % mac,
                      read["button"] == "Button, Ctrl+Shift+U")
        check("some row offers the update button",
              any(read["info"] == "Update Firmware" for read in controls.values()))

        # Check the rows by keyboard: the table takes the focus, arrows move, Space checks. There
        # is no window manager on this display to give the window the keyboard: ask X directly.
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Halvard$"],
                             capture_output=True, text=True).stdout.split()
        check("the window is on the display", bool(ids))
        subprocess.run(["xdotool", "windowfocus", ids[0]], check=True)
        atspi.poll(lambda: atspi.has_state(main_window, Atspi.StateType.ACTIVE), 10,
                   "the window to be active")
        # The last toolbar control takes the focus; Tab goes on to the filter row's text, its
        # chosen chip and then the table.
        update = atspi.find(main_window, role="push button", name="Update Firmware")
        update.get_component_iface().grab_focus()
        atspi.poll(lambda: atspi.has_state(update, Atspi.StateType.FOCUSED), 10,
                   "Update Firmware to have the focus")
        press_key("Tab")
        filter_text = atspi.find(main_window, role="text", name="Filter")
        atspi.poll(lambda: atspi.has_state(filter_text, Atspi.StateType.FOCUSED), 10,
                   "the filter text to have the focus")
        press_key("Tab")
        chip = atspi.find(main_window, role="check box", name="All")
        atspi.poll(lambda: atspi.has_state(chip, Atspi.StateType.FOCUSED), 10,
                   "the chosen filter chip to have the focus")
        press_key("Tab")
        # (The bridge reports no focus state for a table; the chip losing it is the sign.)
        atspi.poll(lambda: not atspi.has_state(chip, Atspi.StateType.FOCUSED), 10,
                   "the focus to move on to the table")
        for mac in reboot_macs:
            row = read_rows(table)[mac][3]
            # Up past the first row, then down to the AP's.
            for _ in range(len(rows)):
                press_key("Up")
            for _ in range(row):
                press_key("Down")
            press_key("space")
            atspi.poll(lambda: checked(table, row), 5, "row %d checked" % row)
        others = [r[3] for m, r in read_rows(table).items() if m not in reboot_macs]
        check("exactly the wanted rows are checked",
              all(checked(table, read_rows(table)[m][3]) for m in reboot_macs)
              and not any(checked(table, r) for r in others))
        check_all = atspi.find(main_window, role="check box", name="Check All")
        print("Check All: %s" % ("partly checked"
                                 if atspi.has_state(check_all, Atspi.StateType.INDETERMINATE)
                                 else "checked" if atspi.has_state(check_all,
                                                                   Atspi.StateType.CHECKED)
                                 else "not checked"))

        atspi.press(atspi.find(main_window, role="push button", name="Reboot"))
        confirmation = dialog_named(app, "Confirmation")
        question = message_of(confirmation)
        print("confirmation reads: %r" % question)
        check("the reboot asks first", question == "Are you sure to reboot the devices?")
        atspi.press(atspi.find(confirmation, role="push button", name="OK"))
        # The window's messages after the reboot, each read and closed with OK as they come.
        messages = []
        while True:
            try:
                message = dialog_named(app, "Message", 20 if not messages else 10)
            except atspi.NotFound:
                break
            messages.append(read_and_close(message))
            print("then: %r" % messages[-1])
        # The batch tally once every AP has answered, and nothing before it: sent is not
        # succeeded.
        tally = "Batch reboot: %d of %d APs succeeded." % (len(reboot_macs), len(reboot_macs))
        check("the window reports the reboot by its tally alone", messages == [tally])
        rows = read_rows(table)
        for mac in reboot_macs:
            check("%s reads as being restarted" % mac,
                  rows[mac][2].endswith(", Being restarted"))

        atspi.press(atspi.find(main_window, role="push button", name="Close"))
        window.wait(30)
        check("the window closed", window.returncode == 0)
    except atspi.NotFound as missing:
        check("found %s" % missing, False)
    finally:
        if window.poll() is None:
            window.terminate()
            try:
                window.wait(10)
            except subprocess.TimeoutExpired:
                window.kill()
        log.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
