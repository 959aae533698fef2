#!/usr/bin/env python3
"""Writes the constant kana tables of ime/base from the rules below.

  gen_kana_tables.py OUTDIR          write the table sources into OUTDIR
  gen_kana_tables.py --check OUTDIR  exit 1 when a source in OUTDIR differs
"""

import sys
import unicodedata

# Romaji syllables: keys sharing a value are joined by "/".
ROMAJI_SYLLABLES = """
    a あ, i/yi い, u/wu/whu う, e え, o お, la/xa ぁ,
    li/xi/lyi/xyi ぃ, lu/xu ぅ, le/xe/lye/xye ぇ, lo/xo ぉ, ye いぇ, wha うぁ,
    whi/wi うぃ, whe/we うぇ, who うぉ, ka/ca か, ki き, ku/cu/qu く,
    ke け, ko/co こ, kya きゃ, kyi きぃ, kyu きゅ, kye きぇ,
    kyo きょ, qya くゃ, qyu くゅ, qyo くょ, lka/xka ヵ, lke/xke ヶ,
    qwa/qa/kwa くぁ, qwi/qi/qyi くぃ, qwu くぅ, qwe/qe/qye くぇ, qwo/qo くぉ, ga が,
    gi ぎ, gu ぐ, ge げ, go ご, gya ぎゃ, gyi ぎぃ,
    gyu ぎゅ, gye ぎぇ, gyo ぎょ, gwa ぐぁ, gwi ぐぃ, gwu ぐぅ,
    gwe ぐぇ, gwo ぐぉ, sa さ, si/ci/shi し, su す, se/ce せ,
    so そ, sya/sha しゃ, syi しぃ, syu/shu しゅ, sye/she しぇ, syo/sho しょ,
    swa すぁ, swi すぃ, swu すぅ, swe すぇ, swo すぉ, za ざ,
    zi/ji じ, zu ず, ze ぜ, zo ぞ, zya/ja/jya じゃ, zyi/jyi じぃ,
    zyu/ju/jyu じゅ, zye/je/jye じぇ, zyo/jo/jyo じょ, ta た, ti/chi ち, tu/tsu つ,
    te て, to と, tya/cha/cya ちゃ, tyi/cyi ちぃ, tyu/chu/cyu ちゅ, tye/che/cye ちぇ,
    tyo/cho/cyo ちょ, ltu/xtu/ltsu っ, tsa つぁ, tsi つぃ, tse つぇ, tso つぉ,
    tha てゃ, thi てぃ, thu てゅ, the てぇ, tho てょ, twa とぁ,
    twi とぃ, twu とぅ, twe とぇ, two とぉ, da だ, di ぢ,
    du づ, de で, do ど, dya ぢゃ, dyi ぢぃ, dyu ぢゅ,
    dye ぢぇ, dyo ぢょ, dha でゃ, dhi でぃ, dhu でゅ, dhe でぇ,
    dho でょ, dwa どぁ, dwi どぃ, dwu どぅ, dwe どぇ, dwo どぉ,
    na な, ni に, nu ぬ, ne ね, no の, nya にゃ,
    nyi にぃ, nyu にゅ, nye にぇ, nyo にょ, ha は, hi ひ,
    hu/fu ふ, he へ, ho ほ, hya ひゃ, hyi ひぃ, hyu ひゅ,
    hye ひぇ, hyo ひょ, fya ふゃ, fyu ふゅ, fyo ふょ, fwa/fa ふぁ,
    fwi/fi/fyi ふぃ, fwu ふぅ, fwe/fe/fye ふぇ, fwo/fo ふぉ, ba ば, bi び,
    bu ぶ, be べ, bo ぼ, bya びゃ, byi びぃ, byu びゅ,
    bye びぇ, byo びょ, va ヴぁ, vi/vyi ヴぃ, vu ヴ, ve/vye ヴぇ,
    vo ヴぉ, vya ヴゃ, vyu ヴゅ, vyo ヴょ, pa ぱ, pi ぴ,
    pu ぷ, pe ぺ, po ぽ, pya ぴゃ, pyi ぴぃ, pyu ぴゅ,
    pye ぴぇ, pyo ぴょ, ma ま, mi み, mu む, me め,
    mo も, mya みゃ, myi みぃ, myu みゅ, mye みぇ, myo みょ,
    ya や, yu ゆ, yo よ, lya/xya ゃ, lyu/xyu ゅ, lyo/xyo ょ,
    ra ら, ri り, ru る, re れ, ro ろ, rya りゃ,
    ryi りぃ, ryu りゅ, rye りぇ, ryo りょ, wa わ, wo を,
    nn/n/n'/xn ん, lwa/xwa ゎ, - ー, wyi ゐ, wye ゑ
"""

