#!/usr/bin/env python3
"""Builds foundation/PinyinData.cpp, the reading tables behind foundation/Pinyin.h.

The readings come from the Unihan database that Debian ships in the package
`unicode-data` (/usr/share/unicode/Unihan_*.txt.bz2, or a Unihan.zip):
  kGB0        the GB2312 row/cell code of a character;
  kMandarin   its usual Mandarin reading(s);
  kHanyuPinlu, kXHC1983, kTGHZ2013, kHanyuPinyin  further dictionary readings.

It writes three tables:
  * the level-1 runs of GB2312 (codes 1601-5589, ordered by pinyin): the start
    code of each syllable's run.  GB2312 files a character with several readings
    under one of them; the run layout is found as the monotone assignment of
    readings over the code order that agrees best with the dictionaries;
  * one syllable per level-2 code (5601-8794, ordered by radical);
  * the 469-row table of syllables and the characters read with them, in the
    row order the search code relies on (see ROW_ORDER).

The output is committed, so building the client never needs this script:
    /usr/bin/python3 tools/pinyin/gen_pinyin_data.py [--unihan DIR] [--out FILE]
"""

import argparse
import bz2
import collections
import glob
import io
import os
import sys
import unicodedata
import zipfile

ROW_ORDER = """
a ai an ang ao ba bai ban bang bao bei bi bian biao bie bin bing bo bu ca cai can cang cao ce cen ceng
cha chai chan chang chao che chen cheng chi chong chou chu chuai chuan chuang chui chun chuo ci cong cou
cu cuan cui cun cuo da dai dan dang dao de dei dem den deng di dia dian diao die ding diu dong dou du
duan dui dun duo e en eng eos er fa fan fang fei fen feng fo fou fu ga gai gan gang gao ge gei gen geng
gong gou gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng ho hol hong hou hu hua
huai huan huang hui hun huo i ji jia jian jiang jiao jie jin jing jiong jiu jou ju juan jue jun ka kai
ka kan kang kao ke kei ken keng ki kong kou ku kua kuai kuan kuang kui kun kuo kweok kwi la lai lan lang
lao le lei li lia lian liang liao lie lin ling liu lo long lou lu luan lue lun luo lv m ma mai man mang
mao me mei men meng meo mi mian miao mie min ming miu mo mou mu myeo myeon myeong n na nai nan nang nao
ne nei nem nen neng neus ng ngag ngai ngam ni nian niao nie nin ning niu nong nou nu nuan nue nun nung
nuo nv nve o oes o on ou pa pai pak pan pang pao pei pen peng peo phas phdeng phoi phos pi pian piao pie
pin ping po pou ppun pu q qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ra ram ran rang
rao re ren ri rong rou ru rua ruan rui run ruo sa saeng sai sa san sang sao se sed sei sen seng seo seon
sha shai shan shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo shw si so so
song sou su suan sui sun suo ta tae tai tan tang tao teng ti tian tiao tie ting to ton tong tou tu tuan
tui tun tuo uu wa wai wan wang wei wen weng wie wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu
xuan xue xun ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun za zad zai zan zang zao ze zei
zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun
zhuo zi zo zong zou zu zuan zui zun zuo reng fen dou xi niang leng te qian mao li ke leng niang ji run
""".split()

# Rows whose characters are fixed, because search results depend on them.
FIXED_ROWS = {
    "a": "啊阿呵吖嗄腌锕錒",
    "gei": "给給",
    "lia": "俩倆",
    "m": "呒呣嘸",
    "n": "嗯咹哏",
    "ng": "嗯",
    "reng": "仍扔芿礽辸陾",
}

# Known level-1 boundaries; the generator refuses to write a table that breaks them.
LEVEL1_ANCHORS = {1601: "A", 1603: "AI", 1616: "AN", 1625: "ANG", 1628: "AO", 1637: "BA",
                  5580: "ZUN", 5582: "ZUO"}
LEVEL2_ANCHORS = {5601: "CHU", 5603: "WU", 5604: "GAI", 5605: "NIAN", 8793: "HAN", 8794: "ZHA"}

