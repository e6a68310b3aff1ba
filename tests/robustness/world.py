"""The world of one run: its own home, temporary and runtime folders, the
source folders, the backup drive and the kestrova-cli that works on them.

Every path is bytes, so that any name the file system allows can be used.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from exfat_drive import ExfatDrive

CATALOGUE = b"kestrova.db"


class World:
    def __init__(self, config, cli):
        self.config = config
        self.cli = os.fsencode(cli)
        self.base = os.fsencode(tempfile.mkdtemp(prefix="kestrova-robust-"))
        self.drive = None
        self.env = self._environment()
        self.sources = [self.base + b"/src/" + os.fsencode(s) for s in config["sources"]]
        for source in self.sources:
            os.makedirs(source, exist_ok=True)
        drive_folder = self.base + b"/drive"
        if config["root_kind"] == "exfat":
            self.drive = ExfatDrive(self.base + b"/drive.img", drive_folder)
        else:
            os.makedirs(drive_folder)
        self.root_number = 0
        self.root = drive_folder + b"/root-0"
        os.mkdir(self.root)
        self.former_roots = []
        self.restore_count = 0
        self.call_count = 0

    def _environment(self):
        home = self.base + b"/home"
        env = {k: v for k, v in os.environb.items() if k in (b"PATH", b"LANG", b"LC_ALL")}
        for name, folder in ((b"HOME", b""), (b"XDG_CONFIG_HOME", b"/config"),
                             (b"XDG_DATA_HOME", b"/data"), (b"XDG_CACHE_HOME", b"/cache"),
                             (b"XDG_STATE_HOME", b"/state"), (b"APPDATA", b"/appdata"),
                             (b"TMPDIR", b"/tmp"), (b"XDG_RUNTIME_DIR", b"/runtime"),
                             (b"KESTROVA_TEST_RUNTIME_BASE", b"/runtime-base")):
            os.makedirs(home + folder, exist_ok=True)
            env[name] = home + folder
        os.chmod(home + b"/runtime", 0o700)
        if self.config.get("mirror_tool"):
            # The mirror tool's stand-in of the engine's tests, on the PATH
            # of the tool's runs only.
            tools = self.base + b"/tools"
            os.makedirs(tools)
            shutil.copy(os.fsencode(self.config["mirror_tool"]), tools + b"/robocopy")
            os.chmod(tools + b"/robocopy", 0o755)
            env[b"PATH"] = tools + b":" + env.get(b"PATH", b"/usr/bin:/bin")
        env[b"KESTROVA_SHUTDOWN_COMMAND"] = b"true"
        env[b"TZ"] = os.fsencode(self.config["tz"])
        if "flush_ms" in self.config:
            env[b"KESTROVA_FLUSH_WHILE_COPYING_MS"] = str(self.config["flush_ms"]).encode()
        return env

    def close(self, keep=False):
        if self.drive:
            self.drive.close()
        if not keep:
            shutil.rmtree(self.base, ignore_errors=True)

    # --- the backup root -------------------------------------------------

    def catalogue(self):
        return self.root + b"/" + CATALOGUE

    def move_root(self):
        """Renames the backup root, as a user who renames the backup folder
        or mounts the drive elsewhere would."""
        self.root_number += 1
        moved = os.path.dirname(self.root) + b"/root-%d" % self.root_number
        os.rename(self.root, moved)
        self.former_roots.append(self.root)
        self.root = moved

    def copy_path_now(self, folder):
        """Where a folder recorded in the catalogue lies now that the root
        may have moved."""
        for former in self.former_roots:
            if folder == former or folder.startswith(former + b"/"):
                return self.root + folder[len(former):]
        return folder

    def new_restore_target(self):
        self.restore_count += 1
        target = self.base + b"/restored/%d" % self.restore_count
        os.makedirs(target)
        return target

    # --- the command-line tool -------------------------------------------

    def run_cli(self, *arguments, timeout=300):
        result = subprocess.run([self.cli, *arguments], env=self.env, capture_output=True,
                                timeout=timeout)
        self._keep_log(arguments, result.stdout + result.stderr)
        return result

    def _keep_log(self, arguments, output):
        """Every call's output, in the world's folder, for a look after a
        failure (--keep)."""
        self.call_count += 1
        folder = self.base + b"/calls"
        os.makedirs(folder, exist_ok=True)
        with open(folder + b"/%04d-%s.txt" % (self.call_count, arguments[0]), "wb") as file:
            file.write(b" ".join(arguments) + b"\n\n" + output)

    def backup_arguments(self, source, day):
        # The drives of the run are small: no free space is kept back.
        arguments = [b"backup", source, self.root, b"--date", day.encode(),
                     b"--min-free-space-mb", b"0"]
        if not os.path.exists(self.catalogue()):
            arguments.append(b"--new")
        return arguments

    def kill_cli_after(self, arguments, delay_us):
        """Starts the tool, kills it with SIGKILL after `delay_us`
        microseconds; answers (exit code or None when killed, stderr)."""
        def kill(child):
            if child.poll() is not None:
                return False
            child.send_signal(signal.SIGKILL)
            return True
        killed, code, output = self._run_interrupted(arguments, delay_us, kill)
        return (None if killed else code), output

    def run_cli_while(self, arguments, delay_us, action):
        """Runs the tool and calls `action(child)` `delay_us` microseconds
        after its start (it may go on until the child ends); answers
        (what the action answered, exit code, stderr)."""
        return self._run_interrupted(arguments, delay_us, action)

    def _run_interrupted(self, arguments, delay_us, interruption):
        with tempfile.TemporaryFile() as err:
            child = subprocess.Popen([self.cli, *arguments], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=err)
            time.sleep(delay_us / 1e6)
            interrupted = interruption(child)
            code = child.wait()
            err.seek(0)
            output = err.read()
        self._keep_log(arguments, output + (b"\n(interrupted: %r)\n" % interrupted
                                            if interrupted else b""))
        return interrupted, code, output
