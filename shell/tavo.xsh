# tavo for xonsh: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.xonshrc:  source /path/to/tavo/shell/tavo.xsh
# The program is the build/tavo next to this file's folder (a source tree), else the bin/tavo
# of the prefix it is installed under, else the first tavo on PATH.
# With $TAVO_RECORD = '1' set before this file is loaded, every directory the shell changes
# to is added to the history (tavo /A), from on_chdir. Tab completes DOS paths, switches and,
# on an empty word, the history. Unquoted, a backslash is itself in xonsh: tavo C:\SRC.

import os as _tavo_os
import tempfile as _tavo_tempfile
import threading as _tavo_threading

from xonsh.completers.completer import add_one_completer as _tavo_add_completer
from xonsh.completers.tools import RichCompletion as _TavoCompletion
from xonsh.completers.tools import contextual_command_completer_for as _tavo_completer_for
from xonsh.dirstack import cd as _tavo_cd
from xonsh.tools import unthreadable as _tavo_unthreadable


def _tavo_find_program():
    here = _tavo_os.path.dirname(_tavo_os.path.realpath(__file__))
    for candidate in ("../build/tavo", "../../bin/tavo"):
        path = _tavo_os.path.normpath(_tavo_os.path.join(here, candidate))
        if _tavo_os.access(path, _tavo_os.X_OK) and _tavo_os.path.isfile(path):
            return path
    return "tavo"


_tavo_bin = _tavo_find_program()


class _TavoHandoff:
    """The shell's hand-off file, made on first use with no process at all (mkstemp) and
    removed from its folder at once: the shell keeps it open, and the program writes to it
    through /proc/PID/fd/N, which names the open file itself. So it goes when the shell
    ends, however it ends (a hangup, a kill), and no cleaner of the temporary directory or
    other user can take its place. Emptied before each run, so that a run that ends before
    its hand-off (a malformed drive map, --version) leaves nothing to read. A run while
    another is going on (a background job, a pipeline) gets a file of its own."""

    def __init__(self):
        self.fd = None
        self.path = None
        self.lock = _tavo_threading.Lock()

    @staticmethod
    def make():
        tmp = ${...}.get("TMPDIR") or "/tmp"
        fd, name = _tavo_tempfile.mkstemp(prefix="tavo.", dir=tmp)
        return fd, name

    def acquire(self):
        """The path for one run, and whether it is the shell's own file."""
        if not self.lock.acquire(blocking=False):
            fd, name = self.make()
            _tavo_os.close(fd)
            return name, False
        if self.fd is None:
            fd, name = self.make()
            proc = "/proc/%d/fd/%d" % (_tavo_os.getpid(), fd)
            if _tavo_os.path.exists(proc):
                _tavo_os.unlink(name)
                name = proc
            self.fd, self.path = fd, name
        else:
            # Opened, truncated and closed: a truncation with no close of its own would have
            # ext4 flush the program's write to the disk when the program closes the file.
            _tavo_os.close(_tavo_os.open(self.path, _tavo_os.O_WRONLY | _tavo_os.O_TRUNC))
        return self.path, True

    def release(self, path, shared):
        if shared:
            self.lock.release()
        else:
            _tavo_os.unlink(path)

    def remove(self):
        # Only a file that kept its name (no /proc) is left in the folder.
        if self.path and not self.path.startswith("/proc/"):
            try:
                _tavo_os.unlink(self.path)
            except OSError:
                pass


_tavo_handoff = _TavoHandoff()


@events.on_exit
def _tavo_on_exit(**_):
    _tavo_handoff.remove()


def _tavo_restore_tty():
    """The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
    redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
    attributes off, the main screen, cursor shown; then the line modes the program's raw
    mode turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on
    again and its no-flush off. Control characters, sizes and other flags stay as they are,
    unlike `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode
    also turns off, stay off, as it cannot be known whether they were on."""
    import subprocess

    try:
        with open("/dev/tty", "r+b", buffering=0) as tty:
            subprocess.run(["tput", "-S"], input=b"rmkx\nsgr0\nrmcup\ncnorm\n", stdout=tty,
                           stderr=subprocess.DEVNULL, check=False)
            subprocess.run(["stty", "icanon", "echo", "isig", "iexten", "icrnl", "onlcr",
                            "-noflsh"], stdin=tty, stdout=tty, stderr=subprocess.DEVNULL,
                           check=False)
    except OSError:
        pass


_tavo_state = {"changing": False, "recorded": None, "again": False}


# TAVO_DIRS holds lines, not a list of folders, though its name ends in DIRS.
${...}.register("TAVO_DIRS", type="str", default="",
                doc="The current directory of each drive, for the next run of tavo.")
if isinstance(${...}.get("TAVO_DIRS"), list):
    $TAVO_DIRS = ":".join(${...}.get("TAVO_DIRS"))


def _tavo_run(args, stdin, stdout, stderr, path):
    """The program, in the foreground, on the alias's own streams; its status (a signal's
    death as 128 + the signal). Ctrl+C goes to the program, which has its own say."""
    import subprocess

    env = ${...}.detype()
    env["TAVO_CD_FILE"] = path
    try:
        program = subprocess.Popen([_tavo_bin] + list(args), env=env, stdin=stdin,
                                   stdout=stdout, stderr=stderr)
    except OSError as error:
        print("tavo: %s" % error, file=stderr or __import__("sys").stderr)
        return 127
    while True:
        try:
            status = program.wait()
            break
        except KeyboardInterrupt:
            continue
    return 128 - status if status < 0 else status