# The first code of each initial letter in GB2312 level 1, as 16-bit GBK values.
INITIAL_STARTS = [("A", 0xB0A1), ("B", 0xB0C5), ("C", 0xB2C1), ("D", 0xB4EE), ("E", 0xB6EA),
                  ("F", 0xB7A2), ("G", 0xB8C1), ("H", 0xB9FE), ("J", 0xBBF7), ("K", 0xBFA6),
                  ("L", 0xC0AC), ("M", 0xC2E8), ("N", 0xC4C3), ("O", 0xC5B6), ("P", 0xC5BE),
                  ("Q", 0xC6DA), ("R", 0xC8BB), ("S", 0xC8F6), ("T", 0xCBFA), ("W", 0xCDDA),
                  ("X", 0xCEF4), ("Y", 0xD1B9), ("Z", 0xD4D1)]

EXPECTED_ROWS = 469


def find_unihan(explicit):
    """Returns {field-file-stem: text} for the Unihan files we need."""
    dirs = [explicit] if explicit else ["/usr/share/unicode", "/usr/share/unicode-data"]
    wanted = ("Unihan_Readings", "Unihan_OtherMappings")
    for d in dirs:
        if not d or not os.path.isdir(d):
            continue
        texts = {}
        for stem in wanted:
            for candidate in (os.path.join(d, stem + ".txt"), os.path.join(d, stem + ".txt.bz2")):
                if os.path.exists(candidate):
                    opener = bz2.open if candidate.endswith(".bz2") else open
                    with opener(candidate, "rt", encoding="utf-8") as f:
                        texts[stem] = f.read()
                    break
        if len(texts) == len(wanted):
            return texts
        for z in glob.glob(os.path.join(d, "Unihan*.zip")):
            with zipfile.ZipFile(z) as archive:
                for stem in wanted:
                    if stem + ".txt" in archive.namelist():
                        texts[stem] = archive.read(stem + ".txt").decode("utf-8")
            if len(texts) == len(wanted):
                return texts
    sys.exit("Unihan data not found: install the Debian package unicode-data or pass --unihan DIR")


def parse_fields(text, fields):
    out = collections.defaultdict(dict)
    for line in io.StringIO(text):
        if line.startswith("#") or not line.strip():
            continue
        cp, field, value = line.rstrip("\n").split("\t", 2)
        if field in fields:
            out[int(cp[2:], 16)][field] = value
    return out


def toneless(reading):
    """Lower-case syllable without tone marks; u with umlaut stays as 'ü'."""
    reading = reading.strip().lower().replace("u:", "ü")
    decomposed = unicodedata.normalize("NFD", reading)
    kept = []
    for ch in decomposed:
        if ch == "\u0308":  # keep the umlaut of ü, drop every tone mark
            kept.append(ch)
        elif not unicodedata.combining(ch):
            kept.append(ch)
    plain = unicodedata.normalize("NFC", "".join(kept))
    return plain.replace("ê", "e")


def row_syllable(reading):
    """Syllable as the 469-row table spells it: lü -> lv, nü -> nv, lüe -> lue, nüe -> nue."""
    if reading.endswith("üe"):
        return reading.replace("ü", "u")
    return reading.replace("ü", "v")


def code_syllable(reading):
    """Syllable as the GB2312 mapping spells it: upper case, ü written U."""
    return reading.replace("ü", "u").upper()


def readings_of(entry, archaic=True):
    """(primary readings, further readings) of one Unihan entry, toneless, in order.
    The further readings come from the modern dictionaries, and from the historical
    one (kHanyuPinyin) as well when `archaic` is set."""
    primary = [toneless(r) for r in entry.get("kMandarin", "").split()]
    further = []
    for part in entry.get("kHanyuPinlu", "").split():
        further.append(toneless(part.split("(")[0]))
    fields = ("kXHC1983", "kTGHZ2013", "kHanyuPinyin") if archaic else ("kXHC1983", "kTGHZ2013")
    for field in fields:
        for part in entry.get(field, "").split():
            if ":" in part:
                further.extend(toneless(r) for r in part.split(":", 1)[1].split(","))
    further = [r for r in dict.fromkeys(further) if r not in primary]
    return list(dict.fromkeys(primary)), further


