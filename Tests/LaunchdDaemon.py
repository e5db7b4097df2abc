#!/usr/bin/env python3
"""Checks the launchd daemon of the Prometheus writer (packaging/launchd/) as launchd would read
it, with Python's plist parser (plutil -lint runs only on a Mac): each key the job needs, with a
value of the type and meaning it needs. Prints one line naming each wrong key and exits 1.

    LaunchdDaemon.py PLIST          check the configured plist
    LaunchdDaemon.py --faults PLIST check that every planted fault is named
"""
import copy
import os
import plistlib
import sys

LABEL = "kelbo.orrelin.prometheus"


def problems(job):
    """The wrong keys of `job` (a parsed plist), one text each naming the key."""
    found = []
    if job.get("Label") != LABEL:
        found.append(f"Label: {job.get('Label')!r}, not {LABEL!r}")
    arguments = job.get("ProgramArguments")
    if not isinstance(arguments, list) or not all(isinstance(a, str) for a in arguments):
        found.append("ProgramArguments: not a list of strings")
        arguments = []
    if arguments and (not os.path.isabs(arguments[0]) or
                      os.path.basename(arguments[0]) != "orrelin"):
        found.append(f"ProgramArguments: {arguments[0]!r} is not an absolute path to orrelin")

    def value_of(option):
        if option not in arguments or arguments.index(option) + 1 >= len(arguments):
            return None
        return arguments[arguments.index(option) + 1]

    if value_of("--source") != "direct":
        found.append("ProgramArguments: --source is not direct (a daemon has no helper)")
    target = value_of("--prometheus")
    if target is None or not os.path.isabs(target) or not target.endswith(".prom"):
        found.append(f"ProgramArguments: --prometheus {target!r} is not an absolute .prom file")
    watch = value_of("--watch")
    if watch is None or not watch.isdigit() or int(watch) < 1:
        found.append(f"ProgramArguments: --watch {watch!r} is not a whole number of seconds")
    if "Program" in job:
        found.append("Program: set beside ProgramArguments")
    user = job.get("UserName")
    if not isinstance(user, str) or user in ("", "root"):
        found.append(f"UserName: {user!r}, not a dedicated user")
    if not isinstance(job.get("GroupName"), str) or not job.get("GroupName"):
        found.append(f"GroupName: {job.get('GroupName')!r}, not a group")
    if job.get("RunAtLoad") is not True:
        found.append(f"RunAtLoad: {job.get('RunAtLoad')!r}, not true")
    keep_alive = job.get("KeepAlive")
    if not isinstance(keep_alive, dict) or keep_alive.get("SuccessfulExit") is not False:
        found.append(f"KeepAlive: {keep_alive!r}, not restarted on failure only")
    throttle = job.get("ThrottleInterval")
    if type(throttle) is not int or throttle < 10:
        found.append(f"ThrottleInterval: {throttle!r}, not at least 10 seconds")
    umask = job.get("Umask")
    if type(umask) is not int or umask & 0o002 == 0:
        found.append(f"Umask: {umask!r}, lets others write")
    if job.get("ProcessType") != "Background":
        found.append(f"ProcessType: {job.get('ProcessType')!r}, not Background")
    log = job.get("StandardErrorPath")
    if not isinstance(log, str) or not os.path.isabs(log):
        found.append(f"StandardErrorPath: {log!r}, not an absolute path")
    return found


def with_arguments(job, change):
    job["ProgramArguments"] = change(list(job["ProgramArguments"]))


def replaced(arguments, option, value):
    arguments[arguments.index(option) + 1] = value
    return arguments


# Each planted fault: its name, what it does to a good job, and the key the check must name.
FAULTS = [
    ("run as root", lambda job: job.update(UserName="root"), "UserName"),
    ("no user", lambda job: job.pop("UserName"), "UserName"),
    ("RunAtLoad as text", lambda job: job.update(RunAtLoad="true"), "RunAtLoad"),
    ("restarted after a clean end too", lambda job: job.update(KeepAlive=True), "KeepAlive"),
    ("restarted at once", lambda job: job.update(ThrottleInterval=1), "ThrottleInterval"),
    ("ThrottleInterval as text", lambda job: job.update(ThrottleInterval="15"),
     "ThrottleInterval"),
    ("a umask that lets others write", lambda job: job.update(Umask=18 & ~2), "Umask"),
    ("the watch as a word",
     lambda job: with_arguments(job, lambda a: replaced(a, "--watch", "fifteen")),
     "ProgramArguments"),
    ("no Prometheus file",
     lambda job: with_arguments(job, lambda a: [x for x in a if x != "--prometheus"]),
     "ProgramArguments"),
    ("a relative program",
     lambda job: with_arguments(job, lambda a: ["orrelin"] + a[1:]), "ProgramArguments"),
    ("the helper as source",
     lambda job: with_arguments(job, lambda a: replaced(a, "--source", "helper")),
     "ProgramArguments"),
    ("another label", lambda job: job.update(Label="orrelin"), "Label"),
    ("in the foreground", lambda job: job.update(ProcessType="Interactive"), "ProcessType"),
]


def main(argv):
    faults = argv[1:2] == ["--faults"]
    paths = argv[2:] if faults else argv[1:]
    if len(paths) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(paths[0], "rb") as file:
        try:
            job = plistlib.load(file)
        except Exception as error:  # plistlib raises several kinds for a malformed file
            print(f"{paths[0]}: not a property list: {error}")
            return 1
    if not isinstance(job, dict):
        print(f"{paths[0]}: not a dictionary")
        return 1
    if not faults:
        found = problems(job)
        for line in found:
            print(f"{paths[0]}: {line}")
        return 1 if found else 0
    if problems(job):
        print(f"{paths[0]}: the good job has problems: {problems(job)}")
        return 1
    failures = 0
    for name, plant, key in FAULTS:
        broken = copy.deepcopy(job)
        plant(broken)
        # A round trip through the plist writer and reader, as launchd would read the file.
        broken = plistlib.loads(plistlib.dumps(broken))
        found = problems(broken)
        if not any(line.startswith(key + ":") for line in found):
            print(f"{name}: {key} not named (found: {found})")
            failures += 1
    print(f"{len(FAULTS) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
