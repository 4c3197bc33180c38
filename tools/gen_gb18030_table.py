#!/usr/bin/env python3
"""Write the GB18030 table behind orvalo::gb18030 from glibc's GB18030 charmap.

Run at build time: the charmap is Debian's own data (package locales), so Linux and the Windows
cross-build decode GB18030 by the same table.

Output: the Unicode character of every two-byte code (0: unassigned), and the four-byte codes as
runs in which consecutive codes name consecutive characters (past the BMP one run, by the
standard's formula, which the charmap's own entries there are checked against).

Usage: gen_gb18030_table.py CHARMAP.gz OUTPUT.inc
"""

import gzip
import re
import sys

LINE = re.compile(r"^<U([0-9A-F]+)>(?:\.\.<U([0-9A-F]+)>)?\s+((?:/x[0-9a-f]{2})+)\s")


def two_byte_index(lead, trail):
    if not (0x81 <= lead <= 0xFE and (0x40 <= trail <= 0x7E or 0x80 <= trail <= 0xFE)):
        raise ValueError("not a two-byte code: %02x%02x" % (lead, trail))
    return (lead - 0x81) * 190 + (trail - 0x40 if trail < 0x7F else trail - 0x41)


def four_byte_linear(b):
    if not (0x81 <= b[0] <= 0xFE and 0x30 <= b[1] <= 0x39 and 0x81 <= b[2] <= 0xFE and 0x30 <= b[3] <= 0x39):
        raise ValueError("not a four-byte code: " + bytes(b).hex())
    return (((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30)


SUPPLEMENTARY_LINEAR = four_byte_linear([0x90, 0x30, 0x81, 0x30])  # U+10000


def main():
    charmap, output = sys.argv[1], sys.argv[2]
    two = [0] * (126 * 190)
    four = {}  # linear code -> character
    in_map = False
    with gzip.open(charmap, "rt", encoding="ascii") as f:
        for line in f:
            if line.startswith("CHARMAP"):
                in_map = True
                continue
            if line.startswith("END CHARMAP"):
                break
            m = LINE.match(line) if in_map else None
            if not m:
                continue
            first = int(m.group(1), 16)
            last = int(m.group(2), 16) if m.group(2) else first
            code = [int(x, 16) for x in m.group(3).split("/x")[1:]]
            if len(code) == 1:
                # One byte: ASCII, as the decoder assumes.
                if code[0] != first or first > 0x7F or last != first:
                    raise ValueError("unexpected one-byte code: " + line)
            elif len(code) == 2:
                if last != first:
                    raise ValueError("a two-byte range: " + line)
                two[two_byte_index(*code)] = first
            elif len(code) == 4:
                linear = four_byte_linear(code)
                if first >= 0x10000:
                    # The charmap names only some characters past the BMP; all of them follow
                    # from one formula, as glibc's converter decodes them.
                    if linear - SUPPLEMENTARY_LINEAR != first - 0x10000:
                        raise ValueError("off the supplementary formula: " + line)
                    continue
                for offset in range(last - first + 1):
                    four[linear + offset] = first + offset
            else:
                raise ValueError("unexpected code length: " + line)
    if not in_map or sum(1 for c in two if c) < 20000 or len(four) < 30000:
        raise ValueError("the charmap is not GB18030's: " + charmap)

    for offset in range(0x100000):
        four[SUPPLEMENTARY_LINEAR + offset] = 0x10000 + offset

    runs = []  # [linear, first character, count]
    for linear in sorted(four):
        character = four[linear]
        if runs and runs[-1][0] + runs[-1][2] == linear and runs[-1][1] + runs[-1][2] == character:
            runs[-1][2] += 1
        else:
            runs.append([linear, character, 1])

    with open(output, "w", encoding="ascii") as out:
        out.write("// Generated at build time by tools/gen_gb18030_table.py from glibc's GB18030 charmap.\n\n")
        out.write("constexpr char32_t kGbTwoByte[126 * 190] = {\n")
        for i in range(0, len(two), 12):
            out.write("    " + ",".join("0x%X" % c for c in two[i:i + 12]) + ",\n")
        out.write("};\n\n")
        out.write("constexpr GbFourByteRun kGbFourByte[] = {\n")
        for linear, character, count in runs:
            out.write("    {%d, 0x%X, %d},\n" % (linear, character, count))
        out.write("};\n")


if __name__ == "__main__":
    main()
