#!/usr/bin/env python3
"""End-to-end tests of whole programs on loopback: kovra-svc on a free port and real headless game
processes, each in a home of its own and played by the test driver (KOVRA_TEST_DRIVER), checked
through their result files, their saves and the logs of both sides.

Usage: e2e.py BUILD_DIR [CASE ...]   (cases: E1 E2 E3 E4 E5 E6; all when none is named)
Every wait is bounded, every process is ended on the way out (also on SIGINT and SIGTERM), and only
127.0.0.1 is used."""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

# The game processes draw a small frame: the checks are of results, not pictures, and CI has 2 cores.
GAME_SIZE = "480x320"
# How long a wait for what must come may last: a passing run is not slowed by it, and a machine busy
# on every core does not fail one.
PATIENCE = 60
# Texts the logs must never hold.
GAME_LOG_FAULTS = ["Cannot retrieve runningscene!", "ERROR: AddressSanitizer", "runtime error:"]
SERVER_LOG_FAULTS = ["error:", "sent a server message", "match data over the limit", "wrong protocol version",
                     "bad signature", "bad frame"]
# The match bonus by (figures, place), times the coin multiplier, from 101 points on.
MATCH_BONUS = {2: [10, 5], 3: [15, 10, 5], 4: [20, 15, 10, 5]}

