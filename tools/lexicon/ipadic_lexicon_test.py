#!/usr/bin/env python3
"""Tests of ipadic_lexicon.py on small sources written here: the output, and
missing, damaged and wrongly encoded sources."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ipadic_lexicon.py")

IDS = [
    "BOS/EOS,*,*,*,*,*,BOS/EOS",
    "名詞,一般,*,*,*,*,*",
    "助詞,格助詞,一般,*,*,*,が",
    "動詞,自立,*,*,五段・カ行イ音便,基本形,*",
    "動詞,自立,*,*,五段・カ行イ音便,連用形,*",
    "助動詞,*,*,*,特殊・マス,基本形,*",
    "記号,一般,*,*,*,*,*",
    "名詞,数,*,*,*,*,*",
    "名詞,接尾,助数詞,*,*,*,*",
    "接頭詞,名詞接続,*,*,*,*,*",
    "名詞,接尾,一般,*,*,*,*",
]

CSV = {
    "Noun.csv": ["猫,1,1,3000,名詞,一般,*,*,*,*,猫,ネコ,ネコ",
                 "ネコ,1,1,2500,名詞,一般,*,*,*,*,ネコ,ネコ,ネコ",
                 "テレビ,1,1,2800,名詞,一般,*,*,*,*,テレビ,テレビ,テレビ",
                 # An everyday noun that a rare spelling undercuts.
                 "海,1,1,8000,名詞,一般,*,*,*,*,海,ウミ,ウミ",
                 "生み,1,1,4000,名詞,一般,*,*,*,*,生み,ウミ,ウミ",
                 # A loanword and its kanji spelling.
                 "ビール,1,1,3500,名詞,一般,*,*,*,*,ビール,ビール,ビール",
                 "麦酒,1,1,3600,名詞,一般,*,*,*,*,麦酒,ビール,ビール",
                 # Parts of everyday words that the source lacks.
                 "昼,1,1,3000,名詞,一般,*,*,*,*,昼,ヒル,ヒル",
                 "飯,1,1,3200,名詞,一般,*,*,*,*,飯,メシ,メシ",
                 "茶,1,1,3300,名詞,一般,*,*,*,*,茶,チャ,チャ",
                 # Spellings of one reading at one price.
                 "さき,1,1,5100,名詞,一般,*,*,*,*,さき,サキ,サキ",
                 "近づき,1,1,5000,名詞,一般,*,*,*,*,近づき,チカヅキ,チカヅキ",
                 "先,1,1,5100,名詞,一般,*,*,*,*,先,サキ,サキ",
                 "近付き,1,1,5000,名詞,一般,*,*,*,*,近付き,チカヅキ,チカヅキ",
                 # A spelling mixed of kana and fewer kanji than another.
                 "三杯,1,1,3000,名詞,一般,*,*,*,*,三杯,サンバイ,サンバイ",
                 "三ばい,1,1,3000,名詞,一般,*,*,*,*,三ばい,サンバイ,サンバイ",
                 # An everyday noun of a numeral's and counter's reading.
                 "産引,1,1,6000,名詞,一般,*,*,*,*,産引,サンビキ,サンビキ"],
    "Prefix.csv": ["お,9,9,2000,接頭詞,名詞接続,*,*,*,*,お,オ,オ"],
    "Postp.csv": ["が,2,2,500,助詞,格助詞,一般,*,*,*,が,ガ,ガ"],
    "Verb.csv": ["書く,3,3,4000,動詞,自立,*,*,五段・カ行イ音便,基本形,書く,カク,カク",
                 "書き,4,4,4100,動詞,自立,*,*,五段・カ行イ音便,連用形,書く,カキ,カキ"],
    "Auxil.csv": ["ます,5,5,300,助動詞,*,*,*,特殊・マス,基本形,ます,マス,マス"],
    "Symbol.csv": ["＆,6,6,1000,記号,一般,*,*,*,*,＆,アンド,アンド"],
    "Noun.number.csv": ["三,7,7,2000,名詞,数,*,*,*,*,三,サン,サン"],
    "Suffix.csv": ["匹,8,8,1500,名詞,接尾,助数詞,*,*,*,匹,ヒキ,ヒキ",
                   # One spelling a counter and a general suffix.
                   "局,8,8,500,名詞,接尾,助数詞,*,*,*,局,キョク,キョク",
                   "局,10,10,1500,名詞,接尾,一般,*,*,*,局,キョク,キョク",
                   # Suffixes of one reading after a word.
                   "語,10,10,1000,名詞,接尾,一般,*,*,*,語,ゴ,ゴ",
                   "後,10,10,500,名詞,接尾,一般,*,*,*,後,ゴ,ゴ"],
    "Noun.compound.csv": ["郵便,1,1,3000,名詞,一般,*,*,*,*,郵便,ユウビン,ユウビン",
                          "中国,1,1,3000,名詞,一般,*,*,*,*,中国,チュウゴク,チュウゴク",
                          "中国語,1,1,7000,名詞,一般,*,*,*,*,中国語,チュウゴクゴ,チュウゴクゴ"],
}

OWN = {
    "phrases.txt": "0 が が\n1 ねこ|が 猫|が\n",
    "symbols.txt": "かお (^_^) 9\n",
    "everyday.txt": ("ねこ 猫\nうみ 海\nさんびき 産引\nひるめし 昼飯\nおちゃ お茶\nひるかく 昼書く\n"
                     "ゆうびんきょく 郵便局\n"),
    "supplement.txt": "みつ 三 さん 三\n",
    "counters.txt": "匹 ひき H\n",
    "english.txt": "hello 3900 240\n",
    "copyright": "Format: test\n\nFiles: *\nCopyright: the makers\nLicense: free\n use it\n",
}


class GeneratorTest(unittest.TestCase):
    # Source pairs that differ from the pattern: a general noun before a
    # counter is rare, before a general suffix common; a counter before a
    # verb is rare.
    PAIRS = {(1, 8): 5000, (1, 10): -200, (8, 3): 3000, (8, 4): 3000}

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.src = os.path.join(self.dir, "src")
        os.mkdir(self.src)
        for name in ("left-id.def", "right-id.def"):
            self.write(name, "".join("%d %s\n" % (i, f) for i, f in enumerate(IDS)))
        rows = ["%d %d" % (len(IDS), len(IDS))]
        for r in range(len(IDS)):
            for l in range(len(IDS)):
                cost = self.PAIRS.get((r, l), 100 * ((r + 2 * l) % 7) - 200)
                rows.append("%d %d %d" % (r, l, cost))
        self.write("matrix.def", "\n".join(rows) + "\n")
        for name, lines in CSV.items():
            self.write(name, "\n".join(lines) + "\n")
        self.own = os.path.join(self.dir, "own")
        os.mkdir(self.own)
        for name, text in OWN.items():
            with open(os.path.join(self.own, name), "w", encoding="utf-8") as f:
                f.write(text)
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text, encoding="euc_jp"):
        with open(os.path.join(self.src, name), "wb") as f:
            f.write(text.encode(encoding))

    def run_tool(self, out=None, options=()):
        args = [sys.executable, TOOL, "--source", self.src,
                "--copyright", os.path.join(self.own, "copyright"),
                "--english", os.path.join(self.own, "english.txt"), "--english-words", ""]
        for option in ("phrases", "symbols", "everyday", "supplement", "counters"):
            args += ["--" + option, os.path.join(self.own, option + ".txt")]
        args += list(options) + ["-o", out or self.out]
        return subprocess.run(args, capture_output=True, text=True)

    def read(self, name):
        with open(os.path.join(self.out, name), encoding="utf-8") as f:
            return f.read()

    def connections(self):
        """(right id, left id) -> cost of matrix.txt."""
        default = {}
        pairs = {}
        for line in self.read("matrix.txt").splitlines():
            f = line.split()
            if f[0] == "default":
                default[int(f[1])] = int(f[2])
            elif f[0].isdigit():
                pairs[(int(f[0]), int(f[1]))] = int(f[2])
        return lambda r, l: pairs.get((r, l), default[r])

    def words(self):
        out = {}
        for line in self.read("dict.txt").splitlines():
            if line.startswith("#"):
                continue
            reading, surface, cost, eid = line.split(" ")[:4]
            out.setdefault((reading, reading if surface == "=" else surface), []).append(
                (int(cost), int(eid) if eid.isdigit() else eid))
        return out

    def test_writes_every_source_file(self):
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in ("dict.txt", "kernel_dict.txt", "predict.txt", "strategy.txt", "matrix.txt",
                     "onegram.txt", "english.txt", "pos_map.txt", "NOTICE"):
            self.assertTrue(os.path.exists(os.path.join(self.out, name)), name)
        words = self.words()
        # Ids: a general noun 464, the verb's base form at its block start,
        # its continuative form in the same block, a numeral 484.
        self.assertEqual(words[("ねこ", "猫")][0][1], 464)
        self.assertEqual(words[("かく", "書く")][0][1], 246)
        self.assertIn(words[("かき", "書き")][0][1], range(246, 254))
        self.assertEqual(words[("さん", "三")][0][1], 484)
        self.assertEqual(words[("ひき", "匹")][0][1], 475)
        self.assertEqual(words[("みつ", "三")][0], words[("さん", "三")][0])
        # A numeral with a counter: one word of two parts with the sound
        # change, numerals of the source only.
        self.assertEqual(words[("さん|びき", "三|匹")][0][1], "484,475")
        self.assertNotIn(("いっ|ぴき", "一|匹"), words)
        # A katakana spelling of a reading with another one costs more than
        # its source price suggests; one without competitor does not.
        self.assertGreater(words[("ねこ", "ネコ")][0][0], words[("ねこ", "猫")][0][0])
        # Readings are hiragana; symbols by name are strategy words only.
        self.assertIn(("てれび", "テレビ"), words)
        self.assertNotIn(("あんど", "＆"), words)
        self.assertIn("あんど ＆ 10 - p", self.read("strategy.txt"))
        # Every kana alone, so that a path always exists.
        for kana in ("ぁ", "ゔ", "ー", "ヴ"):
            self.assertIn((kana, kana), words, kana)
        self.assertTrue(self.read("matrix.txt").splitlines()[2].startswith("ids 774"))
        self.assertEqual(len(self.read("onegram.txt").splitlines()), 2 + 774)
        self.assertIn("猫|が", self.read("predict.txt"))
        self.assertIn("Copyright: the makers", self.read("NOTICE"))
        costs = [int(line.split()[2]) for line in self.read("matrix.txt").splitlines()[3:]]
        self.assertTrue(all(0 <= c < 65535 for c in costs))

    def test_everyday_prices(self):
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        words = self.words()
        cost = lambda reading, surface: min(words[(reading, surface)])[0]
        # A listed noun costs less than every unlisted spelling of its
        # reading, by the margin.
        self.assertLessEqual(cost("うみ", "海") + 2000, cost("うみ", "生み"))
        # A loanword's katakana spelling takes no katakana penalty.
        self.assertLess(cost("びーる", "ビール"), cost("びーる", "麦酒"))
        # Listed words the source lacks: one word of its parts, a leading
        # お as the noun prefix; none from a part without kanji or from
        # verb pieces that do not spell the word.
        self.assertEqual(words[("ひる|めし", "昼|飯")][0][1], "464,464")
        self.assertLess(cost("ひる|めし", "昼|飯"), cost("ひる", "昼") + cost("めし", "飯"))
        self.assertEqual(words[("お|ちゃ", "お|茶")][0][1], "416,464")
        self.assertFalse([k for k in words if k[1].startswith("昼|書")])

    def test_equal_prices_and_mixed_spellings(self):
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        words = self.words()
        cost = lambda reading, surface: min(words[(reading, surface)])[0]
        # Ties are broken the same way every time: kanji before kana, then
        # the source's order.
        self.assertLess(cost("ちかづき", "近づき"), cost("ちかづき", "近付き"))
        self.assertLess(cost("さき", "先"), cost("さき", "さき"))
        # A mixed spelling pays beside the kanji spelling it shortens.
        self.assertLess(cost("さんばい", "三杯"), cost("さんばい", "三ばい"))
        # A numeral with its counter does not undercut an everyday noun of
        # its reading.
        self.assertGreaterEqual(cost("さん|びき", "三|匹"), cost("さんびき", "産引"))

    def test_compounds(self):
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        words = self.words()
        conn = self.connections()
        cost = lambda reading, surface: min(words[(reading, surface)])[0]
        # A listed word built from parts takes the ids that make the path
        # with its edges cheapest: 局 as the general suffix after a noun,
        # though it costs less as a counter.
        self.assertEqual(words[("ゆうびん|きょく", "郵便|局")][0][1], "464,426")
        # A known noun that is a word and a suffix costs less than every
        # word + suffix path over its reading (中国 + 後, the cheaper
        # suffix), by the margin.
        path = cost("ちゅうごく", "中国") + conn(464, 426) + cost("ご", "後")
        self.assertLessEqual(cost("ちゅうごくご", "中国語") + 500, path)

    def test_counter_before_verb(self):
        # Against the lexicon without the bonus: the edges from a counter to
        # a verb cost 2000 less, its other edges the same; a counter alone
        # costs 2000 more, a numeral with its counter the same.
        plain = os.path.join(self.dir, "plain")
        r = self.run_tool(plain, ["--counter-verb-bonus", "0"])
        self.assertEqual(r.returncode, 0, r.stderr)
        out, self.out = self.out, plain
        conn0, words0 = self.connections(), self.words()
        self.out = out
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        conn, words = self.connections(), self.words()
        for verb in (words[("かく", "書く")][0][1], words[("かき", "書き")][0][1]):
            self.assertGreater(conn0(475, verb), 2000, verb)
            self.assertEqual(conn(475, verb), conn0(475, verb) - 2000, verb)
        for other in (0, 464, 717, 580):
            self.assertEqual(conn(475, other), conn0(475, other), other)
        self.assertEqual(words[("ひき", "匹")][0][0], words0[("ひき", "匹")][0][0] + 2000)
        self.assertEqual(words[("さん|びき", "三|匹")], words0[("さん|びき", "三|匹")])

    def test_output_is_deterministic(self):
        self.assertEqual(self.run_tool().returncode, 0)
        first = {n: self.read(n) for n in os.listdir(self.out)}
        self.assertEqual(self.run_tool().returncode, 0)
        self.assertEqual(first, {n: self.read(n) for n in os.listdir(self.out)})

    def baseline(self):
        r = self.run_tool()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.before = {n: self.read(n) for n in os.listdir(self.out)}

    def assert_fails(self, message):
        """After the damage: the message names the file (and line), the
        earlier output stays as it was, nothing half-written is left, and a
        new output directory is not created."""
        r = self.run_tool()
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn(message, r.stderr)
        self.assertEqual(self.before, {n: self.read(n) for n in os.listdir(self.out)})
        self.assertEqual(sorted(os.listdir(self.dir)), ["out", "own", "src"])
        fresh = os.path.join(self.dir, "fresh")
        self.assertEqual(self.run_tool(fresh).returncode, 1)
        self.assertEqual(sorted(os.listdir(self.dir)), ["out", "own", "src"])

    def test_missing_source_file(self):
        self.baseline()
        os.remove(os.path.join(self.src, "matrix.def"))
        self.assert_fails("matrix.def: cannot read")

    def test_damaged_word_list(self):
        self.baseline()
        lines = CSV["Noun.csv"][:1] + ["犬,1,1,3000,名詞,一般,*,*,*,*,犬,イヌ"]
        self.write("Noun.csv", "\n".join(lines) + "\n")
        self.assert_fails("Noun.csv:2: expected 13 fields, found 12")

    def test_word_with_unknown_id(self):
        self.baseline()
        self.write("Noun.csv", "猫,1,99,3000,名詞,一般,*,*,*,*,猫,ネコ,ネコ\n")
        self.assert_fails("Noun.csv:1: context id out of range")

    def test_wrong_encoding(self):
        self.baseline()
        self.write("Verb.csv", "\n".join(CSV["Verb.csv"]) + "\n", encoding="utf-8")
        self.assert_fails("Verb.csv:1: not EUC-JP text")

    def test_matrix_missing_pair(self):
        self.baseline()
        with open(os.path.join(self.src, "matrix.def")) as f:
            lines = f.read().splitlines()
        self.write("matrix.def", "\n".join(lines[:-1]) + "\n")
        self.assert_fails("matrix.def: 1 of %d pairs missing" % len(IDS) ** 2)

    def test_matrix_bad_line(self):
        self.baseline()
        with open(os.path.join(self.src, "matrix.def")) as f:
            lines = f.read().splitlines()
        lines[5] = "4 x 10"
        self.write("matrix.def", "\n".join(lines) + "\n")
        self.assert_fails("matrix.def:6: expected three numbers")

    def test_matrix_size_differs_from_ids(self):
        self.baseline()
        with open(os.path.join(self.src, "matrix.def")) as f:
            lines = f.read().splitlines()
        lines[0] = "8 9"
        self.write("matrix.def", "\n".join(lines) + "\n")
        self.assert_fails("matrix.def:1: size 8 x 9 does not match the id files (%d x %d)" %
                          (len(IDS), len(IDS)))

    def test_id_file_out_of_order(self):
        self.baseline()
        self.write("left-id.def", "".join("%d %s\n" % (i if i != 3 else 4, f)
                                          for i, f in enumerate(IDS)))
        self.assert_fails("left-id.def:4: id 4 out of order (expected 3)")

    def test_phrase_piece_not_in_source(self):
        self.baseline()
        with open(os.path.join(self.own, "phrases.txt"), "a", encoding="utf-8") as f:
            f.write("1 いぬ|が 犬|が\n")
        self.assert_fails("phrases.txt:3: 'いぬ 犬' is not a word of the source")

    def test_counter_not_in_source(self):
        self.baseline()
        with open(os.path.join(self.own, "counters.txt"), "a", encoding="utf-8") as f:
            f.write("枚 まい -\n")
        self.assert_fails("counters.txt:2: 'まい 枚' is not a word of the source")

    def test_bad_counter_line(self):
        self.baseline()
        with open(os.path.join(self.own, "counters.txt"), "a", encoding="utf-8") as f:
            f.write("人 にん - 1=ひとり\n")
        self.assert_fails("counters.txt:2: '1=ひとり': whole readings are split by one '|'")


if __name__ == "__main__":
    unittest.main()