@_tavo_unthreadable
def _tavo(args, stdin=None, stdout=None, stderr=None):
    path, shared = _tavo_handoff.acquire()
    try:
        # The program's status is returned; a failure raises only where the user asks for
        # it ($RAISE_SUBPROC_ERROR), when the alias returns.
        status = _tavo_run(args, stdin, stdout, stderr, path)
        # Death by SIGKILL, which the program cannot catch, leaves the terminal as its
        # pick list had it. See _tavo_restore_tty.
        if status == 137:
            _tavo_restore_tty()
        # The directory, then the other drives' directories (one "C:\src" line each), for
        # the next run, as bytes of the file system's encoding.
        with open(path, "rb") as handoff:
            text = _tavo_os.fsdecode(handoff.read())
    finally:
        _tavo_handoff.release(path, shared)
    directory, _, dirs = text.partition("\n")
    dirs = dirs.rstrip("\n")
    if dirs and dirs != ${...}.get("TAVO_DIRS"):
        $TAVO_DIRS = dirs
    if directory and directory != _tavo_os.getcwd():
        # The program has already dealt with the history for its own change (/B and /S
        # keep it as it is): the recording handler lets this change pass.
        _tavo_state["changing"] = True
        try:
            _tavo_cd([directory])
        finally:
            _tavo_state["changing"] = False
            _tavo_state["recorded"] = _tavo_os.getcwd()
    return status


aliases["tavo"] = _tavo


def _tavo_record():
    """When the directory differs from the one last recorded, tavo /A quietly: output
    discarded, status ignored, no hand-off file (so it never moves the shell), and
    TERM=dumb keeps it off the terminal, so a drive fault ends it at once instead of
    asking. Another tavo may hold the history (a pop-up waiting for an answer): the run
    waits for it 200 ms only (TAVO_LOCK_WAIT), and on status 9, "history busy", the
    directory is not taken as recorded and the next command line tries again."""
    import subprocess

    here = _tavo_os.getcwd()
    if _tavo_state["changing"] or here == _tavo_state["recorded"]:
        return
    _tavo_state["recorded"] = here
    env = ${...}.detype()
    env.update(TAVO_CD_FILE="", TAVO_LOCK_WAIT="200", TERM="dumb")
    try:
        status = subprocess.run([_tavo_bin, "/A"], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    except OSError:
        return
    if status == 9:
        _tavo_state["recorded"] = None
        _tavo_state["again"] = True


if ${...}.get("TAVO_RECORD") == "1":
    _tavo_state["recorded"] = _tavo_os.getcwd()

    @events.on_chdir
    def _tavo_on_chdir(olddir, newdir, **_):
        _tavo_record()

    # After each command line, before the next prompt (on_pre_prompt is not sent by every
    # kind of xonsh shell).
    @events.on_postcommand
    def _tavo_record_again(**_):
        if _tavo_state["again"]:
            _tavo_state["again"] = False
            _tavo_record()


def _tavo_quote(candidate, opening):
    """A candidate as xonsh reads it after the word's opening quote, if any (left open, so
    that the next name can follow), else bare where xonsh keeps it as it is."""
    if opening:
        quote = opening.lstrip("rRbBfFpP")
        if opening != quote:  # raw: backslashes stay
            return opening + candidate.replace(quote, "\\" + quote)
        return opening + candidate.replace("\\", "\\\\").replace(quote, "\\" + quote)
    if any(c in candidate for c in " \t'\"$`&|;()<>[]{}#!*?"):
        return '"' + candidate.replace("\\", "\\\\").replace('"', '\\"') + '"'
    return candidate


@_tavo_completer_for("tavo")
def _tavo_complete(command):
    """The candidates come from the program itself (TAVO_COMPLETE=xonsh), which knows the
    drive map, for the word as the program will see it (a leading ~/ is the home folder),
    in its order (xonsh lists them sorted); no space after a directory."""
    import subprocess

    word = command.prefix
    # After a quote the word is as typed: a Python string's escapes, unless it is raw.
    quote = command.opening_quote
    if quote and quote == quote.lstrip("rR"):
        plain, i = "", 0
        while i < len(word):
            if word[i] == "\\" and i + 1 < len(word) and word[i + 1] in "\\'\"":
                i += 1
            plain += word[i]
            i += 1
        word = plain
    home = ""
    ask = word
    if word.startswith("~/"):
        home = ${...}.get("HOME", "")
        ask = home + word[1:]
    env = ${...}.detype()
    env["TAVO_COMPLETE"] = "xonsh"
    try:
        out = subprocess.run([_tavo_bin, ask], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    except OSError:
        return None
    found = []
    for line in _tavo_os.fsdecode(out).split("\n"):
        if not line:
            continue
        if home and line.startswith(home + "/"):
            line = "~" + line[len(home):]
        directory = line.endswith(("\\", "/"))
        found.append(_TavoCompletion(_tavo_quote(line, command.opening_quote),
                                     prefix_len=len(command.raw_prefix),
                                     append_space=not directory, display=line))
    # (The candidates, already chosen: xonsh filters none out, and keeps their order.)
    return found, True


_tavo_add_completer("tavo", _tavo_complete, "start")
