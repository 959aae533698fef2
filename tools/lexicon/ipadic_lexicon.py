#!/usr/bin/env python3
"""Builds the text sources of the engine's system dictionaries from the IPA
dictionary sources (EUC-JP CSV word lists, matrix.def, left-id.def and
right-id.def).

The IPA part-of-speech classes are mapped onto the engine's 774 ids (see
README.md beside this file), the connection costs are folded over that
mapping, and the costs are moved into the engine's unsigned ranges. The
output directory receives the inputs of dictc (dict.txt, kernel_dict.txt,
predict.txt, strategy.txt, matrix.txt, onegram.txt, english.txt), the id table
(pos_map.txt) and the source's licence notice (NOTICE). It is replaced as a
whole: on any error nothing in it changes.
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

NUM_IDS = 774

# ---------------------------------------------------------------------------
# The engine's id sets (the segmenter's and graph builder's rules).


def id_set(text):
    out = set()
    for piece in text.replace(" ", "").split(","):
        if "-" in piece:
            a, b = piece.split("-")
            out.update(range(int(a), int(b) + 1))
        else:
            out.add(int(piece))
    return out


# Right ids that should not end a sentence.
UNSUITABLE_SUFFIX = id_set(
    "2, 6-10, 12, 16-21, 24-25, 27, 30-33, 35, 38-42, 44, 47-49, 51, 54-56, 58, 61-64, 66,"
    " 69-75, 77, 81-86, 90-93, 95, 101-104, 106, 111-115, 118, 121-123, 125, 128-134, 136,"
    " 140-143, 145, 149-153, 155, 159-163, 165, 175-180, 182, 184, 187-188, 191, 196-201,"
    " 203-204, 208-209, 211, 216-218, 222-224, 227-229, 232-234, 237-239, 242-243, 245,"
    " 248-251, 253, 256-259, 261, 264-266, 268, 271-274, 276, 279-281, 283, 286-289, 291,"
    " 294-297, 299, 302-305, 307, 310-313, 315, 318-324, 326, 330-335, 338-342, 345-351,"
    " 355-357, 361-363, 367-369, 373-375, 379-381, 385-387, 389, 393-396, 398, 403-407,"
    " 492-493, 497-498, 500-502, 504, 507-508, 512-513, 515-517, 520-521, 525-526, 528-530,"
    " 533-534, 538-539, 541-543, 547-548, 552-553, 555-557, 559, 562-563, 567-568, 570-572,"
    " 582-585, 588, 591-592, 595-596, 599-602, 606-608, 611-614, 617-618, 622-623, 626-630,"
    " 635-636, 641-643, 645-646, 654-655, 659-660, 663-665, 668, 671, 676-677, 679, 682-686,"
    " 688, 692-697, 701-702, 705-706, 711-712, 714-716")
# Right ids that expect a continuation.
EXTENSIBLE = id_set(
    "10, 20, 25, 32-33, 40-42, 49, 56, 63-64, 74-75, 84-85, 92-93, 104, 114, 123, 133-134,"
    " 143, 153, 163, 182, 203, 209, 217, 223, 228, 233, 238, 243, 250-251, 258-259, 266,"
    " 273-274, 281, 288-289, 296-297, 304-305, 312-313, 323-324, 333-334, 340-341, 347-350,"
    " 356, 362, 368, 374, 380, 387, 396, 406, 415-418, 500-502, 515-517, 528-530, 541-543,"
    " 555-557, 570-572, 583, 599-601, 607-608, 613-614, 626-629, 634-635, 643, 646, 654, 664,"
    " 668, 677, 685-686, 695-696, 702, 714-716")

# Flag classes of an id: may end a sentence (OK), should not (U), should not
# and expects a continuation (UE), expects a continuation only (E).
OK, U, UE, E = "ok", "U", "UE", "E"


def id_flag(i):
    if i in EXTENSIBLE:
        return UE if i in UNSUITABLE_SUFFIX else E
    return U if i in UNSUITABLE_SUFFIX else OK


# ---------------------------------------------------------------------------
# Conjugation forms.

# The flag class a conjugated form needs: continuative forms expect a
# continuation, irrealis, conditional and stem forms do not end a sentence.
def form_flag(ctype, cform):
    if cform.startswith("連用"):
        return UE
    if ctype == "特殊・ダ" and cform == "体言接続":
        return U
    if (cform.startswith("未然") or cform == "仮定形" or cform.startswith("体言接続特殊")
            or cform == "ガル接続" or cform == "基本形-促音便"):
        return U
    return OK


# Forms in the order they claim ids; rare forms come last and share when a
# block has no free id of their class.
FORM_ORDER = [
    "基本形", "連用形", "連用タ接続", "未然形", "連用テ接続", "仮定形", "命令ｉ", "命令ｅ",
    "命令ｒｏ", "命令ｙｏ", "未然ウ接続", "体言接続", "連用ゴザイ接続", "ガル接続", "未然ヌ接続",
    "未然レル接続", "文語基本形", "現代基本形", "音便基本形", "連用デ接続", "連用ニ接続",
    "体言接続特殊", "体言接続特殊２", "未然特殊", "仮定縮約１", "仮定縮約２", "基本形-促音便",
]


def form_rank(cform):
    return FORM_ORDER.index(cform) if cform in FORM_ORDER else len(FORM_ORDER)


# Independent verbs (144-408): blocks whose flag pattern fits one
# conjugation type; the block start takes the base form.
VERB_BLOCKS = [
    (144, 2, "一段・得ル"), (146, 10, "カ変・クル"), (156, 10, "カ変・来ル"),
    (190, 14, "サ変・スル"), (220, 5, "四段・サ行"), (225, 5, "四段・タ行"),
    (230, 5, "四段・ハ行"), (235, 5, "四段・バ行"), (246, 8, "五段・カ行イ音便"),
    (254, 8, "五段・カ行促音便"), (262, 7, "五段・カ行促音便ユク"), (269, 8, "五段・ガ行"),
    (277, 7, "五段・サ行"), (284, 8, "五段・タ行"), (292, 8, "五段・ナ行"),
    (300, 8, "五段・バ行"), (308, 8, "五段・マ行"), (316, 11, "五段・ラ行"),
    (327, 9, "五段・ラ行特殊"), (336, 7, "五段・ワ行ウ音便"), (343, 9, "五段・ワ行促音便"),
    (352, 6, "下二・カ行"), (358, 6, "下二・ガ行"), (364, 6, "下二・ダ行"),
    (370, 6, "下二・ハ行"), (376, 6, "下二・マ行"), (390, 9, "一段"),
]
# The other independent-verb ids, for the remaining types.
VERB_POOL = [i for i in range(144, 409)
             if not any(s <= i < s + n for s, n, _ in VERB_BLOCKS)]
# Non-independent verbs (1-116) and verb suffixes (117-143). Ids 41, 97 and
# 98 join words of any class and 44 is the number-phrase property: no word
# takes them.
RESERVED = {41, 44, 97, 98}
AUX_VERB_BLOCKS = [(1, 2, "一段・得ル"), (3, 10, "カ変・クル"), (13, 10, "カ変・来ル")]
AUX_VERB_POOL = [i for i in range(23, 117) if i not in RESERVED]
SUFFIX_VERB_POOL = list(range(117, 144))

# Adjectives: non-independent 489-517, suffixes 518-543, independent
# 544-572; each group holds the types in this order.
ADJ_BLOCKS = {
    "非自立": [(489, 1, "不変化型"), (490, 13, "形容詞・アウオ段"), (503, 2, "形容詞・イイ"),
            (505, 13, "形容詞・イ段")],
    "接尾": [(518, 13, "形容詞・アウオ段"), (531, 13, "形容詞・イ段")],
    "自立": [(544, 1, "不変化型"), (545, 13, "形容詞・アウオ段"), (558, 2, "形容詞・イイ"),
           (560, 13, "形容詞・イ段")],
}

# Auxiliaries (580-716). Ids 647-654 and 665-677 do not join a noun: the
# auxiliaries that follow verbs only prefer them.
AUX_POOL = list(range(580, 717))
AUX_AFTER_VERBS = set(range(647, 655)) | set(range(665, 678))
VERB_ONLY_AUX = {"特殊・マス", "特殊・タイ", "特殊・ヌ", "特殊・ナイ"}
# Lexemes of one auxiliary type that keep ids of their own.
AUX_LEXEME_GROUPS = {
    "特殊・タ": {"た": "た", "だ": "だ"},
    "不変化型": {"う": "う", "まい": "まい", "ん": "ん", "ぬ": "ん", "へん": "ん", "ひん": "ん",
             "やん": "ん"},
}

# Particles (717-772): frequent lexemes keep ids of their own, the rest share
# one id per sub-class. Ids 753-754 and 759-771 do not join a noun; after
# 759-770 the non-independent verbs join (て + いる).
PARTICLES = {
    ("格助詞", "一般", "が"): 717, ("格助詞", "一般", "を"): 718, ("格助詞", "一般", "に"): 719,
    ("格助詞", "一般", "と"): 720, ("格助詞", "一般", "で"): 721, ("格助詞", "一般", "へ"): 722,
    ("格助詞", "一般", "から"): 723, ("格助詞", "一般", "より"): 724, ("副詞化", "*", "に"): 725,
    ("副詞化", "*", "と"): 726, ("格助詞", "引用", "と"): 727, ("格助詞", "一般", "*"): 728,
    ("係助詞", "*", "は"): 729, ("係助詞", "*", "も"): 730, ("係助詞", "*", "*"): 731,
    ("係助詞", "*", "しか"): 732, ("連体化", "*", "の"): 733, ("格助詞", "一般", "の"): 734,
    ("副助詞", "*", "まで"): 735, ("副助詞", "*", "だけ"): 736, ("副助詞", "*", "ばかり"): 737,
    ("副助詞", "*", "など"): 738, ("副助詞", "*", "くらい"): 739, ("副助詞", "*", "ぐらい"): 739,
    ("副助詞", "*", "ほど"): 739, ("副助詞", "*", "でも"): 740, ("副助詞", "*", "*"): 741,
    ("並立助詞", "*", "と"): 742, ("並立助詞", "*", "や"): 743, ("並立助詞", "*", "とか"): 744,
    ("並立助詞", "*", "*"): 745, ("副助詞／並立助詞／終助詞", "*", "か"): 746,
    ("終助詞", "*", "ね"): 747, ("終助詞", "*", "よ"): 748, ("終助詞", "*", "な"): 749,
    ("終助詞", "*", "*"): 750, ("終助詞", "*", "の"): 751, ("格助詞", "連語", "という"): 752,
    ("格助詞", "引用", "*"): 755, ("格助詞", "連語", "*"): 755, ("特殊", "*", "*"): 756,
    ("格助詞", "連語", "って"): 757, ("終助詞", "*", "わ"): 758, ("接続助詞", "*", "けど"): 753,
    ("接続助詞", "*", "けれど"): 753, ("接続助詞", "*", "けれども"): 753,
    ("接続助詞", "*", "けども"): 753, ("並立助詞", "*", "たり"): 754, ("並立助詞", "*", "だり"): 754,
    ("接続助詞", "*", "て"): 759, ("接続助詞", "*", "で"): 760, ("接続助詞", "*", "と"): 761,
    ("接続助詞", "*", "ば"): 762, ("接続助詞", "*", "ながら"): 763, ("接続助詞", "*", "し"): 764,
    ("接続助詞", "*", "ても"): 766, ("接続助詞", "*", "*"): 767, ("接続助詞", "*", "が"): 768,
    ("接続助詞", "*", "から"): 769, ("接続助詞", "*", "ので"): 770, ("接続助詞", "*", "のに"): 771,
    ("終助詞", "*", "か"): 772,
}

# Fixed ids by the first four part-of-speech fields ('*' matches all).
FIXED = [
    (("BOS/EOS",), 0),
    (("名詞", "一般"), 464), (("名詞", "サ変接続"), 420), (("名詞", "形容動詞語幹"), 446),
    (("名詞", "ナイ形容詞語幹"), 447), (("名詞", "副詞可能"), 465), (("名詞", "代名詞", "一般"), 421),
    (("名詞", "代名詞", "縮約"), 422), (("名詞", "引用文字列"), 423), (("名詞", "接続詞的"), 481),
    (("名詞", "動詞非自立的"), 448), (("名詞", "特殊", "助動詞語幹"), 438),
    (("名詞", "非自立", "一般"), 419), (("名詞", "非自立", "副詞可能"), 466),
    (("名詞", "非自立", "助動詞語幹"), 485), (("名詞", "非自立", "形容動詞語幹"), 485),
    (("名詞", "接尾", "一般"), 426), (("名詞", "接尾", "サ変接続"), 436),
    (("名詞", "接尾", "形容動詞語幹"), 445), (("名詞", "接尾", "助数詞"), 475),
    (("名詞", "接尾", "副詞可能"), 479), (("名詞", "接尾", "特殊"), 435),
    (("名詞", "接尾", "人名"), 469), (("名詞", "接尾", "地域"), 474),
    (("名詞", "接尾", "助動詞語幹"), 437), (("名詞", "固有名詞", "一般"), 460),
    (("名詞", "固有名詞", "人名", "一般"), 458), (("名詞", "固有名詞", "人名", "姓"), 456),
    (("名詞", "固有名詞", "人名", "名"), 457), (("名詞", "固有名詞", "組織"), 459),
    (("名詞", "固有名詞", "地域", "一般"), 461), (("名詞", "固有名詞", "地域", "国"), 462),
    (("接頭詞", "名詞接続"), 416), (("接頭詞", "数接続"), 418), (("接頭詞", "動詞接続"), 415),
    (("接頭詞", "形容詞接続"), 417), (("副詞", "一般"), 411), (("副詞", "助詞類接続"), 412),
    (("接続詞",), 410), (("連体詞",), 413), (("感動詞",), 414), (("フィラー",), 409),
    (("その他",), 773), (("記号", "アルファベット"), 573), (("記号", "一般"), 574),
    (("記号", "句点"), 575), (("記号", "括弧閉"), 576), (("記号", "括弧開"), 577),
    (("記号", "空白"), 578), (("記号", "読点"), 579),
]
# Numerals: 484; 482 number words that take a counter but no numeral after
# them; 480 connectors between a number and its counter.
NUMBER_WORDS = {"何": 482, "幾": 482, "いく": 482, "余": 480, "数": 480}
# Number-class entries that are punctuation: the symbol entries cover them.
NUMBER_PUNCTUATION = {"、", "，", "．", "・"}
GENERAL_NOUN = 464
NOUN_PREFIX = 416
NOUNS = (419, 488)  # the nouns' ids, suffixes and numbers among them
COUNTER = 475
VERBS = range(1, 409)  # non-independent, suffix and independent verbs
# Strategy class (detail class 0xa000) of a symbol offered by its name.
SYMBOL_CLASS = 10


def _bound_rows():
    pairs = [(range(416, 417), range(420, 421)), (range(461, 464), range(474, 475)),
             (range(456, 458), range(469, 473)), (range(482, 485), [480, 482, 483, 484]),
             (range(144, 409), range(117, 144)), (range(486, 487), range(478, 479)),
             (range(482, 485), [475, 479])]
    out = {}
    for rows, cols in pairs:
        for l in cols:
            out.setdefault(l, []).extend(rows)
    return out


# Ids of conjugated words: verbs, adjectives, auxiliaries.
CONJUGATED = set(range(1, 409)) | set(range(489, 573)) | set(range(580, 717))
# Left id -> the right ids whose words bind to it (IsBasicWordMerge pairs and
# number + counter).
BOUND_ROWS = _bound_rows()

# ---------------------------------------------------------------------------
# Errors and reading the source.


class SourceError(Exception):
    pass


def fail(path, line, message):
    where = path if line is None else "%s:%d" % (path, line)
    raise SourceError("%s: %s" % (where, message))


def read_lines(path, encoding="euc_jp"):
    """The lines of a text file as (number, text)."""
    name = {"euc_jp": "EUC-JP", "utf-8": "UTF-8"}[encoding]
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail(path, None, "cannot read: %s" % (e.strerror or e))
    try:
        text = data.decode(encoding)
    except UnicodeDecodeError:
        for number, raw in enumerate(data.split(b"\n"), 1):
            try:
                raw.decode(encoding)
            except UnicodeDecodeError:
                fail(path, number, "not %s text" % name)
        raise
    lines = text.split("\n")
    if "\0" in text:
        fail(path, next(n for n, t in enumerate(lines, 1) if "\0" in t),
             "not %s text (NUL byte)" % name)
    if lines and lines[-1] == "":
        lines.pop()
    return [(n, t[:-1] if t.endswith("\r") else t) for n, t in enumerate(lines, 1)]


def read_lines_utf8(path):
    return read_lines(path, "utf-8")


def read_fields(path):
    """(line number, fields) of each line of one of our lists that is not
    empty once its '#' comment is cut."""
    for number, text in read_lines_utf8(path):
        f = text.split("#", 1)[0].split()
        if f:
            yield number, f


def parse_int(path, number, text, what):
    try:
        return int(text)
    except ValueError:
        fail(path, number, "%s '%s' is not a number" % (what, text))


def read_id_def(path):
    features = []
    for number, text in read_lines(path):
        if not text.strip():
            continue
        head, _, rest = text.partition(" ")
        i = parse_int(path, number, head, "id")
        if i != len(features):
            fail(path, number, "id %d out of order (expected %d)" % (i, len(features)))
        fields = rest.split(",")
        if len(fields) != 7:
            fail(path, number, "expected 7 features, found %d" % len(fields))
        features.append(tuple(fields))
    if not features:
        fail(path, None, "no ids")
    return features


def read_matrix(path, num_right, num_left):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail(path, None, "cannot read: %s" % (e.strerror or e))

    def line_of(offset):
        return data.count(b"\n", 0, offset) + 1

    bad = next((i for i, b in enumerate(data) if b > 0x7F or b == 0), None) \
        if not data.isascii() or b"\0" in data else None
    if bad is not None:
        fail(path, line_of(bad), "not a text file of numbers")
    lines = data.split(b"\n", 1)
    head = lines[0].split()
    if len(head) != 2 or not all(h.lstrip(b"-").isdigit() for h in head):
        fail(path, 1, "expected 'RIGHT_IDS LEFT_IDS'")
    n_r, n_l = int(head[0]), int(head[1])
    if n_r != num_right or n_l != num_left:
        fail(path, 1, "size %d x %d does not match the id files (%d x %d)" %
             (n_r, n_l, num_right, num_left))
    body = lines[1] if len(lines) > 1 else b""
    rows = body.split(b"\n")
    tokens = body.split()
    try:
        values = list(map(int, tokens))
    except ValueError:
        for number, row in enumerate(rows, 2):
            try:
                list(map(int, row.split()))
            except ValueError:
                fail(path, number, "expected three numbers")
        raise
    if len(values) % 3 or any(len(r.split()) not in (0, 3) for r in rows):
        for number, row in enumerate(rows, 2):
            if len(row.split()) not in (0, 3):
                fail(path, number, "expected 'RIGHT LEFT COST'")
    rs, ls, cs = values[0::3], values[1::3], values[2::3]
    if rs and (min(rs) < 0 or max(rs) >= n_r or min(ls) < 0 or max(ls) >= n_l):
        for number, row in enumerate(rows, 2):
            f = row.split()
            if f and not (0 <= int(f[0]) < n_r and 0 <= int(f[1]) < n_l):
                fail(path, number, "id out of range")
    keys = [r * n_l + l for r, l in zip(rs, ls)]
    if len(keys) != n_r * n_l or len(set(keys)) != len(keys):
        seen = set()
        for number, row in enumerate(rows, 2):
            f = row.split()
            if f:
                k = int(f[0]) * n_l + int(f[1])
                if k in seen:
                    fail(path, number, "pair %s %s given twice" % (f[0].decode(), f[1].decode()))
                seen.add(k)
        fail(path, None, "%d of %d pairs missing" % (n_r * n_l - len(keys), n_r * n_l))
    flat = [0] * (n_r * n_l)
    for k, c in zip(keys, cs):
        flat[k] = c
    return [flat[r * n_l:(r + 1) * n_l] for r in range(n_r)]


class Entry:
    __slots__ = ("surface", "left", "right", "cost", "features", "reading", "source")

    def __init__(self, surface, left, right, cost, features, reading, source):
        self.surface = surface
        self.left = left
        self.right = right
        self.cost = cost
        self.features = features
        self.reading = reading
        self.source = source


def read_csv(path, num_left, num_right, out):
    for number, text in read_lines(path):
        if not text:
            continue
        f = text.split(",")
        if len(f) != 13:
            fail(path, number, "expected 13 fields, found %d" % len(f))
        left = parse_int(path, number, f[1], "left id")
        right = parse_int(path, number, f[2], "right id")
        cost = parse_int(path, number, f[3], "cost")
        if not 0 <= left < num_left or not 0 <= right < num_right:
            fail(path, number, "context id out of range")
        if not f[0]:
            fail(path, number, "empty surface")
        out.append(Entry(f[0], left, right, cost, tuple(f[4:11]), f[11],
                         "%s:%d" % (os.path.basename(path), number)))


# ---------------------------------------------------------------------------
# Readings.

KATA_START, KATA_END = 0x30A1, 0x30F6
# Kept in katakana: the romaji scheme gives these.
KEEP_KATAKANA = {"ヴ", "ヵ", "ヶ"}
# Punctuation that the romaji scheme types and readings may hold.
TYPED_PUNCTUATION = set("、。「」！？・ー〜～＃＄％＆（）＊＋：；＜＝＞＠＾＿｛｜｝￥")


_TO_HIRAGANA = {c: c - 0x60 for c in range(KATA_START, KATA_END + 1)
                if chr(c) not in KEEP_KATAKANA}
_TYPEABLE = re.compile("^[\u3041-\u3096%s%s]+$" % ("".join(KEEP_KATAKANA),
                                                   re.escape("".join(sorted(TYPED_PUNCTUATION)))))


def to_hiragana(text):
    """The hiragana reading of a katakana reading, or None when it holds
    something that cannot be typed as kana."""
    out = text.translate(_TO_HIRAGANA)
    return out if _TYPEABLE.match(out) else None


def hira_to_kata(text):
    return "".join(chr(ord(c) + 0x60) if 0x3041 <= ord(c) <= 0x3096 else c for c in text)


# ---------------------------------------------------------------------------
# The id map.


class IdMap:
    def __init__(self, features, weights):
        self.features = features
        self.weights = weights
        self.engine = [None] * len(features)
        self.classes = {}   # engine id -> description
        self.errors = []
        self._assign()

    def _note(self, eid, text):
        self.classes.setdefault(eid, [])
        if text not in self.classes[eid]:
            self.classes[eid].append(text)

    def _fixed(self, f):
        for pattern, eid in FIXED:
            if tuple(f[:len(pattern)]) == pattern:
                return eid
        return None

    def _assign(self):
        verbs = {"自立": {}, "非自立": {}, "接尾": {}}
        adjectives = {"自立": {}, "非自立": {}, "接尾": {}}
        auxiliaries = {}
        for i, f in enumerate(self.features):
            pos = f[0]
            if pos == "動詞":
                verbs[f[1]].setdefault(f[4], {}).setdefault(f[5], []).append(i)
            elif pos == "形容詞":
                adjectives[f[1]].setdefault(f[4], {}).setdefault(f[5], []).append(i)
            elif pos == "助動詞":
                lex = AUX_LEXEME_GROUPS.get(f[4], {}).get(f[6], "")
                auxiliaries.setdefault((f[4], lex), {}).setdefault(f[5], []).append(i)
            elif pos == "助詞":
                key = (f[1], f[2], f[6])
                eid = PARTICLES.get(key, PARTICLES.get((f[1], f[2], "*")))
                if eid is None:
                    eid = PARTICLES.get((f[1], "*", "*"))
                self._set(i, eid, "助詞,%s,%s %s" % (f[1], f[2], f[6]))
            elif pos == "名詞" and f[1] == "数":
                self._set(i, 484, "名詞,数")
            else:
                eid = self._fixed(f)
                self._set(i, eid, ",".join(x for x in f[:4] if x != "*"))
        self._blocks(verbs["自立"], VERB_BLOCKS, VERB_POOL, "動詞,自立")
        self._blocks(verbs["非自立"], AUX_VERB_BLOCKS, AUX_VERB_POOL, "動詞,非自立")
        self._blocks(verbs["接尾"], [], SUFFIX_VERB_POOL, "動詞,接尾")
        for sub, blocks in ADJ_BLOCKS.items():
            self._blocks(adjectives[sub], blocks, [], "形容詞," + sub)
        self._auxiliaries(auxiliaries)
        for i, eid in enumerate(self.engine):
            if eid is None:
                self.errors.append("no engine id for %s" % ",".join(self.features[i]))

    def _set(self, i, eid, text):
        if eid is None:
            return
        self.engine[i] = eid
        self._note(eid, text)

    def _type_weight(self, forms):
        return sum(self.weights[i] for ids in forms.values() for i in ids)

    def _place(self, ctype, forms, ids, taken, label, prefer=None):
        """Gives each form of one conjugation type an id of its flag class
        from ids; a form without one shares the id of the form of its class
        placed first."""
        placed = {}
        for cform in sorted(forms, key=lambda c: (form_rank(c), c)):
            flag = form_flag(ctype, cform)
            want = [flag] + ([E] if flag == UE else []) + ([OK] if flag == E else [])
            choice = None
            for cls in want:
                free = [i for i in ids if i not in taken and id_flag(i) == cls]
                if prefer:
                    free.sort(key=lambda i: (i not in prefer, i))
                if free:
                    choice = free[0]
                    break
            if choice is None:
                same = [placed[c] for c in placed if form_flag(ctype, c) == flag]
                choice = same[0] if same else (sorted(placed.values())[0] if placed else None)
            if choice is None:
                self.errors.append("no id left for %s %s %s" % (label, ctype, cform))
                continue
            taken.add(choice)
            placed[cform] = choice
            for i in forms[cform]:
                self._set(i, choice, "%s,%s,%s" % (label, ctype, cform))
        return placed

    def _blocks(self, types, blocks, pool, label):
        taken = set()
        done = set()
        base_forms = {}
        for start, size, ctype in blocks:
            if ctype not in types:
                continue
            ids = list(range(start, start + size))
            base_forms[ctype] = self._place(ctype, types[ctype], ids, taken, label)
            done.add(ctype)
        rest = sorted((t for t in types if t not in done),
                      key=lambda t: (-self._type_weight(types[t]), t))
        for ctype in rest:
            self._place(ctype, types[ctype], pool, taken, label)

    def _auxiliaries(self, auxiliaries):
        taken = set()
        order = sorted(auxiliaries, key=lambda k: (-self._type_weight(auxiliaries[k]), k))
        for ctype, lex in order:
            prefer = AUX_AFTER_VERBS if ctype in VERB_ONLY_AUX else None
            label = "助動詞" + ("(%s)" % lex if lex else "")
            self._place(ctype, auxiliaries[(ctype, lex)], AUX_POOL, taken, label, prefer)

    def lookup(self, ipa_id):
        return self.engine[ipa_id]


# ---------------------------------------------------------------------------
# Costs.


def fold_matrix(matrix, right_map, left_map, right_w, left_w):
    """The engine's connection costs: for each pair of engine ids, the mean
    of the source costs of the pairs that map there, weighted by the number
    of words of each source id."""
    sums = [[0.0] * NUM_IDS for _ in range(NUM_IDS)]
    wsum = [[0.0] * NUM_IDS for _ in range(NUM_IDS)]
    for r, row in enumerate(matrix):
        er = right_map[r]
        wr = right_w[r]
        srow = sums[er]
        wrow = wsum[er]
        for l, c in enumerate(row):
            el = left_map[l]
            w = wr * left_w[l]
            srow[el] += w * c
            wrow[el] += w
    used_r = sorted(set(right_map))
    used_l = sorted(set(left_map))
    out = [[None] * NUM_IDS for _ in range(NUM_IDS)]
    for er in used_r:
        for el in used_l:
            if wsum[er][el] > 0:
                out[er][el] = sums[er][el] / wsum[er][el]
    return out, set(used_r), set(used_l)


# Ids that take words of one source class with another id: the number
# words and connectors are numerals of the source.
SAME_CLASS = {480: 484, 482: 484, 483: 484}


def fill_unused(conn, used_r, used_l):
    """Ids that no source id maps to connect like the id of their source
    class, or else like a general noun."""
    def like(i, used):
        if i in used:
            return i
        i = SAME_CLASS.get(i, GENERAL_NOUN)
        return i if i in used else GENERAL_NOUN
    for r in range(NUM_IDS):
        for l in range(NUM_IDS):
            if conn[r][l] is None:
                conn[r][l] = conn[like(r, used_r)][like(l, used_l)]


# ---------------------------------------------------------------------------
# Output.


def split_word(spellings, conn, prefixes, reading, surface, parts=3, first=True, prev=None):
    """The cheapest way to write (reading, surface) as 2 to `parts` words of
    the lexicon, each with a kanji but for a leading prefix (お, ご), as
    (cost, [(reading, surface, id, cost)]), or None. The cost is the words'
    costs and the connections between them (and from id `prev` before the
    first), each piece taking the id that makes the path cheapest."""
    def edge(eid):
        return 0 if prev is None else conn[prev][eid]
    best = None
    if not first and has_kanji(surface):
        for eid, cost in spellings.get((reading, surface), ()):
            if best is None or cost + edge(eid) < best[0]:
                best = (cost + edge(eid), [(reading, surface, eid, cost)])
    if parts > 1:
        for i in range(1, len(reading)):
            for j in range(1, len(surface)):
                key = (reading[:i], surface[:j])
                if first and key in prefixes:
                    heads = [prefixes[key]]
                elif has_kanji(surface[:j]):
                    heads = spellings.get(key, ())
                else:
                    continue
                for eid, cost in heads:
                    rest = split_word(spellings, conn, prefixes, reading[i:], surface[j:],
                                      parts - 1, False, eid)
                    if rest is None:
                        continue
                    total = edge(eid) + cost + rest[0]
                    if best is None or total < best[0]:
                        best = (total, [key + (eid, cost)] + rest[1])
    return best


# Noun suffixes: general, special, サ変, auxiliary and adjectival stems,
# names, places, counters, adverbial.
NOUN_SUFFIXES = {426} | set(range(435, 446)) | set(range(469, 480))
NUMBER_IDS = {480, 482, 483, 484}


def suffix_compounds(args, words, conn, known):
    """A known noun (one the source's corpus has, or a listed one) that is a
    word and a suffix of it (中国語 of 中国 and 語) costs less than every word + suffix path over the same split of
    its reading by the margin: the source lists the compound, and another
    suffix of the same kana after the word (中国 + 後) is the rarer text.
    The compounds of one reading move down together and keep their order."""
    heads = {}  # reading -> {id: cheapest cost}
    suffixes = {}
    for (reading, surface, eid), (cost, _) in words.items():
        if eid in NUMBER_IDS:
            continue  # a numeral and its counter are their own word
        table = suffixes if eid in NOUN_SUFFIXES else heads
        ids = table.setdefault(reading, {})
        ids[eid] = min(cost, ids.get(eid, cost))
    spellings = set((r, s) for r, s, _ in words)
    suffix_spellings = set((r, s) for r, s, e in words if e in NOUN_SUFFIXES)
    best = {}  # reading -> cheapest word + suffix path over a compound's split
    compounds = []
    for (reading, surface, eid), (cost, _) in words.items():
        if (not (NOUNS[0] <= eid <= NOUNS[1]) or eid in NOUN_SUFFIXES or eid in NUMBER_IDS
                or (reading, surface, eid) not in known):
            continue
        for i in range(1, len(reading)):
            splits = [j for j in range(1, len(surface))
                      if (reading[:i], surface[:j]) in spellings
                      and (reading[i:], surface[j:]) in suffix_spellings]
            if not splits or reading[:i] not in heads or reading[i:] not in suffixes:
                continue
            path = min(hc + conn[h][x] + xc for h, hc in heads[reading[:i]].items()
                       for x, xc in suffixes[reading[i:]].items())
            best[reading] = min(path, best.get(reading, path))
            compounds.append((reading, surface, eid))
    cheapest = {}
    for key in compounds:
        cheapest[key[0]] = min(words[key][0], cheapest.get(key[0], 65535))
    for key in set(compounds):
        drop = cheapest[key[0]] - (best[key[0]] - args.compound_margin)
        if drop > 0:
            cost, predictive = words[key]
            words[key] = (max(0, cost - drop), predictive)


def add_word(words, reading, surface, eid, cost, predictive):
    key = (reading, surface, eid)
    old = words.get(key)
    if old is None or cost < old[0]:
        words[key] = (cost, predictive or (old[1] if old else False))
    elif predictive and not old[1]:
        words[key] = (old[0], True)


def is_katakana(text):
    return all(0x30A1 <= ord(c) <= 0x30FA or c == "ー" for c in text)


def rare_kanji(text):
    """Kanji outside the first JIS level."""
    n = 0
    for c in text:
        if 0x4E00 <= ord(c) <= 0x9FFF:
            try:
                b = c.encode("euc_jp")
            except UnicodeEncodeError:
                n += 1
                continue
            if len(b) != 2 or b[0] >= 0xD0:
                n += 1
    return n


def kanji_count(text):
    return sum(1 for c in text if 0x4E00 <= ord(c) <= 0x9FFF or c in "々〆")


def has_kanji(text):
    return any(0x4E00 <= ord(c) <= 0x9FFF or c in "々〆" for c in text)


# Functional words that are written in kana.
KANA_WORDS = {("動詞", "非自立"), ("助動詞", "*"), ("形容詞", "非自立"), ("名詞", "非自立")}
# Verbs usually written in kana whatever their use.
KANA_LEXEMES = {"下さる", "御座る", "致す", "頂く", "居る", "有る", "在る", "為る", "出来る", "貰う",
                "遣る", "仕舞う", "下さい"}


def read_everyday(path):
    """Lines 'READING BASEFORM'; a line '@common' starts the second tier,
    the common words after the everyday ones: base form -> {reading: tier}."""
    out = {}
    tier = 1
    for number, f in read_fields(path):
        if f == ["@common"]:
            tier = 2
            continue
        if len(f) != 2 or to_hiragana(f[0]) != f[0]:
            fail(path, number, "expected 'READING BASEFORM' with a kana reading, or '@common'")
        readings = out.setdefault(f[1], {})
        readings[f[0]] = min(tier, readings.get(f[0], tier))
    return out


def is_everyday(everyday, e, reading):
    """The tier of a word in the everyday list (1 everyday, 2 common), or 0."""
    readings = everyday.get(e.features[6] if e.features[6] != "*" else e.surface)
    if not readings:
        return 0
    if (len(reading) < 2 and e.features[4] == "*") or e.features[2] == "助数詞":
        return 0  # one-kana words would crowd out particles; counters bind
    if e.features[4] != "*":
        return min(readings.values())
    return readings.get(reading, 0)


def conversion_penalty(args, e, reading, other_than_katakana, everyday):
    """What a word costs more for conversion than for analysis: the source
    prices every spelling for reading written text, where spellings of one
    reading never compete."""
    extra = 0
    tier = is_everyday(everyday, e, reading)
    if tier:
        extra -= args.everyday_bonus if tier == 1 else args.common_bonus
    if e.surface.startswith("御") and reading[:1] in ("お", "ご"):
        extra += args.kana_word_penalty // 2
    if is_katakana(e.surface) and reading in other_than_katakana and "ー" not in reading:
        extra += args.katakana_penalty
    extra += min(rare_kanji(e.surface), 2) * args.rare_kanji_penalty
    if is_kana_word(e) and has_kanji(e.surface):
        extra += args.kana_word_penalty
    return extra


def is_kana_word(e):
    """A functional word, usually written in kana."""
    return (e.features[0], e.features[1]) in KANA_WORDS or e.features[6] in KANA_LEXEMES


def functional_key(e, reading):
    """Spellings of one functional word form: class, form and reading."""
    return (e.features[0], e.features[1], e.features[5], reading)


def default_costs(entries, share=0.01, least=20, near=3):
    """(left id, cost) pairs of the costs that the source gives the words it
    has not seen in its corpus: a cost that many words of one id share, and
    the costs within a few points of it."""
    counts = {}
    sizes = {}
    for e in entries:
        counts[(e.left, e.cost)] = counts.get((e.left, e.cost), 0) + 1
        sizes[e.left] = sizes.get(e.left, 0) + 1
    out = set()
    for (left, cost), n in counts.items():
        if n >= least and n >= share * sizes[left]:
            out.update((left, c) for c in range(cost - near, cost + near + 1))
    return out


def break_ties(words, source_rank):
    """Spellings of one reading with the same ids and cost (近づく, 近付く)
    would be ordered by chance: the spellings with kanji come first (a kana
    spelling stays a candidate), then the source's order; each costs one
    more than the one before it. Our own words keep their costs."""
    groups = {}
    for (reading, surface, eid), (cost, _) in words.items():
        if (reading, surface) in source_rank:
            groups.setdefault((reading, eid, cost), []).append(surface)
    for (reading, eid, cost), surfaces in groups.items():
        if len(surfaces) < 2:
            continue
        surfaces.sort(key=lambda s: (not has_kanji(s), source_rank[(reading, s)]))
        for i, surface in enumerate(surfaces[1:], 1):
            key = (reading, surface, eid)
            words[key] = (min(cost + i, 65535), words[key][1])


def write_dict(path, header, words, keep=None):
    """Words keyed (reading, surface, ids): a compound word has its pieces
    joined by '|' and one id per part ("484,475")."""
    rows = sorted(((r, c, s, e, p) for (r, s, e), (c, p) in words.items()
                   if keep is None or keep(r.replace("|", ""), s, e, p)),
                  key=lambda x: (x[0].replace("|", ""), x[1], x[2].replace("|", ""), str(x[3])))
    with open(path, "w", encoding="utf-8") as f:
        f.write(header)
        for reading, cost, surface, eid, predictive in rows:
            f.write("%s %s %d %s%s\n" % (reading, "=" if surface == reading else surface, cost, eid,
                                        " p" if predictive else ""))
    return len(rows)


PREDICTIVE_POS = {"名詞", "副詞", "連体詞", "接続詞", "感動詞"}
NOT_PREDICTIVE = {("名詞", "非自立"), ("名詞", "接尾"), ("名詞", "数"), ("名詞", "特殊")}


def is_predictive(features):
    pos, sub = features[0], features[1]
    if (pos, sub) in NOT_PREDICTIVE:
        return False
    if pos in PREDICTIVE_POS:
        return True
    return pos in ("動詞", "形容詞") and sub == "自立" and features[5] == "基本形"


def read_phrases(path, lexicon):
    """Lines 'CLASS READING SURFACE' (pieces joined by '|'), each piece a word
    of the lexicon: the prediction dictionary's phrases and next words."""
    out = []
    for number, f in read_fields(path):
        if len(f) != 3 or f[0] not in ("0", "1", "2", "3"):
            fail(path, number, "expected 'CLASS READING SURFACE'")
        readings, surfaces = f[1].split("|"), f[2].split("|")
        if len(readings) != len(surfaces):
            fail(path, number, "reading and surface have different numbers of pieces")
        parts = []
        for r, s in zip(readings, surfaces):
            best = lexicon.get((r, s))
            if best is None:
                fail(path, number, "'%s %s' is not a word of the source" % (r, s))
            parts.append(best)
        out.append((int(f[0]), readings, surfaces, parts))
    return out


def licence_notice(path):
    """The 'Files: *' paragraph of a machine-readable Debian copyright file,
    else the whole file."""
    lines = [t for _, t in read_lines_utf8(path)]
    start = None
    for i, t in enumerate(lines):
        if t.startswith("Files:") and t.split(":", 1)[1].strip() == "*":
            start = i
            break
    if start is None:
        if not any(t.strip() for t in lines):
            fail(path, None, "empty licence file")
        return "\n".join(lines).rstrip() + "\n"
    para = []
    for t in lines[start:]:
        if not t.strip() and para:
            break
        para.append(t)
    return "\n".join(para).rstrip() + "\n"


def write_english(args, path):
    """Our own common words first with their costs, then the word list's
    words (without possessives) behind them."""
    rows = []
    seen = set()
    for number, text in read_lines_utf8(args.english):
        f = text.split()
        if not f or f[0].startswith("#"):
            continue
        if len(f) not in (3, 4):
            fail(args.english, number, "expected 'WORD NUMA NUMB' or 'KEY WORD NUMA NUMB'")
        rows.append(" ".join(f))
        seen.add(f[-3])
    if args.english_words:
        for number, text in read_lines_utf8(args.english_words):
            word = text.strip()
            if not word or word in seen or not word.isascii() or not word.isalpha():
                continue
            seen.add(word)
            rows.append("%s %d 1" % (word, 6000 + 50 * len(word)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Generated by tools/lexicon/ipadic_lexicon.py; see NOTICE.\n")
        f.write("\n".join(rows) + "\n")
    return len(rows)


# ---------------------------------------------------------------------------
# Numerals with counters.

# Numerals that take counters: key, kanji, reading.
NUMERALS = [("1", "一", "いち"), ("2", "二", "に"), ("3", "三", "さん"), ("4", "四", "よん"),
            ("5", "五", "ご"), ("6", "六", "ろく"), ("7", "七", "なな"), ("8", "八", "はち"),
            ("9", "九", "きゅう"), ("10", "十", "じゅう"), ("100", "百", "ひゃく"),
            ("1000", "千", "せん"), ("10000", "万", "まん"), ("何", "何", "なん")]
NUMERAL_KANJI = "〇一二三四五六七八九"
KANJI_NUMERALS = set("一二三四五六七八九十百千万億兆")
# Geminated numerals: before rows か, は and ぱ (rules H, F, K, G, P) all of
# them, before さ and た (S, Z) those of 一, 八 and 十.
GEMINATE = {"1": ["いっ"], "6": ["ろっ"], "8": ["はっ", "はち"], "10": ["じゅっ", "じっ"],
            "100": ["ひゃっ"]}
GEMINATE_ST = {"1", "8", "10"}
# Numerals ending in ん voice the counter (rules H, F, G, Z; F also after 四).
AFTER_N = {"3", "1000", "10000", "何"}
_ROW = {"h": "はひふへほ", "p": "ぱぴぷぺぽ", "b": "ばびぶべぼ", "k": "かきくけこ",
        "g": "がぎぐげご", "s": "さしすせそ", "z": "ざじずぜぞ"}
COUNTER_RULES = {"H", "F", "K", "G", "S", "Z", "P", "-"}


def _shift_row(reading, src, dst):
    i = _ROW[src].find(reading[0])
    return reading if i < 0 else _ROW[dst][i] + reading[1:]


def numeral_kanji(key):
    """The kanji numeral of a key: 一 .. 九, 十 .. 九十九, 百, 千, 万, 何."""
    for k, kanji, _ in NUMERALS:
        if k == key:
            return kanji
    n = int(key)
    tens, ones = divmod(n, 10)
    return (NUMERAL_KANJI[tens] if tens > 1 else "") + "十" + (NUMERAL_KANJI[ones] if ones else "")


def counter_readings(key, numeral, counter, rule):
    """(numeral piece, counter piece) readings of numeral key before a
    counter of the given rule."""
    if rule in ("H", "F", "K", "G", "P") and key in GEMINATE:
        out = []
        for g in GEMINATE[key]:
            c = counter if g.endswith("ち") or rule not in ("H", "F") else \
                _shift_row(counter, "h", "p")
            out.append((g, c))
        return out
    if rule in ("S", "Z") and key in GEMINATE_ST:
        return [(g, counter) for g in GEMINATE[key] if g.endswith("っ")]
    if key in AFTER_N or (rule == "F" and key == "4"):
        voiced = {"H": ("h", "b"), "F": ("h", "p"), "G": ("k", "g"), "Z": ("s", "z")}.get(rule)
        if voiced:
            return [(numeral, _shift_row(counter, *voiced))]
    return [(numeral, counter)]


def read_counters(path):
    """Lines 'SURFACE READING RULE [N=READINGS] [N:READINGS] [only]': the
    (reading pieces, surface pieces, numeral key) of every numeral with
    every counter, with the counter's surface and reading."""
    keys = {k for k, _, _ in NUMERALS}
    out = []
    for number, f in read_fields(path):
        if len(f) < 3 or f[2] not in COUNTER_RULES or to_hiragana(f[1]) != f[1]:
            fail(path, number, "expected 'SURFACE READING RULE [N=READINGS] [N:READINGS] "
                               "[only]' with a kana reading and a rule of %s" %
                 " ".join(sorted(COUNTER_RULES)))
        surface, reading, rule = f[:3]
        whole, numeral_readings, only = {}, {}, False
        for option in f[3:]:
            m = re.match(r"^(\d+|何)([=:])(.+)$", option)
            if option == "only":
                only = True
            elif m and (m.group(1) in keys or (m.group(2) == "=" and 11 <= int(m.group(1)) <= 99)):
                values = m.group(3).split(",")
                if m.group(2) == "=" and not all(
                        v.count("|") == 1 and all(v.split("|")) and to_hiragana(v.replace("|", ""))
                        for v in values):
                    fail(path, number, "'%s': whole readings are split by one '|' into the "
                                       "numeral's and the counter's kana" % option)
                if m.group(2) == ":" and not all(v and to_hiragana(v) == v for v in values):
                    fail(path, number, "'%s': numeral readings must be kana" % option)
                (whole if m.group(2) == "=" else numeral_readings)[m.group(1)] = values
            else:
                fail(path, number, "unknown option '%s'" % option)
        for key in sorted(keys | set(whole), key=lambda k: (k == "何", int(k) if k != "何" else 0)):
            if key in whole:
                pieces = [tuple(v.split("|")) for v in whole[key]]
            elif key in numeral_readings:
                pieces = [(r, reading) for r in numeral_readings[key]]
            elif only:
                continue
            else:
                numeral = next(r for k, _, r in NUMERALS if k == key)
                pieces = counter_readings(key, numeral, reading, rule)
            for a, b in pieces:
                out.append(((a, b), (numeral_kanji(key), surface), key, (reading, surface),
                            number))
    return out


def generate(args, out_dir):
    src = args.source
    left = read_id_def(os.path.join(src, "left-id.def"))
    right = read_id_def(os.path.join(src, "right-id.def"))
    if left != right:
        fail(os.path.join(src, "right-id.def"), None, "differs from left-id.def")
    matrix = read_matrix(os.path.join(src, "matrix.def"), len(right), len(left))
    csvs = sorted(n for n in os.listdir(src) if n.endswith(".csv"))
    if not csvs:
        fail(src, None, "no .csv word lists")
    entries = []
    for name in csvs:
        read_csv(os.path.join(src, name), len(left), len(right), entries)

    weights = [1.0] * len(left)
    for e in entries:
        weights[e.left] += 1.0
    idmap = IdMap(left, weights)
    if idmap.errors:
        raise SourceError("left-id.def: " + "; ".join(idmap.errors))
    emap = [idmap.lookup(i) for i in range(len(left))]
    right_w = [1.0] * len(right)
    for e in entries:
        right_w[e.right] += 1.0
    conn, used_r, used_l = fold_matrix(matrix, emap, emap, right_w, weights)
    fill_unused(conn, used_r, used_l)

    scale = args.scale
    # Column shift: a column's cheapest pairs cost 0; the shift moves into
    # the word costs of that left id (each word has one incoming edge, so
    # path costs keep their order).
    # The few most negative pairs of a column (rare, strongly bound pairs)
    # are raised to 0 rather than shifting every word of that id.
    shift = [0.0] * NUM_IDS
    rows = sorted(r for r in used_r if r != 0)
    # Conjugated forms bind the word after them (ない + で): their pairs are
    # never raised.
    conjugated = [r for r in rows if r in CONJUGATED]
    for l in range(NUM_IDS):
        column = sorted(conn[r][l] for r in rows)
        shift[l] = -column[min(args.clip, len(column) - 1)]
        shift[l] = max(shift[l], -min(conn[r][l] for r in conjugated))
        # Pairs that bind into one word (the segmenter's merges, a number
        # and its counter) are never raised.
        bound = BOUND_ROWS.get(l)
        if bound:
            shift[l] = max(shift[l], -min(conn[r][l] for r in bound))
    # A column's shift stays within its words' costs: the cheapest words of
    # an id keep their order rather than all costing 0.
    costs_by_id = {}
    for e in entries:
        costs_by_id.setdefault(emap[e.left], []).append(e.cost)
    for l, costs in costs_by_id.items():
        costs.sort()
        if l == COUNTER:
            continue  # counters keep their bond to the number before them
        floor = costs[int(len(costs) * args.word_floor)] + args.word_offset
        shift[l] = min(shift[l], floor)
    # Row shift: a row whose pairs are still below 0 is lifted, and the lift
    # is taken off the word costs of that right id (every word has one
    # outgoing edge), as far as those costs allow. Every path has one edge
    # from BOS: its row is lifted as a whole.
    lift = [0.0] * NUM_IDS
    for r in range(1, NUM_IDS):
        if r not in costs_by_id:
            continue
        deficit = max(-(conn[r][l] + shift[l]) for l in range(NUM_IDS))
        # What the cheapest words can give up and still take the everyday
        # bonus without reaching 0.
        costs = costs_by_id[r]
        slack = (costs[int(len(costs) * args.word_floor)] - shift[r] + args.word_offset
                 - args.everyday_bonus)
        lift[r] = max(0.0, min(deficit, slack))
    lift[0] = max(0.0, max(-(conn[0][l] + shift[l]) for l in range(NUM_IDS)))
    iconn = [[int(round((conn[r][l] + shift[l] + lift[r]) * scale)) for l in range(NUM_IDS)]
             for r in range(NUM_IDS)]
    # A numeral stands before a counter, a suffix or another numeral; alone
    # before another word it is rarely meant (に, ご, さん).
    for l in range(1, NUM_IDS):
        if not (424 <= l <= 445 or 467 <= l <= 484 or 573 <= l <= 579):
            for r in (482, 483, 484):
                iconn[r][l] += args.numeral_alone_penalty
    # A number with its counter stands before a verb as an adverb would (二本
    # ください, 三回泳ぐ); the source, pricing written text, rarely sees it so.
    for l in VERBS:
        iconn[COUNTER][l] -= args.counter_verb_bonus
    for row in iconn:
        for l, c in enumerate(row):
            row[l] = min(max(c, 0), 65534)

    def word_cost(cost, eid):
        return int(round((cost - shift[eid] - lift[eid]) * scale)) + args.word_offset

    words = {}
    lexicon = {}
    counter_costs = {}  # suffix entries by (reading, surface)
    clamped = 0
    skipped = 0
    kept = []
    source_rank = {}  # (reading, surface) -> order of first appearance in the source
    listed = set()  # everyday nouns: (reading, surface, id)
    seen = set()  # words the source's corpus has: (reading, surface, id)
    everyday = read_everyday(args.everyday)
    other_than_katakana = set()
    for e in entries:
        reading = to_hiragana(e.reading)
        if reading is None or any(c.isspace() for c in e.surface):
            skipped += 1
            continue
        if emap[e.left] != emap[e.right]:
            skipped += 1
            continue
        pos = e.features[0]
        if any(c.isdigit() for c in e.surface):
            continue  # digits come from typed digits and the number forms
        if pos == "記号" and reading != e.surface:
            continue  # symbols by name are strategy words
        if pos == "名詞" and e.features[1] == "数":
            if e.surface in NUMBER_PUNCTUATION:
                continue
            eid = NUMBER_WORDS.get(e.surface, 484)
        else:
            eid = emap[e.left]
        kept.append((e, reading, eid))
        source_rank.setdefault((reading, e.surface), len(source_rank))
        if not is_katakana(e.surface):
            other_than_katakana.add(reading)
    # Spellings of a reading in kanji only, for the mixed spellings (散ぽ
    # beside 散歩) that the source keeps for text written that way.
    # (一ぱい beside 一杯): the kanji-only spelling starts with the same kanji
    # and has more of them.
    kanji_spellings = {}
    for e, reading, eid in kept:
        if all(0x4E00 <= ord(c) <= 0x9FFF for c in e.surface):
            key = (reading, e.surface[0])
            kanji_spellings[key] = max(len(e.surface), kanji_spellings.get(key, 0))
    unseen = default_costs(entries)
    # Functional words written in kana: the source prices the lexeme by the
    # spelling its corpus used (来 in 入って来た); the kana spelling costs no
    # more than that spelling would without its kanji penalty.
    kanji_price = {}
    for e, reading, eid in kept:
        if is_kana_word(e) and has_kanji(e.surface) and e.features[0] != "名詞":
            key = functional_key(e, reading)
            price = (word_cost(e.cost, eid) - args.kana_word_penalty +
                     conversion_penalty(args, e, reading, other_than_katakana, everyday))
            kanji_price[key] = min(price, kanji_price.get(key, 65535))
    for e, reading, eid in kept:
        cost = word_cost(e.cost, eid) + conversion_penalty(args, e, reading, other_than_katakana,
                                                             everyday)
        if is_kana_word(e) and not has_kanji(e.surface):
            cost = min(cost, kanji_price.get(functional_key(e, reading), cost))
        if (e.left, e.cost) not in unseen:
            seen.add((reading, e.surface, eid))
        elif not is_everyday(everyday, e, reading):
            cost += args.unseen_penalty
        if (has_kanji(e.surface) and any(0x3041 <= ord(c) <= 0x3096 for c in e.surface)
                and kanji_spellings.get((reading, e.surface[0]), 0) > kanji_count(e.surface)):
            cost += args.rare_kanji_penalty
        if eid == 484 and all(c in KANJI_NUMERALS for c in e.surface):
            # Numerals are alike: each costs as little as the cheapest; one
            # alone before another word pays on its connection.
            cost = min(cost, args.numeral_cost)
        if cost < 0:
            clamped += 1
            cost = 0
        cost = min(cost, 60000)
        # A counter alone (after a numeral outside our list, a typed digit)
        # pays what its edges to verbs give the numerals with counters.
        add_word(words, reading, e.surface, eid,
                 cost + (args.counter_verb_bonus if eid == COUNTER else 0),
                 is_predictive(e.features))
        if (e.features[0] == "名詞" and e.features[1] not in ("数", "接尾", "非自立")
                and len(reading) > 1 and is_everyday(everyday, e, reading)):
            listed.add((reading, e.surface, eid))
        if e.features[1] == "接尾":
            key = (reading, e.surface)
            counter_costs[key] = min(cost, counter_costs.get(key, cost))
        key = (reading, e.surface)
        if key not in lexicon or cost < lexicon[key][1]:
            lexicon[key] = (eid, cost)
    # An everyday noun costs less than every unlisted spelling of its reading
    # by the margin: the source's prices for rare words come from their
    # features alone and often undercut the common word (生み below 海). The
    # listed spellings of a reading move down together and keep their order.
    cheapest = {}
    for (reading, surface, eid), (cost, _) in words.items():
        if (reading, surface, eid) not in listed:
            cheapest[reading] = min(cost, cheapest.get(reading, cost))
    best_listed = {}
    for key in listed:
        best_listed[key[0]] = min(words[key][0], best_listed.get(key[0], 65535))
    for key in listed:
        if key[0] not in cheapest:
            continue
        drop = best_listed[key[0]] - (cheapest[key[0]] - args.everyday_margin)
        if drop > 0:
            cost, predictive = words[key]
            words[key] = (max(0, cost - drop), predictive)
            if lexicon.get(key[:2], (None, -1))[0] == key[2]:
                lexicon[key[:2]] = (key[2], words[key][0])
    # Our supplement: words priced like a word of the source.
    for number, f in read_fields(args.supplement):
        if len(f) != 4 or to_hiragana(f[0]) != f[0]:
            fail(args.supplement, number,
                 "expected 'READING SURFACE LIKE_READING LIKE_SURFACE' with kana readings")
        like = lexicon.get((f[2], f[3]))
        if like is None:
            fail(args.supplement, number, "'%s %s' is not a word of the source" % (f[2], f[3]))
        add_word(words, f[0], f[1], like[0], like[1], False)
    suffix_compounds(args, words, iconn, seen | listed)
    listed_cost = {}
    for key in listed:
        listed_cost[key[0]] = min(words[key][0], listed_cost.get(key[0], 65535))
    # Everyday nouns that the source lacks but builds from two or three of
    # its words (昼ご飯 from 昼 and ご飯, お茶 from お and 茶): one word of
    # those parts, priced as the parts and their edges less the everyday
    # bonus, and below the other spellings of the reading like a listed noun.
    prefixes = {(k, k): (NOUN_PREFIX, words[(k, k, NOUN_PREFIX)][0])
                for k in ("お", "ご") if (k, k, NOUN_PREFIX) in words}
    spellings = {}
    for (reading, surface, eid), (cost, _) in words.items():
        spellings.setdefault((reading, surface), []).append((eid, cost))
    for base, readings in sorted(everyday.items()):
        for reading, tier in sorted(readings.items()):
            if (reading, base) in lexicon:
                continue
            found = split_word(spellings, iconn, prefixes, reading, base)
            if found is None or not NOUNS[0] <= found[1][-1][2] <= NOUNS[1]:
                continue  # nouns only: a verb or adjective would not conjugate
            parts = found[1]
            cost = found[0]
            cost -= args.everyday_bonus if tier == 1 else args.common_bonus
            if reading in cheapest:
                cost = min(cost, cheapest[reading] - args.everyday_margin)
            add_word(words, "|".join(p[0] for p in parts), "|".join(p[1] for p in parts),
                     ",".join(str(p[2]) for p in parts), max(0, cost), False)
    # Numerals with counters: one word of two parts, priced as the numeral,
    # the counter and their connection, less a bonus over the nouns of the
    # same reading.
    numeral_cost = {k: lexicon[(r, kanji)][1] for k, kanji, r in NUMERALS
                    if (r, kanji) in lexicon}
    for (nr, cr), (ns, cs), key, (reading, surface), number in read_counters(args.counters):
        counter = counter_costs.get((reading, surface))
        if counter is None:
            if (reading, surface) not in lexicon:
                fail(args.counters, number, "'%s %s' is not a word of the source" %
                     (reading, surface))
            counter = lexicon[(reading, surface)][1]
        num = numeral_cost.get(key if key in numeral_cost or not key.isdigit() or int(key) <= 10
                               else "10")
        if num is None:
            continue  # a numeral the source lacks
        nid = NUMBER_WORDS.get(ns, 484)
        cost = max(0, num + counter + iconn[nid][COUNTER] - args.counter_bonus)
        # The bonus does not undercut an everyday noun of the reading (日本
        # over 二本, 仙台 over 千台): the noun is what is meant out of context.
        if nr + cr in listed_cost:
            cost = max(cost, listed_cost[nr + cr] + args.counter_under_listed)
        add_word(words, nr + "|" + cr, ns + "|" + cs, "%d,%d" % (nid, COUNTER), cost, False)
    # Digits typed as digits.
    for d in range(10):
        for reading in (chr(0x30 + d), chr(0xFF10 + d)):
            add_word(words, reading, reading, 484, args.digit_cost, False)
    # Every kana alone, so that an unknown stretch stays kana.
    kana = [chr(c) for c in range(0x3041, 0x3097)] + ["ー", "ヴ", "ヵ", "ヶ"]
    for k in kana:
        add_word(words, k, k, GENERAL_NOUN, args.kana_cost, False)

    break_ties(words, source_rank)

    header = ("# Generated by tools/lexicon/ipadic_lexicon.py from the IPA dictionary\n"
              "# sources; see NOTICE. Do not edit.\n")
    n_dict = write_dict(os.path.join(out_dir, "dict.txt"), header, words)
    kernel_len = args.kernel_length
    n_kernel = write_dict(os.path.join(out_dir, "kernel_dict.txt"), header, words,
                          keep=lambda r, s, e, p: len(r) <= kernel_len)

    phrases = read_phrases(args.phrases, lexicon)
    with open(os.path.join(out_dir, "predict.txt"), "w", encoding="utf-8") as f:
        f.write(header)
        for cls, readings, surfaces, parts in phrases:
            ids = [p[0] for p in parts]
            cost = sum(p[1] for p in parts)
            for a, b in zip(ids, ids[1:]):
                cost += iconn[a][b]
            f.write("%s %s %d %s p class=%d\n" % ("|".join(readings), "|".join(surfaces),
                                                  min(cost, 65535), ",".join(map(str, ids)), cls))

    # Strategy words: the symbols that have a kana name, then our own.
    strategy = {}
    for e in entries:
        if e.features[0] != "記号":
            continue
        reading = to_hiragana(e.reading)
        if reading is None or reading == e.surface or any(c in TYPED_PUNCTUATION for c in reading):
            continue
        strategy.setdefault((reading, e.surface), SYMBOL_CLASS)
    for number, text in read_lines_utf8(args.symbols):
        text = text.split("\t#", 1)[0].rstrip("\n")
        if not text.strip() or text.startswith("#"):
            continue
        f = text.split()
        if len(f) != 3:
            fail(args.symbols, number, "expected 'READING SYMBOL CLASS'")
        strategy.setdefault((f[0], f[1]), parse_int(args.symbols, number, f[2], "class"))
    with open(os.path.join(out_dir, "strategy.txt"), "w", encoding="utf-8") as f:
        f.write(header)
        for (reading, surface), cls in sorted(strategy.items()):
            f.write("%s %s %d - p\n" % (reading, surface, cls))

    with open(os.path.join(out_dir, "matrix.txt"), "w", encoding="utf-8") as f:
        f.write(header)
        f.write("ids %d\n" % NUM_IDS)
        for r in range(NUM_IDS):
            row = iconn[r]
            counts = {}
            for c in row:
                counts[c] = counts.get(c, 0) + 1
            default = min(counts, key=lambda c: (-counts[c], c))
            f.write("default %d %d\n" % (r, default))
            f.write("".join("%d %d %d\n" % (r, l, c) for l, c in enumerate(row) if c != default))
    with open(os.path.join(out_dir, "onegram.txt"), "w", encoding="utf-8") as f:
        f.write(header)
        # The sentence-start connection: searches that leave out the BOS
        # edge add it through the one-gram value.
        for i in range(NUM_IDS):
            f.write("%d %d\n" % (i, iconn[0][i]))
    with open(os.path.join(out_dir, "pos_map.txt"), "w", encoding="utf-8") as f:
        f.write("# Engine part-of-speech ids and the IPA classes mapped onto them.\n")
        for eid in sorted(idmap.classes):
            f.write("%d\t%s\t%s\n" % (eid, id_flag(eid), " / ".join(idmap.classes[eid])))
    n_english = write_english(args, os.path.join(out_dir, "english.txt"))
    with open(os.path.join(out_dir, "NOTICE"), "w", encoding="utf-8") as f:
        f.write("The Japanese dictionary files in this directory (dict.bin, kernel_dict.bin,\n"
                "predict.bin, strategy.bin, matrix.bin, onegram.bin) are derived from the IPA\n"
                "dictionary sources (Debian package mecab-ipadic). Their licence:\n\n")
        f.write(licence_notice(args.copyright))
        if args.english_words:
            f.write("\nThe English words (english.dat, englishcost.dat) are taken from %s\n"
                    "(Debian package wamerican-small). Their licence:\n\n" % args.english_words)
            f.write(licence_notice(args.english_copyright))
    return {"entries": len(entries), "dict": n_dict, "english": n_english, "kernel": n_kernel, "skipped": skipped,
            "clamped": clamped, "phrases": len(phrases), "strategy": len(strategy)}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    p = argparse.ArgumentParser(
        description="Writes the text sources of the engine's system dictionaries (dictc "
                    "input) from the IPA dictionary sources.",
        epilog="The output directory is replaced only when everything was written; on an "
               "error the message names the file and line and nothing in it changes.")
    p.add_argument("--source", default="/usr/share/mecab/dic/ipadic",
                   help="directory of the EUC-JP sources (default: %(default)s)")
    p.add_argument("--copyright", default="/usr/share/doc/mecab-ipadic/copyright",
                   help="the source's licence file (default: %(default)s)")
    p.add_argument("--phrases", default=os.path.join(root, "data", "ipadic", "phrases.txt"),
                   help="prediction phrases and next words (default: %(default)s)")
    p.add_argument("--symbols", default=os.path.join(root, "data", "ipadic", "symbols.txt"),
                   help="strategy symbols and face marks (default: %(default)s)")
    p.add_argument("--english", default=os.path.join(root, "data", "sample", "english.txt"),
                   help="our own English words with costs (default: %(default)s)")
    p.add_argument("--english-words", default="/usr/share/dict/american-english-small",
                   help="English word list, one word a line; '' for none (default: "
                        "%(default)s)")
    p.add_argument("--english-copyright", default="/usr/share/doc/wamerican-small/copyright",
                   help="the word list's licence file (default: %(default)s)")
    p.add_argument("--scale", type=float, default=1.0, help="cost scale (default: %(default)s)")
    # Costs and lengths.
    for name, default, text in (
            ("clip", 2, "negative pairs per column raised to 0"),
            ("word-offset", 1500, "added to every word cost"),
            ("counter-bonus", 2000, "subtracted from a numeral with its counter"),
            ("counter-verb-bonus", 2000, "taken off the edges from a counter to a verb"),
            ("counter-under-listed", 0,
             "how much a numeral with its counter costs at least more than an everyday noun "
             "of its reading"),
            ("unseen-penalty", 1500,
             "added to a word at a cost the source gives the words its corpus lacks"),
            ("everyday-margin", 2000,
             "how much a listed noun costs less than the cheapest unlisted spelling of its "
             "reading"),
            ("compound-margin", 500,
             "how much a noun of the source that is a word and a suffix costs less than "
             "the word + suffix paths over its reading"),
            ("numeral-cost", 1500, "the highest cost of a kanji numeral"),
            ("numeral-alone-penalty", 3000,
             "added to the connection of a numeral to a word that is no number, suffix or "
             "symbol"),
            ("everyday-bonus", 3000, "subtracted from an everyday word"),
            ("common-bonus", 1000,
             "subtracted from a common word, the everyday list's second tier"),
            ("katakana-penalty", 2500,
             "added to a katakana spelling of a reading without ー that has others"),
            ("rare-kanji-penalty", 2500, "added for each kanji outside the first JIS level"),
            ("kana-word-penalty", 3000, "added to a functional word spelled with kanji"),
            ("kana-cost", 14000, "cost of a single kana entry"),
            ("digit-cost", 2000, "cost of a typed digit"),
            ("kernel-length", 2, "longest reading, in characters, of kernel_dict.txt"),
    ):
        p.add_argument("--" + name, type=int, default=default,
                       help=text + " (default: %(default)s)")
    p.add_argument("--word-floor", type=float, default=0.01,
                   help="share of an id's words whose costs may be raised to keep the "
                        "rest in order (default: %(default)s)")
    p.add_argument("--supplement", default=os.path.join(root, "data", "ipadic", "supplement.txt"),
                   help="words priced like a word of the source (default: %(default)s)")
    p.add_argument("--counters", default=os.path.join(root, "data", "ipadic", "counters.txt"),
                   help="counters joined with the numerals (default: %(default)s)")
    p.add_argument("--everyday", default=os.path.join(root, "data", "ipadic", "everyday.txt"),
                   help="everyday words that get a bonus (default: %(default)s)")
    p.add_argument("-o", "--out", required=True, help="output directory")
    args = p.parse_args(argv)

    out = os.path.abspath(args.out)
    parent = os.path.dirname(out)
    try:
        os.makedirs(parent, exist_ok=True)
        tmp = tempfile.mkdtemp(prefix="." + os.path.basename(out) + ".", dir=parent)
        os.chmod(tmp, 0o755)
    except OSError as e:
        print("ipadic_lexicon: %s: %s" % (out, e), file=sys.stderr)
        return 1
    try:
        stats = generate(args, tmp)
        old = None
        if os.path.exists(out):
            old = tempfile.mkdtemp(prefix="." + os.path.basename(out) + ".old.", dir=parent)
            os.rmdir(old)
            os.rename(out, old)
        os.rename(tmp, out)
        if old:
            shutil.rmtree(old)
    except SourceError as e:
        shutil.rmtree(tmp, ignore_errors=True)
        print("ipadic_lexicon: %s" % e, file=sys.stderr)
        return 1
    except OSError as e:
        shutil.rmtree(tmp, ignore_errors=True)
        print("ipadic_lexicon: %s" % e, file=sys.stderr)
        return 1
    print("ipadic_lexicon: %(entries)d source entries, %(dict)d words (%(kernel)d kernel), "
          "%(phrases)d phrases, %(strategy)d strategy words, %(english)d English words; %(skipped)d skipped, "
          "%(clamped)d costs clamped" % stats)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
