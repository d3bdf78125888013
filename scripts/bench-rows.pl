#!/usr/bin/perl
# Used by bench.sh. Two uses:
#   bench-rows.pl PROGRAM STATUS LOAD_BEFORE LOAD_AFTER < output
#     reads a benchmark program's output and writes one tab-separated row for every figure it printed
#     against a goal: program, row, figure, floor, ratio, goal, met, load before, load after.
#   bench-rows.pl --table ROWS_FILE
#     prints those rows as a table with aligned columns.
# The programs print their figures as sentences, most as "label: 12.3 ns ±1.0%, floor 4.5 ns ±0.8%:
# 2.73x (goal <= 3x)"; wake-up counts come as a heading "… (goal: 0), wake-ups per second by thread:"
# followed by one line per thread and a last line "the process N".
use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));

# A number standing alone (not the 256 of "sha256sum"), with or without thousands separators.
my $number = qr/(?<![\w.])-?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d+)?/;
my $unit = qr/(?:ns|µs|us|ms|s|KiB|MiB|GiB|bytes|B|MiB\/s|fps|%)(?![\w\/])/;
my $spread = qr/(?:\s*±\s*\d+(?:\.\d+)?%)?/;
my $quantity = qr/$number(?:\s*$unit)?$spread/;

sub table {
    my ($file) = @_;
    open(my $in, '<', $file) or die "bench-rows.pl: $file: $!\n";
    my @rows = (["program", "row", "figure", "floor", "ratio", "goal", "met", "load before", "load after"]);
    while (my $line = <$in>) {
        chomp $line;
        push @rows, [split /\t/, $line, -1];
    }
    my @widths;
    for my $row (@rows) {
        for my $i (0 .. $#$row) {
            my $length = length $row->[$i];
            $widths[$i] = $length if !defined $widths[$i] || $length > $widths[$i];
        }
    }
    for my $row (@rows) {
        print join("  ", map { sprintf("%-*s", $widths[$_], $row->[$_]) } 0 .. $#$row) =~ s/\s+$//r, "\n";
    }
}

# Whether a figure meets its goal: "yes", "no", or "?" when the goal is not a plain bound.
sub met {
    my ($figure, $ratio, $goal) = @_;
    my ($comparison, $bound, $times) = $goal =~ /^(<=|≤|>=|≥)?\s*($number)\s*(x|×)?$/;
    return "?" unless defined $bound;
    my $value = ($times || (defined $comparison && $ratio ne "")) ? $ratio : $figure;
    return "?" if $value eq "";
    ($value) = $value =~ /($number)/;
    return "?" unless defined $value;
    $value =~ s/,//g;
    $bound =~ s/,//g;
    my $atLeast = defined $comparison && $comparison =~ /^(>=|≥)$/;
    return ($atLeast ? $value >= $bound : $value <= $bound) ? "yes" : "no";
}

sub row {
    my ($label, $figure, $floor, $ratio, $goal) = @_;
    return [$label, $figure, $floor, $ratio, $goal, met($figure, $ratio, $goal)];
}

# The row of one sentence, or nothing when it names no goal.
sub sentence {
    my ($line) = @_;
    my ($before, $goal) = $line =~ /^(.*)\(goal:?\s*(.*?)\)\s*$/ or return;
    my ($label, $rest) = $before =~ /^(.*?):\s+(.*\d.*)$/;
    ($label, $rest) = ($before, "") unless defined $label;
    my $ratio = "";
    while ($rest =~ /($number)\s*(?:x|×)(?=[\s(:]|$)/g) {
        $ratio = "$1x";
    }
    my ($figure) = $rest =~ /($quantity)/;
    my $floor = "";
    if ($rest =~ /floor\s+($quantity)/) {
        $floor = $1;
    } elsif ($ratio ne "") {
        # "12.3 ms through ours, 4.5 ms bare: 2.7x": the second part's first figure.
        my @parts = split /,\s+/, $rest;
        ($floor) = $parts[1] =~ /($quantity)/ if @parts > 1;
    }
    return row($label =~ s/\s+$//r, $figure // "", $floor // "", $ratio, $goal);
}

if (@ARGV && $ARGV[0] eq "--table") {
    table($ARGV[1]);
    exit 0;
}

my ($program, $status, $loadBefore, $loadAfter) = @ARGV;
my @rows;
my $wakeUps; # the heading of the wake-up table being read
while (my $line = <STDIN>) {
    chomp $line;
    $line =~ s/\e\[[0-9;]*m//g; # the console reporter's colours
    if ($line =~ /^(.*?)\s*\(goal:?\s*(.*?)\),?\s*wake-ups per second by thread:\s*$/) {
        $wakeUps = [$1, $2];
    } elsif ($line =~ /^(.*), wake-ups per second by thread:\s*$/) {
        $wakeUps = [$1, ""];
    } elsif ($wakeUps && $line =~ /^\s*the process\s+($number)/) {
        push @rows, row("$wakeUps->[0], wake-ups a second", $1, "", "", $wakeUps->[1]);
        undef $wakeUps;
    } elsif (!$wakeUps && (my $row = sentence($line))) {
        push @rows, $row;
    }
}
push @rows, ["(no figure against a goal; see its output)", "", "", "", "", $status == 0 ? "?" : "no"] if !@rows;
push @rows, ["(exit status $status)", "", "", "", "", "no"] if @rows && $status != 0;
print join("\t", $program, @$_, $loadBefore, $loadAfter), "\n" for @rows;
