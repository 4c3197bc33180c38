#!/usr/bin/env python3
"""Generate core/QuickCodeTable.inc, the data behind orvalo::quickCode().

Inputs: Unihan_Readings.txt.bz2 (Debian package unicode-data) and Python's
own gbk codec.  Output: the syllable list, the reading of every GBK
double-byte code, the digits of the numbered symbols in row 0xA2 and the
Unicode -> GBK mapping.  Standard library only; the output depends on the
inputs alone, so rerunning it on the same Unihan file gives the same bytes.

Usage: gen_quickcode_table.py [--unihan PATH] [--output PATH]
"""

import argparse
import bz2
import os
import re
import sys
import unicodedata

DEFAULT_UNIHAN = "/usr/share/unicode/Unihan_Readings.txt.bz2"

# The syllables every stored quick code refers to by number, so the order is
# fixed forever: the alphabetical ones first, then the late additions.
STANDARD_SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo
bu ca cai can cang cao ce ceng cha chai chan chang chao che chen cheng chi
chong chou chu chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun
cuo da dai dan dang dao de den deng di dian diao die ding diu dong dou du
duan dui dun duo e ei en eng er fa fan fang fei fen feng fou fu ga gai gan
gang gao ge gen geng gong gou gu gua guai guan guang gui gun guo ha hai han
hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo ji jia
jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai kan kang kao
ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan lang lao
le lei leng li lia lian liang liao lie lin ling liu long lou lu luan lun luo
lve ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou
mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu
nong nu nuan nun nuo nve o ou pa pai pan pang pao pei pen peng pi pian piao
pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan
que qun ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san
sang sao se sen seng sha shai shan shang shao she shen sheng shi shou shu
shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo ta
tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo
wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong
xiu xu xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue
yun za zai zan zang zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen
zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong zou
zu zuan zui zun zuo
""".split()
APPENDED_SYLLABLES = ["dia", "cen", "nou", "jv", "qv", "xv", "lv", "nv"]
SYLLABLES = STANDARD_SYLLABLES + APPENDED_SYLLABLES

# Unlisted syllables that are only a spelling variant of a listed one.
SYLLABLE_ALIASES = {"lo": "luo"}

# Readings chosen by hand where Unihan's first one is not the one users type
# (None: the character deliberately has no reading).
OVERRIDES = {
    "行": "hang", "长": "zhang", "長": "zhang", "重": "zhong", "还": "huan",
    "還": "huan", "乐": "le", "朝": "chao", "调": "tiao", "調": "tiao",
    "都": "dou", "会": "hui", "率": "lv", "种": "zhong",
    "嗯": "en",  # Unihan only knows the syllabic n / ng
    "佛": None, "给": None, "髟": None,
}
NO_READING_GB2312 = {"佛", "给", "髟"}

# Fields tried in order when looking for a reading that is in the list.
READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013")

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
TRAILS = TRAIL_LAST - TRAIL_FIRST + 1
# Only the Chinese-character rows carry readings; 0xA1-0xA9 are symbols and
# 0xFE holds compatibility forms.
HANZI_LEADS = [l for l in range(0x81, 0xFE) if not 0xA1 <= l <= 0xA9]

UNIFIED_FIRST, UNIFIED_LAST = 0x4E00, 0x9FA5


def fail(message):
    sys.exit("gen_quickcode_table: " + message)


def load_unihan(path):
    readings = {}
    version = "unknown"
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                m = re.match(r"#\s*Unicode version:\s*(\S+)", line)
                if m:
                    version = m.group(1)
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) != 3 or parts[1] not in READING_FIELDS:
                continue
            cp = int(parts[0][2:], 16)
            readings.setdefault(cp, {})[parts[1]] = parts[2]
    return readings, version


def plain_syllable(reading):
    """Tone marks off, ü written v, lower case."""
    s = unicodedata.normalize("NFD", reading.lower()).replace("u\u0308", "v")
    s = "".join(ch for ch in s if not unicodedata.combining(ch))
    return SYLLABLE_ALIASES.get(s, s)


def candidate_readings(fields):
    for name in READING_FIELDS:
        value = fields.get(name)
        if not value:
            continue
        if name == "kMandarin":
            yield from value.split()
        else:
            # "10019.020:tiàn,tián 10020.030:..." — readings after the colon.
            for entry in value.split():
                yield from entry.split(":", 1)[-1].split(",")


def choose_syllable(ch, unihan, numbers):
    if ch in OVERRIDES:
        return OVERRIDES[ch]
    for cand in (ch, unicodedata.normalize("NFC", ch)):
        for reading in candidate_readings(unihan.get(ord(cand), {})):
            syllable = plain_syllable(reading)
            if syllable in numbers:
                return syllable
    return None


def decode(code):
    try:
        return bytes([code >> 8, code & 0xFF]).decode("gbk")
    except UnicodeDecodeError:
        return None


def build(unihan):
    if len(SYLLABLES) != 405 or len(set(SYLLABLES)) != 405:
        fail("syllable list must hold 405 distinct entries")
    if STANDARD_SYLLABLES != sorted(STANDARD_SYLLABLES):
        fail("standard syllables must be alphabetical")
    if any(not re.fullmatch(r"[a-z]{1,6}", s) for s in SYLLABLES):
        fail("syllables must be 1-6 lower-case letters")
    numbers = {s: i + 1 for i, s in enumerate(SYLLABLES)}
    for ch, syl in OVERRIDES.items():
        if syl is not None and syl not in numbers:
            fail("override %s -> %s is not a listed syllable" % (ch, syl))

    readings = [0] * ((LEAD_LAST - LEAD_FIRST + 1) * TRAILS)
    to_gbk = {}
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            code = (lead << 8) | trail
            ch = decode(code)
            if ch is None:
                continue
            if len(ch) != 1 or ch.encode("gbk") != bytes([lead, trail]):
                fail("gbk codec does not round-trip 0x%04X" % code)
            to_gbk[ord(ch)] = code
            if lead in HANZI_LEADS:
                syl = choose_syllable(ch, unihan, numbers)
                if syl is not None:
                    readings[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST] = numbers[syl]

    def reading_of(ch):
        code = to_gbk[ord(ch)]
        return readings[((code >> 8) - LEAD_FIRST) * TRAILS + (code & 0xFF) - TRAIL_FIRST]

    # GB2312's 6763 hanzi: rows 0xB0-0xF7, trails 0xA1-0xFE.
    gb2312 = [ch for lead in range(0xB0, 0xF8) for trail in range(0xA1, 0xFF)
              for ch in [decode((lead << 8) | trail)] if ch is not None]
    if len(gb2312) != 6763:
        fail("expected 6763 GB2312 hanzi, found %d" % len(gb2312))
    missing = {ch for ch in gb2312 if reading_of(ch) == 0}
    if missing != NO_READING_GB2312:
        fail("GB2312 hanzi without reading: " + "".join(sorted(missing)))
    for ch, syl in OVERRIDES.items():
        if ch in to_gbk and reading_of(ch) != (numbers[syl] if syl else 0):
            fail("override for %s not applied" % ch)

    # Row 0xA2: the numbered symbols give their number as digits.
    numbered = {}
    for trail in range(0xA1, TRAIL_LAST + 1):
        ch = decode(0xA200 | trail)
        value = unicodedata.numeric(ch, None) if ch else None
        if value is not None:
            numbered[trail] = str(int(value))
    if len(numbered) != 10 + 20 + 20 + 10 + 10 + 12:
        fail("unexpected numbered symbols in row 0xA2: %d" % len(numbered))

    unified = [to_gbk.get(cp, 0) for cp in range(UNIFIED_FIRST, UNIFIED_LAST + 1)]
    if 0 in unified:
        fail("GBK is expected to cover U+4E00-U+9FA5 completely")
    others = sorted((cp, code) for cp, code in to_gbk.items()
                    if not UNIFIED_FIRST <= cp <= UNIFIED_LAST)
    if any(cp > 0xFFFF for cp, _ in others):
        fail("GBK mapped outside the BMP")
    return numbers, readings, numbered, unified, others, missing


def rows(values, per_line, fmt):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ",".join(fmt(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def render(version, numbers, readings, numbered, unified, others):
    syllables = ['""'] + ['"%s"' % s for s in SYLLABLES]
    numbered_row = ['"%s"' % numbered.get(t, "") for t in range(0xA1, TRAIL_LAST + 1)]
    parts = [
        "// Generated by tools/gen_quickcode_table.py from Unihan %s readings and" % version,
        "// Python's gbk codec. Do not edit; rerun the script instead.",
        "",
        "constexpr int kSyllableCount = %d;" % len(SYLLABLES),
        "// Index 0 means \"no reading\".",
        "constexpr const char *kSyllables[kSyllableCount + 1] = {",
        rows(syllables, 10, str),
        "};",
        "",
        "constexpr int kLeadFirst = 0x%02X, kLeadLast = 0x%02X;" % (LEAD_FIRST, LEAD_LAST),
        "constexpr int kTrailFirst = 0x%02X, kTrailLast = 0x%02X;" % (TRAIL_FIRST, TRAIL_LAST),
        "constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;",
        "// Syllable number of each double-byte code, (lead - kLeadFirst) * kTrailCount + (trail - kTrailFirst).",
        "constexpr unsigned short kReadings[%d] = {" % len(readings),
        rows(readings, 20, str),
        "};",
        "",
        "// Row 0xA2, trails 0xA1-0xFE: the number a numbered symbol stands for.",
        "constexpr const char *kNumberedSymbols[%d] = {" % len(numbered_row),
        rows(numbered_row, 12, str),
        "};",
        "",
        "constexpr char16_t kUnifiedFirst = 0x%04X, kUnifiedLast = 0x%04X;" % (UNIFIED_FIRST, UNIFIED_LAST),
        "// GBK code of every character in kUnifiedFirst..kUnifiedLast.",
        "constexpr unsigned short kUnifiedGbk[%d] = {" % len(unified),
        rows(unified, 12, lambda v: "0x%04X" % v),
        "};",
        "",
        "struct GbkPair { char16_t unicode; unsigned short gbk; };",
        "// Every other GBK double-byte character, sorted by code point.",
        "constexpr GbkPair kOtherGbk[%d] = {" % len(others),
        rows(others, 6, lambda p: "{0x%04X,0x%04X}" % p),
        "};",
        "",
    ]
    return "\n".join(parts)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", default=DEFAULT_UNIHAN)
    parser.add_argument("--output", default=os.path.join(here, "..", "core", "QuickCodeTable.inc"))
    args = parser.parse_args()

    unihan, version = load_unihan(args.unihan)
    numbers, readings, numbered, unified, others, missing = build(unihan)
    text = render(version, numbers, readings, numbered, unified, others)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)

    gbk_codes = len(unified) + len(others)
    with_reading = sum(1 for r in readings if r)
    print("%d table entries, %d GBK double-byte characters, %d with a reading, "
          "%d GB2312 hanzi without one (%s)"
          % (len(readings), gbk_codes, with_reading, len(missing), "".join(sorted(missing))))


if __name__ == "__main__":
    main()
