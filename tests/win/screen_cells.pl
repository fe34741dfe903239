#!/usr/bin/perl
# Turns what `tmux capture-pane -e -p` prints into cells a comparison can read: for each of
# the 25 rows a line of its 80 characters, then a line of their colours (the background and
# the foreground as two hexadecimal digits, ANSI numbering, bright colours 8-15). The
# terminal's default colours count as white (7) on black (0), as the Windows console
# gives them: Wine's terminal console sends the default for those.
use strict;
use warnings;
binmode STDIN, ':encoding(UTF-8)';
binmode STDOUT, ':encoding(UTF-8)';
my ($fg, $bg, $reverse) = (7, 0, 0);
my @rows;
while (my $line = <STDIN>) {
    chomp $line;
    my (@text, @colours);
    while (length $line) {
        if ($line =~ s/^\e\[([0-9;]*)m//) {
            my @p = split /;/, ($1 eq '' ? '0' : $1);
            while (@p) {
                my $n = shift @p;
                if ($n == 0) { ($fg, $bg, $reverse) = (7, 0, 0) }
                elsif ($n >= 30 && $n <= 37) { $fg = $n - 30 }
                elsif ($n == 39) { $fg = 7 }
                elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 }
                elsif ($n == 49) { $bg = 0 }
                elsif ($n >= 90 && $n <= 97) { $fg = $n - 90 + 8 }
                elsif ($n >= 100 && $n <= 107) { $bg = $n - 100 + 8 }
                elsif ($n == 38 && @p >= 2 && $p[0] == 5) { shift @p; $fg = shift @p }
                elsif ($n == 48 && @p >= 2 && $p[0] == 5) { shift @p; $bg = shift @p }
                elsif ($n == 7) { $reverse = 1 }
                elsif ($n == 27) { $reverse = 0 }
            }
        } elsif ($line =~ s/^\e[^a-zA-Z]*[a-zA-Z]//) {
        } else {
            push @text, substr($line, 0, 1, '');
            my ($f, $b) = $reverse ? ($bg, $fg) : ($fg, $bg);
            push @colours, sprintf('%x%x', $b & 15, $f & 15);
        }
    }
    while (@text < 80) { push @text, ' '; push @colours, '07' }
    push @rows, join('', @text), join(' ', @colours);
}
while (@rows < 50) { push @rows, ' ' x 80, join(' ', ('07') x 80) }
print "$_\n" for @rows;
