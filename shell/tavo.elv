# tavo for elvish: runs the program and carries its change of drive and directory into this
# shell. A module: add to ~/.config/elvish/rc.elv
#   use tavo
# with this file on elvish's module path (installed: share/elvish/lib/tavo.elv; a source
# tree: a link to it in ~/.config/elvish/lib). The module puts its `tavo` into the
# interactive shell; a script says `var tavo~ = $tavo:tavo~` after the `use`.
# The program is the build/tavo next to this file's folder (a source tree), else the bin/tavo
# of the prefix it is installed under (share/tavo/ or share/elvish/lib/), else the first tavo
# on PATH.
# With TAVO_RECORD=1 set before the module is used, every directory the shell changes to
# is added to the history (tavo /A), from after-chdir. Tab completes DOS paths, switches
# and, on an empty word, the history.

use file
use path
use str

var -here = (path:dir (path:eval-symlinks (src)[name]))
var bin = tavo
for candidate [$-here/../build/tavo $-here/../../bin/tavo $-here/../../../bin/tavo] {
  if (path:is-regular &follow-symlink=$true $candidate) {
    set bin = (path:clean $candidate)
    break
  }
}

# The shell's hand-off file, made on first use and removed from its folder at once (the one
# process this costs): the shell keeps it open, and the program writes to it through
# /proc/PID/fd/N, which names the open file itself. So it goes when the shell ends, however
# it ends (elvish has no exit hook), and no cleaner of the temporary directory or other
# user can take its place. Emptied before each run (a redirection), so that a run that ends
# before its hand-off (a malformed drive map, --version) leaves nothing to read.
# elvish runs a function in the shell itself; a run while another is going on (the stages
# of a pipeline, run-parallel) gets a named file of its own, removed after it.
var -handoff = $nil
var -handoff-path = ''
var -running = $false
var -changing = $false
var -recorded = ''

fn -temp-file {
  var dir = /tmp
  if (!=s $E:TMPDIR '') {
    set dir = $E:TMPDIR
  }
  path:temp-file &dir=$dir 'tavo.*'
}

fn -handoff {
  if (eq $-handoff $nil) {
    var f = (-temp-file)
    if (path:is-dir /proc/$pid/fd) {
      e:rm -f -- $f[name]
      set -handoff-path = /proc/$pid/fd/$f[fd]
    } else {
      set -handoff-path = $f[name]
    }
    set -handoff = $f
  } else {
    # Opened and truncated by the redirection, and closed: truncate(2) without a close would
    # have ext4 flush the program's write to the disk when it closes the file.
    nop > $-handoff-path
  }
}

# The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
# redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
# attributes off, the main screen, cursor shown; then the line modes the program's raw mode
# turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on again and
# its no-flush off. Control characters, sizes and other flags stay as they are, unlike
# `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode also
# turns off, stay off, as it cannot be known whether they were on.
fn -restore-tty {
  try {
    echo "rmkx\nsgr0\nrmcup\ncnorm" | e:tput -S > /dev/tty 2>/dev/null
    e:stty icanon echo isig iexten icrnl onlcr -noflsh < /dev/tty > /dev/tty 2>/dev/null
  } catch {
    nop
  }
}

fn tavo {|@args|
  var file = ''
  var own = $-running
  if $own {
    var f = (-temp-file)
    file:close $f
    set file = $f[name]
  } else {
    -handoff
    set file = $-handoff-path
  }
  if (not $own) {
    set -running = $true
  }
  var err = $nil
  try {
    tmp E:TAVO_CD_FILE = $file
    (external $bin) $@args
  } catch e {
    set err = $e
  } finally {
    if (not $own) {
      set -running = $false
    }
  }
  # Death by SIGKILL, which the program cannot catch, leaves the terminal as its pick list
  # had it. See -restore-tty.
  if (and (not-eq $err $nil) (has-key $err[reason] signal-number)) {
    if (== $err[reason][signal-number] 9) {
      -restore-tty
    }
  }
  # The directory, then the other drives' directories (one "C:\src" line each), for the
  # next run.
  var text = (slurp < $file)
  if $own {
    e:rm -f -- $file
  }
  var lines = [(str:split "\n" $text)]
  var dir = $lines[0]
  var dirs = (str:trim-right (str:join "\n" $lines[1..]) "\n")
  if (and (!=s $dirs '') (!=s $dirs $E:TAVO_DIRS)) {
    set-env TAVO_DIRS $dirs
  }
  if (and (!=s $dir '') (!=s $dir $pwd)) {
    # The program has already dealt with the history for its own change (/B and /S keep
    # it as it is): the recording hook lets this change pass.
    set -changing = $true
    try {
      cd $dir
    } finally {
      set -changing = $false
      set -recorded = $pwd
    }
  }
  # The program's status: its failure, as elvish raises it.
  if (not-eq $err $nil) {
    fail $err
  }
}

# Recording: a hook of after-chdir, after the hooks already there. When the directory
# differs from the one last recorded it runs tavo /A quietly: output discarded, status
# ignored, no hand-off file (so it never moves the shell), and TERM=dumb keeps it off the
# terminal, so a drive fault ends it at once instead of asking. Another tavo may hold the
# history (a pop-up waiting for an answer): the run waits for it 200 ms only
# (TAVO_LOCK_WAIT), and on status 9, "history busy", the directory is not taken as
# recorded and the next prompt tries again (edit:before-readline, in the interactive shell).
var -again = $false
fn -record {
  if (or $-changing (==s $pwd $-recorded)) {
    return
  }
  set -recorded = $pwd
  try {
    tmp E:TAVO_CD_FILE = ''
    tmp E:TAVO_LOCK_WAIT = 200
    tmp E:TERM = dumb
    (external $bin) /A > /dev/null 2>&1 < /dev/null
  } catch e {
    if (and (has-key $e[reason] exit-status) (==s $e[reason][exit-status] 9)) {
      set -recorded = ''
      set -again = $true
    }
  }
}
fn -record-again {
  if $-again {
    set -again = $false
    -record
  }
}

if (==s $E:TAVO_RECORD 1) {
  set -recorded = $pwd
  set after-chdir = [$@after-chdir {|_| -record }]
}

# The candidates for the word elvish completes (a word of ~/ it hands over expanded), from
# the program itself (TAVO_COMPLETE=elvish), which knows the drive map. elvish keeps only
# the candidates that start with the word, so one matched ignoring case is offered as the
# word spells it.
fn -candidates {|word|
  try {
    tmp E:TAVO_COMPLETE = elvish
    (external $bin) $word 2>/dev/null | from-lines | each {|c|
      if (and (not (str:has-prefix $c $word)) (> (count $c) (count $word))) {
        set c = $word$c[(count $word)..]
      }
      put $c
    }
  } catch {
    nop
  }
}

# The interactive shell's parts (the editor's module exists only there): `tavo` itself, the
# completer, with no space after a directory so that the next name can follow, and the try
# again of a busy recording at the next prompt.
try {
  eval '
    edit:add-var tavo~ $tavo~
    set edit:completion:arg-completer[tavo] = {|@words|
      $candidates~ $words[-1] | each {|c|
        if (or (str:has-suffix $c "\\") (str:has-suffix $c /)) {
          edit:complex-candidate $c &code-suffix=""
        } else {
          put $c
        }
      }
    }
    set edit:before-readline = [$@edit:before-readline $again~]
  ' &ns=(ns [&tavo~=$tavo~ &candidates~=$-candidates~ &again~=$-record-again~ &str:=$str:])
} catch { nop }
