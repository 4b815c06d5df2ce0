#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Corvelle as a screen reader meets it: the program in an X server of its own (Xvfb), with a
session bus and the desktop's accessibility bus (AT-SPI) started for it and the bus told that a
screen reader runs, driven only through the accessibility interfaces, as Orca drives it: text set
through the editable-text interface and buttons pressed through their actions, no mouse and no
keyboard. From the welcome screen through the phone number, a rejected and then an accepted
code, and the password, to the chat list (loading, then its rows), and refresh; on each screen
the tree is checked: the window a frame named "Corvelle", no nameless container between it and
the content, each field an editable text named by its label (the password's a password text that
does not show it), each button a push button named by its text, the list's items named "title,
preview, N unread", the progress indicator a busy progress bar named for what it waits for, and
the rejection line an alert that is announced (a "showing" event) when it appears.

  screen_reader.py --program corvelle_e2e --fake-tdjson-dir DIR --output DIR [--conversation]

With --conversation, a signed-in account instead: a chat opened by a Toggle on its row, its last
message read by its name ("sender, time: text"), a text set in the field and sent with the Send
button, seen as an item named "You, …", and Back to the list with the chat's row current.

It runs under Debian's python3, which python3-pyatspi installs into.
"""

import argparse
import os
import subprocess
import sys
import warnings
from pathlib import Path

import e2e
from e2e import CHATS, CODE, PASSWORD, PHONE, PHONE_TYPED, STATE_TIMEOUT, Failure, Program, XServer, check, wait_until

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REJECTED_CODE = "11111"
REJECTION_TEXT = "That code is not right. Check it and try again."


class AccessibilityBus:
    """A session bus with the accessibility bus beside it, and the flag that a screen reader sets
    when it starts, as a desktop session with Orca running has them."""

    def __init__(self, folder, x):
        self.log = open(folder / "buses.log", "wb")
        self.processes = []
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                  stdout=subprocess.PIPE, stderr=self.log)
        self.processes.append(daemon)
        address = daemon.stdout.readline().decode().strip()
        check(address, "dbus-daemon gave no address (see buses.log)")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": address, "DISPLAY": x.display}
        # The accessibility library of this process finds the buses through these.
        os.environ.update(self.env)
        self.processes.append(subprocess.Popen([AT_SPI_BUS_LAUNCHER, "--launch-immediately"],
                                               env=os.environ, stdout=self.log, stderr=subprocess.STDOUT))

        def reader_flag_set():
            return subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
                 "variant:boolean:true"], capture_output=True).returncode == 0
        wait_until(reader_flag_set, 10, "the accessibility bus")

    def close(self):
        e2e.end_processes(self.processes)
        self.log.close()


class Reader:
    """What a screen reader does with the tree: it walks it, reads roles, names and states, sets
    text, presses, and hears the events."""

    def __init__(self):
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.Atspi, self.GLib, self.context = Atspi, GLib, GLib.MainContext.default()
        self.pid = None  # the program's, once it runs
        self.heard = []  # (event type, role, name, detail1)
        self.listener = Atspi.EventListener.new(self._hear)
        self.listener.register("object:state-changed:showing")

    def _hear(self, event):
        try:
            self.heard.append((event.type, event.source.get_role_name(), event.source.get_name(), event.detail1))
        except Exception:  # the source may be gone by now
            pass

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, what, find, timeout=STATE_TIMEOUT):
        def found():
            self.pump()
            try:
                return find()
            except self.GLib.GError:
                # A node went away while the tree was being read (the screen is still changing):
                # read it again on the next round.
                return None
        return wait_until(found, timeout, what)

    # -- the tree

    def frame(self):
        """The program's window (which should be a frame), or None."""
        desktop = self.Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == self.pid:
                application.clear_cache()
                windows = self.children(application)
                return windows[0] if windows else None
        return None

    def children(self, node):
        return [child for child in (node.get_child_at_index(i) for i in range(node.get_child_count()))
                if child is not None]

    def walk(self, node, path=()):
        path = (*path, f"{node.get_role_name()} {node.get_name()!r}")
        yield node, path
        for child in self.children(node):
            yield from self.walk(child, path)

    def states(self, node):
        state_set = node.get_state_set()
        return {name for name in ("showing", "editable", "focusable", "busy", "sensitive")
                if state_set.contains(getattr(self.Atspi.StateType, name.upper()))}

    def shown(self, role, name=None):
        """The first showing node of `role` (and `name`) in the window, or None."""
        frame = self.frame()
        if frame is None:
            return None
        for node, _ in self.walk(frame):
            if node.get_role_name() == role and (name is None or node.get_name() == name) \
                    and "showing" in self.states(node):
                return node
        return None

    def expect_screen(self, what, roles_and_names):
        """Waits until every (role, name) shows, then checks the frame and the containers."""
        self.wait(what, lambda: all(self.shown(role, name) for role, name in roles_and_names))
        frame = self.frame()
        check(frame.get_role_name() == "frame" and frame.get_name() == "Corvelle",
              f"{what}: the window is a {frame.get_role_name()} named {frame.get_name()!r}, not a frame named 'Corvelle'")
        for node, path in self.walk(frame):
            # A multi-line field's own parts (Qt's viewport and scroll bar holders) lie inside
            # the field, not between the window and the content.
            if any(step.startswith(("text ", "password text ")) for step in path[:-1]):
                continue
            if node.get_role_name() in ("filler", "panel") and not node.get_name():
                raise Failure(f"{what}: a nameless container stands in the way: {' > '.join(path)}")
        for role, name in roles_and_names:
            node = self.shown(role, name)
            if role == "push button":
                check("focusable" in self.states(node), f"{what}: the button {name!r} cannot take the focus")
        return frame

    def set_text(self, field, text):
        check("EditableText" in field.get_interfaces(), f"the field {field.get_name()!r} takes no text")
        check(self.Atspi.EditableText.set_text_contents(field, text), f"setting the text of {field.get_name()!r} failed")

    def text_of(self, node):
        check("Text" in node.get_interfaces(), f"{node.get_name()!r} has no text to read")
        return self.Atspi.Text.get_text(node, 0, -1)

    def press(self, button):
        Action = self.Atspi.Action
        check("Action" in button.get_interfaces(), f"the button {button.get_name()!r} has no action")
        with warnings.catch_warnings():
            # at-spi2-core 2.46 marks it deprecated and offers nothing else for the name.
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Action.get_action_name(button, i) for i in range(Action.get_n_actions(button))]
        check("Press" in names, f"the button {button.get_name()!r} offers {names}, not Press")
        check(Action.do_action(button, names.index("Press")), f"pressing {button.get_name()!r} failed")