def build_level1(gb_chars, readings):
    """Finds the syllable runs of GB2312 level 1 (codes 1601..5589)."""
    codes = [c for c in sorted(gb_chars) if 1601 <= c <= 5589]
    cost_of = []
    universe = set()
    for code in codes:
        entry = readings.get(gb_chars[code], {})
        primary, further = readings_of(entry)
        costs = {}
        for r in further:
            costs[code_syllable(r)] = 1
        for r in primary:
            costs[code_syllable(r)] = 0
        cost_of.append(costs)
        universe.update(costs)
    order = sorted(universe)
    index = {s: i for i, s in enumerate(order)}
    miss = 50
    inf = float("inf")
    # best[j]: least cost of a monotone labelling of the codes so far ending in syllable j
    best = [0.0] * len(order)
    back = []
    for costs in cost_of:
        prefix_min, prefix_arg = [], []
        run, arg = inf, -1
        for j, value in enumerate(best):
            if value < run:
                run, arg = value, j
            prefix_min.append(run)
            prefix_arg.append(arg)
        step = []
        new = []
        for j, syl in enumerate(order):
            step.append(prefix_arg[j])
            new.append(prefix_min[j] + costs.get(syl, miss))
        back.append(step)
        best = new
    j = min(range(len(order)), key=lambda k: best[k])
    labels = [None] * len(codes)
    for i in range(len(codes) - 1, -1, -1):
        labels[i] = order[j]
        j = back[i][j]
    runs = []
    for code, label in zip(codes, labels):
        if not runs or runs[-1][1] != label:
            runs.append((code, label))
    assigned = dict(zip(codes, labels))
    return runs, assigned


