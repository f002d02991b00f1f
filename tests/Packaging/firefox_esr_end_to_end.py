#!/usr/bin/env python3
"""Tarnwall in Debian's Firefox ESR as the package leaves it: the extension in Firefox's system
folder and the host's manifest in the system-wide folder, a fresh home and profile, no switch and
no extension preference. Run by scripts/package-test.sh once the package is installed.

Checks that a blocked host is held with no request reaching the site and is recorded, that an
allowed host loads, and that a site added while Firefox runs is blocked. With --trials N it also
times N navigations to the block page (a blocked address opened -> the visit recorded).
"""
import argparse, http.server, json, os, shutil, signal, statistics, subprocess, sys, tempfile, threading, time, uuid
from datetime import datetime, timezone

EXTENSION = "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/tarnwall@tarnwall.io.xpi"
HOST_MANIFEST = "/usr/lib/mozilla/native-messaging-hosts/io.tarnwall.browser_host.json"


class Pages(http.server.ThreadingHTTPServer):
    """Every host name reaches this server (Firefox resolves them all to loopback); it counts the
    requests per host."""

    def __init__(self):
        self.requests = []
        self.log = []
        super().__init__(("127.0.0.1", 0), PageHandler)

    def count(self, host):
        return sum(1 for h in self.requests if h == host or h.endswith("." + host))

    def url(self, host, path="/"):
        return f"http://{host}:{self.server_port}{path}"


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self.headers.get("Host", "").split(":")[0])
        self.server.log.append(self.headers.get("Host", "") + self.path)
        body = f"<title>{self.path}</title>page".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


def now():
    return datetime.now(timezone.utc).isoformat(timespec="milliseconds").replace("+00:00", "Z")


def save_sites(config_home, domains):
    folder = os.path.join(config_home, "tarnwall")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    snapshot = {
        "version": 1,
        "sites": [{"id": str(uuid.uuid4()), "domain": d, "includesSubdomains": True, "createdAt": now()}
                  for d in domains],
        "presets": [],
        "schedules": [],
        "activation": {"isEnabled": True, "pausedUntil": None, "lockedUntil": None,
                       "pendingUnlockUntil": None, "updatedAt": now()},
    }
    path = os.path.join(folder, "configuration.json")
    with open(path + ".new", "w") as f:
        json.dump(snapshot, f)
    os.replace(path + ".new", path)


def records(state_home, host):
    try:
        with open(os.path.join(state_home, "tarnwall", "activity-log.json")) as f:
            return sum(1 for e in json.load(f)["entries"] if e["hostname"] == host)
    except (OSError, ValueError, KeyError):
        return 0


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