# Kana and romaji of the uniform form, in table order.
UNIFORM_BASE = """
    あ a, い i, う u, え e, お o, ぁ la,
    ぃ li, ぅ lu, ぇ le, ぉ lo, いぇ ye, うぁ wha,
    うぃ whi, うぇ whe, うぉ who, か ka, き ki, く ku,
    け ke, こ ko, きゃ kya, きぃ kyi, きゅ kyu, きぇ kye,
    きょ kyo, くゃ qya, くゅ qyu, くょ qyo, ヵ lka, ヶ lke,
    くぁ qwa, くぃ qwi, くぅ qwu, くぇ qwe, くぉ qwo, が ga,
    ぎ gi, ぐ gu, げ ge, ご go, ぎゃ gya, ぎぃ gyi,
    ぎゅ gyu, ぎぇ gye, ぎょ gyo, ぐぁ gwa, ぐぃ gwi, ぐぅ gwu,
    ぐぇ gwe, ぐぉ gwo, さ sa, し si, す su, せ se,
    そ so, しゃ sya, しぃ syi, しゅ syu, しぇ sye, しょ syo,
    すぁ swa, すぃ swi, すぅ swu, すぇ swe, すぉ swo, ざ za,
    じ zi, ず zu, ぜ ze, ぞ zo, じゃ zya, じぃ zyi,
    じゅ zyu, じぇ zye, じょ zyo, た ta, ち ti, つ tu,
    て te, と to, ちゃ tya, ちぃ tyi, ちゅ tyu, ちぇ tye,
    ちょ tyo, っ ltu, つぁ tsa, つぃ tsi, つぇ tse, つぉ tso,
    てゃ tha, てぃ thi, てゅ thu, てぇ the, てょ tho, とぁ twa,
    とぃ twi, とぅ twu, とぇ twe, とぉ two, だ da, ぢ di,
    づ du, で de, ど do, ぢゃ dya, ぢぃ dyi, ぢゅ dyu,
    ぢぇ dye, ぢょ dyo, でゃ dha, でぃ dhi, でゅ dhu, でぇ dhe,
    でょ dho, どぁ dwa, どぃ dwi, どぅ dwu, どぇ dwe, どぉ dwo,
    な na, に ni, ぬ nu, ね ne, の no, にゃ nya,
    にぃ nyi, にゅ nyu, にぇ nye, にょ nyo, は ha, ひ hi,
    ふ hu, へ he, ほ ho, ひゃ hya, ひぃ hyi, ひゅ hyu,
    ひぇ hye, ひょ hyo, ふゃ fya, ふゅ fyu, ふょ fyo, ふぁ fwa,
    ふぃ fwi, ふぅ fwu, ふぇ fwe, ふぉ fwo, ば ba, び bi,
    ぶ bu, べ be, ぼ bo, びゃ bya, びぃ byi, びゅ byu,
    びぇ bye, びょ byo, ヴぁ va, ヴぃ vi, ヴ vu, ヴぇ ve,
    ヴぉ vo, ヴゃ vya, ヴゅ vyu, ヴょ vyo, ぱ pa, ぴ pi,
    ぷ pu, ぺ pe, ぽ po, ぴゃ pya, ぴぃ pyi, ぴゅ pyu,
    ぴぇ pye, ぴょ pyo, ま ma, み mi, む mu, め me,
    も mo, みゃ mya, みぃ myi, みゅ myu, みぇ mye, みょ myo,
    や ya, ゆ yu, よ yo, ゃ lya, ゅ lyu, ょ lyo,
    ら ra, り ri, る ru, れ re, ろ ro, りゃ rya,
    りぃ ryi, りゅ ryu, りぇ rye, りょ ryo, わ wa, を wo,
    ん nn, ゎ lwa, ー -, ゐ wyi, ゑ wye
"""

