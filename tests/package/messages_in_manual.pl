#!/usr/bin/perl
# Every message text of the program appears in the manual (TAVO.TXT, made from the man page).
#
# The texts are read from the program's own sources, not from a list: every C string literal
# in the .cpp and .h files under app/, dialogs/, ui/ and platform/ (adjacent literals joined,
# escapes decoded; comments, #include, #error and #pragma lines and the arguments of
# static_assert, asm and _Pragma left out) that holds two words outside its printf
# conversions: two letters or more, blanks, two letters or more ("Bad input: %s", "Exit
# program"; not "r", "%d %d\n", "Retry").
# That takes in the texts on standard output, on standard error and in the pop-ups, and the
# pieces of texts put together at run time, each piece on its own.
#
# A text is found when it occurs in the manual with line breaks and runs of blanks read as
# one blank. A printf conversion (%s, %c, %d, ...) stands for any text of up to 80
# characters; a run of two or more blanks inside a text may also hold a field of up to 3
# characters set in at run time (the drive letter of "Drive   is not ready!").
#
# Usage: messages_in_manual.pl MANUAL SOURCE_DIR    checks, lists what is missing
#        messages_in_manual.pl --list SOURCE_DIR    prints the texts found, one a line
use strict;
use warnings;
use File::Find;

my $list = @ARGV && $ARGV[0] eq '--list';
shift @ARGV if $list;
my $manual = $list ? undef : shift @ARGV;
my $source = shift @ARGV;
die "usage: $0 [--list] [MANUAL] SOURCE_DIR\n" unless defined $source && -d $source;

my @files;
for my $dir (qw(app dialogs ui platform)) {
    next unless -d "$source/$dir";
    find({ no_chdir => 1, wanted => sub { push @files, $_ if /\.(cpp|h)$/ && -f $_ } },
         "$source/$dir");
}
@files = sort @files;

my %escape = (n => "\n", t => "\t", r => "\r", a => "\a", b => "\b", f => "\f", v => "\x0b",
              '\\' => '\\', '"' => '"', "'" => "'", '?' => '?');

sub decode {
    my ($body) = @_;
    $body =~ s/\\(x[0-9A-Fa-f]+|[0-7]{1,3}|.)/
        my $e = $1;
        $e =~ m{^x}i ? chr(hex(substr($e, 1))) : $e =~ m{^[0-7]} ? chr(oct($e)) : ($escape{$e} \/\/ $e)
    /ges;
    return $body;
}

# The string literals of one file: [line, text], adjacent literals joined.
sub literals {
    my ($file) = @_;
    open my $fh, '<', $file or die "$file: $!\n";
    local $/;
    my $code = <$fh>;
    close $fh;
    my (@found, $open, $open_line, $skipping, $depth);
    my $flush = sub {
        push @found, [$open_line, $open] if defined $open;
        undef $open;
        undef $open_line;
    };
    my $line = 1;
    pos($code) = 0;
    while (pos($code) < length $code) {
        my $start = pos($code);
        if ($code =~ /\G\/\/[^\n]*/gc || $code =~ /\G\/\*.*?\*\//gcs) {
        } elsif ($code =~ /\G#[ \t]*(?:include|error|warning|pragma|line)\b(?:[^\n\\]|\\.)*/gcs) {
            $flush->();
        } elsif ($code =~ /\G(?:u8|[uUL])?R"([^(\s]*)\((.*?)\)\1"/gcs) {
            ($open, $open_line) = (($open // '') . $2, $open_line // $line) unless $skipping;
        } elsif ($code =~ /\G(?:u8|[uUL])?"((?:[^"\\\n]|\\.)*)"/gcs) {
            ($open, $open_line) = (($open // '') . decode($1), $open_line // $line) unless $skipping;
        } elsif ($code =~ /\G'(?:[^'\\\n]|\\.)*'/gc) {
        } elsif ($code =~ /\G\s+/gc || $code =~ /\G\\\n/gc) {
            # Blanks and line continuations keep adjacent literals together.
        } else {
            $code =~ /\G(?:[A-Za-z_]\w*|.)/gcs;
            my $token = substr($code, $start, pos($code) - $start);
            $flush->();
            if (!$skipping && $token =~ /^(?:static_assert|asm|__asm|__asm__|_Pragma)$/) {
                ($skipping, $depth) = (1, 0);
            } elsif ($skipping && $token eq '(') {
                ++$depth;
            } elsif ($skipping && $token eq ')') {
                $skipping = 0 if --$depth == 0;
            }
        }
        $line += (substr($code, $start, pos($code) - $start) =~ tr/\n//);
    }
    $flush->();
    return @found;
}

my $conversion = qr/%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|z|j|t|L)?[diouxXcsfeEgGp]/;

my (@messages, %seen, %areas);
for my $file (@files) {
    (my $name = $file) =~ s{^\Q$source\E/}{};
    for my $literal (literals($file)) {
        my ($line, $text) = @$literal;
        (my $words = $text) =~ s/$conversion/ /g;
        next unless $words =~ /[A-Za-z]{2}\S*\s+\S*[A-Za-z]{2}/;
        next if $seen{$text}++;
        push @messages, ["$name:$line", $text];
        $areas{(split m{/}, $name)[0]}++;
    }
}

if ($list) {
    for my $m (@messages) {
        (my $shown = $m->[1]) =~ s/([\n\t\\])/$1 eq "\n" ? '\n' : $1 eq "\t" ? '\t' : '\\\\'/ge;
        print "$m->[0]: $shown\n";
    }
    exit 0;
}

# The reader of the sources must have found the program's messages at all: some in each of
# the program proper, the dialogs and the platform.
for my $area (qw(app dialogs platform)) {
    die "no message texts found under $source/$area: the reader of the sources is broken\n"
        unless $areas{$area};
}

open my $mh, '<', $manual or die "$manual: $!\n";
my $text = do { local $/; <$mh> };
close $mh;
$text =~ s/\s+/ /g;

sub pattern {
    my ($message) = @_;
    my $trimmed = $message;
    $trimmed =~ s/^\s+|\s+$//g;
    my $result = '';
    for my $piece (split /($conversion|%%| {2,}|\s+)/, $trimmed) {
        next if $piece eq '';
        if ($piece =~ /^$conversion$/) {
            $result .= '.{0,80}?';
        } elsif ($piece eq '%%') {
            $result .= '%';
        } elsif ($piece =~ /^ {2,}$/) {
            $result .= '(?: \S{1,3})? ';
        } elsif ($piece =~ /^\s+$/) {
            $result .= ' ';
        } else {
            $result .= quotemeta $piece;
        }
    }
    return qr/$result/;
}

my $missing = 0;
for my $m (@messages) {
    next if $text =~ pattern($m->[1]);
    (my $shown = $m->[1]) =~ s/([\n\t])/$1 eq "\n" ? '\n' : '\t'/ge;
    print "not in $manual: $m->[0]: \"$shown\"\n";
    ++$missing;
}
printf "%d message texts checked, %d missing\n", scalar @messages, $missing;
exit($missing ? 1 : 0);