class Firefox:
    """firefox-esr on a virtual display with its own session bus, so that a second
    `firefox-esr --profile P URL` hands the address to the running browser, as from a terminal."""

    def __init__(self, root, environment):
        self.root = root
        self.environment = environment
        self.profile = os.path.join(root, "profile")
        os.makedirs(self.profile)
        # Only the test's network: every name to loopback, plain http kept, no first-run pages.
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write('user_pref("network.dns.forceResolve", "127.0.0.1");\n'
                    'user_pref("dom.security.https_first", false);\n'
                    'user_pref("dom.security.https_first_schemeless", false);\n'
                    'user_pref("browser.shell.checkDefaultBrowser", false);\n'
                    'user_pref("browser.aboutwelcome.enabled", false);\n'
                    'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n')
        self.log = open(os.path.join(root, "firefox.log"), "w")
        self.display = None
        for attempt in range(6):
            number = self.start_display()
            if number is not None:
                break
            time.sleep(1 + attempt)
        if number is None:
            raise RuntimeError("no virtual display could be started")
        self.environment["DISPLAY"] = ":" + number
        # One session bus for the browser and every later call that opens an address.
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, env=self.environment, check=True).stdout.split()
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])
        self.browser = None

    def start_display(self):
        """Xvfb picks a free display number and writes it once it listens; another test's Xvfb
        may still take the same number first, so the socket is checked."""
        read, write = os.pipe()
        display = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                   pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        # The number ends with a newline; Xvfb gives up if the pipe closes before it is written.
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        number = number.decode().strip()
        time.sleep(0.5)
        if number and display.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{number}"):
            self.display = display
            return number
        display.kill()
        display.wait()
        return None

    def command(self):
        return ["firefox-esr", "--profile", self.profile]

    def start(self, url):
        self.browser = subprocess.Popen(self.command() + [url], env=self.environment,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def open(self, url):
        subprocess.run(self.command() + [url], env=self.environment,
                       stdout=self.log, stderr=subprocess.STDOUT, timeout=60)

    def stop(self):
        if self.browser:
            os.killpg(self.browser.pid, signal.SIGTERM)
            try:
                self.browser.wait(15)
            except subprocess.TimeoutExpired:
                os.killpg(self.browser.pid, signal.SIGKILL)
        os.kill(self.bus_pid, signal.SIGTERM)
        self.display.terminate()
        self.display.wait()


class Chromium(Firefox):
    """Debian's Chromium in the same way, for the same timing beside Firefox: its default profile
    in the home's configuration folder, every name resolved to loopback."""

    def command(self):
        return ["chromium", "--no-sandbox", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-gpu", "--password-store=basic",
                "--host-resolver-rules=MAP * 127.0.0.1"]


def time_blocks(browser, state, pages, prefix, trials):
    """Opens `trials` blocked addresses one after the other; milliseconds from opening each to its
    block page recording the visit."""
    times = []
    for trial in range(trials):
        host = f"{prefix}{trial}.blocked.test"
        started = time.monotonic()
        browser.open(pages.url(host, "/timed"))
        if wait_until(lambda: records(state, host) == 1, 20):
            times.append((time.monotonic() - started) * 1000)
    return times


def summary(name, times):
    if not times:
        return f"{name}: no block page recorded"
    times = sorted(times)
    p95 = times[min(len(times) - 1, int(round(0.95 * len(times))) - 1)]
    return (f"{name} open -> block page recorded, ms: min {times[0]:.0f} median {statistics.median(times):.0f} "
            f"p95 {p95:.0f} (n={len(times)})")


def compare_chromium(root, environment, pages, state, trials):
    """Chromium through the package's route when it is installed (the extension folder Debian's
    Chromium loads and the system host manifest), else connected for the test's user."""
    environment = dict(environment)
    if not os.path.exists("/usr/share/chromium/extensions/tarnwall"):
        subprocess.run([os.environ.get("TARNWALL_CTL", "tarnwallctl"), "browsers", "connect", "chromium"],
                       env=environment, check=True, capture_output=True)
    os.makedirs(os.path.join(root, "chromium"))
    chromium = Chromium(os.path.join(root, "chromium"), environment)
    try:
        chromium.start(pages.url("first2.blocked.test", "/start"))
        if not wait_until(lambda: records(state, "first2.blocked.test") == 1, 120):
            return False
        before = pages.count("blocked.test")
        times = time_blocks(chromium, state, pages, "c", trials)
        print(summary("chromium", times), flush=True)
        return len(times) == trials and pages.count("blocked.test") == before
    finally:
        chromium.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trials", type=int, default=0)
    parser.add_argument("--chromium", action="store_true",
                        help="time Chromium the same way after Firefox, in the same run")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    options = parser.parse_args()
    for path in (EXTENSION, HOST_MANIFEST):
        if not os.path.isfile(path):
            sys.exit(f"missing {path}: install the package first")

    root = tempfile.mkdtemp(prefix="tarnwall-firefox-")
    home, config, state, runtime = (os.path.join(root, n) for n in ("home", "config", "state", "run"))
    for folder in (home, config, state, runtime):
        os.makedirs(folder, mode=0o700)
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_STATE_HOME=state,
                       XDG_RUNTIME_DIR=runtime)
    environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
    pages = Pages()
    threading.Thread(target=pages.serve_forever, daemon=True).start()
    save_sites(config, ["blocked.test"])

    firefox = Firefox(root, environment)
    failures = []

    def check(condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            failures.append(what)

    def ctl_browsers():
        return subprocess.run([os.environ.get("TARNWALL_CTL", "tarnwallctl"), "browsers"], env=environment, capture_output=True, text=True).stdout

    try:
        # The first page is blocked and loads before the host's first rules arrive (a fresh
        # profile has none yet): it goes to the block page once they do, which shows that the
        # extension is loaded from the system folder and talks to the host.
        firefox.start(pages.url("first.blocked.test", "/start"))
        check(wait_until(lambda: records(state, "first.blocked.test") == 1, 120),
              "Firefox loads the extension and sends an open blocked page to the block page")
        check(wait_until(lambda: "firefox-esr\t已通过扩展连接" in ctl_browsers(), 30),
              "tarnwallctl browsers shows Firefox ESR connected through the extension")
        first = pages.count("first.blocked.test")

        blocked = "typed.blocked.test"
        firefox.open(pages.url(blocked, "/article?id=7"))
        check(wait_until(lambda: records(state, blocked) == 1, 20), "a blocked host is recorded once")
        before = pages.count("allowed.test")
        firefox.open(pages.url("allowed.test", "/after"))
        check(wait_until(lambda: pages.count("allowed.test") > before, 20), "an allowed host loads")
        check(pages.count(blocked) == 0, "no request reached the blocked host")

        save_sites(config, ["blocked.test", "added.test"])
        time.sleep(3)  # the host reloads the configuration every second
        added = "www.added.test"
        firefox.open(pages.url(added, "/later"))
        check(wait_until(lambda: records(state, added) == 1, 20), "a site added while Firefox runs is recorded")
        before = pages.count("allowed.test")
        firefox.open(pages.url("allowed.test", "/after-added"))
        wait_until(lambda: pages.count("allowed.test") > before, 20)
        check(pages.count(added) == 0, "no request reached the added site")

        if options.trials:
            times = time_blocks(firefox, state, pages, "f", options.trials)
            check(len(times) == options.trials and pages.count("blocked.test") == first,
                  f"{len(times)} of {options.trials} timed navigations blocked with no request")
            print(summary("firefox-esr", times), flush=True)
        if options.trials and options.chromium:
            firefox.stop()
            firefox = None
            check(compare_chromium(root, environment, pages, state, options.trials),
                  "Chromium blocks the same way, for the comparison")
    finally:
        if firefox:
            firefox.stop()
        pages.shutdown()
        if failures or options.keep:
            print("requests: " + " ".join(pages.log))
            print("kept " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