PREDICT_ROWS = [
    ("b", "ばびぶべぼ"),
    ("c", "かちきくけこ"),
    ("d", "だぢづでど"),
    ("f", "ふ"),
    ("g", "がぎぐげご"),
    ("h", "はひふへほ"),
    ("j", "じ"),
    ("k", "かきくけこ"),
    ("m", "まみむめも"),
    ("n", "なにぬねのん"),
    ("p", "ぱぴぷぺぽ"),
    ("q", "く"),
    ("r", "らりるれろ"),
    ("s", "さしすせそ"),
    ("t", "たちつてと"),
    ("w", "わうを"),
    ("y", "やゆよ"),
    ("z", "ざじずぜぞ"),
]

SMALL_TSU = "っ"
SMALL_TSU_KATA = "ッ"
VOICED_U = "う\u309b"  # u followed by the spacing voiced mark


def full(c):
    """Full-width form of a printable ASCII character."""
    return chr(ord(c) + 0xFEE0)


def parse_pairs(text):
    pairs = []
    for item in text.replace("\n", " ").split(","):
        item = item.strip()
        if item:
            a, b = item.split(" ")
            pairs.append((a, b))
    return pairs


def number_table(wide):
    keys = "あかさたなはまやらわ"
    digits = "1234567890"
    return [(k, full(d) if wide else d) for k, d in zip(keys, digits)]


