"""What a screen reader sees of a running program, read over AT-SPI.

Used inside scripts/atspi-session.sh. As a command:

    atspi.py dump APP [--timeout S]     prints APP's accessible tree (role 'name' (description))

As a module: find an application, walk and search its tree, press buttons, type, read tables.
Controls are found by role and accessible name: the bridge exports no object names.
"""

import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The per-interface getters used here are deprecated in newer releases but are the ones
# Debian 12's at-spi2-core offers.
warnings.filterwarnings("ignore", category=DeprecationWarning)


class NotFound(Exception):
    pass


def poll(condition, timeout, what, interval=0.1):
    """The first true value of condition() within timeout seconds; NotFound otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except gi.repository.GLib.Error:
            value = None  # the object went away while being read; ask again
        if value:
            return value
        if time.monotonic() > deadline:
            raise NotFound(what)
        time.sleep(interval)


def applications():
    desktop = Atspi.get_desktop(0)
    return [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]


def application(name, timeout=20.0):
    """The registered application whose name is `name` (Qt: the application name)."""

    def look():
        for app in applications():
            if app is not None and app.get_name() == name:
                # Names and states are read fresh each time: nothing here listens for the events
                # that would keep a cache right.
                app.set_cache_mask(Atspi.Cache.NONE)
                return app
        return None

    return poll(look, timeout, "application %r on the accessibility bus" % name)


def children(obj):
    count = obj.get_child_count()
    return [c for c in (obj.get_child_at_index(i) for i in range(count)) if c is not None]


def walk(obj, depth=0):
    """(depth, object) for obj and everything below it, depth first."""
    yield depth, obj
    for child in children(obj):
        yield from walk(child, depth + 1)


def state_names(obj):
    states = obj.get_state_set()
    return {s.value_nick for s in Atspi.StateType.__enum_values__.values() if states.contains(s)}


def has_state(obj, state):
    obj.clear_cache()
    return obj.get_state_set().contains(state)


def describe(obj):
    text = "%s %r" % (obj.get_role_name(), obj.get_name())
    description = obj.get_description()
    if description:
        text += " (%s)" % description
    return text


def dump(root):
    # A hidden control is on the bus too, but a screen reader does not read it out.
    return ["  " * depth + describe(obj) + ("" if showing(obj) else " [hidden]")
            for depth, obj in walk(root)]


def find_all(root, role=None, name=None, predicate=None):
    found = []
    for _, obj in walk(root):
        if role is not None and obj.get_role_name() != role:
            continue
        if name is not None and obj.get_name() != name:
            continue
        if predicate is not None and not predicate(obj):
            continue
        found.append(obj)
    return found


def find(root, role=None, name=None, predicate=None, timeout=10.0):
    """The first matching object below root, waited for."""

    def look():
        matches = find_all(root, role, name, predicate)
        return matches[0] if matches else None

    return poll(look, timeout, "%s %r below %s" % (role, name, describe(root)))


def showing(obj):
    return has_state(obj, Atspi.StateType.SHOWING)


def press(obj):
    """The object's first action (a button's press, a check box's toggle)."""
    action = obj.get_action_iface()
    if action is None or action.get_n_actions() == 0:
        raise NotFound("an action on " + describe(obj))
    return action.do_action(0)


def action_names(obj):
    action = obj.get_action_iface()
    if action is None:
        return []
    return [action.get_action_name(i) for i in range(action.get_n_actions())]


def type_text(obj, text):
    editable = obj.get_editable_text_iface()
    if editable is None:
        raise NotFound("editable text on " + describe(obj))
    return editable.set_text_contents(text)


def text_of(obj):
    text = obj.get_text_iface()
    if text is None:
        return obj.get_name()
    return text.get_text(0, text.get_character_count())


def table_cells(table):
    """The table's cells as rows of accessible objects, read through the table interface."""
    iface = table.get_table_iface()
    if iface is None:
        raise NotFound("a table interface on " + describe(table))
    return [[iface.get_accessible_at(r, c) for c in range(iface.get_n_columns())]
            for r in range(iface.get_n_rows())]


def column_headers(table):
    iface = table.get_table_iface()
    return [(iface.get_column_header(c).get_name() if iface.get_column_header(c) else "")
            for c in range(iface.get_n_columns())]


def main(argv):
    if len(argv) < 3 or argv[1] != "dump":
        print(__doc__)
        return 2
    timeout = 20.0
    if "--timeout" in argv:
        timeout = float(argv[argv.index("--timeout") + 1])
    for line in dump(application(argv[2], timeout)):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
