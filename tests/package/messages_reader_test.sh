#!/usr/bin/env bash
# The reader of message texts of messages_in_manual.pl, on a fixture source tree with the
# awkward cases: comments, static_assert, #pragma, #error and asm left out; a quote
# character, escaped quotes, literals joined across lines and in a macro, a raw string;
# texts of one word or of conversions only left out. Then the check against a fixture
# manual: conversions and a blank run as fields, a text wrapped over two lines found, the
# one missing text reported with its file and line.
# Usage: messages_reader_test.sh PERL DIR_OF_THIS_SCRIPT
set -u
perl=$1 here=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected='app/sample.cpp:6: \n\tFirst line of a macro text\nSecond line of it\n
app/sample.cpp:11: text after a quote character
app/sample.cpp:12: say "hi" there
app/sample.cpp:13: a text in two pieces joined
app/sample.cpp:15: a raw text
app/sample.cpp:21: \n*** Cannot open %s now ***\n
app/sample.cpp:22: \n*** This one is missing ***\n
dialogs/sample.cpp:2: Drive   is gone!
platform/dos/sample.h:2: a text the manual wraps over two lines'
got=$("$perl" "$here/messages_in_manual.pl" --list "$here/fixture")
[ "$got" = "$expected" ] || fail "texts read: expected
$expected
got
$got"

out=$("$perl" "$here/messages_in_manual.pl" "$here/fixture/manual.txt" "$here/fixture")
status=$?
[ "$status" -eq 1 ] || fail "check exited $status, expected 1 (one text missing)"
want="not in $here/fixture/manual.txt: app/sample.cpp:22: \"\\n*** This one is missing ***\\n\"
9 message texts checked, 1 missing"
[ "$out" = "$want" ] || fail "check: expected
$want
got
$out"

[ "$failures" -eq 0 ] || exit 1
echo "message texts read and matched as documented"