def gbk_value(code):
    return ((code // 100) + 160) * 256 + (code % 100) + 160


def check_level1(runs, assigned):
    starts = dict(runs)
    for code, syl in LEVEL1_ANCHORS.items():
        if starts.get(code) != syl:
            sys.exit("level-1 run %s does not start at %d" % (syl, code))
    if runs[-1] != (5582, "ZUO"):
        sys.exit("level 1 does not end with ZUO")
    for code, syl in assigned.items():
        value = gbk_value(code)
        letter = None
        for initial, first in INITIAL_STARTS:
            if value >= first:
                letter = initial
        if syl[0] != letter:
            sys.exit("code %d (%s) contradicts the initial-letter table (%s)" % (code, syl, letter))


def build_level2(gb_chars, readings):
    level2 = {}
    for code, cp in gb_chars.items():
        if 5601 <= code <= 8794:
            primary, further = readings_of(readings.get(cp, {}))
            choice = (primary or further or [None])[0]
            if choice:
                level2[code] = code_syllable(choice)
    for code, syl in LEVEL2_ANCHORS.items():
        if level2.get(code) != syl:
            sys.exit("level-2 code %d is not %s" % (code, syl))
    return level2


def is_bmp_ideograph(cp):
    return (0x3400 <= cp <= 0x4DBF) or (0x4E00 <= cp <= 0x9FFF) or (0xF900 <= cp <= 0xFAFF)


def build_rows(readings, gb_code):
    """The 469 rows: a syllable's first row holds the characters whose usual reading it
    is; a repeated row holds characters that only further dictionaries read so."""
    first_row = {}
    later_rows = collections.defaultdict(list)
    for i, syl in enumerate(ROW_ORDER):
        if syl in first_row:
            later_rows[syl].append(i)
        else:
            first_row[syl] = i
    members = [[] for _ in ROW_ORDER]
    fixed_chars = set("".join(FIXED_ROWS.values()))
    for cp in sorted(readings):
        if not is_bmp_ideograph(cp):
            continue
        ch = chr(cp)
        if ch in fixed_chars:
            continue
        usual, further = readings_of(readings[cp], archaic=False)
        if not usual and not further:
            # a rare character known only to the historical dictionary
            further = readings_of(readings[cp])[1]
        if not usual:
            usual, further = further, []
        # A character whose usual reading has no row (ben, beng, ...) gets no row
        # rather than the row of a reading nobody would type.
        primary = [row_syllable(r) for r in usual if row_syllable(r) in first_row]
        further = [row_syllable(r) for r in further if row_syllable(r) in first_row]
        for syl in dict.fromkeys(primary):
            if syl not in FIXED_ROWS:
                members[first_row[syl]].append(cp)
        for syl in dict.fromkeys(further):
            if syl in later_rows and syl not in primary:
                members[later_rows[syl][0]].append(cp)
    for syl, chars in FIXED_ROWS.items():
        members[first_row[syl]] = [ord(c) for c in chars]

    def rank(cp):
        code = gb_code.get(cp)
        if code is not None:
            return (0, code)
        common = any(k in readings.get(cp, {}) for k in ("kHanyuPinlu", "kXHC1983", "kTGHZ2013"))
        return (1 if common else 2, cp)

    rows = []
    for i, syl in enumerate(ROW_ORDER):
        chars = members[i]
        if syl not in FIXED_ROWS or i != first_row[syl]:
            chars = sorted(dict.fromkeys(chars), key=rank)
        rows.append((syl, "".join(chr(c) for c in chars)))
    if len(rows) != EXPECTED_ROWS:
        sys.exit("expected %d rows, built %d" % (EXPECTED_ROWS, len(rows)))
    return rows


def cpp_string(text, width=40):
    if not text:
        return ['u""']
    return ['u"%s"' % text[i:i + width] for i in range(0, len(text), width)]


def write_cpp(path, runs, level2, rows):
    syllables = sorted(set(s for _, s in runs) | set(level2.values()))
    index = {s: i for i, s in enumerate(syllables)}
    out = []
    out.append("// Generated by tools/pinyin/gen_pinyin_data.py from the Unihan database")
    out.append("// (Debian package unicode-data). Do not edit by hand: run the script again.")
    out.append('#include "foundation/PinyinData.h"')
    out.append("")
    out.append("namespace pinyin_data {")
    out.append("")
    out.append("const char* const kSyllables[] = {")
    for i in range(0, len(syllables), 10):
        out.append("    " + " ".join('"%s",' % s for s in syllables[i:i + 10]))
    out.append("};")
    out.append("const int kSyllableCount = %d;" % len(syllables))
    out.append("")
    out.append("const Level1Run kLevel1Runs[] = {")
    for i in range(0, len(runs), 6):
        out.append("    " + " ".join("{%d, %d}," % (c, index[s]) for c, s in runs[i:i + 6]))
    out.append("};")
    out.append("const int kLevel1RunCount = %d;" % len(runs))
    out.append("")
    out.append("// One entry per level-2 code, row by row (94 cells a row); -1: no reading.")
    out.append("const short kLevel2Syllable[kLevel2Count] = {")
    for row in range(56, 88):
        cells = []
        for cell in range(1, 95):
            cells.append(str(index[level2[row * 100 + cell]]) if row * 100 + cell in level2 else "-1")
        for i in range(0, 94, 16):
            out.append("    " + ",".join(cells[i:i + 16]) + ",")
    out.append("};")
    out.append("")
    out.append("const PinyinRow PinyinTable[kPinyinRowCount] = {")
    for syl, chars in rows:
        parts = cpp_string(chars)
        if len(parts) == 1:
            out.append('    {"%s", %s},' % (syl, parts[0]))
        else:
            out.append('    {"%s",' % syl)
            for p in parts[:-1]:
                out.append("        " + p)
            out.append("        " + parts[-1] + "},")
    out.append("};")
    out.append("")
    out.append("} // namespace pinyin_data")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", help="folder holding the Unihan files")
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "foundation", "PinyinData.cpp"))
    args = parser.parse_args()

    texts = find_unihan(args.unihan)
    readings = parse_fields(texts["Unihan_Readings"],
                            {"kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"})
    mappings = parse_fields(texts["Unihan_OtherMappings"], {"kGB0"})
    gb_chars = {int(v["kGB0"]): cp for cp, v in mappings.items() if "kGB0" in v}
    gb_code = {cp: code for code, cp in gb_chars.items()}
    if len(gb_chars) != 6763:
        sys.exit("expected the 6763 characters of GB2312, found %d" % len(gb_chars))

    runs, assigned = build_level1(gb_chars, readings)
    check_level1(runs, assigned)
    level2 = build_level2(gb_chars, readings)
    rows = build_rows(readings, gb_code)
    write_cpp(os.path.normpath(args.out), runs, level2, rows)
    print("wrote %s: %d level-1 runs, %d level-2 readings, %d rows"
          % (os.path.normpath(args.out), len(runs), len(level2), len(rows)))


if __name__ == "__main__":
    main()
