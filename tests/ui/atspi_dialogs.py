"""The dialogs and the settings panel as a screen reader reads them over AT-SPI.

Run inside scripts/atspi-session.sh with the a11ydialogs program as argument. Prints each
window's tree and fails when a control a user can reach has no name, when a secret is exported
as plain text, or when a window is missing.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
import atspi  # noqa: E402
from atspi import Atspi  # noqa: E402

CONTROL_ROLES = {"push button", "text", "password text", "combo box", "check box", "radio button",
                 "spin button"}

# window name -> controls (role, name) that must be there
EXPECTED = {
    "Confirmation": [("push button", "OK"), ("push button", "Cancel"),
                     ("push button", "Close window")],
    "Change Password": [("password text", "Original Password"),
                        ("password text", "New Password"), ("push button", "OK")],
    "Reboot Schedule": [("radio button", "schedule time"), ("radio button", "disable"),
                        ("radio button", "reciprocal hour"), ("push button", "OK")],
    "Light Controller": [("push button", "Twinkle"), ("push button", "Lighting Form"),
                         ("push button", "Close")],
    "Telnet Setting": [("push button", "Query"), ("push button", "Open"),
                       ("push button", "Close")],
    "Query": [("text", "Find AP")],
    "Base Settings": [("text", "IP Address"), ("password text", "Manage Password"),
                      ("text", "2.4G SSID"), ("password text", "2.4G Wireless Password"),
                      ("password text", "Operation Password"), ("push button", "Apply")],
}

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def labelled_by(obj):
    names = []
    for relation in obj.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def main():
    program = subprocess.Popen([sys.argv[1]])
    try:
        app = atspi.application("a11ydialogs")
        windows = {}
        atspi.poll(lambda: len([w for w in atspi.children(app) if w.get_name() in EXPECTED])
                   == len(EXPECTED), 20, "every window")
        for window in atspi.children(app):
            windows[window.get_name()] = window
            print("--- %s" % atspi.describe(window))
            for line in atspi.dump(window)[1:]:
                print(line)
        for title, controls in EXPECTED.items():
            check(title in windows, "window %r is exported" % title)
            if title not in windows:
                continue
            for role, name in controls:
                found = atspi.find_all(windows[title], role=role, name=name)
                check(bool(found), "%s: %s %r" % (title, role, name))
            for control in atspi.find_all(windows[title], predicate=lambda o: (
                    o.get_role_name() in CONTROL_ROLES and atspi.showing(o))):
                name = control.get_name()
                if control.get_role_name() == "combo box":
                    # A combo box is named by its label; its own name is its current text.
                    name = " ".join(labelled_by(control)) or name
                check(bool(name.strip()), "%s: %s is named" % (title, atspi.describe(control)))
        secret = atspi.find(windows["Change Password"], role="password text",
                            name="Original Password")
        atspi.type_text(secret, "typed-secret")
        count = atspi.poll(lambda: secret.get_text_iface().get_character_count(), 5,
                           "the typed password")
        read = atspi.text_of(secret)
        print("password field after typing: %d characters, read as %r" % (count, read))
        check("typed-secret" not in read, "a typed password is not readable as text")
    finally:
        program.terminate()
        program.wait(10)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