def scenario(cue_file):
    """The sign-in scenario, with the first code rejected and the first chat list request left
    unanswered until the case answers it on its cue (cue_file), so that the rejection line and the
    progress indicator show until acted on."""
    rules = e2e.sign_in_scenario()["rules"]
    rejected = {"request": {"@type": "checkAuthenticationCode"}, "once": True,
                "replies": [{"@type": "error", "code": 400, "message": "PHONE_CODE_INVALID"}]}
    unanswered = {"request": {"@type": "loadChats"}, "once": True, "replies": []}
    return {"rules": [rejected, unanswered, *rules], "cue_file": str(cue_file)}


def row_name(chat):
    title, unread = chat[1], chat[3]
    return f"{title}, {e2e.preview_of(chat)}" + (f", {unread} unread" if unread else "")


def run(args, x, folder):
    bus = AccessibilityBus(folder, x)
    # The reader listens before the program starts, as a screen reader does: Qt's accessibility
    # bridge reads which events have listeners when it starts, and a listener registered while it
    # starts may never hear anything.
    reader = Reader()
    cue_file = folder / "reader-cue.jsonl"
    app = Program(x, args.program, folder, "reader", folder / "data", args.fake_tdjson_dir, scenario(cue_file),
                  extra_env=bus.env)
    try:
        reader.pid = app.process.pid
        reader.expect_screen("the welcome screen", [("label", "Corvelle"), ("push button", "Continue with Telegram"),
                                                    ("push button", "Connection settings")])
        app.wait_for_window()
        app.screenshot("welcome")
        reader.press(reader.shown("push button", "Continue with Telegram"))

        frame = reader.expect_screen("the phone number form", [("text", "Phone number"), ("push button", "Continue"),
                                                               ("push button", "Connection settings")])
        check(frame.get_description() == "Telegram sign-in",
              f"the window's description on the sign-in screen is {frame.get_description()!r}")
        phone = reader.shown("text", "Phone number")
        check("editable" in reader.states(phone), "the phone number field is not editable")
        reader.set_text(phone, PHONE_TYPED)
        reader.press(reader.shown("push button", "Continue"))
        app.wait_for_requests("setAuthenticationPhoneNumber")

        reader.expect_screen("the code form", [("text", "Login code"), ("push button", "Continue")])
        reader.set_text(reader.shown("text", "Login code"), REJECTED_CODE)
        reader.press(reader.shown("push button", "Continue"))
        reader.expect_screen("the rejection line", [("alert", REJECTION_TEXT)])
        # The announcement is an event on the bus, which may come after the tree shows the line.
        announcement = ("object:state-changed:showing", "alert", REJECTION_TEXT, 1)
        try:
            reader.wait("the rejection line's announcement", lambda: announcement in reader.heard, timeout=5)
        except Failure:
            raise Failure(f"the rejection line was not announced; heard {reader.heard}") from None
        app.screenshot("code-rejected")
        reader.set_text(reader.shown("text", "Login code"), CODE)
        reader.press(reader.shown("push button", "Continue"))
        app.wait_for_requests("checkAuthenticationCode", 2)

        password_field = ("password text", "Two-step verification password")
        reader.expect_screen("the password form", [password_field, ("push button", "Continue")])
        password = reader.shown(*password_field)
        reader.set_text(password, PASSWORD)
        shown_text = reader.text_of(password)
        check(PASSWORD.strip() not in shown_text, "the password field shows the password to a reader")
        reader.press(reader.shown("push button", "Continue"))
        app.wait_for_requests("checkAuthenticationPassword")

        app.wait_for_requests("loadChats")
        reader.expect_screen("the chat list loading", [("progress bar", "Loading chats"), ("push button", "Refresh")])
        check("busy" in reader.states(reader.shown("progress bar", "Loading chats")), "the progress bar is not busy")
        app.screenshot("loading")
        rows = [row_name(chat) for chat in CHATS]
        # The first refresh's load brings the chats, and the screen asks once more by itself
        # (five rows do not fill it): three loads. The second refresh is the fourth, with the
        # rows still there.
        for refreshes, loads in ((1, 3), (2, 4)):
            reader.press(reader.shown("push button", "Refresh"))
            app.wait_for_requests("loadChats", loads)
            frame = reader.expect_screen("the chat list", [("list", "Chats"), *(("list item", row) for row in rows)])
            chat_list = reader.shown("list", "Chats")
            items = [item.get_name() for item in reader.children(chat_list) if item.get_role_name() == "list item"]
            check(items == rows, f"after {refreshes} refresh(es), the list's items are {items}, not {rows}")
        check(frame.get_description() == "Chats", f"the window's description on the chat list is {frame.get_description()!r}")
        app.screenshot("chat-list")

        # The first load is answered now, late: a request still waiting when the event loop ends
        # is never ended, and its coroutine stays suspended (LeakSanitizer reports that at exit).
        # Once the fake has taken the cue, the answer is queued ahead of anything the close
        # brings, so the program reads it before it ends.
        first_load = app.requests("loadChats")[0]
        e2e.cue(cue_file, {"@type": "ok", "@extra": first_load["@extra"]})
        wait_until(lambda: not cue_file.exists() and not Path(f"{cue_file}.taken").exists(),
                   STATE_TIMEOUT, "the fake TDLib to take the late answer")
        e2e.expect_clean_exit(app)
        # Counted once the program has ended: the late answer, a refresh's outdated load, brought
        # no load of its own.
        loads = len(app.requests("loadChats"))
        check(loads == 4, f"the list was loaded {loads} times, not 4")
        sent = {r["@type"]: r for r in app.requests()}
        check(sent["setAuthenticationPhoneNumber"].get("phone_number") == PHONE, "the phone number did not arrive trimmed")
        check(sent["checkAuthenticationCode"].get("code") == CODE, "the login code did not arrive as set")
        check(sent["checkAuthenticationPassword"].get("password") == PASSWORD, "the password did not arrive as set")
        e2e.expect_no_secrets(app)
    finally:
        app.finish()
        bus.close()


