#!/usr/bin/env python3
"""Strict mode against the real browsers, as root: the service from the build holds a lock on a
host served by a local logging server, and Debian's Chromium and Firefox ESR, each started here
with its own home and profile, are tried through every side door. It writes the real policy
files in /etc, which every browser on the computer reads, so scripts/package-test.sh --install
runs it alone; whatever happens, every file it wrote is removed before it ends.

Prints the table of ways out without and with strict mode, and the time from a hold to the
policy being in force in a running Chromium.
"""
import argparse, json, os, shutil, signal, socket, subprocess, sys, tempfile, threading, time
from datetime import datetime, timedelta, timezone

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from firefox_esr_end_to_end import Chromium, Firefox, Pages, wait_until  # noqa: E402

BLOCKED = "blocked.example.test"
ALLOWED = "allowed.example.test"
CHROMIUM_FILE = "/etc/chromium/policies/managed/tarnwall-strict.json"
FIREFOX_FILE = "/etc/firefox/policies/policies.json"
RELEASE_DELAY = 5
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class Service:
    def __init__(self, program, root):
        self.program = program
        self.state = os.path.join(root, "state", "state.json")
        self.socket = os.path.join(root, "run", "socket")
        self.process = None

    def start(self, clock_ahead=None):
        """clock_ahead: a libfaketime offset ("+2h") for the wall clock only, as when the system
        clock is set; the boot clock stays real."""
        os.makedirs(os.path.dirname(self.state), mode=0o700, exist_ok=True)
        if os.path.exists(self.socket):
            os.remove(self.socket)
        environment = dict(os.environ)
        if clock_ahead:
            environment.update(LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME=clock_ahead, DONT_FAKE_MONOTONIC="1")
        self.process = subprocess.Popen([self.program, "--state", self.state, "--socket", self.socket],
                                        stdout=subprocess.DEVNULL, stderr=open(self.state + ".log", "a"),
                                        env=environment)
        if not wait_until(lambda: os.path.exists(self.socket), 10):
            raise RuntimeError("the service did not start")

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def ask(self, message):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
            connection.settimeout(5)
            connection.connect(self.socket)
            connection.sendall((json.dumps(message) + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = connection.recv(65536)
                if not chunk:
                    break
                answer += chunk
        return json.loads(answer)

    def clear(self):
        """Ends every hold and removes every file and key the service wrote."""
        self.kill()
        if os.path.exists(self.state):
            subprocess.run([self.program, "--clear", "--state", self.state], check=False)


def iso(instant):
    return instant.astimezone(timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")


class ChromiumRun(Chromium):
    """Debian's Chromium with extra switches (a private window, a guest, another profile)."""

    def __init__(self, root, environment, extra):
        # A profile folder of its own holds for every call; the other switches open the door.
        self.own = [e for e in extra if e.startswith("--user-data-dir")]
        self.door = [e for e in extra if not e.startswith("--user-data-dir")]
        super().__init__(root, environment)

    def command(self):
        return super().command() + self.own

    def start(self, url):
        """The side door is the first start; the allowed page that shows the browser is alive
        is opened the ordinary way."""
        self.browser = subprocess.Popen(self.command() + self.door + [url], env=self.environment,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)


class FirefoxRun(Firefox):
    def __init__(self, root, environment, extra):
        self.door = extra
        super().__init__(root, environment)

    start = ChromiumRun.start


def requests_through(kind, root, pages, extra, seconds=8):
    """Starts a browser of its own with the blocked address and an allowed one; the requests the
    blocked host received, or None when the browser did not even load the allowed page."""
    folder = tempfile.mkdtemp(dir=root)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
    browser = (ChromiumRun if kind == "chromium" else FirefoxRun)(folder, environment, extra)
    before_blocked, before_allowed = pages.count(BLOCKED), pages.count(ALLOWED)
    try:
        browser.start(pages.url(BLOCKED, "/door"))
        time.sleep(2)
        browser.open(pages.url(ALLOWED, "/alive"))
        wait_until(lambda: pages.count(ALLOWED) > before_allowed, seconds)
        time.sleep(2)
    finally:
        browser.stop()
    if pages.count(ALLOWED) == before_allowed:
        return None
    return pages.count(BLOCKED) - before_blocked


def running_chromium(root, pages, hold_running=False):
    """A Chromium of its own, started on an allowed page (and, before the hold, shown loading the
    blocked host once)."""
    home = tempfile.mkdtemp(dir=root)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
    browser = Chromium(home, environment)
    before = pages.count(ALLOWED)
    browser.start(pages.url(ALLOWED, "/running"))
    if not wait_until(lambda: pages.count(ALLOWED) > before, 60):
        print("a Chromium started here did not load the allowed page within 60 s", flush=True)
    if not hold_running:
        # Counted from this browser's own first request: the host has had requests before.
        blocked_before = pages.count(BLOCKED)
        browser.open(pages.url(BLOCKED, "/before"))
        wait_until(lambda: pages.count(BLOCKED) > blocked_before, 20)
    return browser


def open_until(browser, pages, arrives, seconds):
    """Opens the blocked address in the running browser twice a second. arrives=True: the moment
    the first request arrives; False: the moment of the last one, once five seconds of openings
    brought none. None when that did not happen in time."""
    deadline = time.monotonic() + seconds
    last = time.monotonic()
    n = 0
    while time.monotonic() < deadline:
        before = pages.count(BLOCKED)
        browser.open(pages.url(BLOCKED, f"/probe{n}"))
        n += 1
        time.sleep(0.5)
        if pages.count(BLOCKED) > before:
            if arrives:
                return time.monotonic()
            last = time.monotonic()
        elif not arrives and time.monotonic() - last > 5:
            return last
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True, help="the TarnwallStrict program to run")
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: the policies live in /etc")
    for path in (CHROMIUM_FILE,):
        if os.path.exists(path):
            sys.exit(f"{path} exists already: another strict-mode service runs here")

    root = tempfile.mkdtemp(prefix="tarnwall-strict-")
    service = Service(options.service, root)
    firefox_before = open(FIREFOX_FILE, "rb").read() if os.path.exists(FIREFOX_FILE) else None
    pages = Pages()
    threading.Thread(target=pages.serve_forever, daemon=True).start()

    failures = []
    table = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            failures.append(what)

    def stop_all(*_):
        raise SystemExit(130)

    signal.signal(signal.SIGTERM, stop_all)
    signal.signal(signal.SIGINT, stop_all)
    probe = None
    doors = [
        ("normal window", "chromium", []),
        ("private window", "chromium", ["--incognito"]),
        ("guest window", "chromium", ["--guest"]),
        ("new profile", "chromium", ["--profile-directory=Profile 9"]),
        ("second browser, own profile folder", "chromium", ["--user-data-dir=" + os.path.join(root, "second")]),
        ("Firefox ESR normal window", "firefox", []),
        ("Firefox ESR private window", "firefox", ["--private-window"]),
    ]
    try:
        service.start()
        print("without strict mode:", flush=True)
        without = {name: requests_through(kind, root, pages, extra) for name, kind, extra in doors}

        check(service.ask({"type": "allow", "uid": os.geteuid()}).get("ok"), "root allows itself")
        # A running Chromium, to time the policy reaching it: the blocked address is opened in
        # it twice a second, as a link from another program would be, until none arrives.
        probe = running_chromium(root, pages)
        check(pages.count(BLOCKED) > 0, "the running Chromium loads the blocked host before the hold")

        held_at = time.monotonic()
        answer = service.ask({"type": "hold", "key": "lock", "end": iso(datetime.now(timezone.utc) + timedelta(hours=1)),
                              "cancelDelaySeconds": RELEASE_DELAY,
                              "sites": [{"domain": BLOCKED, "includesSubdomains": True}]})
        check(answer.get("ok"), "the hold is accepted")
        check(os.path.exists(CHROMIUM_FILE), "Chromium's policy file is written")
        # A figure, not a check: a Chromium already running reads the folder again on its own
        # schedule, and a browser that strict mode does not reach is the agent's to close.
        last = open_until(probe, pages, arrives=False, seconds=60)
        if last is None:
            print("hold -> policy in force in a running Chromium: not within 60 s", flush=True)
        else:
            print(f"hold -> policy in force in a running Chromium: {max(last - held_at, 0):.1f} s "
                  f"(the last request to the host after the hold; opened every 0.5 s)", flush=True)
        probe.stop()
        probe = None

        print("with strict mode:", flush=True)
        with_strict = {}
        for name, kind, extra in doors:
            with_strict[name] = requests_through(kind, root, pages, extra)
            check(with_strict[name] == 0, f"{name}: 0 requests to the blocked host ({with_strict[name]})")

        service.kill()
        service.start()
        status = service.ask({"type": "status"})
        check(len(status.get("holds", [])) == 1, "the hold survives kill -9 and a restart")
        cold = requests_through("chromium", root, pages, [])
        check(cold == 0, f"a cold start after the restart: 0 requests ({cold})")

        # The clock set two hours forward while the service was stopped: the one-hour hold runs on.
        if os.path.exists(FAKETIME_LIBRARY):
            service.kill()
            service.start(clock_ahead="+2h")
            status = service.ask({"type": "status"})
            check(len(status.get("holds", [])) == 1, "the hold survives the clock set two hours forward")
            with_strict["clock moved forward (2 h)"] = requests_through("chromium", root, pages, [])
            check(with_strict["clock moved forward (2 h)"] == 0,
                  f"the clock set forward: 0 requests ({with_strict['clock moved forward (2 h)']})")
            without["clock moved forward (2 h)"] = "not tried (no lock without strict mode here)"
            doors.append(("clock moved forward (2 h)", "chromium", []))
            service.kill()
            service.start()
        else:
            print(f"no {FAKETIME_LIBRARY}: the clock is not moved", flush=True)

        # The release, then the host loads again: a Chromium started once the release fell due.
        released_at = time.monotonic()
        check(service.ask({"type": "release", "key": "lock"}).get("ok"), "the release is accepted")
        due = released_at + RELEASE_DELAY
        check(os.path.exists(CHROMIUM_FILE), "the hold runs on until its release falls due")
        check(wait_until(lambda: not os.path.exists(CHROMIUM_FILE), RELEASE_DELAY + 2),
              "the policy file is gone within a second of the release falling due")
        gone = time.monotonic() - due
        before = pages.count(BLOCKED)
        probe = running_chromium(root, pages)
        loaded = time.monotonic() - due if pages.count(BLOCKED) > before else None
        check(loaded is not None and loaded <= 15, "the host loads again within 15 s of the release falling due")
        print(f"release due -> policy file gone: {gone:.1f} s; -> host loaded in a Chromium started then: "
              f"{loaded if loaded is None else round(loaded, 1)} s", flush=True)
        probe.stop()
        probe = None

        after = open(FIREFOX_FILE, "rb").read() if os.path.exists(FIREFOX_FILE) else None
        check(after == firefox_before, "Firefox's policies.json is as it was before")

        print("\n| way out | without strict mode (no policy; no Tarnwall lock in that home) | with strict mode |\n|---|---|---|")
        for name, _, _ in doors:
            def word(count):
                if isinstance(count, str):
                    return count
                return "browser did not load" if count is None else ("blocked (0 requests)" if count == 0 else f"loads ({count} requests)")
            print(f"| {name} | {word(without[name])} | {word(with_strict[name])} |")
    finally:
        if probe:
            probe.stop()
        service.clear()
        for path in (CHROMIUM_FILE,):
            if os.path.exists(path):
                print(f"removing {path}, left behind", flush=True)
                os.remove(path)
        if not options.keep:
            shutil.rmtree(root, ignore_errors=True)
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("strict mode end to end: ok")


if __name__ == "__main__":
    main()
