#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Corvelle as a user runs it: the built program in an X server of its own (Xvfb), a data
directory of its own (XDG_DATA_HOME), real X input from xdotool, and screenshots of its window
(xwd) to see where it is. Every case keeps its screenshots and the program's output in the
output folder.

  e2e.py CASE --program corvelle_e2e --corvelle corvelle --fake-tdjson-dir DIR --output DIR
  e2e.py installed (--install-from BUILD_DIR | --installed-program PATH) --version VERSION --output DIR

Cases:
  fake_sign_in     the fake TDLib plays a server: welcome, sign-in, the chat list (each row read by
                   OCR), a refresh that changes nothing, then one that brings a new message whose
                   chat moves from the last row to the top, close
  keyboard         the same with key presses alone: Tab, Space and Enter through the welcome
                   screen and the sign-in forms, the arrow keys, Home and End through the chat
                   list (its focused row seen moving), F5 (the focused row kept) and the refresh
                   button's Space
  real_tdlib       the pinned TDLib, offline: the phone form, a number submitted, the connection
                   line read by OCR (tesseract), close, and a second start on the same data
                   directory
  real_tdlib_proxy the pinned TDLib, offline, with a SOCKS5 proxy of the test's own on 127.0.0.1:
                   the connection settings opened from the phone form by a click on their text
                   (found by OCR), the proxy typed in and added with Enter; the proxy hears TDLib's
                   greeting with the login exactly as typed, the connection line reads
                   "Connecting to proxy", and the password appears in no output
  second_instance  a second start while the first runs raises the first window and ends; a
                   killed instance's lock does not block the next start
  closing_restart  a start while the previous copy still closes TDLib waits for it
  exit_signals     SIGTERM, SIGINT and SIGHUP end the program cleanly; a second signal at once
  window_geometry  the window reopens where it closed; a place off the screen gives the default
  scale_2_small_screen
                   a first start at QT_SCALE_FACTOR=2 on a 1024 × 768 screen: the window, read by
                   xwininfo, lies inside the screen, "Continue with Telegram" in it
  kill_cycles      the real TDLib: twenty starts killed (SIGKILL) at random moments, each next
                   start reaching the phone form with no database complaint
  data_folder      a data folder that cannot be made, is read-only (a tmpfs remounted) or whose
                   disk is full (a small tmpfs, filled): the window says so; writable again, it
                   starts
  conversation     a signed-in account: Ann's chat opened with a click, its history paged in
                   (a reply, date lines, formatting, a photo's minithumbnail) and read by OCR; a
                   text typed and sent with Enter, the request carrying exactly that text, and the
                   message painted once
  conversation_keyboard
                   the same with key presses alone: Tab and Down to Ann's row, Enter opens it,
                   type, Enter sends, Esc returns to the list with her row current
  conversation_anchor
                   Ann's chat of 80 messages, 3 unread, opened at 480 and at 1000 pixels wide: the
                   newest message and the "Unread messages" line read on screen by OCR; then, the
                   window shorter, the newest message still there
  notifications    a signed-in account with a session bus and a stand-in notification service
                   (notification_service.py), and the fake TDLib notifying as TDLib does: the
                   unread count in the title; with the window inactive, a message in an unmuted
                   chat makes one notification (the chat's title, the text); in a muted group a
                   plain message none, a mention one; a chat without previews shows "New
                   message", never the text, and its notification closes when the chat is read
                   on the phone; the notification's click opens its chat; then starts with no
                   service on the bus and with no bus at all, each reaching the chat list and
                   opening a chat after a message came
  installed        the program as installed, by `cmake --install` of a build into a folder of its
                   own (--install-from) or by the Debian package (--installed-program, from
                   scripts/package --check): the files, a valid desktop entry and metainfo, the
                   run path; then the installed program's window with the desktop entry's window
                   class and the theme's icon, and TDLib loaded from the installed lib/corvelle

Screens are told apart by what the window shows, not by accessibility queries (screen_reader.py
drives the program through those alone): the one filled button of the welcome screen and of each
sign-in form, the chat list's rows (an avatar, a title, the time and a preview each, a badge
where there are unread messages), a picture that stays still (no spinner), and what the fake
TDLib was asked (its request log).
"""

import argparse
import ctypes
import configparser
import gzip
import hashlib
import json
import os
import random
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

# What the user types. None of it may appear in anything the program prints.
PHONE_TYPED = "  +44 7700 900123 "
PHONE = PHONE_TYPED.strip()
CODE = "52917"
PASSWORD = " c0rrect horse"  # passed on as typed, blanks included
API_HASH = "0123456789abcdef0123456789abcdef"  # corvelle_e2e's (fake) credentials
SECRETS = [PHONE, PHONE.replace(" ", ""), PHONE.replace(" ", "").lstrip("+"), CODE, PASSWORD.strip(), API_HASH]

EXIT_BOUND = 5.0  # seconds from the window's close to the process's end


def seconds_from_environment(name, default):
    """A wait that the test's environment may set (tests/e2e/CMakeLists.txt sets longer ones
    for the sanitized builds), in seconds."""
    value = os.environ.get(name)
    return float(value) if value else default


# How long a case waits for a screen, and for one that the real TDLib brings, before it fails.
# Only a failing case waits that long.
STATE_TIMEOUT = seconds_from_environment("CORVELLE_E2E_STATE_TIMEOUT", 30.0)
REAL_TDLIB_TIMEOUT = seconds_from_environment("CORVELLE_E2E_REAL_TDLIB_TIMEOUT", 60.0)
# Between two captures of the window: a screen counts as settled when two captures this far apart
# match.
POLL_INTERVAL = seconds_from_environment("CORVELLE_E2E_POLL_INTERVAL", 0.25)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(condition, timeout, what, interval=0.2):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# Pictures: xwd's window dumps read into RGB, compared, searched for filled buttons, saved as PNG.


# The chat list's rows: 16-pixel insets, the avatar's circle 48 px across, and at the right a
# column for the time and the badge (20 px across), as wide as the widest time that the rows show.
ROW_INSET = 16
AVATAR_SIZE = 48
BADGE_DIAMETER = 20
TRAILING_WIDTH = 96


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @staticmethod
    def from_xwd(data):
        fields = struct.unpack(">25I", data[:100])
        header_size, version, pixmap_format, depth, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask = fields[14:17]
        colours = fields[19]
        check(version == 7 and pixmap_format == 2 and bits_per_pixel == 32 and depth == 24
              and (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF),
              "xwd gave a picture of a form this reader does not know (a 24-bit screen is expected)")
        start = header_size + colours * 12
        pixels = bytearray()
        for y in range(height):
            pixels += data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        rgb = bytearray(width * height * 3)
        # Each pixel is 0x00RRGGBB in the picture's byte order.
        r, g, b = (2, 1, 0) if byte_order == 0 else (1, 2, 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[r::4], pixels[g::4], pixels[b::4]
        return Picture(width, height, rgb)

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def crop(self, left, top, width, height):
        rows = [self.row(y)[left * 3:(left + width) * 3] for y in range(top, top + height)]
        return Picture(width, height, b"".join(rows))

    def scaled(self, factor):
        """Each pixel as a `factor` × `factor` square: small text reads better for OCR."""
        rows = []
        for y in range(self.height):
            row = self.row(y)
            wide = b"".join(row[i:i + 3] * factor for i in range(0, len(row), 3))
            rows.extend([wide] * factor)
        return Picture(self.width * factor, self.height * factor, b"".join(rows))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def difference(self, other):
        """How many pixels differ (all of them when the sizes differ)."""
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        count = 0
        for y in range(self.height):
            a, b = self.row(y), other.row(y)
            if a != b:
                count += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        return count

    def filled_buttons(self, min_width=40, min_height=16):
        """Boxes (left, top, right, bottom) of areas of one strong colour at least `min_width`
        wide: the filled buttons. Text, outlines, badges and the spinner are all narrower."""
        open_boxes, boxes = [], []
        for y in range(self.height):
            row = self.row(y)
            runs = []
            if row != row[:3] * self.width:
                x = 0
                while x < self.width:
                    colour = row[x * 3:x * 3 + 3]
                    end = x + 1
                    while end < self.width and row[end * 3:end * 3 + 3] == colour:
                        end += 1
                    if end - x >= min_width and max(colour) - min(colour) >= 48:
                        runs.append((x, end - 1, bytes(colour)))
                    x = end
            still_open = []
            for box in open_boxes:
                match = next((run for run in runs if run[2] == box["colour"]
                              and run[0] <= box["right"] and run[1] >= box["left"]), None)
                if match:
                    runs.remove(match)
                    box["left"], box["right"] = min(box["left"], match[0]), max(box["right"], match[1])
                    box["bottom"] = y
                    still_open.append(box)
                else:
                    boxes.append(box)
            for left, right, colour in runs:
                still_open.append({"left": left, "right": right, "top": y, "bottom": y, "colour": colour})
            open_boxes = still_open
        boxes += open_boxes
        # A button's label, and the focus ring inside a focused one, cut its fill into bands of
        # one colour above and below them: bands of (nearly) the same sides, no more than a line
        # of text apart, are one button.
        boxes.sort(key=lambda b: b["top"])
        merged = []
        for box in boxes:
            near = next((m for m in merged if m["colour"] == box["colour"] and box["top"] - m["bottom"] <= 24
                         and abs(box["left"] - m["left"]) <= 8 and abs(box["right"] - m["right"]) <= 8), None)
            if near:
                near["left"], near["right"] = min(near["left"], box["left"]), max(near["right"], box["right"])
                near["bottom"] = max(near["bottom"], box["bottom"])
            else:
                merged.append(dict(box))
        return [(b["left"], b["top"], b["right"], b["bottom"]) for b in merged
                if b["bottom"] - b["top"] + 1 >= min_height]

    def row_tops(self):
        """The top of each of the chat list's rows and their height (the divider under each row
        included), from the full-width lines of one colour other than the background that lie
        between them, all one row's height apart; ([], 0) for a picture with fewer than three rows
        (two dividers) or with rows of unequal heights. The error panel and the empty list's
        message have no dividers and give none either."""
        background = self.pixel(0, self.height - 1)
        dividers = [y for y in range(self.height)
                    if self.row(y) == bytes(self.pixel(0, y)) * self.width and self.pixel(0, y) != background]
        pitches = {b - a for a, b in zip(dividers, dividers[1:])}
        if len(pitches) != 1:
            return [], 0
        pitch = pitches.pop()
        tops = [dividers[0] - pitch + 1] + [y + 1 for y in dividers]
        if tops[0] < 0 or tops[-1] + pitch > self.height:
            return [], 0
        return tops, pitch

    def disc(self, left, right, top, bottom, diameter):
        """The box (left, top, right, bottom) of a disc of one strong colour about `diameter`
        across within the area, with lighter marks (letters, digits) inside it, or None."""
        counts = {}
        for y in range(top, bottom):
            for x in range(left, right):
                colour = self.pixel(x, y)
                if max(colour) - min(colour) >= 48:
                    counts[colour] = counts.get(colour, 0) + 1
        if not counts:
            return None
        fill, count = max(counts.items(), key=lambda item: item[1])
        area = 3.14159 * (diameter / 2) ** 2
        if not 0.5 * area <= count <= area:
            return None
        points = [(x, y) for y in range(top, bottom) for x in range(left, right) if self.pixel(x, y) == fill]
        xs, ys = [x for x, _ in points], [y for _, y in points]
        box = (min(xs), min(ys), max(xs), max(ys))
        if not all(diameter - 4 <= size <= diameter + 2 for size in (box[2] - box[0] + 1, box[3] - box[1] + 1)):
            return None
        marked = any(sum(self.pixel(x, y)) >= sum(fill) + 150
                     for y in range(box[1], box[3] + 1) for x in range(box[0], box[2] + 1))
        return box if marked else None

    def chat_rows(self):
        """What the chat list's rows show, top to bottom, as (avatar, title, time, preview, badge)
        flags, the row's layout being: the avatar, a disc 48 px across with the chat's initials
        in lighter letters, at the left inset and the row's middle; right of it a line of text
        (the title) and below it a second line in a lighter ink (the preview); in the trailing
        column the time, right-aligned on the title's line in an ink lighter than the title's,
        and the unread badge, a disc with lighter digits centred on the preview's line. Rows
        are found by row_tops(); a picture with anything drawn below the last row gives none."""
        tops, pitch = self.row_tops()
        if not tops:
            return []
        background = self.pixel(0, self.height - 1)
        if any(self.row(y) != bytes(background) * self.width for y in range(tops[-1] + pitch, self.height)):
            return []
        text_left = ROW_INSET + AVATAR_SIZE + ROW_INSET
        trailing_left = self.width - ROW_INSET - TRAILING_WIDTH
        right = self.width - ROW_INSET

        def ink_bands(top, bottom, left, right):
            """The runs of lines with anything but the background between `left` and `right`, each
            as [first line, last line, the darkest pixel's brightness, the rightmost inked x]."""
            bands, current = [], None
            for y in range(top, bottom):
                inked = [(sum(self.pixel(x, y)), x) for x in range(left, right) if self.pixel(x, y) != background]
                if not inked:
                    current = None
                    continue
                darkest, rightmost = min(inked)[0], max(x for _, x in inked)
                if current is None:
                    current = [y, y, darkest, rightmost]
                    bands.append(current)
                else:
                    current[1:] = [y, min(current[2], darkest), max(current[3], rightmost)]
            return bands

        rows = []
        for top in tops:
            bottom = top + pitch - 1  # the divider's line excluded (the last row has none)
            avatar_box = self.disc(ROW_INSET - 2, ROW_INSET + AVATAR_SIZE + 2, top, bottom, AVATAR_SIZE)
            avatar = avatar_box is not None and abs((avatar_box[1] + avatar_box[3]) / 2 - (top + bottom) / 2) <= 2
            bands = ink_bands(top, bottom, text_left, trailing_left)
            title = len(bands) >= 1
            preview = len(bands) == 2 and bands[1][2] > bands[0][2]
            time_shown = badge = False
            if title:
                # The time: the first ink in the trailing column, within the title's lines, lighter
                # than the title and reaching the right inset.
                trailing = ink_bands(top, bottom, trailing_left, right + 1)
                time_shown = bool(trailing) and (trailing[0][0] >= bands[0][0] - 2 and trailing[0][1] <= bands[0][1] + 2
                                                 and trailing[0][2] > bands[0][2] and trailing[0][3] >= right - 3)
            if preview:
                badge_box = self.disc(right - 2 * BADGE_DIAMETER, right + 2, top, bottom, BADGE_DIAMETER)
                middle = (bands[1][0] + bands[1][1]) / 2
                badge = (badge_box is not None and badge_box[2] >= right - 2
                         and abs((badge_box[1] + badge_box[3]) / 2 - middle) <= 4)
            rows.append((avatar, title, time_shown, preview, badge))
        return rows

    def save_png(self, path):
        lines = b"".join(b"\0" + self.row(y) for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        Path(path).write_bytes(b"\x89PNG\r\n\x1a\n"
                               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                               + chunk(b"IDAT", zlib.compress(lines, 9)) + chunk(b"IEND", b""))


def centre(box):
    left, top, right, bottom = box
    return (left + right) // 2, (top + bottom) // 2


def same_box(a, b, tolerance=4):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# ---------------------------------------------------------------------------------------------
# The X server and the window manager's one job here: asking a window to close.


class XServer:
    def __init__(self, folder, screen="1280x1024x24"):
        self.log = open(folder / "xvfb.log", "wb")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            # -noreset: by default the server resets when its last client goes, and a program
            # started during the reset cannot connect.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                byte = reader.read(1)
                if not byte:
                    raise Failure("Xvfb did not start (see xvfb.log)")
                number += byte
        self.display = ":" + number.decode().strip()

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()

    def xdotool(self, *arguments, check_status=True):
        result = subprocess.run(["xdotool", *map(str, arguments)], env={**os.environ, "DISPLAY": self.display},
                                capture_output=True, text=True, timeout=30)
        if check_status and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, arguments))} failed: {result.stderr.strip()}")
        return result.stdout

    def windows(self, pid):
        """The visible windows named "Corvelle" of process `pid`."""
        out = self.xdotool("search", "--onlyvisible", "--pid", pid, "--name", "^Corvelle$", check_status=False)
        return [int(line) for line in out.split()]

    def focused_window(self):
        out = self.xdotool("getwindowfocus", "-f", check_status=False).strip()
        return int(out) if out.isdigit() else None

    def focus_root(self):
        """Gives the keyboard focus to the root window, away from every program's window."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = xlib.XOpenDisplay(self.display.encode())
        check(display, "cannot open the X display")
        xlib.XSetInputFocus(display, 1, 1, 0)  # PointerRoot, RevertToPointerRoot, CurrentTime
        xlib.XFlush(display)
        xlib.XCloseDisplay(display)

    def geometry(self, window):
        """(x, y, width, height) of a window, as xdotool reports it."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
    def xprop(self, window, *arguments):
        result = subprocess.run(["xprop", "-id", str(window), "-notype", *arguments],
                                env={**os.environ, "DISPLAY": self.display}, capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, f"xprop failed: {result.stderr.strip()}")
        return result.stdout

    def wm_class(self, window):
        """The window's WM_CLASS: its instance and class names."""
        return re.findall(r'"([^"]*)"', self.xprop(window, "WM_CLASS"))

    def window_icons(self, window):
        """The window's icons (_NET_WM_ICON) as {size: [ARGB of each pixel, row by row]}."""
        out = self.xprop(window, "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON")
        if "=" not in out:
            return {}
        values = [int(value) for value in out.split("=", 1)[1].split(",")]
        icons = {}
        while len(values) >= 2:
            width, height = values[0], values[1]
            icons[(width, height)] = values[2:2 + width * height]
            values = values[2 + width * height:]
        return icons

    def capture(self, window):
        data = subprocess.run(["xwd", "-silent", "-id", str(window)], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, timeout=30).stdout
        return Picture.from_xwd(data) if len(data) > 100 else None

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does when the user closes a window."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        display = xlib.XOpenDisplay(self.display.encode())
        check(display, "cannot open the X display")
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
        xlib.XCloseDisplay(display)


