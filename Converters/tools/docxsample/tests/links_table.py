#!/usr/bin/python3
"""Hyperlink detection through docxsample links: each case is a paragraph's
runs and the parts expected, one "RUN FIRST COUNT TARGET" line each."""
import subprocess
import sys

CASES = [
    # "www." and two labels, then a full stop that stays outside.
    (["Visit www.example.com."], ["0 0 6 -", "0 6 15 http://www.example.com", "0 21 1 -"]),
    (["mail me@example.com"], ["0 0 5 -", "0 5 14 mailto:me@example.com"]),
    (["mailto:me@example.com"], ["0 0 21 mailto:me@example.com"]),
    # A domain of one label is not an e-mail address.
    (["me@localhost"], []),
    (["http://host.example.com:8080/a/b?q=1"], ["0 0 36 http://host.example.com:8080/a/b?q=1"]),
    (["https://example.com/dir/"], ["0 0 24 https://example.com/dir/"]),
    # The type suffix cannot end an address.
    (["ftp://ftp.example.com/pub/f.txt;type=a"], ["0 0 31 ftp://ftp.example.com/pub/f.txt", "0 31 7 -"]),
    (["192.168.0.1"], []),
    (["http://192.168.0.1/"], ["0 0 19 http://192.168.0.1/"]),
    (["HTTP://EXAMPLE.COM", "WWW.EXAMPLE.COM"], []),
    (["example.com"], []),
    # One address over three runs: the middle run is linked whole.
    (["see www.exa", "mple.co", "m/x now"],
     ["0 0 4 -", "0 4 7 http://www.example.com/x", "1 0 7 http://www.example.com/x",
      "2 0 3 http://www.example.com/x", "2 3 4 -"]),
    # An address broken where a visual line ends in a line-end space.
    (["go to www.exam", "{eol}", "ple.com today"],
     ["0 0 6 -", "0 6 8 http://www.example.com", "2 0 7 http://www.example.com", "2 7 6 -"]),
    # Only the first address of a word is used.
    (["a@b.cc,www.x.org"], ["0 0 6 mailto:a@b.cc", "0 6 10 -"]),
    (["two words www.a.org and www.b.org"],
     ["0 0 10 -", "0 10 9 http://www.a.org", "0 19 14 -"]),
]


def main():
    sample = sys.argv[1]
    failures = 0
    for runs, expected in CASES:
        result = subprocess.run([sample, "links", *runs], capture_output=True, text=True)
        lines = result.stdout.splitlines()
        if result.returncode != 0 or lines != expected:
            failures += 1
            print(f"FAIL {runs!r}\n  expected {expected!r}\n  got      {lines!r} {result.stderr}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