def alphabet_table(wide):
    keys = "あいうえおぁぃかきくさしすたちつなにぬはひふまみむめやゆよらりるれわ"
    half = ".@-_/:~" + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + "-"
    wide_values = ["\uff0e", "\uff20", "\u30fc", "\uff3f", "\uff0f", "\uff1a", "\u301c"]
    wide_values += [full(c) for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"] + ["\u30fc"]
    values = wide_values if wide else list(half)
    assert len(keys) == len(values) == 34
    return list(zip(keys, values))


def full_katakana_table():
    return [(chr(c), chr(c + 0x60)) for c in range(0x3041, 0x3094)]


def half_width_of_katakana():
    """Full-width katakana -> half-width text, from the compatibility forms."""
    table = {}
    for c in range(0xFF61, 0xFFA0):
        h = chr(c)
        f = unicodedata.normalize("NFKC", h)
        table.setdefault(f, h)
    return table


def half_katakana_table():
    halves = half_width_of_katakana()
    marks = {"\u3099": "\uff9e", "\u309a": "\uff9f"}
    rows = []
    for c in range(0x3041, 0x3094):
        h = chr(c)
        if h == "ゎ":
            value = "ゎ"
        elif h == "ゐ":
            value = "ｳｨ"
        elif h == "ゑ":
            value = "ｳｪ"
        else:
            k = chr(c + 0x60)
            if k in halves:
                value = halves[k]
            else:
                base, mark = unicodedata.normalize("NFD", k)
                value = halves[base] + marks[mark]
        rows.append((h, value))
    special = {'"': "\u201d", "'": "\u2019", "\\": "\uffe5", "`": "\u2018"}
    for c in range(0x21, 0x7F):
        a = chr(c)
        rows.append((special.get(a, full(a)), a))
    rows += [("、", "､"), ("ー", "ｰ"), ("。", "｡"), ("・", "･"), ("「", "｢"), ("」", "｣")]
    return rows


def kana_jis_table():
    letters = parse_pairs(
        "ｧ ぁ, ｱ あ, ｨ ぃ, ｲ い, ｩ ぅ, ｳ う, ｪ ぇ, ｴ え, ｫ ぉ, ｵ お, ｶ か, ｷ き, ｸ く,"
        " ｹ け, ｺ こ, ｻ さ, ｼ し, ｽ す, ｾ せ, ｿ そ, ﾀ た, ﾁ ち, ｯ っ, ﾂ つ, ﾃ て, ﾄ と,"
        " ﾅ な, ﾆ に, ﾇ ぬ, ﾈ ね, ﾉ の, ﾊ は, ﾋ ひ, ﾌ ふ, ﾍ へ, ﾎ ほ, ﾏ ま, ﾐ み, ﾑ む,"
        " ﾒ め, ﾓ も, ｬ ゃ, ﾔ や, ｭ ゅ, ﾕ ゆ, ｮ ょ, ﾖ よ, ﾗ ら, ﾘ り, ﾙ る, ﾚ れ, ﾛ ろ,"
        " ﾜ わ, ｦ を, ﾝ ん")
    hira = dict(letters)
    voiceable = "ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ"
    dakuten, handakuten = "\uff9e", "\uff9f"

    def voiced(h, mark):
        return unicodedata.normalize("NFC", hira[h] + mark)

    rows = list(letters)
    rows += [(h + dakuten, voiced(h, "\u3099")) for h in voiceable]
    rows += [(hira[h] + dakuten, voiced(h, "\u3099")) for h in voiceable]
    for h in "ﾊﾋﾌﾍﾎ":
        rows.append((h + handakuten, voiced(h, "\u309a")))
        rows.append((hira[h] + handakuten, voiced(h, "\u309a")))
    rows += [("ｳ" + dakuten, "ヴ"), ("う" + dakuten, "ヴ")]
    rows += [("｡", "。"), ("｢", "「"), ("｣", "」"), ("､", "、"), ("･", "・"), ("ｰ", "ー"),
             (dakuten, "\u309b"), (handakuten, "\u309c")]
    rows += [(a, full(a)) for a in ".+-*/0123456789"]
    return rows


def romaji_input_table():
    syllables = []
    for keys, value in parse_pairs(ROMAJI_SYLLABLES):
        for key in keys.split("/"):
            syllables.append((key, value))
    doubled = []
    for key, value in syllables:
        if key[0] in "aiueon-" or key in ("ltsu", "wyi", "wye"):
            continue
        doubled.append((key[0] + key, SMALL_TSU + value))
    special = {",": "、", ".": "。", "/": "・", "[": "「", "]": "」", "\\": "￥",
               '"': "\u201d", "'": "\u2019", "`": "\u2018"}
    symbols = []
    for lo, hi in ((0x21, 0x2C), (0x2E, 0x40), (0x5B, 0x60), (0x7B, 0x7E)):
        for c in range(lo, hi + 1):
            a = chr(c)
            symbols.append((a, special.get(a, full(a))))
    assert (len(syllables), len(doubled), len(symbols)) == (282, 260, 41)
    return syllables + doubled + symbols


def katakana_form(kana):
    return "".join(chr(ord(c) + 0x60) if 0x3041 <= ord(c) <= 0x3096 else c for c in kana)


def uniform_table():
    no_doubling = set("あいうえおん") | {"な", "に", "ぬ", "ね", "の", "にゃ", "にぃ", "にゅ",
                                          "にぇ", "にょ"}
    rows = []
    for kana, r in parse_pairs(UNIFORM_BASE):
        rr = r[0] + r
        if kana == "ヴ":
            for k in ("ヴ", VOICED_U):
                rows += [(k, r), (SMALL_TSU + k, rr), (SMALL_TSU_KATA + k, rr)]
        elif kana in ("ヵ", "ヶ"):
            rows += [(kana, r), (SMALL_TSU + kana, rr), (SMALL_TSU_KATA + kana, rr)]
        elif kana in ("ー", "ゐ", "ゑ"):
            rows.append((kana, r))
        elif kana in no_doubling:
            rows += [(kana, r), (katakana_form(kana), r)]
        else:
            four = [(kana, r), (katakana_form(kana), r), (SMALL_TSU + kana, rr),
                    (SMALL_TSU_KATA + katakana_form(kana), rr)]
            rows += four
            if "ヴ" in kana:
                rows += [(k.replace("ヴ", VOICED_U), v) for k, v in four]
    assert len(rows) == 823, len(rows)
    for c in "！＃＄％＆（）＊＋０１２３４５６７８９：；＜＝＞？＠＾＿｛｜｝～，－．［］／":
        rows.append((c, chr(ord(c) - 0xFEE0)))
    rows += [("\u201d", '"'), ("\u2019", "'"), ("、", ","), ("ー", "-"), ("。", "."), ("・", "/"),
             ("「", "["), ("￥", "\\"), ("」", "]"), ("\u2018", "`")]
    return rows


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def code_points(s):
    return " ".join("U+%04X" % ord(c) for c in s)


HEADER = "// Generated by tools/kana_tables/gen_kana_tables.py; do not edit.\n"


def pair_source(name, rows):
    lines = [HEADER, '#include "ime/base/kana_tables.h"', "", "namespace kanavoscheme {", "",
             "const char* const %s[][2] = {" % name]
    for a, b in rows:
        lines.append("    {%s, %s},  // %s -> %s" % (c_string(a), c_string(b), code_points(a),
                                                      code_points(b)))
    lines += ["    {nullptr, nullptr},", "};", "", "}  // namespace kanavoscheme", ""]
    return "\n".join(lines)


def predict_source(name, rows):
    lines = [HEADER, '#include "ime/base/kana_tables.h"', "", "namespace kanavoscheme {", "",
             "const char* const %s[][8] = {" % name]
    for key, values in rows:
        cells = [c_string(key)] + [c_string(v) for v in values]
        if len(values) < 7:
            cells.append("nullptr")
        lines.append("    {%s}," % ", ".join(cells))
    lines += ["    {nullptr},", "};", "", "}  // namespace kanavoscheme", ""]
    return "\n".join(lines)


def sources():
    tables = [
        ("kana_table_romaji_input.cc", "kRomajiInputTable", romaji_input_table(), 583),
        ("kana_table_kana_jis.cc", "kKanaJisTable", kana_jis_table(), 130),
        ("kana_table_uniform.cc", "kUniformTable", uniform_table(), 871),
        ("kana_table_half_katakana.cc", "kHalfKatakanaTable", half_katakana_table(), 183),
        ("kana_table_full_katakana.cc", "kFullKatakanaTable", full_katakana_table(), 83),
        ("kana_table_half_number.cc", "kHalfNumberTable", number_table(False), 10),
        ("kana_table_full_number.cc", "kFullNumberTable", number_table(True), 10),
        ("kana_table_half_alphabet.cc", "kHalfAlphabetTable", alphabet_table(False), 34),
        ("kana_table_full_alphabet.cc", "kFullAlphabetTable", alphabet_table(True), 34),
    ]
    out = {}
    for file_name, name, rows, count in tables:
        assert len(rows) == count, (name, len(rows))
        out[file_name] = pair_source(name, rows)
    out["romaji_predict_table.cc"] = predict_source("kRomajiPredictTable", PREDICT_ROWS)
    return out


def main(argv):
    check = len(argv) == 3 and argv[1] == "--check"
    if len(argv) != 2 and not check:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[-1]
    stale = []
    for file_name, text in sources().items():
        path = "%s/%s" % (outdir, file_name)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                stale.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    for path in stale:
        sys.stderr.write("stale table source: %s\n" % path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