def list_items(reader, view):
    return [item for item in reader.children(view) if item.get_role_name() == "list item"]


def run_conversation(args, x, folder):
    """A signed-in account's chat opened, read and written to through the accessibility bus
    alone: Toggle on Ann's row opens it; the conversation's list names its last message
    "sender, time: text"; the text set in the field named "Message" and Send pressed sends it,
    and it comes as a list item named "You, …"; Back returns to the chat list with Ann's row
    current."""
    bus = AccessibilityBus(folder, x)
    # Listening before the program starts, as run() does.
    reader = Reader()
    app = Program(x, args.program, folder, "reader-conversation", folder / "data", args.fake_tdjson_dir,
                  e2e.conversation_scenario(), extra_env={**bus.env, "TZ": "UTC"})
    try:
        reader.pid = app.process.pid
        reader.expect_screen("the welcome screen", [("push button", "Continue with Telegram")])
        app.wait_for_window()
        reader.press(reader.shown("push button", "Continue with Telegram"))
        ann_row = "Ann, See you at seven"
        reader.expect_screen("the chat list", [("list", "Chats"), ("list item", ann_row)])
        ann = reader.shown("list item", ann_row)
        Action = reader.Atspi.Action
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [Action.get_action_name(ann, i) for i in range(Action.get_n_actions(ann))]
        check("Toggle" in names, f"Ann's row offers {names}, not Toggle")
        check(Action.do_action(ann, names.index("Toggle")), "Toggle on Ann's row failed")

        # The history comes a page at a time; the list's last item is Ann's last message.
        messages = ("list", "Messages with Ann")
        last = "Ann, 14:02: See you at seven"
        frame = reader.expect_screen("the conversation", [messages, ("text", "Message"), ("push button", "Send"),
                                                          ("push button", "Back")])
        view = reader.shown(*messages)
        reader.wait("the history paged back to its first message",
                    lambda: any(r.get("from_message_id") == 1 for r in app.requests("getChatHistory")))
        names = [item.get_name() for item in list_items(reader, view)]
        check(names and names[-1] == last, f"the conversation's last item is {names[-1:]}, not {last!r}")
        check("You, 09:15: Looks great! Bring the long rope; the topo is at example.org/routes and the gate code is 4172"
              in names, f"your own message is not named \"You, …\" among {names}")
        check(frame.get_description() == "Ann", f"the window's description in the conversation is {frame.get_description()!r}")
        app.screenshot("conversation")

        field = reader.shown("text", "Message")
        check("editable" in reader.states(field), "the message field is not editable")
        reader.set_text(field, e2e.SENT_TEXT)
        reader.press(reader.shown("push button", "Send"))
        app.wait_for_requests("sendMessage")
        sent = app.requests("sendMessage")[0]
        check(sent["input_message_content"]["text"]["text"] == e2e.SENT_TEXT,
              f"sendMessage carried {sent['input_message_content']}, not {e2e.SENT_TEXT!r}")
        mine = f"You, 14:05: {e2e.SENT_TEXT}"
        reader.wait("the sent message as the list's last item",
                    lambda: [item.get_name() for item in list_items(reader, view)][-1:] == [mine])
        names = [item.get_name() for item in list_items(reader, view)]
        check(names.count(mine) == 1, f"the sent message is in the list {names.count(mine)} times")
        reader.wait("the field emptied", lambda: reader.text_of(reader.shown("text", "Message")) == "")
        app.screenshot("sent")

        reader.press(reader.shown("push button", "Back"))
        app.wait_for_requests("closeChat")
        reader.expect_screen("the chat list again", [("list", "Chats"), ("list item", ann_row)])
        ann = reader.shown("list item", ann_row)
        check("focused" in {state.value_nick for state in ann.get_state_set().get_states()},
              "Ann's row is not the current one back in the list")
        e2e.expect_clean_exit(app)
    finally:
        app.finish()
        bus.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", type=Path, required=True, help="corvelle_e2e: the program with test credentials")
    parser.add_argument("--fake-tdjson-dir", type=Path, required=True, help="the fake TDLib's folder")
    parser.add_argument("--output", type=Path, required=True, help="where screenshots and output go")
    parser.add_argument("--conversation", action="store_true", help="a chat opened, read and written to instead")
    args = parser.parse_args()
    folder = args.output / ("screen_reader_conversation" if args.conversation else "screen_reader")
    e2e.shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    x = XServer(folder)
    try:
        (run_conversation if args.conversation else run)(args, x, folder)
    except Failure as failure:
        print(f"FAILED: {failure}\n(screenshots and output: {folder})", file=sys.stderr)
        return 1
    finally:
        x.close()
    print(f"passed (screenshots and output: {folder})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