started = []  # every process this run started, ended on the way out


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def end_all():
    for process in started:
        if process.poll() is None:
            process.terminate()
    deadline = time.monotonic() + 5
    for process in started:
        try:
            process.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def on_signal(number, _frame):
    end_all()
    sys.exit(128 + number)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def port_open(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.settimeout(0.5)
        return probe.connect_ex(("127.0.0.1", port)) == 0


def wait_for(what, condition, seconds, step=0.2):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(step)
    raise Failure(f"gave up after {seconds} s waiting for {what}")


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
    except FileNotFoundError:
        return ""


class Service:
    """kovra-svc on a loopback port, its data and log in a folder of its own."""

    def __init__(self, build, folder, fill_window_ms=0, port=0):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        port_file = os.path.join(folder, "port")
        self.process = subprocess.Popen(
            [os.path.join(build, "app/native/kovra-svc"), "--listen", f"127.0.0.1:{port}", "--port-file", port_file,
             "--data", os.path.join(folder, "data"), "--fill-window-ms", str(fill_window_ms), "--quiet"],
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "stderr"), "w"))
        started.append(self.process)
        wait_for("the service's port file", lambda: read(port_file).startswith("127.0.0.1:"), PATIENCE)
        self.port = int(read(port_file).strip().split(":")[1])

    def log(self):
        return read(os.path.join(self.folder, "data", "server.log"))

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Game:
    """One headless game process under a driver script, in a home of its own."""

    def __init__(self, build, folder, name, script, settings):
        self.name = name
        self.home = os.path.join(folder, name)
        os.makedirs(self.home, exist_ok=True)
        self.result_path = os.path.join(self.home, "test-result.json")
        self.log_path = os.path.join(self.home, "game.log")
        script_path = os.path.join(self.home, "driver.txt")
        with open(script_path, "w") as file:
            file.write(script)
        environment = {key: value for key, value in os.environ.items()
                       if not key.startswith(("KOVRA_", "ALSOFT_", "LSAN_", "DISPLAY", "WAYLAND_"))}
        environment.update({
            "KOVRA_HOME": self.home, "KOVRA_TEST_DRIVER": script_path, "KOVRA_TEST_RESULT": self.result_path,
            "KOVRA_ADS": "none", "KOVRA_NOTIFY": "file", "KOVRA_RATING": "off", "KOVRA_ANALYTICS": "off",
            "KOVRA_OPEN_URLS": "off", "ALSOFT_DRIVERS": "null", "LSAN_OPTIONS": "detect_leaks=0",
            "XDG_DATA_HOME": os.path.join(self.home, "xdg")})
        environment.update(settings)
        self.process = subprocess.Popen(
            [os.path.join(build, "app/native/kovra"), "--headless", "--size", GAME_SIZE],
            env=environment, stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT)
        started.append(self.process)

    def log(self):
        return read(self.log_path)

    def result(self):
        text = read(self.result_path)
        return json.loads(text) if text else None

    def wait_result(self, seconds):
        wait_for(f"{self.name}'s result", lambda: self.result() is not None, seconds)
        result = self.result()
        check(result["error"] == "", f"{self.name}: {result['error']}")
        return result

    def wait_log(self, text, seconds):
        wait_for(f"\"{text}\" in {self.name}'s log", lambda: text in self.log(), seconds)

    def wait_exit(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not exit within {seconds} s")

    def check_log(self):
        log = self.log()
        for fault in GAME_LOG_FAULTS:
            check(fault not in log, f"{self.name}'s log shows \"{fault}\"")


def online(port, alias):
    return {"KOVRA_SERVICE": f"127.0.0.1:{port}", "KOVRA_SERVICE_AUTOSTART": "0", "KOVRA_ALIAS": alias}


def match_script(reaction, stop, leave_by_escape=False):
    """Plays a match to its settled result; then, where asked, leaves VS OVER by Escape, the back key,
    once the panel has faded in, back to the menu."""
    leave = "sleep 5\nkey escape\nwait frontend\n" if leave_by_escape else "sleep 2\n"
    return (f"timeout 150\nanswer no\nwait frontend\nstate 14\nwait match\nbot {reaction} {stop}\n"
            f"settle\n{leave}quit\n")


def check_service_log(service):
    log = service.log()
    for fault in SERVER_LOG_FAULTS:
        check(fault not in log, f"the service's log shows \"{fault}\"")


# ---- The match cases ----

def figure_of(result, alias):
    return next((figure for figure in result["match"]["figures"] if figure["alias"] == alias), None)


def line_of(result, alias):
    return next((line for line in result["match"]["lines"] if line["alias"] == alias), None)


def check_match(games, results):
    """What every side of a settled match must agree on."""
    players = len(games)
    for game in games:
        own = results[game.name]
        match = own["match"]
        # A place counts the others who scored more; an equal score does not, so ties share a place.
        ahead = sum(1 for other in games
                    if other is not game and results[other.name]["score"] & 0xFFFF > own["score"])
        check(match["place"] == ahead, f"{game.name} placed {match['place']} with {ahead} players ahead")
        check(own["scene"] == "match" and own["title"] == "VS OVER", f"{game.name}: {own['scene']} \"{own['title']}\"")
        check(len(match["figures"]) == players, f"{game.name}'s lobby held {len(match['figures'])} figures")
        for other in games:
            if other is game:
                continue
            theirs = results[other.name]
            figure = figure_of(own, other.name)
            check(figure is not None, f"{game.name}'s lobby has no figure of {other.name}")
            check(figure["outfit"] == figure_of(theirs, other.name)["outfit"],
                  f"{game.name} shows {other.name} in another outfit")
            line = line_of(own, other.name)
            check(line is not None and line["score"] == theirs["score"] & 0xFFFF,
                  f"{game.name} saw {other.name} end on {line and line['score']}, not {theirs['score']}")
            if own["score"] > theirs["score"]:
                check(match["place"] < theirs["match"]["place"], f"{game.name} scored more but placed lower")
        bonus = MATCH_BONUS[players][match["place"]] * match["coinMultiplier"] if own["score"] >= 101 else 0
        check(match["matchBonus"] == bonus, f"{game.name}: bonus {match['matchBonus']}, not {bonus}")
        place_key = f"l{8 + match['place']}"
        check(own["saves"][place_key] == 1, f"{game.name}: {place_key} is {own['saves'][place_key]}, not 1")
        game.check_log()


def play_match(build, folder, players, fill_window_ms, stops, leave_by_escape=False):
    service = Service(build, os.path.join(folder, "svc"), fill_window_ms)
    aliases = ["Alpha", "Bravo", "Charlie", "Delta"][:players]
    games = [Game(build, folder, alias, match_script(0.15, stop, leave_by_escape), online(service.port, alias))
             for alias, stop in zip(aliases, stops)]
    results = {game.name: game.wait_result(150) for game in games}
    return service, games, results


def case_e1(build, folder):
    service, games, results = play_match(build, folder, 2, 0, [25, 8], leave_by_escape=True)
    check_match(games, results)
    for game in games:
        code = game.wait_exit(60)
        check(code == 0, f"{game.name} did not leave VS OVER by Escape for the menu (exit code {code})")
    began = [results[game.name]["countdownBeganMs"] for game in games]
    check(None not in began and abs(began[0] - began[1]) <= 2000, f"the countdowns began at {began}")
    check_service_log(service)


def case_e2(build, folder):
    service = Service(build, os.path.join(folder, "svc"), 0)
    alpha = Game(build, folder, "Alpha", match_script(0.15, 25), online(service.port, "Alpha"))
    bravo = Game(build, folder, "Bravo", match_script(0.15, 60), online(service.port, "Bravo"))
    bravo.wait_log("the match round began", 90)
    time.sleep(5)  # Bravo plays a while before it leaves
    bravo.process.kill()
    bravo.process.wait()
    result = alpha.wait_result(120)
    check(result["match"]["place"] == 0, f"Alpha placed {result['match']['place']} against a leaver")
    left = line_of(result, "Bravo")
    check(left is not None and not left["alive"], "Alpha still counts Bravo in the round")
    alpha.check_log()
    check_service_log(service)


def case_e6(build, folder):
    for players in (3, 4):
        service, games, results = play_match(build, os.path.join(folder, f"n{players}"), players, 3000,
                                             [20, 8, 14, 5][:players])
        check_match(games, results)
        check_service_log(service)
        end_all()
        started.clear()


# ---- Cases without a match ----

def case_e3(build, folder):
    """Service down, then up: the front end's match asks to sign in, and the game signs in once the
    service answers on its address."""
    port = free_port()
    game = Game(build, folder, "Alpha",
                "timeout 60\nwait frontend\nstate 14\npopup ok NOT LOGGED IN\nsleep 3600\n", online(port, "Alpha"))
    game.wait_log("pressing OK on \"NOT LOGGED IN\"", 90)
    service = Service(build, os.path.join(folder, "svc"), 0, port)
    game.wait_log("game service: signed in as Alpha", 60)
    check("signed in code=" in service.log(), "the service saw no sign-in")
    game.check_log()
    check_service_log(service)


def case_e5(build, folder):
    """World rank: two single-player rounds in turn, in separate processes, against one service; the
    second reads its place among both on the game-over panel."""
    service = Service(build, os.path.join(folder, "svc"), 0)
    results = {}
    for name, reaction, stop in (("Alpha", 0.15, 12), ("Bravo", 0.6, 4)):
        game = Game(build, folder, name,
                    f"timeout 90\nanswer no\nwait frontend\nstate 13\nwait round\nbot {reaction} {stop}\n"
                    "settle\nquit\n", online(service.port, name))
        game.wait_log(f"game service: signed in as {name}", 60)
        results[name] = game.wait_exit(150) == 0 and game.result()
        check(results[name] and results[name]["error"] == "", f"{name} did not finish its round: {results[name]}")
        game.check_log()
    alpha, bravo = results["Alpha"]["score"], results["Bravo"]["score"]
    expected = "1" if bravo > alpha else "2"
    check(results["Bravo"]["rank"] == expected,
          f"Bravo ({bravo} against {alpha}) reads world rank \"{results['Bravo']['rank']}\", not {expected}")
    check_service_log(service)


def case_e4(build, folder):
    """Autostart with idle exit: the game starts the service, signs in; after the game, the service
    leaves by itself."""
    port = free_port()
    game = Game(build, folder, "Alpha", "timeout 60\nwait frontend\nsleep 3600\n",
                {"KOVRA_SERVICE": f"127.0.0.1:{port}", "KOVRA_SERVICE_AUTOSTART": "1",
                 "KOVRA_SERVICE_IDLE_EXIT": "2", "KOVRA_ALIAS": "Alpha"})
    server_log = os.path.join(game.home, "xdg", "kovra2-svc", "server.log")
    try:
        game.wait_log("game service: signed in as Alpha", 90)
        game.process.terminate()
        game.wait_exit(PATIENCE)
        wait_for("the service to exit", lambda: "no connection for 2 s: exiting" in read(server_log), PATIENCE)
        wait_for("the service's port to close", lambda: not port_open(port), PATIENCE)
    finally:
        end_autostarted(os.path.join(game.home, "xdg"))
    game.check_log()


def end_autostarted(data_folder):
    """The autostarted service is not this run's child: found by its unique data folder, ended by id."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        command = read(f"/proc/{entry}/cmdline").split("\0")
        if command and command[0].endswith("kovra-svc") and any(part.startswith(data_folder) for part in command):
            os.kill(int(entry), signal.SIGKILL)


CASES = {"E1": case_e1, "E2": case_e2, "E3": case_e3, "E4": case_e4, "E5": case_e5, "E6": case_e6}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(CASES)
    unknown = [name for name in names if name not in CASES]
    if unknown:
        print(f"unknown cases {unknown}; the cases are {list(CASES)}")
        return 2
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGTERM, on_signal)
    work = tempfile.mkdtemp(prefix="kovra-e2e-")
    failed = []
    try:
        for name in names:
            run = CASES[name]
            folder = os.path.join(work, name)
            begun = time.monotonic()
            try:
                run(build, folder)
                print(f"{name}: passed in {time.monotonic() - begun:.0f} s")
            except Failure as failure:
                failed.append(name)
                print(f"{name}: FAILED after {time.monotonic() - begun:.0f} s: {failure}")
                print_logs(folder)
            finally:
                end_all()
                started.clear()
    finally:
        end_all()
        if not failed:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


def print_logs(folder):
    for directory, _subfolders, files in os.walk(folder):
        for name in files:
            if name in ("game.log", "server.log", "stderr", "test-result.json"):
                path = os.path.join(directory, name)
                print(f"---- {path} (last 40 lines)")
                print("\n".join(read(path).splitlines()[-40:]))


if __name__ == "__main__":
    sys.exit(main())