# ---------------------------------------------------------------------------------------------
# One run of the program.


class Program:
    def __init__(self, x, executable, folder, name, data_home, fake_tdjson_dir=None, scenario=None, extra_env=None):
        self.x, self.folder, self.name = x, folder, name
        self.output_path = folder / f"{name}-output.txt"
        self.request_log = folder / f"{name}-requests.jsonl"
        self.shots = 0
        self.window = None
        self.last = None
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "QT_QPA_PLATFORM")}
        runtime_dir = folder / "runtime"
        runtime_dir.mkdir(mode=0o700, exist_ok=True)
        env.update(DISPLAY=x.display, QT_QPA_PLATFORM="xcb", XDG_DATA_HOME=str(data_home),
                   XDG_CONFIG_HOME=str(data_home) + "-config", XDG_RUNTIME_DIR=str(runtime_dir))
        env.update(extra_env or {})
        if fake_tdjson_dir:
            env["LD_LIBRARY_PATH"] = str(fake_tdjson_dir)
        elif "CORVELLE_TDLIB_DIR" in os.environ:
            # A sanitized build finds no TDLib by its run path: the sanitizer's dlopen interceptor
            # is then the caller, and its run path is not the program's. scripts/test names the
            # program's own folder instead.
            env["LD_LIBRARY_PATH"] = os.environ["CORVELLE_TDLIB_DIR"]
        self.request_log_used = scenario is not None
        if scenario is not None:
            scenario_path = folder / f"{name}-scenario.json"
            self.request_log.unlink(missing_ok=True)
            scenario_path.write_text(json.dumps({"request_log": str(self.request_log), **scenario}, indent=1))
            env["FAKE_TDJSON_SCENARIO"] = str(scenario_path)
        self.output = open(self.output_path, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(executable)], env=env, stdout=self.output, stderr=subprocess.STDOUT)

    # -- what it shows and what it was asked

    def wait_for_window(self, timeout=STATE_TIMEOUT):
        def found():
            check(self.process.poll() is None, f"{self.name} ended early with status {self.process.returncode}")
            windows = self.x.windows(self.process.pid)
            return windows[-1] if windows else None
        self.window = wait_until(found, timeout, f"the window of {self.name}")
        # No window manager gives it the focus, so it is given directly, once.
        self.x.xdotool("windowfocus", "--sync", self.window)
        return self.window

    def capture(self):
        picture = self.x.capture(self.window)
        check(picture is not None, "xwd could not capture the window")
        return picture

    def wait_to_read(self, what, read, timeout=STATE_TIMEOUT):
        """Waits for a settled picture (one that the capture before it matches, a blinking text
        cursor aside, so that nothing moves any more) of which `read(picture)` gives something,
        and returns the picture and what it gave. Only settled pictures are read, and each
        picture once: one equal to a picture read before (the same screen, or the cursor's other
        phase) is not read again, as reading may take OCR's time."""
        previous = None
        read_before = set()

        def settled():
            nonlocal previous
            check(self.process.poll() is None, f"{self.name} ended with status {self.process.returncode}")
            picture = self.capture()
            still = previous is not None and picture.difference(previous) <= 60
            previous = picture
            digest = hashlib.blake2b(picture.rgb, digest_size=16).digest()
            if not still or digest in read_before:
                return None
            read_before.add(digest)
            reading = read(picture)
            return (picture, reading) if reading else None
        try:
            self.last, reading = wait_until(settled, timeout, what, interval=POLL_INTERVAL)
        except Failure:
            # What the window showed instead, for whoever reads the failure.
            if previous is not None:
                self.screenshot("timed-out", previous)
            raise
        return self.last, reading

    def wait_for_screen(self, what, condition, timeout=STATE_TIMEOUT):
        """Waits for a settled picture for which `condition(picture)` holds (wait_to_read), and
        returns it."""
        return self.wait_to_read(what, condition, timeout)[0]

    def wait_for_chat_list(self, what, chats=None):
        """Waits for the rows of `chats` (CHATS by default), in that order: each with its avatar,
        title, time and preview, and a badge where the chat has unread messages. On a time-out,
        says what the last picture showed instead."""
        expected = [(True, True, True, True, chat[3] > 0) for chat in (chats or CHATS)]
        seen = []

        def rows_shown(picture):
            seen[:] = picture.chat_rows()
            return seen == expected
        try:
            return self.wait_for_screen(what, rows_shown)
        except Failure as failure:
            raise Failure(f"{failure}; the window showed the rows {seen} (avatar, title, time, preview, badge), "
                          f"not {expected}") from None

    def screenshot(self, step, picture=None):
        self.shots += 1
        path = self.folder / f"{self.name}-{self.shots:02d}-{step}.png"
        (picture or self.capture()).save_png(path)
        return path

    def requests(self, of_type=None):
        if not self.request_log.exists():
            return []
        requests = [json.loads(line) for line in self.request_log.read_text().splitlines() if line.strip()]
        return [r for r in requests if of_type is None or r.get("@type") == of_type]

    def wait_for_requests(self, of_type, count=1, timeout=STATE_TIMEOUT):
        wait_until(lambda: len(self.requests(of_type)) >= count, timeout, f"{count} {of_type} request(s)")

    # -- input

    def click(self, x, y):
        self.x.xdotool("mousemove", "--window", self.window, x, y, "click", "1")

    def type(self, text):
        self.x.xdotool("type", "--delay", "40", "--", text)

    def key(self, *keys):
        """Presses and releases each key (as xdotool names them: Tab, space, Return, F5...) in
        turn, into the window that has the focus."""
        self.x.xdotool("key", "--delay", "60", *keys)

    def fill_in(self, form_button, text):
        """Types into the form's field, which lies just above its button, and presses the button.
        Gives the picture of the filled-in form."""
        x, _ = centre(form_button)
        self.click(x, form_button[1] - 16 - 24)
        before = self.capture()
        self.type(text)
        typed = self.wait_for_screen("the typed text", lambda p: p.difference(before) > 0)
        self.screenshot("typed", typed)
        self.click(*centre(form_button))
        return typed

    # -- the end

    def close_window(self):
        """Closes the window as a user does and gives the exit status and the seconds to the end."""
        closed_at = time.monotonic()
        self.x.request_close(self.window)
        try:
            status = self.process.wait(EXIT_BOUND + 25)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise Failure(f"{self.name} still ran {EXIT_BOUND + 25:.0f} s after its window was closed")
        seconds = time.monotonic() - closed_at
        print(f"{self.name}: exit status {status}, {seconds:.2f} s after the window was closed")
        return status, seconds

    def finish(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()

    def printed(self):
        return self.output_path.read_text(errors="replace")


def expect_clean_exit(program):
    status, seconds = program.close_window()
    check(status == 0, f"{program.name} ended with status {status}; it printed:\n{program.printed()}")
    check(seconds <= EXIT_BOUND, f"{program.name} took {seconds:.1f} s to end after its window was closed")


def expect_no_secrets(program, secrets=SECRETS):
    printed = program.printed()
    for secret in secrets:
        check(secret not in printed, f"{program.name} printed a secret ({len(secret)} characters) in {program.output_path}")


CONNECTION_LINES = ("Waiting for network", "Connecting")


def connection_line(program, picture, lines=CONNECTION_LINES):
    """Which of `lines` the strip under the application bar shows, read by tesseract, or None."""
    strip = picture.crop(0, 64, picture.width, 24).scaled(4)
    path = program.folder / f"{program.name}-connection-line.png"
    strip.save_png(path)
    read = subprocess.run(["tesseract", str(path), "-", "--psm", "7"], capture_output=True, text=True).stdout
    return next((line for line in lines if line in read), None)


def text_box(program, picture, *words):
    """Where tesseract reads `words` one after another in the picture: the box (left, top, right,
    bottom) around them, in the picture's pixels, or None."""
    path = program.folder / f"{program.name}-words.png"
    picture.scaled(2).save_png(path)
    tsv = subprocess.run(["tesseract", str(path), "-", "--psm", "11", "tsv"], capture_output=True, text=True).stdout
    found = []
    for line in tsv.splitlines()[1:]:
        fields = line.split("\t")
        if len(fields) == 12 and fields[11].strip():
            left, top, width, height = (int(value) // 2 for value in fields[6:10])
            found.append((fields[11].strip(), (left, top, width, height)))
    for start in range(len(found) - len(words) + 1):
        run = found[start:start + len(words)]
        if [word for word, _ in run] == list(words):
            left = min(box[0] for _, box in run)
            top = min(box[1] for _, box in run)
            right = max(box[0] + box[2] for _, box in run)
            bottom = max(box[1] + box[3] for _, box in run)
            return left, top, right, bottom
    return None


def one_button(picture):
    buttons = picture.filled_buttons()
    return buttons[0] if len(buttons) == 1 else None


# ---------------------------------------------------------------------------------------------
# The fake server's script.


def authorization_state(state):
    return {"@type": "updateAuthorizationState", "authorization_state": {"@type": state}}


def text_content(text):
    return {"@type": "messageText", "text": {"@type": "formattedText", "text": text}}


# The main chat list, top to bottom: (id, title, last message's content, unread count, order).
# The rows are sorted by order, highest first. What each row's preview reads is in PREVIEWS.
CHATS = [
    (-1001, "Project group", {"@type": "messagePhoto", "caption": {"@type": "formattedText", "text": ""}}, 3, 500),
    (42, "Ann", text_content("See you at seven?"), 1, 400),
    (-1002, "Climbing club", text_content("Route setting moved to Thursday"), 12, 300),
    (77, "Ben", text_content("Thanks, got it"), 0, 200),
    (78, "Clara", text_content("The slides are in the folder"), 0, 100),
]
PREVIEWS = {-1001: "Photo"}
MESSAGE_DATE = 1700000000  # the last messages' time; the rows show it as a date


def preview_of(chat):
    chat_id, _, content, _, _ = chat
    return PREVIEWS.get(chat_id) or content["text"]["text"]


def chat_type(chat_id):
    if chat_id > 0:
        return {"@type": "chatTypePrivate", "user_id": chat_id}
    return {"@type": "chatTypeSupergroup", "supergroup_id": -1000 - chat_id, "is_channel": False}


def main_position(order):
    return [{"@type": "chatPosition", "list": {"@type": "chatListMain"}, "order": str(order), "is_pinned": False}]


def last_message(chat_id, message_id, content, date=MESSAGE_DATE):
    return {"@type": "message", "id": message_id, "chat_id": chat_id, "date": date, "is_outgoing": False,
            "content": content}


def new_chat_update(chat):
    chat_id, title, content, unread, order = chat
    return {"@type": "updateNewChat",
            "chat": {"@type": "chat", "id": chat_id, "type": chat_type(chat_id), "title": title,
                     "positions": main_position(order), "last_message": last_message(chat_id, 9, content),
                     "unread_count": unread}}


# A new message in Clara's chat, the last row, which takes it to the top (the highest order).
LIVE_CHAT = (78, "Clara", text_content("Lunch moved to noon"), 0, 600)
LIVE_UPDATE = {"@type": "updateChatLastMessage", "chat_id": LIVE_CHAT[0],
               "last_message": last_message(LIVE_CHAT[0], 10, LIVE_CHAT[2], MESSAGE_DATE + 3600),
               "positions": main_position(LIVE_CHAT[4])}


def sign_in_scenario(later_loads=()):
    """The sign-in forms each answered with the new state first, then the "ok", as TDLib sends them;
    then the chat list: the first loadChats brings every chat of CHATS as an update before its
    "ok"; each later one finds nothing more (TDLib's 404), after the updates that `later_loads` lists for it, the second loadChats first."""
    not_found = {"@type": "error", "code": 404, "message": "Not Found"}
    rules = [
        {"request": {"@type": "setLogVerbosityLevel"},
         "replies": [authorization_state("authorizationStateWaitTdlibParameters"), {"@type": "ok"}]},
        {"request": {"@type": "setTdlibParameters"},
         "replies": [authorization_state("authorizationStateWaitPhoneNumber"), {"@type": "ok"}]},
        {"request": {"@type": "setAuthenticationPhoneNumber"},
         "replies": [authorization_state("authorizationStateWaitCode"), {"@type": "ok"}]},
        {"request": {"@type": "checkAuthenticationCode"},
         "replies": [authorization_state("authorizationStateWaitPassword"), {"@type": "ok"}]},
        {"request": {"@type": "checkAuthenticationPassword"},
         "replies": [authorization_state("authorizationStateReady"), {"@type": "ok"}]},
        {"request": {"@type": "loadChats", "chat_list": {"@type": "chatListMain"}}, "once": True,
         "replies": [*map(new_chat_update, CHATS), {"@type": "ok"}]},
    ]
    for updates in later_loads:
        rules.append({"request": {"@type": "loadChats"}, "once": True, "replies": [*updates, not_found]})
    rules.append({"request": {"@type": "loadChats"}, "replies": [not_found]})
    return {"rules": rules}


# ---------------------------------------------------------------------------------------------
# The cases.


def case_fake_sign_in(args, x, folder):
    # Loads: the first, the screen's own second, the refresh button's, and Ctrl+R's with the new message.
    scenario = sign_in_scenario(later_loads=[[], [], [LIVE_UPDATE]])
    app = Program(x, args.program, folder, "fake", folder / "data", args.fake_tdjson_dir, scenario)
    try:
        app.wait_for_window()
        welcome = app.wait_for_screen("the welcome screen", one_button)
        app.screenshot("welcome", welcome)
        welcome_button = one_button(welcome)
        check(not app.requests(), "TDLib was used before the user asked to sign in")

        app.click(*centre(welcome_button))
        app.wait_for_requests("setTdlibParameters")
        phone_form = app.wait_for_screen(
            "the phone number form", lambda p: one_button(p) and not same_box(one_button(p), welcome_button))
        app.screenshot("phone-form", phone_form)
        form_button = one_button(phone_form)

        forms = [(PHONE_TYPED, "setAuthenticationPhoneNumber", "code-form"),
                 (CODE, "checkAuthenticationCode", "password-form"),
                 (PASSWORD, "checkAuthenticationPassword", None)]
        for text, request, next_form in forms:
            before = app.fill_in(form_button, text)
            app.wait_for_requests(request)
            if next_form:
                # A button again, over a new, empty field with another label (the forms differ in
                # what they offer besides, so the button need not stay where it was).
                shown = app.wait_for_screen(
                    f"the {next_form}", lambda p: one_button(p) and p.difference(before) > 150)
                app.screenshot(next_form, shown)
                form_button = one_button(shown)

        # The first loadChats brings the chats. Five rows do not fill the window, so the screen
        # asks once more by itself, and TDLib's 404 says that there are no more: two in all.
        app.wait_for_requests("loadChats", 2)
        chat_list = app.wait_for_chat_list("the chat list")
        app.screenshot("chat-list", chat_list)
        regions = row_regions(chat_list)
        heights = {bottom - top + 2 for top, bottom in regions}
        check(heights == {72}, f"the rows are {heights} px high, not 72 (a row with a preview)")
        for index, chat in enumerate(CHATS):
            read = row_text(app, chat_list, regions[index], f"row-{index}")
            check(words(chat[1]) in read and words(preview_of(chat)) in read,
                  f"row {index} reads {read!r}, not the title {chat[1]!r} and the preview {preview_of(chat)!r}")
        loads = app.requests("loadChats")
        check(len(loads) == 2, f"the list was loaded {len(loads)} times once it showed, not twice")

        # Refresh: the icon in the application bar's right end, before the menu's. TDLib has
        # nothing more, and the rows stay as they were.
        app.click(chat_list.width - 28 - 48, 32)
        app.wait_for_requests("loadChats", 3)
        refreshed = app.wait_for_chat_list("the refreshed chat list")
        app.screenshot("chat-list-refreshed", refreshed)
        check(not marked_rows(refreshed, chat_list, regions), "the rows changed on a refresh that brought nothing")

        # Ctrl+R refreshes as well; this time Clara's new message arrives with it, and her chat,
        # the last row, moves to the top with its new preview, the others one row down.
        app.key("ctrl+r")
        app.wait_for_requests("loadChats", 4)
        moved = [LIVE_CHAT, *CHATS[:-1]]
        live = app.wait_for_chat_list("Clara's chat at the top", moved)
        app.screenshot("chat-list-live", live)
        read = row_text(app, live, regions[0], "row-0-live")
        check(words(LIVE_CHAT[1]) in read and words(preview_of(LIVE_CHAT)) in read,
              f"the top row reads {read!r}, not {LIVE_CHAT[1]!r} with {preview_of(LIVE_CHAT)!r}")
        for index in range(1, len(CHATS)):
            top, bottom = regions[index]
            was_top, _ = regions[index - 1]
            check(all(live.row(top + y) == chat_list.row(was_top + y) for y in range(bottom - top + 1)),
                  f"row {index} after the move is not the row {index - 1} of before")
        check(all(load.get("chat_list") == {"@type": "chatListMain"} and load.get("limit") == 50
                  for load in app.requests("loadChats")),
              f"the loads asked for other than 50 chats of the main list: {app.requests('loadChats')}")

        expect_clean_exit(app)
        sent = {r["@type"]: r for r in app.requests()}
        check(sent["setAuthenticationPhoneNumber"].get("phone_number") == PHONE, "the phone number did not arrive trimmed")
        check(sent["checkAuthenticationCode"].get("code") == CODE, "the login code did not arrive as typed")
        check(sent["checkAuthenticationPassword"].get("password") == PASSWORD, "the password did not arrive as typed")
        check(app.requests()[-1].get("@type") == "close", "TDLib was not asked to close the client last")
        expect_no_secrets(app)
    finally:
        app.finish()


def row_regions(picture):
    """(top, bottom) of each of the chat list's rows, without the divider under it, from a picture
    of the list in which no row is marked; found as chat_rows() finds them."""
    tops, pitch = picture.row_tops()
    check(tops, "the picture shows no rows of the chat list")
    return [(top, top + pitch - 2) for top in tops]


def row_text(program, picture, region, name):
    """The words that tesseract reads in a row's text column (title and preview, the time and
    the badge left out), lower-cased, as one string."""
    top, bottom = region
    left = ROW_INSET + AVATAR_SIZE + ROW_INSET
    path = program.folder / f"{program.name}-{name}.png"
    picture.crop(left, top, picture.width - ROW_INSET - TRAILING_WIDTH - left, bottom - top + 1).scaled(3).save_png(path)
    read = subprocess.run(["tesseract", str(path), "-", "--psm", "6"], capture_output=True, text=True).stdout
    return " ".join(re.findall(r"[a-z0-9]+", read.lower()))


def words(text):
    return " ".join(re.findall(r"[a-z0-9]+", text.lower()))


def marked_rows(picture, unmarked, regions):
    """The rows whose region differs from the same region of the unmarked picture."""
    return [i for i, (top, bottom) in enumerate(regions)
            if any(picture.row(y) != unmarked.row(y) for y in range(top, bottom + 1))]


def differing_box(picture, other):
    """The smallest box (left, top, right, bottom) holding every pixel in which two pictures of
    the same size differ, or None."""
    xs, ys = [], []
    for y in range(picture.height):
        a, b = picture.row(y), other.row(y)
        if a != b:
            ys.append(y)
            xs += [i // 3 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
    return (min(xs), min(ys), max(xs), max(ys)) if ys else None


def inside(box, outer):
    return outer[0] <= box[0] and outer[1] <= box[1] and box[2] <= outer[2] and box[3] <= outer[3]


def case_keyboard(args, x, folder):
    app = Program(x, args.program, folder, "keyboard", folder / "data", args.fake_tdjson_dir, sign_in_scenario())
    try:
        app.wait_for_window()
        welcome = app.wait_for_screen("the welcome screen", one_button)
        app.screenshot("welcome", welcome)
        welcome_button = one_button(welcome)

        # "Continue with Telegram" has the focus from the start, and shows it: Tab moves the ring
        # from the button to "Connection settings" under it, and Tab again brings the screen back
        # to how it started.
        # The box found spans the pill's width from its top; the pill is 40 pixels high.
        left, top, right, _ = welcome_button
        pill = (left - 2, top - 2, right + 2, top + 41)
        app.key("Tab")
        on_settings = app.wait_for_screen("connection settings with the focus", lambda p: p.difference(welcome) > 0)
        app.screenshot("welcome-settings-focused", on_settings)
        changed = differing_box(on_settings, welcome)
        check(changed and pill[1] <= changed[1] <= pill[3] and changed[3] > pill[3],
              f"the first Tab changed {changed}, not the button {pill} and what lies under it")
        app.key("Tab")
        focused = app.wait_for_screen("the welcome button with the focus", lambda p: p.difference(on_settings) > 0)
        app.screenshot("welcome-focused", focused)
        check(focused.difference(welcome) == 0,
              f"Tab back to the button changed {differing_box(focused, welcome)} of the welcome screen as it started")
        check(not app.requests(), "TDLib was used before the user asked to sign in")
        app.key("space")
        app.wait_for_requests("setTdlibParameters")
        form = app.wait_for_screen(
            "the phone number form", lambda p: one_button(p) and not same_box(one_button(p), welcome_button))
        app.screenshot("phone-form", form)

        # Each form gives its field the focus: type, then Enter in the field continues the form;
        # the first form is continued from its button instead (Tab to "Continue", Enter).
        forms = [(PHONE_TYPED, "setAuthenticationPhoneNumber", "code-form"),
                 (CODE, "checkAuthenticationCode", "password-form"),
                 (PASSWORD, "checkAuthenticationPassword", None)]
        for index, (text, request, next_form) in enumerate(forms):
            app.type(text)
            typed = app.wait_for_screen(f"the text typed into the field of the form before {request}",
                                        lambda p: p.difference(form) > 0)
            app.screenshot("typed", typed)
            if index == 0:
                app.key("Tab", "Return")
            else:
                app.key("Return")
            app.wait_for_requests(request)
            check(len(app.requests(request)) == 1, f"{request} went {len(app.requests(request))} times")
            if next_form:
                form = app.wait_for_screen(
                    f"the {next_form}", lambda p: one_button(p) and p.difference(typed) > 150)
                app.screenshot(next_form, form)

        app.wait_for_requests("loadChats", 2)
        chat_list = app.wait_for_chat_list("the chat list")
        app.screenshot("chat-list", chat_list)
        regions = row_regions(chat_list)
        check(len(regions) == len(CHATS), f"found {len(regions)} rows, not {len(CHATS)}")
        # The bar's buttons at its right end: Refresh, then the menu.
        menu_box = (chat_list.width - 8 - 40, 12, chat_list.width - 8 - 1, 51)
        refresh_box = (menu_box[0] - 48, 12, menu_box[2] - 48, 51)

        # Tab: the refresh button in the bar, the menu's, the search field, then the list, whose
        # first row is marked.
        app.key("Tab")
        on_refresh = app.wait_for_screen("the refresh button with the focus", lambda p: p.difference(chat_list) > 0)
        changed = differing_box(on_refresh, chat_list)
        check(changed and inside(changed, refresh_box),
              f"the first Tab on the chat list changed {changed}, not the refresh button {refresh_box} alone")
        app.key("Tab")
        on_menu = app.wait_for_screen("the menu button with the focus", lambda p: p.difference(on_refresh) > 0)
        changed = differing_box(on_menu, on_refresh)
        check(changed and inside(changed, (refresh_box[0], 12, menu_box[2], 51)),
              f"the second Tab changed {changed}, not the bar's two buttons alone")
        app.key("Tab")
        on_search = app.wait_for_screen("the search field with the focus",
                                        lambda p: p.difference(on_menu) > 0 and not marked_rows(p, chat_list, regions))
        steps = [("Tab", 0), ("Down", 1), ("Down", 2), ("End", len(CHATS) - 1), ("Up", len(CHATS) - 2), ("Home", 0),
                 ("Down", 1)]
        previous = on_search
        for key, row in steps:
            app.key(key)
            shown = app.wait_for_screen(f"row {row} marked after {key}",
                                        lambda p: marked_rows(p, chat_list, regions) == [row] and p.difference(previous) > 0)
            app.screenshot(f"row-{row}-focused", shown)
            previous = shown

        # F5 refreshes; the list stays, and so does its marked row.
        app.key("F5")
        app.wait_for_requests("loadChats", 3)
        refreshed = app.wait_for_screen("the list refreshed by F5", lambda p: marked_rows(p, chat_list, regions) == [1])
        app.screenshot("refreshed-by-f5", refreshed)
        check(not refreshed.difference(previous), "the list with its marked row changed on a refresh that brought nothing")

        # Tab leaves the list for the refresh button; Space presses it.
        app.key("Tab")
        app.wait_for_screen("the refresh button with the focus again",
                            lambda p: not marked_rows(p, chat_list, regions) and p.difference(chat_list) > 0)
        app.key("space")
        app.wait_for_requests("loadChats", 4)
        app.screenshot("refreshed-by-space", app.wait_for_chat_list("the list refreshed by the button"))

        expect_clean_exit(app)
        sent = {r["@type"]: r for r in app.requests()}
        check(sent["setAuthenticationPhoneNumber"].get("phone_number") == PHONE, "the phone number did not arrive trimmed")
        check(sent["checkAuthenticationCode"].get("code") == CODE, "the login code did not arrive as typed")
        check(sent["checkAuthenticationPassword"].get("password") == PASSWORD, "the password did not arrive as typed")
        expect_no_secrets(app)
    finally:
        app.finish()


def run_real_tdlib(args, x, folder, name, data_home):
    app = Program(x, args.program, folder, name, data_home)
    try:
        app.wait_for_window()
        welcome = app.wait_for_screen("the welcome screen", one_button)
        app.screenshot("welcome", welcome)
        welcome_button = one_button(welcome)
        app.click(*centre(welcome_button))
        phone_form = app.wait_for_screen(
            "the phone number form", lambda p: one_button(p) and not same_box(one_button(p), welcome_button),
            timeout=REAL_TDLIB_TIMEOUT)
        app.screenshot("phone-form", phone_form)
        app.fill_in(one_button(phone_form), PHONE_TYPED)
        # Offline, the line under the application bar says that TDLib waits for the network or
        # tries to connect; read off the window's pixels by OCR.
        line, reading = app.wait_to_read("the connection line after the submission",
                                         lambda p: connection_line(app, p), timeout=REAL_TDLIB_TIMEOUT)
        app.screenshot("submitted", line)
        print(f"{name}: the connection line reads {reading!r}")
        expect_clean_exit(app)
        expect_no_secrets(app, [PHONE, PHONE.replace(" ", ""), API_HASH])
        # TDLib's log is quiet from before its first client: none of its lines, which begin
        # "[ 3][t 1][1702...][File.cpp:123]" and the like, reach the output.
        tdlib_lines = [line for line in app.printed().splitlines() if re.match(r"\[\s*\d+\]\[t\s*\d+\]", line)]
        check(not tdlib_lines, f"{name} printed TDLib's log: {tdlib_lines[:3]}")
    finally:
        app.finish()


def case_real_tdlib(args, x, folder):
    data_home = folder / "data"
    run_real_tdlib(args, x, folder, "real-first", data_home)
    check((data_home / "Corvelle" / "tdlib").is_dir(), "TDLib kept no database in the data directory")
    run_real_tdlib(args, x, folder, "real-second", data_home)


class Socks5Proxy:
    """A SOCKS5 proxy on 127.0.0.1 that goes no further (RFC 1928, with RFC 1929's login): it
    records each greeting's login and the address asked for, then refuses the connection
    ("general SOCKS server failure"), so that the client keeps trying to connect through it."""

    def __init__(self):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.logins = []  # (username, password) of each greeting, as received
        self.destinations = []  # (address type, port) of each CONNECT
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    @staticmethod
    def _read(connection, count):
        data = b""
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                raise ConnectionError("closed")
            data += chunk
        return data

    def _serve(self, connection):
        with connection:
            try:
                connection.settimeout(10)
                version, count = self._read(connection, 2)
                methods = self._read(connection, count)
                if version != 5:
                    return
                if 2 not in methods:  # no username and password offered
                    connection.sendall(b"\x05\xff")
                    return
                connection.sendall(b"\x05\x02")
                _, length = self._read(connection, 2)
                username = self._read(connection, length).decode(errors="replace")
                length = self._read(connection, 1)[0]
                password = self._read(connection, length).decode(errors="replace")
                with self.lock:
                    self.logins.append((username, password))
                connection.sendall(b"\x01\x00")
                _, command, _, address_type = self._read(connection, 4)
                address_length = {1: 4, 4: 16}.get(address_type) or self._read(connection, 1)[0]
                self._read(connection, address_length)
                port = int.from_bytes(self._read(connection, 2), "big")
                with self.lock:
                    self.destinations.append((address_type, port))
                connection.sendall(b"\x05\x01\x00\x01\x00\x00\x00\x00\x00\x00")
            except (OSError, ConnectionError, ValueError):
                pass

    def close(self):
        self.server.close()


PROXY_USERNAME = "e2e-user"
PROXY_PASSWORD = "pr0xy-s3cret"


def case_real_tdlib_proxy(args, x, folder):
    proxy = Socks5Proxy()
    app = Program(x, args.program, folder, "proxy", folder / "data")
    try:
        app.wait_for_window()
        welcome = app.wait_for_screen("the welcome screen", one_button)
        welcome_button = one_button(welcome)
        app.click(*centre(welcome_button))
        found = {}

        def settings_link(picture):
            button = one_button(picture)
            if not button or same_box(button, welcome_button):
                return None
            found["box"] = text_box(app, picture, "Connection", "settings")
            return found["box"]
        phone_form = app.wait_for_screen("the phone number form with its connection settings", settings_link,
                                         timeout=REAL_TDLIB_TIMEOUT)
        app.screenshot("phone-form", phone_form)
        app.click(*centre(found["box"]))

        def dialog_window():
            out = x.xdotool("search", "--all", "--onlyvisible", "--pid", app.process.pid, "--name", "^Connection settings",
                            check_status=False)
            return int(out.split()[0]) if out.split() else None
        dialog = wait_until(dialog_window, STATE_TIMEOUT, "the connection settings dialog")
        x.xdotool("windowfocus", "--sync", dialog)
        # The dialog opens at the server's field; Enter adds the proxy and uses it.
        app.type("127.0.0.1")
        app.key("Tab")
        app.type(str(proxy.port))
        app.key("Tab")
        app.type(PROXY_USERNAME)
        app.key("Tab")
        app.type(PROXY_PASSWORD)
        typed = x.capture(dialog)
        if typed:
            app.screenshot("dialog-typed", typed)
        app.key("Return")
        try:
            wait_until(lambda: proxy.logins, REAL_TDLIB_TIMEOUT, "TDLib's greeting at the proxy")
        finally:
            added = x.capture(dialog)
            if added:
                app.screenshot("dialog-added", added)
        check(set(proxy.logins) == {(PROXY_USERNAME, PROXY_PASSWORD)},
              f"the proxy was greeted with other logins than the one typed: {len(proxy.logins)} greetings")
        app.key("Escape")
        wait_until(lambda: dialog_window() is None, STATE_TIMEOUT, "the dialog to close")

        line, reading = app.wait_to_read("the connection line through the proxy",
                                         lambda p: connection_line(app, p, ("Connecting to proxy",)),
                                         timeout=REAL_TDLIB_TIMEOUT)
        app.screenshot("connecting-to-proxy", line)
        print(f"proxy: the connection line reads {reading!r}; the proxy was asked for "
              f"{len(proxy.destinations)} connection(s), to ports {sorted({port for _, port in proxy.destinations})}")
        expect_clean_exit(app)
        expect_no_secrets(app, [PROXY_PASSWORD, API_HASH])
    finally:
        app.finish()
        proxy.close()


def tree(folder):
    return sorted((str(p.relative_to(folder)), p.stat().st_size, p.stat().st_mtime_ns) for p in folder.rglob("*"))


def case_second_instance(args, x, folder):
    data_home = folder / "data"
    lock_file = data_home / "Corvelle" / "corvelle.lock"
    first = Program(x, args.corvelle, folder, "first", data_home, args.fake_tdjson_dir, sign_in_scenario())
    try:
        first.wait_for_window()
        welcome = first.wait_for_screen("the welcome screen", one_button)
        first.screenshot("welcome", welcome)
        before = tree(data_home)
        # The keyboard focus goes elsewhere (the root window), as when the user works in
        # another program; the second start must bring it back to the first window.
        x.focus_root()
        check(x.focused_window() != first.window, "the first window kept the focus")
        # Without a window manager, a window takes the focus itself, stamped with the time of
        # the last X event it saw, and the X server refuses a stamp older than the focus change
        # above. A pointer passing over the window, as a user's would, brings its time up to date.
        # (Under a window manager the request goes to the manager instead.)
        x.xdotool("mousemove", "--window", first.window, 200, 200)
        x.xdotool("mousemove", "--window", first.window, 210, 210)

        second = Program(x, args.corvelle, folder, "second", data_home, args.fake_tdjson_dir, sign_in_scenario())
        try:
            status = second.process.wait(30)
        finally:
            second.finish()
        print(f"second: exit status {status}, printed {second.printed()!r}")
        # The documented status of a refused start; a crash (a signal) or any other failure
        # ends with another one.
        check(status == 1, f"the second start ended with status {status}, not 1")
        check("Corvelle is already running." in second.printed(), "the second start did not say that Corvelle runs")
        check(not second.requests(), "the second start used TDLib")
        check(tree(data_home) == before, "the second start changed the data directory")
        wait_until(lambda: x.focused_window() == first.window, 5, "the first window to become the active one")

        # The first one goes on as before: it starts TDLib when asked and ends cleanly.
        check(first.process.poll() is None, "the first instance ended")
        check(len(x.windows(first.process.pid)) == 1, "the first instance's window is gone")
        first.click(*centre(one_button(welcome)))
        first.wait_for_requests("setLogVerbosityLevel")
        first.screenshot("after-second-start", first.wait_for_screen("the sign-in screen", lambda p: p.difference(welcome) > 150))
        expect_clean_exit(first)
        check(first.requests()[-1].get("@type") == "close", "the first instance did not close TDLib's client")
        check(not lock_file.exists(), "the lock file outlived a clean exit")
    finally:
        first.finish()

    # A crashed instance leaves its lock file behind; the next start takes it over.
    crashed = Program(x, args.corvelle, folder, "crashed", data_home, args.fake_tdjson_dir, sign_in_scenario())
    try:
        crashed.wait_for_window()
        crashed.process.send_signal(signal.SIGKILL)
        crashed.process.wait()  # reaped, as a crashed process is
    finally:
        crashed.finish()
    check(lock_file.exists(), "the killed instance left no lock file")
    after_crash = Program(x, args.corvelle, folder, "after-crash", data_home, args.fake_tdjson_dir, sign_in_scenario())
    try:
        after_crash.wait_for_window()
        after_crash.screenshot("welcome", after_crash.wait_for_screen("the welcome screen", one_button))
        expect_clean_exit(after_crash)
    finally:
        after_crash.finish()


def scenario_with_slow_close():
    """The sign-in scenario, but TDLib takes for ever to close: it says it is closing and never
    that it is closed, so the program's exit waits its full bound."""
    scenario = sign_in_scenario()
    scenario["rules"].insert(0, {"request": {"@type": "close"},
                                 "replies": [authorization_state("authorizationStateClosing")]})
    return scenario


def start_to_phone_form(program, timeout=STATE_TIMEOUT):
    """Starts the program's TDLib client: the welcome screen, then the phone form."""
    program.wait_for_window()
    welcome = program.wait_for_screen("the welcome screen", one_button)
    program.click(*centre(one_button(welcome)))
    if program.request_log_used:
        program.wait_for_requests("setTdlibParameters")
    return program.wait_for_screen(
        "the phone number form", lambda p: one_button(p) and not same_box(one_button(p), one_button(welcome)),
        timeout=timeout)


def case_closing_restart(args, x, folder):
    """A start while the previous copy still closes TDLib waits for it, then starts as usual."""
    data_home = folder / "data"
    first = Program(x, args.program, folder, "closing", data_home, args.fake_tdjson_dir, scenario_with_slow_close())
    try:
        start_to_phone_form(first)
        closed_at = time.monotonic()
        x.request_close(first.window)
        first.wait_for_requests("close")
        second = Program(x, args.program, folder, "next", data_home, args.fake_tdjson_dir, sign_in_scenario())
        try:
            # The next start says when it finds the lock held and waits: only then is its lack
            # of a window a result.
            waiting = "Waiting for the copy of Corvelle that is closing."
            wait_until(lambda: waiting in second.output_path.read_text(errors="replace"), STATE_TIMEOUT,
                       "the next start to say that it waits for the closing copy")
            check(first.process.poll() is None, "the closing copy did not take its time (the scenario is wrong)")
            check(second.process.poll() is None and not x.windows(second.process.pid),
                  "the next start did not wait for the closing copy")
            status = first.process.wait(EXIT_BOUND + 25)
            first_ended = time.monotonic()
            print(f"closing: exit status {status}, {first_ended - closed_at:.2f} s after its window was closed")
            check(status == 0, f"the closing copy ended with status {status}")
            check(second.process.poll() is None, f"the next start ended with status {second.process.poll()}: "
                                                 f"{second.printed()!r}")
            second.wait_for_window()
            shown_at = time.monotonic()
            print(f"next: its window showed {shown_at - first_ended:.2f} s after the closing copy ended")
            second.screenshot("welcome", second.wait_for_screen("the welcome screen", one_button))
            check(not second.requests(), "the next start used TDLib before the user asked")
            expect_clean_exit(second)
        finally:
            second.finish()
    finally:
        first.finish()


def case_exit_signals(args, x, folder):
    """SIGTERM, SIGINT and SIGHUP end the program as closing its window does; a second signal
    during the wait for TDLib ends it at once."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name.lower()
        program = Program(x, args.program, folder, name, folder / f"data-{name}", args.fake_tdjson_dir,
                          sign_in_scenario())
        try:
            start_to_phone_form(program)
            sent_at = time.monotonic()
            program.process.send_signal(number)
            status = program.process.wait(EXIT_BOUND + 25)
            seconds = time.monotonic() - sent_at
            print(f"{name}: exit status {status}, {seconds:.2f} s after the signal")
            check(status == 0, f"{name} ended the program with status {status}; it printed:\n{program.printed()}")
            check(seconds <= EXIT_BOUND, f"the program took {seconds:.1f} s to end after {name}")
            check(program.requests()[-1].get("@type") == "close", f"after {name}, TDLib was not asked to close")
        finally:
            program.finish()

    program = Program(x, args.program, folder, "twice", folder / "data-twice", args.fake_tdjson_dir,
                      scenario_with_slow_close())
    try:
        start_to_phone_form(program)
        program.process.send_signal(signal.SIGTERM)
        program.wait_for_requests("close")
        again_at = time.monotonic()
        program.process.send_signal(signal.SIGTERM)
        status = program.process.wait(EXIT_BOUND + 25)
        seconds = time.monotonic() - again_at
        print(f"twice: exit status {status}, {seconds:.2f} s after the second signal")
        check(status == -signal.SIGTERM, f"a second SIGTERM ended the program with status {status}, not by the signal")
        check(seconds < 1.0, f"the program took {seconds:.1f} s to end after a second SIGTERM")
    finally:
        program.finish()


def case_window_geometry(args, x, folder):
    """The window opens where and as large as it was when it closed; a place off every screen
    now gives the default again."""
    data_home = folder / "data"
    first = Program(x, args.corvelle, folder, "first", data_home)
    try:
        first.wait_for_window()
        first.wait_for_screen("the welcome screen", one_button)
        check(x.geometry(first.window)[2:] == (480, 800), f"a first run opened at {x.geometry(first.window)}")
        x.xdotool("windowsize", "--sync", first.window, 560, 700)
        x.xdotool("windowmove", "--sync", first.window, 130, 90)
        wait_until(lambda: x.geometry(first.window) == (130, 90, 560, 700), 5, "the window to move")
        expect_clean_exit(first)
    finally:
        first.finish()

    second = Program(x, args.corvelle, folder, "second", data_home)
    try:
        second.wait_for_window()
        second.wait_for_screen("the welcome screen", one_button)
        check(x.geometry(second.window) == (130, 90, 560, 700),
              f"the second run opened at {x.geometry(second.window)}, not where the first closed")
        expect_clean_exit(second)
    finally:
        second.finish()

    settings = Path(str(data_home) + "-config") / "Corvelle" / "Corvelle.ini"
    text = settings.read_text()
    check("130 90 560 700" in text, f"the settings hold no geometry: {text!r}")
    settings.write_text(text.replace("130 90 560 700", "5000 4000 560 700"))
    third = Program(x, args.corvelle, folder, "off-screen", data_home)
    try:
        third.wait_for_window()
        third.wait_for_screen("the welcome screen", one_button)
        geometry = x.geometry(third.window)
        check(geometry[2:] == (480, 800) and geometry[0] < 1280 and geometry[1] < 1024,
              f"a place off the screen gave {geometry}, not the default size on the screen")
        expect_clean_exit(third)
    finally:
        third.finish()


def case_scale_2_small_screen(args, x, folder):
    """A first start at a scale of 2 on a 1024 × 768 screen: the default size (960 × 1600 pixels
    at that scale) would not fit; the window opens inside the screen, with the welcome screen's
    button in it."""
    app = Program(x, args.program, folder, "scale-2", folder / "data", args.fake_tdjson_dir, sign_in_scenario(),
                  extra_env={"QT_SCALE_FACTOR": "2"})
    try:
        app.wait_for_window()
        welcome = app.wait_for_screen("the welcome screen", one_button)
        app.screenshot("welcome", welcome)
        info = subprocess.run(["xwininfo", "-id", str(app.window)], env={**os.environ, "DISPLAY": x.display},
                              capture_output=True, text=True, timeout=30)
        check(info.returncode == 0, f"xwininfo failed: {info.stderr.strip()}")
        values = {}
        for line in info.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            if value.strip().lstrip("-").isdigit():
                values[key] = int(value)
        left, top = values["Absolute upper-left X"], values["Absolute upper-left Y"]
        width, height = values["Width"], values["Height"]
        print(f"the window: {width} × {height} at {left}, {top}")
        check(left >= 0 and top >= 0 and left + width <= 1024 and top + height <= 768,
              f"the window, {width} × {height} at {left}, {top}, does not fit the 1024 × 768 screen")
        button = one_button(welcome)
        check(button and button[3] < welcome.height, f"no whole button on the welcome screen: {button}")
        expect_clean_exit(app)
    finally:
        app.finish()


def case_kill_cycles(args, x, folder):
    """Twenty starts on one data folder with the real TDLib, each killed (SIGKILL) at a random
    moment within two seconds of its start or of submitting a phone number: every next start
    reaches the phone form, with no database complaint from TDLib and no lock in its way."""
    data_home = folder / "data"
    rng = random.Random(20261215)  # the moments vary from cycle to cycle, the same in every run
    cycles = 20
    for cycle in range(cycles + 1):
        app = Program(x, args.program, folder, f"cycle-{cycle:02d}", data_home)
        try:
            app.wait_for_window()
            welcome = app.wait_for_screen("the welcome screen", one_button)
            app.click(*centre(one_button(welcome)))
            started_at = time.monotonic()  # TDLib starts with this click
            # Each start, the first included, must reach the phone form after the previous kill.
            phone_form = app.wait_for_screen(
                "the phone number form", lambda p: one_button(p) and not same_box(one_button(p), one_button(welcome)),
                timeout=REAL_TDLIB_TIMEOUT)
            if cycle == cycles:
                expect_clean_exit(app)
                break
            delay = rng.uniform(0.0, 2.0)
            if cycle % 2:
                app.fill_in(one_button(phone_form), PHONE_TYPED)
                moment, since = time.monotonic() + delay, "the submission"
            else:
                moment, since = started_at + delay, "the start"
            time.sleep(max(0.0, moment - time.monotonic()))
            app.process.send_signal(signal.SIGKILL)
            app.process.wait()
            print(f"cycle {cycle}: killed {delay:.2f} s after {since}")
        finally:
            app.finish()
    complaints = []
    for output in sorted(folder.glob("cycle-*-output.txt")):
        for line in output.read_text(errors="replace").splitlines():
            if any(word in line.lower() for word in ("database", "sqlite", "binlog", "corrupt")):
                complaints.append(f"{output.name}: {line}")
    check(not complaints, "TDLib complained about its database:\n" + "\n".join(complaints[:10]))
    check(not (data_home / "Corvelle" / "corvelle.lock").exists(), "a lock was left behind after the clean exit")


def window_text(program, picture):
    """All the text that tesseract reads in the window, lines joined by spaces."""
    path = program.folder / f"{program.name}-window-text.png"
    picture.scaled(2).save_png(path)
    read = subprocess.run(["tesseract", str(path), "-", "--psm", "3"], capture_output=True, text=True).stdout
    return " ".join(read.split())


def mount(*arguments):
    return subprocess.run(["mount", *map(str, arguments)], capture_output=True, text=True).returncode == 0


def case_data_folder(args, x, folder):
    """A data folder that cannot be made, is read-only or whose disk is full: the window says so,
    nothing else is written, and once the folder is writable again the next start works."""
    def expect_problem(name, data_home):
        app = Program(x, args.program, folder, name, data_home)
        try:
            app.wait_for_window()
            def message(picture):
                text = window_text(app, picture)
                return text if "cannot write to its data folder" in text else None
            shown, text = app.wait_to_read(f"the data folder message of {name}", message)
            app.screenshot("message", shown)
            print(f"{name}: {text!r}")
            status, _ = app.close_window()
            check(status == 1, f"{name} ended with status {status} after showing the message")
            check(not Path(str(data_home) + "-config").exists(), f"{name} wrote its settings although it could not run")
            check(not app.requests(), f"{name} started TDLib")
        finally:
            app.finish()

    def expect_welcome(name, data_home):
        app = Program(x, args.program, folder, name, data_home)
        try:
            app.wait_for_window()
            app.screenshot("welcome", app.wait_for_screen(f"the welcome screen of {name}", one_button))
            expect_clean_exit(app)
        finally:
            app.finish()

    # Cannot be made: where the folder should be, there is a file.
    blocked = folder / "blocked"
    blocked.write_text("a file, not a folder")
    expect_problem("not-a-folder", blocked)
    blocked.unlink()
    expect_welcome("made-again", blocked)

    mounted = []
    try:
        read_only, full = folder / "read-only", folder / "full"
        for point in (read_only, full):
            point.mkdir(exist_ok=True)
        if not (mount("-t", "tmpfs", "-o", "size=64m", "tmpfs", read_only) and mount("-t", "tmpfs", "-o", "size=2m", "tmpfs", full)):
            raise Skipped("this machine does not let the test mount a tmpfs; the read-only and full cases did not run")
        mounted += [read_only, full]

        # Read-only: a tmpfs remounted read-only, its Corvelle folder already there.
        (read_only / "Corvelle").mkdir()
        check(mount("-o", "remount,ro", read_only), "cannot remount the tmpfs read-only")
        expect_problem("read-only", read_only)
        check(mount("-o", "remount,rw", read_only), "cannot remount the tmpfs writable")
        expect_welcome("writable-again", read_only)

        # Full: a small tmpfs, filled up.
        with open(full / "filler", "wb") as filler:
            try:
                while True:
                    filler.write(b"\0" * 65536)
                    filler.flush()
            except OSError:
                pass
        expect_problem("disk-full", full)
        (full / "filler").unlink()
        check(mount("-o", "remount,size=64m", full), "cannot grow the tmpfs")
        expect_welcome("room-again", full)
    finally:
        for point in mounted:
            subprocess.run(["umount", "-l", str(point)], capture_output=True)


# ---------------------------------------------------------------------------------------------
# The installed program.

APP_ID = "io.github.corvelle.Corvelle"
INSTALLED_RUNPATH = "$ORIGIN/../lib/corvelle"
THEME_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
INSTALLED_FILES = {
    "bin/corvelle", "lib/corvelle/libtdjson.so",
    f"share/applications/{APP_ID}.desktop", f"share/metainfo/{APP_ID}.metainfo.xml",
    f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    *(f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in THEME_ICON_SIZES),
    "share/man/man1/corvelle.1.gz", "share/doc/corvelle/copyright", "share/doc/corvelle/changelog.gz",
    "share/lintian/overrides/corvelle",
}


def read_png(path):
    """Width, height and RGBA bytes of an 8-bit RGBA PNG without interlacing (rsvg-convert's)."""
    data = Path(path).read_bytes()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG file")
    position, compressed = 8, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check((depth, colour, interlace) == (8, 6, 0), f"{path} is not 8-bit RGBA without interlacing")
        elif kind == b"IDAT":
            compressed += body
    raw, stride = zlib.decompress(compressed), width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - 4] if i >= 4 else 0
            up, up_left = previous[i], previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - up_left
                row[i] = (row[i] + min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                                       (abs(guess - up_left), 2, up_left))[2]) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


def run_tool(command):
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True, timeout=120)
    return result.returncode, (result.stdout + result.stderr).strip()


def expect_valid_installation(root, version):
    """Checks the installed files under the prefix `root` and gives the desktop entry's keys."""
    missing = sorted(name for name in INSTALLED_FILES if not (root / name).is_file())
    check(not missing, f"the installation lacks {missing}")

    desktop_file = root / "share/applications" / f"{APP_ID}.desktop"
    status, said = run_tool(["desktop-file-validate", desktop_file])
    check(status == 0 and not said, f"desktop-file-validate {desktop_file} (status {status}):\n{said}")
    metainfo_file = root / "share/metainfo" / f"{APP_ID}.metainfo.xml"
    status, said = run_tool(["appstreamcli", "validate", "--no-net", metainfo_file])
    findings = [line for line in said.splitlines() if re.match(r"[EWI]: ", line)]
    check(status == 0 and not findings, f"appstreamcli validate {metainfo_file} (status {status}):\n{said}")

    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(desktop_file, encoding="utf-8")
    entry = parser["Desktop Entry"]
    check((root / "bin" / entry["Exec"].split()[0]).is_file(), f"Exec={entry['Exec']} names no installed program")
    check((root / "share/icons/hicolor/scalable/apps" / f"{entry['Icon']}.svg").is_file(),
          f"Icon={entry['Icon']} names no icon of the hicolor theme")

    component = ElementTree.parse(metainfo_file).getroot()
    check(component.findtext("id") == APP_ID, f"the metainfo's id is {component.findtext('id')!r}")
    check(component.findtext("launchable") == desktop_file.name,
          f"the metainfo launches {component.findtext('launchable')!r}, not {desktop_file.name}")
    releases = [release.get("version") for release in component.iter("release")]
    check(releases and releases[0] == version, f"the metainfo's newest release is {releases[:1]}, not {version}")
    with gzip.open(root / "share/doc/corvelle/changelog.gz", "rt") as changelog:
        first = changelog.readline()
    check(first.startswith(f"corvelle ({version}) "), f"the changelog's newest entry is {first.strip()!r}, not {version}")

    program = root / "bin/corvelle"
    status, dynamic = run_tool(["readelf", "--dynamic", program])
    check(status == 0, f"readelf --dynamic {program}: {dynamic}")
    paths = re.findall(r"\((RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)
    check(paths == [("RUNPATH", INSTALLED_RUNPATH)], f"{program} has the run path {paths}, not {INSTALLED_RUNPATH}")
    tdjson = root / "lib/corvelle/libtdjson.so"
    check(tdjson.read_bytes()[:4] == b"\x7fELF", f"{tdjson} is not a shared library")
    return entry


def expect_theme_icon_on_window(x, window, theme):
    """The window's icon is the theme's, size for size: the same alpha everywhere and the same
    colour where it is opaque (Qt premultiplies the rest, which may round it). Gives the sizes."""
    icons = x.window_icons(window)
    check(icons, "the window has no icon (_NET_WM_ICON)")
    for (width, height), argb in icons.items():
        png = theme / f"{width}x{height}" / "apps" / f"{APP_ID}.png"
        check(png.is_file(), f"the window's {width} x {height} icon has no counterpart in the icon theme")
        _, _, rgba = read_png(png)
        for i, value in enumerate(argb):
            r, g, b, a = rgba[i * 4:i * 4 + 4]
            if value >> 24 != a or (a == 255 and value & 0xFFFFFF != (r << 16 | g << 8 | b)):
                raise Failure(f"the window's {width} px icon differs from {png} at ({i % width}, {i // width})")
    return sorted(width for width, _ in icons)


def loaded_tdjson(process):
    """The file of the TDLib that `process` has mapped, or None."""
    check(process.poll() is None, f"the program ended with status {process.returncode}")
    maps = Path(f"/proc/{process.pid}/maps").read_text()
    return next((line.split(None, 5)[5] for line in maps.splitlines()
                 if len(line.split(None, 5)) == 6 and line.endswith("/libtdjson.so")), None)


def case_installed(args, x, folder):
    with tempfile.TemporaryDirectory(prefix="corvelle-install-") as destdir:
        if args.install_from:
            # As a package build installs: the prefix /usr, under a staging folder (DESTDIR).
            result = subprocess.run([args.cmake, "--install", str(args.install_from), "--prefix", "/usr"],
                                    env={**os.environ, "DESTDIR": destdir}, capture_output=True, text=True, timeout=120)
            check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")
            root = Path(destdir) / "usr"
            present = {str(path.relative_to(destdir)) for path in Path(destdir).rglob("*") if not path.is_dir()}
            expected = {f"usr/{name}" for name in INSTALLED_FILES}
            check(present == expected, f"cmake --install put in {sorted(present - expected)} besides "
                                       f"and left out {sorted(expected - present)}")
        else:
            root = args.installed_program.resolve().parent.parent
        entry = expect_valid_installation(root, args.version)
        print(f"installed in {root}: every file, a valid desktop entry and metainfo, the run path {INSTALLED_RUNPATH}")

        app = Program(x, root / "bin/corvelle", folder, "installed", folder / "data")
        try:
            app.wait_for_window()
            welcome = app.wait_for_screen("the welcome screen", one_button)
            app.screenshot("welcome", welcome)
            wm_class = x.wm_class(app.window)
            print(f"installed: WM_CLASS {wm_class}, the desktop entry's StartupWMClass {entry['StartupWMClass']!r}")
            check(len(wm_class) == 2 and wm_class[1] == entry["StartupWMClass"],
                  f"the window's class {wm_class} is not the desktop entry's {entry['StartupWMClass']!r}")
            sizes = expect_theme_icon_on_window(x, app.window, root / "share/icons/hicolor")
            print(f"installed: the window's icon is the theme's at {sizes} px")

            # TDLib is loaded when the user asks to sign in: the installed copy, by the run path.
            tdjson = str((root / "lib/corvelle/libtdjson.so").resolve())
            app.click(*centre(one_button(welcome)))
            loaded = wait_until(lambda: loaded_tdjson(app.process), STATE_TIMEOUT, "TDLib to be loaded")
            check(loaded == tdjson, f"the installed program loaded {loaded}, not {tdjson}")
            print(f"installed: TDLib loaded from {loaded}")
            app.screenshot("signing-in", app.wait_for_screen("the sign-in screen", lambda p: p.difference(welcome) > 150))
            expect_clean_exit(app)
        finally:
            app.finish()


# ---------------------------------------------------------------------------------------------
# A conversation: Ann's chat opened from the list of a signed-in account, its history served a
# page at a time as TDLib serves it, and a text sent.


ME = 1
ANN_ID = 42
# A photo's minithumbnail as TDLib sends it: a JPEG of 40 by 30 pixels, in base64.
MINITHUMBNAIL = (
    "/9j/4AAQSkZJRgABAQEAZABkAAD/2wBDAA0JCgsKCA0LCgsODg0PEyAVExISEyccHhcgLikxMC4pLSwzOko+MzZGNywtQFdB"
    "RkxOUlNSMj5aYVpQYEpRUk//2wBDAQ4ODhMREyYVFSZPNS01T09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09PT09P"
    "T09PT09PT09PT09PT0//wAARCAAeACgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/8QAtRAA"
    "AgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6"
    "Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t7i5usLDxMXG"
    "x8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/8QAtREA"
    "AgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJygpKjU2Nzg5"
    "OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0tba3uLm6wsPE"
    "xcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwCeCzaeTYmM4ySe1E9m0Emx8ZxkEd6uxh4m"
    "3RnBqpqUrl1DMSx5P9K66lWrTm5trktt1uctOlGa5V8X4EHk0jIq43HGafHcjYfMHzAcY71Xdy7Fm60qmOio3hqy6eDk5Wls"
    "TeTRUtnIJP3bdQOD60V0U6yqR5kYVKThLlZsOgRGduFUZJ9q56aQyytIeNx6elMN1cspVriUg8EFzzUWT6mvIr1/aWSN6NaN"
    "O7aJKKjyfU0ZPqa5zf67HsSgkEEHBHQ0VFk+popqTWwni4PeJ//Z"
)
SENT_TEXT = "Running late, save me a rope"
SENT_ID = 7  # the sent message's lasting id; TDLib gives it a temporary one first
PENDING_ID = 1000


def formatted(text, *entities):
    """A formattedText with entities given as (the marked words, their textEntityType)."""
    marks = []
    for words_marked, kind in entities:
        offset = text.index(words_marked)
        marks.append({"@type": "textEntity", "offset": offset, "length": len(words_marked), "type": {"@type": kind}})
    return {"@type": "formattedText", "text": text, "entities": marks}


def conversation_history(today):
    """Ann's chat, oldest first: yesterday evening (a question, an answer, a photo with its
    minithumbnail, size and caption) and today (a text in bold, italic, a link and inline code;
    Ann's reply to it; her last word). `today` is the start of today, UTC."""
    yesterday = today - 86400

    def message(message_id, outgoing, date, content, reply_to=None):
        made = {"@type": "message", "id": message_id, "chat_id": ANN_ID,
                "sender_id": {"@type": "messageSenderUser", "user_id": ME if outgoing else ANN_ID},
                "is_outgoing": outgoing, "date": date, "content": content}
        if reply_to:
            made["reply_to"] = {"@type": "messageReplyToMessage", "chat_id": ANN_ID, "message_id": reply_to}
        return made

    photo = {"@type": "messagePhoto",
             "photo": {"@type": "photo", "has_stickers": False,
                       "minithumbnail": {"@type": "minithumbnail", "width": 40, "height": 30, "data": MINITHUMBNAIL},
                       "sizes": [{"@type": "photoSize", "type": "m", "width": 320, "height": 240},
                                 {"@type": "photoSize", "type": "y", "width": 1280, "height": 960}]},
             "caption": formatted("The new north wall")}
    plans = formatted("Looks great! Bring the long rope; the topo is at example.org/routes and the gate code is 4172",
                      ("Looks great!", "textEntityTypeBold"), ("long rope", "textEntityTypeItalic"),
                      ("example.org/routes", "textEntityTypeUrl"), ("4172", "textEntityTypeCode"))
    return [
        message(1, False, yesterday + 18 * 3600 + 40 * 60,
                {"@type": "messageText", "text": formatted("Are you coming to the climbing evening?")}),
        message(2, True, yesterday + 18 * 3600 + 47 * 60, {"@type": "messageText", "text": formatted("Yes! Which wall?")}),
        message(3, False, yesterday + 18 * 3600 + 52 * 60, photo),
        message(4, True, today + 9 * 3600 + 15 * 60, {"@type": "messageText", "text": plans}),
        message(5, False, today + 13 * 3600 + 58 * 60,
                {"@type": "messageText", "text": formatted("Perfect, I will bring chalk too")}, reply_to=4),
        message(6, False, today + 14 * 3600 + 2 * 60, {"@type": "messageText", "text": formatted("See you at seven")}),
    ]


def conversation_chats():
    """CHATS with Ann's chat read up to its last message, "See you at seven"."""
    return [(ANN_ID, "Ann", text_content("See you at seven"), 0, 400) if chat[0] == ANN_ID else chat for chat in CHATS]


def conversation_scenario():
    """A signed-in account (TDLib is ready once given its parameters) whose chat list is
    conversation_chats(), and Ann's chat behind it. Her history comes newest first, as TDLib
    gives it: one message to the first request, then fewer than asked, then none. A sent text
    comes back as a pending message (reported as new first) with the text the request carried,
    then as sent under its lasting id."""
    today = int(time.time()) // 86400 * 86400
    history = conversation_history(today)
    by_id = {message["id"]: message for message in history}
    not_found = {"@type": "error", "code": 404, "message": "Not Found"}

    def page(*ids):
        return [{"@type": "messages", "total_count": len(ids), "messages": [by_id[i] for i in ids]}]

    def history_rule(from_id, *ids):
        return {"request": {"@type": "getChatHistory", "chat_id": ANN_ID, "from_message_id": from_id}, "replies": page(*ids)}

    chats = []
    for chat in conversation_chats():
        update = new_chat_update(chat)
        if chat[0] == ANN_ID:
            update["chat"].update(last_message=history[-1], last_read_inbox_message_id=history[-1]["id"],
                                  last_read_outbox_message_id=4)
        chats.append(update)
    pending = {"@type": "message", "id": PENDING_ID, "chat_id": ANN_ID,
               "sender_id": {"@type": "messageSenderUser", "user_id": ME}, "is_outgoing": True,
               "date": today + 14 * 3600 + 5 * 60, "sending_state": {"@type": "messageSendingStatePending"},
               "content": {"@type": "messageText", "text": "$request/input_message_content/text"}}
    sent = {key: value for key, value in pending.items() if key != "sending_state"}
    sent["id"] = SENT_ID
    rules = [
        {"request": {"@type": "setLogVerbosityLevel"},
         "replies": [authorization_state("authorizationStateWaitTdlibParameters"), {"@type": "ok"}]},
        {"request": {"@type": "setTdlibParameters"},
         "replies": [authorization_state("authorizationStateReady"), {"@type": "ok"}]},
        {"request": {"@type": "loadChats", "chat_list": {"@type": "chatListMain"}}, "once": True,
         "replies": [{"@type": "updateUser", "user": {"@type": "user", "id": ANN_ID, "first_name": "Ann", "last_name": ""}},
                     *chats, {"@type": "ok"}]},
        {"request": {"@type": "loadChats"}, "replies": [not_found]},
        history_rule(0, 6), history_rule(6, 5, 4, 3, 2), history_rule(2, 1),
        {"request": {"@type": "getChatHistory"}, "replies": page()},
        {"request": {"@type": "getRepliedMessage", "chat_id": ANN_ID, "message_id": 5}, "replies": [by_id[4]]},
        {"request": {"@type": "sendMessage", "chat_id": ANN_ID},
         "replies": [{"@type": "updateNewMessage", "message": pending}, pending,
                     {"@type": "updateMessageSendSucceeded", "message": sent, "old_message_id": PENDING_ID}]},
        *({"request": {"@type": kind}, "replies": [{"@type": "ok"}]}
          for kind in ("openChat", "closeChat", "viewMessages", "setChatDraftMessage", "setOption")),
    ]
    return {"rules": rules}


def open_conversation_list(app, chats):
    """Past the welcome screen to the chat list of the signed-in account; gives its picture."""
    app.wait_for_window()
    welcome = app.wait_for_screen("the welcome screen", one_button)
    app.click(*centre(one_button(welcome)))
    app.wait_for_requests("loadChats")
    chat_list = app.wait_for_chat_list("the chat list", chats)
    app.screenshot("chat-list", chat_list)
    return chat_list


def wait_for_history(app):
    """Waits until Ann's history has been paged back to its first message and the screen stands
    still; gives its picture."""
    wait_until(lambda: any(r.get("from_message_id") == 1 for r in app.requests("getChatHistory")), STATE_TIMEOUT,
               "the history paged back to its first message")
    opened = app.requests("openChat")
    check(opened and opened[0].get("chat_id") == ANN_ID, f"TDLib was not told that Ann's chat opened: {opened}")
    asks = [r.get("from_message_id") for r in app.requests("getChatHistory")]
    check(asks[:3] == [0, 6, 2], f"the history was asked for from {asks}, not from 0, then 6, then 2")
    return app.wait_for_screen("the conversation", lambda p: True)


def message_area_text(app, picture, name, left=0):
    """The words that tesseract reads in the messages (the window without its bar and its
    composer, and from `left` on: right of the chat list where both show), lower-cased, as one
    string."""
    path = app.folder / f"{app.name}-{name}.png"
    picture.crop(left, 64, picture.width - left, picture.height - 64 - 72).scaled(2).save_png(path)
    read = subprocess.run(["tesseract", str(path), "-", "--psm", "6"], capture_output=True, text=True).stdout
    return " ".join(re.findall(r"[a-z0-9]+", read.lower()))


def expect_sent_as_typed(app):
    """The one sendMessage that TDLib got, to Ann's chat, carries SENT_TEXT exactly."""
    app.wait_for_requests("sendMessage")
    sends = app.requests("sendMessage")
    check(len(sends) == 1, f"TDLib got {len(sends)} sendMessage requests, not 1")
    content = sends[0].get("input_message_content", {})
    check(sends[0].get("chat_id") == ANN_ID and content.get("@type") == "inputMessageText"
          and content.get("text", {}).get("text") == SENT_TEXT,
          f"sendMessage carried {sends[0]}, not the text {SENT_TEXT!r} for Ann's chat")


def case_conversation(args, x, folder):
    chats = conversation_chats()
    app = Program(x, args.program, folder, "conversation", folder / "data", args.fake_tdjson_dir,
                  conversation_scenario(), extra_env={"TZ": "UTC"})
    try:
        chat_list = open_conversation_list(app, chats)
        regions = row_regions(chat_list)
        top, bottom = regions[1]
        app.click(chat_list.width // 2, (top + bottom) // 2)
        shown = wait_for_history(app)
        app.screenshot("conversation", shown)

        read = message_area_text(app, shown, "history")
        for expected in ("See you at seven", "bring chalk too", "Today", "gate code is 4172", "The new north wall"):
            check(words(expected) in read, f"the conversation reads {read!r}, without {expected!r}")

        # The field has the focus: type, Enter.
        app.type(SENT_TEXT)
        typed = app.wait_for_screen("the text in the field", lambda p: p.difference(shown) > 0)
        app.screenshot("typed", typed)
        app.key("Return")
        expect_sent_as_typed(app)
        sent = app.wait_for_screen("the message sent", lambda p: words(SENT_TEXT) in message_area_text(app, p, "sent"))
        app.screenshot("sent", sent)
        read = message_area_text(app, sent, "sent")
        check(read.count(words(SENT_TEXT)) == 1, f"the conversation shows the sent text other than once: {read!r}")

        expect_clean_exit(app)
        closed = app.requests("closeChat")
        check(closed and closed[0].get("chat_id") == ANN_ID, "TDLib was not told that Ann's chat closed")
    finally:
        app.finish()


def case_conversation_keyboard(args, x, folder):
    chats = conversation_chats()
    app = Program(x, args.program, folder, "conversation-keyboard", folder / "data", args.fake_tdjson_dir,
                  conversation_scenario(), extra_env={"TZ": "UTC"})
    try:
        chat_list = open_conversation_list(app, chats)
        regions = row_regions(chat_list)
        # Tab to the refresh button, to the menu's, to the search field, into the list (its first
        # row current), Down to Ann's.
        previous = chat_list
        for key, row in (("Tab", None), ("Tab", None), ("Tab", None), ("Tab", 0), ("Down", 1)):
            app.key(key)
            previous = app.wait_for_screen(
                f"row {row} marked after {key}",
                lambda p: (row is None or marked_rows(p, chat_list, regions) == [row]) and p.difference(previous) > 0)
        on_ann = previous
        app.screenshot("ann-current", on_ann)

        app.key("Return")
        shown = wait_for_history(app)
        app.screenshot("conversation", shown)
        app.type(SENT_TEXT)
        app.wait_for_screen("the text in the field", lambda p: p.difference(shown) > 0)
        app.key("Return")
        expect_sent_as_typed(app)
        sent = app.wait_for_screen("the message sent", lambda p: words(SENT_TEXT) in message_area_text(app, p, "sent"))
        app.screenshot("sent", sent)

        # Esc: the list again, Ann's row current as before.
        app.key("Escape")
        app.wait_for_requests("closeChat")
        back = app.wait_for_screen("the list with Ann's row current", lambda p: marked_rows(p, chat_list, regions) == [1])
        app.screenshot("back", back)
        check(back.difference(on_ann) == 0, "the list came back other than it was with Ann's row current")
        expect_clean_exit(app)
    finally:
        app.finish()


# ---------------------------------------------------------------------------------------------
# Where a long conversation opens, and that it stays there.

ANCHOR_HISTORY = 80  # messages in Ann's chat
ANCHOR_LAST_READ = 77  # the last one read: three unread
ANCHOR_NEWEST_TEXT = "See you at seven"
# Where the conversation starts when the list stands beside it: right of the list's 320 pixels.
ANCHOR_PANE_LEFT = 330


def anchor_history(today):
    """Ann's chat of ANCHOR_HISTORY messages, oldest first, two minutes apart (so that a sender's
    run of messages is one group) up to today 14:00 (UTC), hers but every fourth; the newest says
    ANCHOR_NEWEST_TEXT, and the two before it carry emoji."""
    newest_date = today + 14 * 3600
    history = []
    emoji = {ANCHOR_HISTORY - 2: "Bring the rope \U0001F9D7", ANCHOR_HISTORY - 1: "And apples \U0001F34E\U0001F350"}
    for message_id in range(1, ANCHOR_HISTORY + 1):
        outgoing = message_id % 4 == 0 and message_id < ANCHOR_HISTORY - 3
        text = emoji.get(message_id, f"Climbing note number {message_id}")
        if message_id == ANCHOR_HISTORY:
            text = ANCHOR_NEWEST_TEXT
        history.append({"@type": "message", "id": message_id, "chat_id": ANN_ID,
                        "sender_id": {"@type": "messageSenderUser", "user_id": ME if outgoing else ANN_ID},
                        "is_outgoing": outgoing, "date": newest_date - (ANCHOR_HISTORY - message_id) * 120,
                        "content": {"@type": "messageText", "text": formatted(text)}})
    return history


def anchor_chats():
    """CHATS with Ann's chat three messages unread, its last one ANCHOR_NEWEST_TEXT."""
    unread = ANCHOR_HISTORY - ANCHOR_LAST_READ
    return [(ANN_ID, "Ann", text_content(ANCHOR_NEWEST_TEXT), unread, 400) if chat[0] == ANN_ID else chat
            for chat in CHATS]


def anchor_scenario():
    """A signed-in account whose chat list is anchor_chats(), every chat introduced by its
    updateNewChat before loadChats' "ok". Ann's history is answered as TDLib answers
    getChatHistory: from the newest, one message the first time and up to fifty later; from a
    message (offset 0), that message and those before it, up to fifty; with a negative offset,
    that many newer ones first."""
    today = int(time.time()) // 86400 * 86400
    history = anchor_history(today)
    not_found = {"@type": "error", "code": 404, "message": "Not Found"}

    def page(newest, count):
        ids = [i for i in range(newest, max(0, newest - count), -1)]
        return [{"@type": "messages", "total_count": ANCHOR_HISTORY, "messages": [history[i - 1] for i in ids]}]

    chats = []
    for chat in anchor_chats():
        update = new_chat_update(chat)
        if chat[0] == ANN_ID:
            update["chat"].update(last_message=history[-1], last_read_inbox_message_id=ANCHOR_LAST_READ,
                                  last_read_outbox_message_id=ANCHOR_HISTORY)
        chats.append(update)
    history_rules = [{"request": {"@type": "getChatHistory", "chat_id": ANN_ID, "from_message_id": 0}, "once": True,
                      "replies": page(ANCHOR_HISTORY, 1)},
                     {"request": {"@type": "getChatHistory", "chat_id": ANN_ID, "from_message_id": 0},
                      "replies": page(ANCHOR_HISTORY, 50)}]
    for from_id in range(1, ANCHOR_HISTORY + 1):
        history_rules.append({"request": {"@type": "getChatHistory", "chat_id": ANN_ID, "from_message_id": from_id,
                                          "offset": 0}, "replies": page(from_id, 50)})
        for newer in (24, 25, 49):
            history_rules.append({"request": {"@type": "getChatHistory", "chat_id": ANN_ID,
                                              "from_message_id": from_id, "offset": -newer},
                                  "replies": page(min(ANCHOR_HISTORY, from_id + newer), 50)})
    rules = [
        {"request": {"@type": "setLogVerbosityLevel"},
         "replies": [{"@type": "ok"}, authorization_state("authorizationStateWaitTdlibParameters")]},
        {"request": {"@type": "setTdlibParameters"}, "replies": [authorization_state("authorizationStateReady")]},
        {"request": {"@type": "loadChats", "chat_list": {"@type": "chatListMain"}}, "once": True,
         "replies": [{"@type": "updateUser", "user": {"@type": "user", "id": ANN_ID, "first_name": "Ann", "last_name": ""}},
                     *chats, {"@type": "ok"}]},
        {"request": {"@type": "loadChats"}, "replies": [not_found]},
        *history_rules,
        {"request": {"@type": "getChatHistory"}, "replies": [{"@type": "messages", "total_count": 0, "messages": []}]},
        *({"request": {"@type": kind}, "replies": [{"@type": "ok"}]}
          for kind in ("openChat", "closeChat", "viewMessages", "setChatDraftMessage")),
    ]
    return {"rules": rules}


def anchored_reading(app, left, *expected):
    """A reading of the messages area, from `left` on, in which each of `expected` is found."""
    def read(picture):
        text = message_area_text(app, picture, "anchor", left)
        return text if all(words(phrase) in text for phrase in expected) else None
    return read


def run_conversation_anchor(args, x, folder, width):
    """Opens Ann's chat in a window `width` pixels wide: the newest message and "Unread messages"
    on screen; then, the window shorter, the newest message still there."""
    chats = anchor_chats()
    app = Program(x, args.program, folder, f"anchor-{width}", folder / f"data-{width}", args.fake_tdjson_dir,
                  anchor_scenario(), extra_env={"TZ": "UTC"})
    try:
        chat_list = open_conversation_list(app, chats)
        top, bottom = row_regions(chat_list)[1]
        left = 0
        if width != chat_list.width:
            x.xdotool("windowsize", "--sync", app.window, width, chat_list.height)
            wait_until(lambda: x.geometry(app.window)[2] == width, 5, f"the window {width} pixels wide")
            left = ANCHOR_PANE_LEFT
        app.click(min(160, chat_list.width // 2), (top + bottom) // 2)
        app.wait_for_requests("getChatHistory", count=2)
        shown, read = app.wait_to_read(f"the newest message and the unread line at {width} pixels",
                                       anchored_reading(app, left, ANCHOR_NEWEST_TEXT, "Unread messages"))
        app.screenshot(f"opened-{width}", shown)
        check(read.index(words("Unread messages")) < read.index(words(ANCHOR_NEWEST_TEXT)),
              f"the unread line stands below the newest message: {read!r}")
        asks = [(r.get("from_message_id"), r.get("offset")) for r in app.requests("getChatHistory")]
        check(asks[0] == (0, 0), f"the history was first asked for from {asks[0]}, not from the newest")

        # Shorter: the newest message stays on screen.
        x.xdotool("windowsize", "--sync", app.window, width, 450)
        wait_until(lambda: x.geometry(app.window)[3] == 450, 5, "the window 450 pixels high")
        shorter, _ = app.wait_to_read(f"the newest message in the shorter window at {width} pixels",
                                      anchored_reading(app, left, ANCHOR_NEWEST_TEXT))
        app.screenshot(f"shorter-{width}", shorter)
        expect_clean_exit(app)
    finally:
        app.finish()


def case_conversation_anchor(args, x, folder):
    for width in (480, 1000):
        run_conversation_anchor(args, x, folder, width)


# ---------------------------------------------------------------------------------------------
# Desktop notifications, through a session bus of the case's own.

NOTIFICATION_SERVICE = Path(__file__).with_name("notification_service.py")
MUTED_ID = 78  # Clara's chat, muted in notifications_scenario()
CLUB_ID = -1002  # the climbing club, a group muted in notifications_scenario()
NO_PREVIEW_ID = -1001  # the project group, whose previews are off in notifications_scenario()
BEN_ID = 77


class SessionBus:
    """A session bus of its own (dbus-daemon), and on it, when asked, the stand-in notification
    service, which logs each Notify call."""

    def __init__(self, folder, with_service):
        self.log = open(folder / "bus.log", "wb")
        self.notify_log = folder / "notify-calls.jsonl"
        self.processes = []
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                  stdout=subprocess.PIPE, stderr=self.log)
        self.processes.append(daemon)
        self.address = daemon.stdout.readline().decode().strip()
        check(self.address, "dbus-daemon gave no address (see bus.log)")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}
        if with_service:
            # Debian's python3, which has GLib's introspection.
            service = subprocess.Popen(["/usr/bin/python3", str(NOTIFICATION_SERVICE), "--log", str(self.notify_log)],
                                       env={**os.environ, **self.env}, stdout=subprocess.PIPE, stderr=self.log)
            self.processes.append(service)
            check(service.stdout.readline().decode().strip() == "ready",
                  "the stand-in notification service did not start (see bus.log)")

    def logged(self):
        if not self.notify_log.exists():
            return []
        return [json.loads(line) for line in self.notify_log.read_text().splitlines() if line.strip()]

    def calls(self):
        """The Notify calls, in order."""
        return [call for call in self.logged() if call["method"] == "Notify"]

    def closed(self):
        """The ids that CloseNotification was called with, in order."""
        return [call["id"] for call in self.logged() if call["method"] == "CloseNotification"]

    def wait_for_calls(self, count):
        return wait_until(lambda: len(self.calls()) >= count and self.calls(), STATE_TIMEOUT, f"{count} Notify call(s)")

    def click(self, notification_id):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.Notifications",
                                 "/org/freedesktop/Notifications", "io.github.corvelle.NotificationStandIn.Invoke",
                                 f"uint32:{notification_id}"], env={**os.environ, **self.env}, capture_output=True, text=True)
        check(result.returncode == 0, f"the stand-in could not click the notification: {result.stderr.strip()}")

    def close(self):
        end_processes(self.processes)
        self.log.close()


def end_processes(processes):
    """Ends the processes, the last started first: each is asked, then killed after five seconds."""
    for process in reversed(processes):
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()


def notifications_scenario(cue_file):
    """conversation_scenario() with TDLib's connection ready, two unread unmuted chats counted in
    the main list, Clara's chat and the climbing club muted, the project group's previews off, the
    fake TDLib's notifications on, and updates sent on the case's cue (cue_file)."""
    scenario = conversation_scenario()
    for rule in scenario["rules"]:
        kind = rule["request"]["@type"]
        if kind == "setTdlibParameters":
            # Before the "ok", which comes last.
            rule["replies"][-1:-1] = [
                {"@type": "updateConnectionState", "state": {"@type": "connectionStateReady"}},
                {"@type": "updateUnreadChatCount", "chat_list": {"@type": "chatListMain"},
                 "total_count": 5, "unread_count": 2, "unread_unmuted_count": 2,
                 "marked_as_unread_count": 0, "marked_as_unread_unmuted_count": 0}]
        if kind == "loadChats" and rule.get("once"):
            for reply in rule["replies"]:
                if reply["@type"] == "updateNewChat" and reply["chat"]["id"] == CLUB_ID:
                    reply["chat"]["unread_count"] = 0  # a muted chat's badge is grey: none, to keep the rows plain
                if reply["@type"] == "updateNewChat" and reply["chat"]["id"] in (MUTED_ID, CLUB_ID):
                    reply["chat"]["notification_settings"] = {"@type": "chatNotificationSettings",
                                                              "use_default_mute_for": False, "mute_for": 86400}
                if reply["@type"] == "updateNewChat" and reply["chat"]["id"] == NO_PREVIEW_ID:
                    reply["chat"]["notification_settings"] = {"@type": "chatNotificationSettings",
                                                              "use_default_show_preview": False,
                                                              "show_preview": False}
            rule["replies"].insert(0, {"@type": "updateUser",
                                       "user": {"@type": "user", "id": BEN_ID, "first_name": "Ben", "last_name": ""}})
    scenario["cue_file"] = str(cue_file)
    # The fake notifies as TDLib does, by the chats' settings above (fake_tdjson_notifications.cpp).
    scenario["notifications"] = True
    return scenario


def notifications_chats():
    """conversation_chats() with the muted club read (notifications_scenario())."""
    return [chat[:3] + (0,) + chat[4:] if chat[0] == CLUB_ID else chat for chat in conversation_chats()]


def cue(cue_file, *updates):
    """Has the fake TDLib send the updates now."""
    staging = cue_file.with_suffix(".staging")
    staging.write_text("".join(json.dumps(update) + "\n" for update in updates))
    os.rename(staging, cue_file)


def new_message(chat_id, message_id, text, sender=None, mentions_me=False):
    return {"@type": "updateNewMessage",
            "message": {"@type": "message", "id": message_id, "chat_id": chat_id,
                        "sender_id": {"@type": "messageSenderUser", "user_id": sender or chat_id},
                        "is_outgoing": False, "date": int(time.time()), "contains_unread_mention": mentions_me,
                        "content": text_content(text)}}


def window_title(app):
    return app.x.xdotool("getwindowname", app.window).strip()


def expect_chat_opens_after_a_message(app, cue_file, printed):
    """A message comes to Ann's chat, the program says `printed` on its console (it tried to show
    the notification and could not), and it still answers: a click on Ann's row opens her chat."""
    chat_list = app.wait_for_chat_list("the chat list", notifications_chats())
    cue(cue_file, new_message(ANN_ID, 20, "Anyone there?"))
    wait_until(lambda: printed in app.printed(), STATE_TIMEOUT, f"the console line {printed!r}")
    top, bottom = row_regions(chat_list)[1]
    app.click(chat_list.width // 2, (top + bottom) // 2)
    app.wait_for_requests("openChat")
    check(app.requests("openChat")[0].get("chat_id") == ANN_ID, "a click on Ann's row did not open her chat")
    expect_clean_exit(app)


def case_notifications(args, x, folder):
    cue_file = folder / "cue.jsonl"
    bus = SessionBus(folder, with_service=True)
    app = Program(x, args.program, folder, "notifications", folder / "data", args.fake_tdjson_dir,
                  notifications_scenario(cue_file), extra_env=bus.env)
    try:
        open_conversation_list(app, notifications_chats())
        title = wait_until(lambda: window_title(app) == "Corvelle (2)" and window_title(app), STATE_TIMEOUT,
                           "the unread count in the title")
        print(f"title: {title}")
        check(not bus.calls(), f"notifications came before any message did: {bus.calls()}")

        # Away from the window (the pointer off it too, since the root window's focus follows the
        # pointer): Ann writes.
        x.xdotool("mousemove", 1279, 1023)
        x.focus_root()
        check(x.focused_window() != app.window, "the window kept the focus")
        cue(cue_file, new_message(ANN_ID, 10, "Are you still at the wall?"))
        (shown,) = bus.wait_for_calls(1)
        check(shown["summary"] == "Ann" and shown["body_text"] == "Are you still at the wall?",
              f"the notification read {shown['summary']!r} / {shown['body_text']!r}")
        check(shown["app_name"] == "Corvelle" and shown["app_icon"] == "io.github.corvelle.Corvelle"
              and shown["actions"][:2] == ["default", "Open"] and shown["replaces_id"] == 0,
              f"the notification was made as {shown}")

        check("suppress-sound" not in shown["hints"], f"an ordinary notification was made silent: {shown}")

        # Clara's muted chat and the muted club, then a mention in the club: only the mention shows.
        cue(cue_file, new_message(MUTED_ID, 11, "Muted news"), new_message(CLUB_ID, 12, "Route setting moved", BEN_ID),
            new_message(CLUB_ID, 13, "@me can you belay at six?", BEN_ID, mentions_me=True))
        # In the order sent: a notification of a plain muted message would come before the mention.
        calls = bus.wait_for_calls(2)
        check(len(calls) == 2 and calls[1]["summary"] == "Climbing club"
              and calls[1]["body_text"] == "Ben: @me can you belay at six?",
              f"after two plain messages in muted chats and a mention, the Notify calls were {calls}")

        # The project group keeps its previews off: its name and a neutral line, never the text.
        secret_text = "The gate code is 4172"
        cue(cue_file, new_message(NO_PREVIEW_ID, 14, secret_text, BEN_ID))
        calls = bus.wait_for_calls(3)
        check(calls[2]["summary"] == "Project group" and calls[2]["body_text"] == "New message",
              f"a chat without previews showed {calls[2]['summary']!r} / {calls[2]['body_text']!r}")
        check(all(secret_text not in json.dumps(call) for call in calls), "the text of a chat without previews showed")

        # Read on the phone: TDLib withdraws the notification, and the desktop closes it.
        cue(cue_file, {"@type": "updateChatReadInbox", "chat_id": NO_PREVIEW_ID, "last_read_inbox_message_id": 14,
                       "unread_count": 0})
        wait_until(lambda: bus.closed(), STATE_TIMEOUT, "a CloseNotification call")
        check(bus.closed() == [calls[2]["id"]], f"reading the chat closed {bus.closed()}, not {calls[2]['id']}")
        check(len(bus.calls()) == 3, f"something else showed meanwhile: {bus.calls()[3:]}")
        check(not app.requests("openChat"), "a chat opened before any was asked for")

        # The click on Ann's notification: her chat opens. (Whether the window takes the focus is
        # the window manager's to decide, and there is none here.)
        bus.click(shown["id"])
        app.wait_for_requests("openChat")
        opened = app.requests("openChat")
        check(len(opened) == 1 and opened[0].get("chat_id") == ANN_ID,
              f"a click on Ann's notification opened {opened}, not her chat alone")
        app.screenshot("opened", app.wait_for_screen("the conversation", lambda p: True))
        expect_clean_exit(app)
        expect_no_secrets(app)
    finally:
        app.finish()
        bus.close()

    # A session bus without the service: a message costs nothing but a line on the console.
    bus = SessionBus(folder, with_service=False)
    app = Program(x, args.program, folder, "no-service", folder / "data-no-service", args.fake_tdjson_dir,
                  notifications_scenario(cue_file), extra_env=bus.env)
    try:
        open_conversation_list(app, notifications_chats())
        expect_chat_opens_after_a_message(app, cue_file, "A desktop notification could not be shown")
    finally:
        app.finish()
        bus.close()

    # No session bus at all.
    app = Program(x, args.program, folder, "no-bus", folder / "data-no-bus", args.fake_tdjson_dir,
                  notifications_scenario(cue_file), extra_env={"DBUS_SESSION_BUS_ADDRESS": ""})
    try:
        open_conversation_list(app, notifications_chats())
        expect_chat_opens_after_a_message(app, cue_file, "No session bus")
    finally:
        app.finish()


CASES = {"fake_sign_in": case_fake_sign_in, "keyboard": case_keyboard, "real_tdlib": case_real_tdlib,
         "real_tdlib_proxy": case_real_tdlib_proxy, "second_instance": case_second_instance,
         "closing_restart": case_closing_restart, "exit_signals": case_exit_signals,
         "window_geometry": case_window_geometry,
         "scale_2_small_screen": case_scale_2_small_screen, "kill_cycles": case_kill_cycles, "data_folder": case_data_folder,
         "installed": case_installed, "conversation": case_conversation,
         "conversation_keyboard": case_conversation_keyboard, "conversation_anchor": case_conversation_anchor,
         "notifications": case_notifications}
# What each case needs besides its output folder.
CASE_ARGUMENTS = {"fake_sign_in": ("program", "fake_tdjson_dir"), "keyboard": ("program", "fake_tdjson_dir"),
                  "real_tdlib": ("program",), "real_tdlib_proxy": ("program",),
                  "second_instance": ("corvelle", "fake_tdjson_dir"),
                  "closing_restart": ("program", "fake_tdjson_dir"), "exit_signals": ("program", "fake_tdjson_dir"),
                  "window_geometry": ("program",),
                  "scale_2_small_screen": ("program", "fake_tdjson_dir"), "kill_cycles": ("program",), "data_folder": ("program",),
                  "installed": ("version",), "conversation": ("program", "fake_tdjson_dir"),
                  "conversation_keyboard": ("program", "fake_tdjson_dir"),
                  "conversation_anchor": ("program", "fake_tdjson_dir"),
                  "notifications": ("program", "fake_tdjson_dir")}
CASE_TOOLS = {"notifications": ("dbus-daemon", "dbus-send"), "fake_sign_in": ("tesseract",), "conversation": ("tesseract",), "conversation_keyboard": ("tesseract",), "conversation_anchor": ("tesseract",), "real_tdlib": ("tesseract",),
              "real_tdlib_proxy": ("tesseract",), "data_folder": ("tesseract", "mount"),
              "installed": ("xprop", "desktop-file-validate", "appstreamcli", "readelf")}


# The X server's screen of the cases that need another than 1280 × 1024.
CASE_SCREENS = {"scale_2_small_screen": "1024x768x24"}


# The exit status of a case that could not run here; tests/e2e/CMakeLists.txt gives it to CTest.
SKIP_STATUS = 77


class Skipped(Exception):
    """A case, or part of one, that this machine cannot run: reported as a skip, not a pass."""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", type=Path, help="corvelle_e2e: the program with test credentials")
    parser.add_argument("--corvelle", type=Path, help="the program as built for users")
    parser.add_argument("--fake-tdjson-dir", type=Path, help="the folder of the scenario-playing fake TDLib")
    installed = parser.add_mutually_exclusive_group()
    installed.add_argument("--install-from", type=Path, help="installed: the build folder to install")
    installed.add_argument("--installed-program", type=Path, help="installed: the program of an installation")
    parser.add_argument("--cmake", default="cmake", help="installed: the cmake that installs the build")
    parser.add_argument("--version", help="installed: the version that the installation must be of")
    parser.add_argument("--output", type=Path, required=True, help="where screenshots and output go")
    args = parser.parse_args()
    for name in CASE_ARGUMENTS[args.case]:
        if getattr(args, name) is None:
            parser.error(f"{args.case} needs --{name.replace('_', '-')}")
    if args.case == "installed" and not (args.install_from or args.installed_program):
        parser.error("installed needs --install-from or --installed-program")

    for tool in ("Xvfb", "xdotool", "xwd", *CASE_TOOLS.get(args.case, ())):
        if not shutil.which(tool):
            print(f"{tool} is missing; scripts/setup installs it", file=sys.stderr)
            return 1
    folder = args.output / args.case
    for attempt in (1, 2):
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        x = XServer(folder, CASE_SCREENS.get(args.case, "1280x1024x24"))
        try:
            CASES[args.case](args, x, folder)
        except Failure as failure:
            if attempt == 1 and leak_check_crashed(str(failure)):
                # Not a leak report: LeakSanitizer's own tracer crashed while it stopped the
                # threads at the program's exit, now and then, after everything the case checks
                # had passed (google/sanitizers#1353). That run's leak check is void; the case
                # runs once more for one that counts.
                print("LeakSanitizer's tracer crashed at the program's exit (no leak was reported); running the case again")
                continue
            print(f"FAILED: {failure}\n(screenshots and output: {folder})", file=sys.stderr)
            return 1
        except Skipped as skipped:
            # CTest reports the case as skipped (SKIP_RETURN_CODE), never as passed.
            print(f"SKIPPED: {skipped}\n(screenshots and output: {folder})")
            return SKIP_STATUS
        finally:
            x.close()
        print(f"passed (screenshots and output: {folder})")
        return 0
    return 1


def leak_check_crashed(text):
    """Whether a failure is LeakSanitizer's tracer crashing at exit and nothing else: its fatal
    error, and no report of a leak or of another sanitizer's finding."""
    return ("Tracer caught signal" in text and "LeakSanitizer has encountered a fatal error" in text
            and "detected memory leaks" not in text and "ERROR: AddressSanitizer" not in text
            and "runtime error" not in text)


if __name__ == "__main__":
    sys.exit(main())
