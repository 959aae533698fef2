package jp.kestu.ime.engine;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Loads a built engine library and calls its natives.
 *
 * <pre>
 * JniHarness echo   LIB   the library over the recording shell: checks what
 *                         each native hands to the shell and what it returns
 * JniHarness engine LIB [SYSDICT USERDIR]
 *                         the engine library: checks the answers that hold
 *                         before start-up; with the directories it starts the
 *                         engine on SYSDICT with USERDIR emptied first, asks
 *                         every query, learns and edits the custom dictionary
 * JniHarness engine-again LIB SYSDICT USERDIR
 *                         a new JVM over the USERDIR that "engine" left: the
 *                         learned choice and the custom term are still there
 * </pre>
 */
public final class JniHarness {
    private int checks;
    private final List<String> failures = new ArrayList<String>();

    private JniHarness() {}

    public static void main(String[] args) {
        if (args.length != 2 && args.length != 4) {
            System.err.println("usage: JniHarness echo|engine|engine-again LIBRARY"
                    + " [SYSDICT USERDIR]");
            System.exit(2);
        }
        KestuImeEngineJni.load(args[1]);
        JniHarness h = new JniHarness();
        if (args[0].equals("echo")) {
            h.runEcho();
        } else if (args[0].equals("engine")) {
            h.runEngine();
            if (args.length == 4) h.runStartedEngine(args[2], args[3]);
        } else if (args[0].equals("engine-again") && args.length == 4) {
            h.runEngineAgain(args[2], args[3]);
        } else {
            System.err.println("unknown mode " + args[0]);
            System.exit(2);
        }
        for (String f : h.failures) System.out.println("FAILED: " + f);
        System.out.println(args[0] + ": " + h.checks + " checks, " + h.failures.size()
                + " failed");
        System.exit(h.failures.isEmpty() ? 0 : 1);
    }

    private void eq(String what, Object expected, Object actual) {
        ++checks;
        boolean same = expected == null ? actual == null : expected.equals(actual);
        if (!same) failures.add(what + ": expected <" + expected + "> got <" + actual + ">");
    }

    private void ok(String what, boolean condition) {
        ++checks;
        if (!condition) failures.add(what);
    }

    // ---- the recording shell ----

    /** The calls recorded since the last drain. */
    private static List<String> drain() {
        CandidateList l = KestuImeEngineJni.GetEngCandidateList("?log", 0, 128);
        List<String> lines = new ArrayList<String>();
        for (CandidateInfo c : l.mCandidates) lines.add(c.mWord);
        return lines;
    }

    private void expectCalls(String what, String... lines) {
        eq(what, Arrays.asList(lines), drain());
    }

    private static final String EMOJI = "\uD83D\uDE00";  // 4 bytes in UTF-8
    private static final String INPUT = "kyou" + EMOJI;  // 8 bytes
    private static final String Q_INPUT = "'" + INPUT + "':8";

    private void runEcho() {
        drain();
        lifeCycle();
        queries();
        candidateCopyLimits();
        surrogates();
        learn();
        importEntries();
        deleteAndClear();
        customDictionary();
    }

    private void lifeCycle() {
        // {text, count, width, what the shell reads}
        Object[][] blocks = {
            // two rows, each padded to the width
            {"a/b.dic\0c.dic\0\0\0", 2, 8, "[a/b.dic,c.dic] count=2 width=8"},
            // more rows announced than the text holds
            {"a/b.dic\0c.dic\0\0\0", 5, 8, "[a/b.dic,c.dic] count=2 width=8"},
            // fewer rows announced than the text holds
            {"a/b.dic\0c.dic\0\0\0", 1, 8, "[a/b.dic] count=1 width=8"},
            // a row that fills its width has no NUL: it ends with the row
            {"abcdefghij", 2, 8, "[abcdefgh,ij] count=2 width=8"},
            // a width beyond the text is narrowed to it
            {"one.dic", 1, 4096, "[one.dic] count=1 width=8"},
            // widths count UTF-8 bytes
            {EMOJI + "\0\0\0", 1, 8, "[" + EMOJI + "] count=1 width=8"},
            {"", 3, 8, "[] count=0 width=1"},
            // negative numbers reach the shell as given
            {"a.dic", -1, 8, "[] count=-1 width=8"},
            {"a.dic", 1, -8, "[] count=1 width=-8"},
            {null, 2, 8, "null count=2 width=8"},
        };
        for (Object[] b : blocks) {
            int r = KestuImeEngineJni.KanavoShellInitialize("sys", "user", (String) b[0],
                    (Integer) b[1], (Integer) b[2]);
            String what = "initialize with block " + Arrays.toString(b);
            eq(what, 0, r);
            expectCalls(what, "KanavoShellInitialize('sys':3 'user':4 " + b[3] + ")");
        }
        eq("initialize result passed on", -7,
                KestuImeEngineJni.KanavoShellInitialize("fail", "u", null, 0, 0));
        eq("initialize with null directories", -1,
                KestuImeEngineJni.KanavoShellInitialize(null, null, null, 0, 0));
        expectCalls("initialize arguments",
                "KanavoShellInitialize('fail':4 'u':1 null count=0 width=0)",
                "KanavoShellInitialize(null null null count=0 width=0)");
        // Leave the recording shell started: the conversions need its schemes.
        KestuImeEngineJni.KanavoShellInitialize("sys", "user", null, 0, 0);
        drain();

        eq("prefetch", 0, KestuImeEngineJni.PrefetchData());
        eq("finalize", 0, KestuImeEngineJni.KanavoShellFinalize());
        eq("properties", 0, KestuImeEngineJni.SetKanavoShellProperties(true, false, true,
                false, true, false, true, 2, 1, 1, 0));
        expectCalls("life-cycle calls", "PrefetchData()", "KanavoShellFinalize()");
    }

    /** One query native and the shell call that it must make. */
    private interface Query {
        CandidateList run(String input);
    }

    private void queries() {
        Object[][] cases = {
            {(Query) s -> KestuImeEngineJni.Convert(7, s, 128),
                "GetConvertedCandidateList(%s 7)"},
            {(Query) s -> KestuImeEngineJni.ConvertKanaMode(-1, s, 128),
                "GetConvertedCandidateListKanaMode(%s 4294967295)"},
            {(Query) s -> KestuImeEngineJni.GetChangeBunsetsuCandidate(3, s, 128),
                "GetChangeBunsetsuCandidateList(%s 3)"},
            {(Query) s -> KestuImeEngineJni.GetChangeBunsetsuCandidateKanaMode(5, s, 128),
                "GetChangeBunsetsuCandidateListKanaMode(%s 5)"},
            {(Query) s -> KestuImeEngineJni.GetBunsetsuCandidate(s, "given", 128),
                "GetBunsetsuCandidateList(%s 'given':5)"},
            {(Query) s -> KestuImeEngineJni.GetBunsetsuCandidateKanaMode(s, null, 128),
                "GetBunsetsuCandidateListKanaMode(%s null)"},
            // context ids keep their low 16 bits
            {(Query) s -> KestuImeEngineJni.GetPredictCandidate(s, "今日", 0x12345, 128),
                "GetPredictCandidateList(%s '今日':6/6 9029)"},
            {(Query) s -> KestuImeEngineJni.GetPredictCandidateKanaMode(s, null, 65535, 128),
                "GetPredictCandidateListKanaMode(%s null/0 65535)"},
            {(Query) s -> KestuImeEngineJni.GetImmediateCandidate(s, "kyo", "a", EMOJI,
                    70000, 128),
                "GetImmediateCandidateList(%s 'kyo':3/3 'a':1/1 '" + EMOJI + "':4/4 4464)"},
            {(Query) s -> KestuImeEngineJni.GetImmediateCandidateKanaMode(s, null, null, "",
                    -1, 128),
                "GetImmediateCandidateListKanaMode(%s null/0 null/0 '':0/0 65535)"},
            {(Query) s -> KestuImeEngineJni.GetEngCandidateList(s, 9, 128),
                "GetEngCandidateList(%s 9)"},
        };
        for (Object[] c : cases) {
            Query q = (Query) c[0];
            String call = (String) c[1];
            boolean english = call.startsWith("GetEng");
            String what = call.substring(0, call.indexOf('('));

            CandidateList l = q.run(INPUT);
            expectCalls(what, String.format(call, Q_INPUT + (english ? "" : "/8")));
            checkEchoList(what, l);

            l = q.run(null);
            expectCalls(what + " null", String.format(call, english ? "null" : "null/0"));
            ok(what + " null gives a list", l != null);
            if (l != null) {
                eq(what + " null mRet", -1, l.mRet);
                eq(what + " null candidates", 0, l.mCandidates.size());
                eq(what + " null segments", 0, l.mSegmentNumber);
                eq(what + " null segment list", 0, l.mRomajiBunsetuSegments.size());
            }
        }
    }

    /** The recording shell's fixed answer for INPUT. */
    private void checkEchoList(String what, CandidateList l) {
        ok(what + " gives a list", l != null);
        if (l == null) return;
        eq(what + " mRet", 0, l.mRet);
        eq(what + " mSegmentNumber", 2, l.mSegmentNumber);
        eq(what + " typed ends", Arrays.asList(3, -2), l.mRomajiBunsetuSegments);
        eq(what + " kana ends", Arrays.asList(2, 300), l.mKanaBunsetuSegments);
        eq(what + " converted ends", Arrays.asList(1, 32767), l.mKanjiBunsetuSegments);
        // The records with an empty or a null word are left out.
        eq(what + " candidate count", 2, l.mCandidates.size());
        if (l.mCandidates.size() != 2) return;
        CandidateInfo first = l.mCandidates.get(0);
        eq(what + " word", INPUT, first.mWord);
        eq(what + " hiragana", "かな", first.mHiragana);
        eq(what + " description", "説明" + EMOJI, first.mDescription);
        eq(what + " property", 0x80800001, first.mProperty);
        eq(what + " rid", 65535, first.mRid);
        eq(what + " lid", 2, first.mLid);
        eq(what + " cost", (int) 4000000000L, first.mCost);
        CandidateInfo last = l.mCandidates.get(1);
        eq(what + " second word", "end", last.mWord);
        eq(what + " null reading", "", last.mHiragana);
        eq(what + " null description", "", last.mDescription);
        eq(what + " second ids", Arrays.asList(7, 8, 9, 10),
                Arrays.asList(last.mRid, last.mLid, last.mProperty, last.mCost));
    }

    private void candidateCopyLimits() {
        // {input, maximum, expected count}
        Object[][] cases = {
            {"many:300", 0, 0},
            {"many:300", 5, 5},
            {"many:300", 128, 128},
            {"many:300", 129, 128},
            {"many:300", 500, 128},
            {"many:300", -1, 128},
            {"many:300", Integer.MIN_VALUE, 128},
            {"many:3", 128, 3},
            {"many:0", 128, 0},
        };
        for (Object[] c : cases) {
            CandidateList l = KestuImeEngineJni.Convert(0, (String) c[0], (Integer) c[1]);
            String what = "copy " + c[0] + " with maximum " + c[1];
            eq(what, c[2], l.mCandidates.size());
            eq(what + " mRet", 0, l.mRet);
            boolean inOrder = true;
            for (int i = 0; i < l.mCandidates.size(); ++i) {
                CandidateInfo ci = l.mCandidates.get(i);
                inOrder &= ("c" + i).equals(ci.mWord) && ci.mCost == i && ci.mRid == i
                        && "あ".equals(ci.mHiragana);
            }
            ok(what + " keeps the order", inOrder);
        }
        drain();
    }

    private void surrogates() {
        // A lone surrogate cannot be UTF-8: it arrives as U+FFFD.
        Object[][] cases = {
            {"a\uD800b", "a\uFFFDb", 5},
            {"a\uDC00", "a\uFFFD", 4},
            {"\uD83D", "\uFFFD", 3},
            {"\uD83D\uDE00\uD83D", EMOJI + "\uFFFD", 7},
            // rare kanji beyond the basic plane
            {"\uD842\uDFB7", "\uD842\uDFB7", 4},
        };
        for (Object[] c : cases) {
            CandidateList l = KestuImeEngineJni.Convert(0, (String) c[0], 1);
            String what = "surrogates " + Arrays.toString(((String) c[0]).toCharArray());
            eq(what, c[1], l.mCandidates.isEmpty() ? null : l.mCandidates.get(0).mWord);
            expectCalls(what, "GetConvertedCandidateList('" + c[1] + "':" + c[2] + "/" + c[2]
                    + " 0)");
        }
    }

    private static LearnCandidate entry(String reading, String value, String description,
            int rid, int lid, int prop, int type) {
        LearnCandidate c = new LearnCandidate(reading, value);
        c.description = description;
        c.rid = rid;
        c.lid = lid;
        c.prop = prop;
        c.type = type;
        return c;
    }

    private void learn() {
        LearnCandidate previous = entry("kyou", "今日", "d", 70000, 3, 7, 0);
        LearnCandidate current = entry("ha", "は" + EMOJI, null, 1, 65536 + 9, -1, 0);
        eq("learn result passed on", 5, KestuImeEngineJni.Learn(previous, current, true));
        expectCalls("learn",
                "Learn({'kyou':4 '今日':6 count=0 ts=0 prop=7 rid=4464 lid=3 extra='d':1 next=[]}"
                + " {'ha':2 'は" + EMOJI + "':7 count=0 ts=0 prop=4294967295 rid=1 lid=9"
                + " extra='':0 next=[]} jp)");
        LearnCandidate empty = new LearnCandidate();
        eq("learn english", 5, KestuImeEngineJni.Learn(empty, empty, false));
        String none = "{'':0 '':0 count=0 ts=0 prop=0 rid=0 lid=0 extra='':0 next=[]}";
        expectCalls("learn english", "Learn(" + none + " " + none + " en)");
        eq("learn null previous", -1, KestuImeEngineJni.Learn(null, current, true));
        eq("learn null current", -1, KestuImeEngineJni.Learn(previous, null, true));
        expectCalls("learn null");
    }

    private void importEntries() {
        LearnCandidate jp = entry("kyou", "今日", "x", 10, 70000, 99, 1);
        jp.pre_reading = "kinou";
        jp.pre_value = EMOJI;
        LearnCandidate en = entry("hello", "Hello", null, 1, 2, 3, 2);
        LearnCandidate skipped = entry("skip", "skip", null, 0, 0, 0, 5);
        LearnCandidate jpTerm = entry("namae", "名前", "unused", 4, 5, 6, 3);
        LearnCandidate enTerm = entry(null, "word", null, 0, 0, 0, 4);
        LearnCandidate[] all = {jp, en, skipped, jpTerm, enTerm};
        eq("import", 0, KestuImeEngineJni.ImportFromSqlite(all, "dir"));
        expectCalls("import",
                "ImportLearnDictFromSqlite("
                + "n=1 first={'kyou':4 '今日':6 count=0 ts=1 prop=0 rid=10 lid=4464 extra='x':1"
                + " next=['kinou':5='" + EMOJI + "':4]}"
                + " last={'kyou':4 '今日':6 count=0 ts=1 prop=0 rid=10 lid=4464 extra='x':1"
                + " next=['kinou':5='" + EMOJI + "':4]}"
                + " n=1 first={'hello':5 'Hello':5 count=0 ts=2 prop=0 rid=1 lid=2 extra='':0"
                + " next=[]}"
                + " last={'hello':5 'Hello':5 count=0 ts=2 prop=0 rid=1 lid=2 extra='':0"
                + " next=[]} 'dir':3)",
                "ImportCustom(n=1 first={'namae':5 '名前':6 prop=0 ts=4}"
                + " last={'namae':5 '名前':6 prop=0 ts=4} 'dir':3 jp)",
                "ImportCustom(n=1 first={'':0 'word':4 prop=0 ts=5}"
                + " last={'':0 'word':4 prop=0 ts=5} 'dir':3 en)");

        // Several thousand entries; unknown kinds only are skipped.
        LearnCandidate[] many = new LearnCandidate[6000];
        for (int i = 0; i < many.length; ++i) {
            many[i] = entry("r" + i, "v" + i, null, 0, 0, 0, i % 6 + 1);
        }
        eq("import many", 0, KestuImeEngineJni.ImportFromSqlite(many, "d"));
        List<String> calls = drain();
        eq("import many calls", 3, calls.size());
        if (calls.size() == 3) {
            ok("import many japanese " + calls.get(0),
                    calls.get(0).startsWith("ImportLearnDictFromSqlite(n=1000 first={'r0':2")
                    && calls.get(0).contains(" n=1000 first={'r1':2 'v1':2 count=0 ts=2 "));
            ok("import many terms " + calls.get(1), calls.get(1).startsWith(
                    "ImportCustom(n=1000 first={'r2':2 'v2':2 prop=0 ts=3} last={'r5996':5"));
            ok("import many english terms " + calls.get(2), calls.get(2).contains(
                    "last={'r5997':5 'v5997':5 prop=0 ts=5998} 'd':1 en)"));
        }
        // The recording shell keeps the imported terms.
        KestuImeEngineJni.CustomDictDelete(KestuImeEngineJni.GetAllCustomTerm(true), true);
        KestuImeEngineJni.CustomDictDelete(
                new CustomTerm[] {new CustomTerm("", "word")}, false);
        CustomTerm[] rest = KestuImeEngineJni.GetAllCustomTerm(false);
        KestuImeEngineJni.CustomDictDelete(rest, false);
        drain();

        eq("import nothing", 0, KestuImeEngineJni.ImportFromSqlite(new LearnCandidate[0],
                null));
        eq("import null array", -1, KestuImeEngineJni.ImportFromSqlite(null, "dir"));
        eq("import null directory", -1, KestuImeEngineJni.ImportFromSqlite(all, null));
        eq("import null element", -1,
                KestuImeEngineJni.ImportFromSqlite(new LearnCandidate[] {jp, null}, "dir"));
        expectCalls("refused imports reach no shell");
    }

    private void deleteAndClear() {
        eq("delete", 6, KestuImeEngineJni.DeleteCand("kyou", "今日"));
        eq("delete null", 6, KestuImeEngineJni.DeleteCand(null, null));
        eq("clear", 0, KestuImeEngineJni.ClearUserHistory("dir/" + EMOJI));
        eq("clear null", -1, KestuImeEngineJni.ClearUserHistory(null));
        String zero = " count=0 ts=0 prop=0 rid=0 lid=0 extra='':0 next=[]}";
        expectCalls("delete and clear",
                "DeleteCand({'kyou':4 '今日':6" + zero + ")",
                "DeleteCand({'':0 '':0" + zero + ")",
                "ClearUserHistory('dir/" + EMOJI + "':8)",
                "ClearUserHistory(null)");
    }

    private void customDictionary() {
        eq("no terms", 0, KestuImeEngineJni.GetAllCustomTerm(false).length);
        eq("add nothing", 0, KestuImeEngineJni.CustomDictAddArray(new CustomTerm[0], true));
        expectCalls("an empty array reaches no shell", "GetAllCustomTerm(en)");

        CustomTerm[] terms = new CustomTerm[3000];
        for (int i = 0; i < terms.length; ++i) {
            terms[i] = new CustomTerm(String.format("y%04d", terms.length - 1 - i),
                    "語" + i + EMOJI);
        }
        eq("add many", 0, KestuImeEngineJni.CustomDictAddArray(terms, true));
        expectCalls("add many", "CustomDictAddArray(n=3000 first={'y2999':5 '語0" + EMOJI
                + "':8 prop=0 ts=0} last={'y0000':5 '語2999" + EMOJI + "':11 prop=0 ts=0} jp)");
        CustomTerm[] back = KestuImeEngineJni.GetAllCustomTerm(true);
        eq("all terms", 3000, back.length);
        boolean same = back.length == 3000;
        for (int i = 0; same && i < back.length; ++i) {
            CustomTerm expected = terms[terms.length - 1 - i];
            same = back[i] != null && expected.reading.equals(back[i].reading)
                    && expected.word.equals(back[i].word);
        }
        ok("all terms sorted and intact", same);

        eq("delete some", 0,
                KestuImeEngineJni.CustomDictDelete(Arrays.copyOf(terms, 1000), true));
        eq("after delete", 2000, KestuImeEngineJni.GetAllCustomTerm(true).length);
        eq("delete nothing", 0, KestuImeEngineJni.CustomDictDelete(new CustomTerm[0], true));
        expectCalls("delete calls",
                "GetAllCustomTerm(jp)",
                "CustomDictDelete(n=1000 first={'y2999':5 '語0" + EMOJI + "':8 prop=0 ts=0}"
                + " last={'y2000':5 '語999" + EMOJI + "':10 prop=0 ts=0} jp)",
                "GetAllCustomTerm(jp)",
                "CustomDictDelete(n=0 jp)");

        eq("add one", 0, KestuImeEngineJni.CustomDictAdd(new CustomTerm("", "x"), false));
        eq("add null fields", 0, KestuImeEngineJni.CustomDictAdd(new CustomTerm(), false));
        eq("change", 0, KestuImeEngineJni.CustomDictChange(new CustomTerm(null, null),
                new CustomTerm("b", EMOJI), false));
        CustomTerm[] english = KestuImeEngineJni.GetAllCustomTerm(false);
        // A term that shows no reading is left null in the array.
        eq("english terms", 2, english.length);
        if (english.length == 2) {
            eq("unshowable term", null, english[0]);
            ok("changed term", english[1] != null && "b".equals(english[1].reading)
                    && EMOJI.equals(english[1].word));
        }
        expectCalls("english calls",
                "CustomDictAdd({'':0 'x':1 prop=0 ts=0} en)",
                "CustomDictAdd({'':0 '':0 prop=0 ts=0} en)",
                "CustomDictChange({'':0 '':0 prop=0 ts=0} {'b':1 '" + EMOJI
                + "':4 prop=0 ts=0} en)",
                "GetAllCustomTerm(en)");

        CustomTerm t = new CustomTerm("a", "b");
        eq("add null", -1, KestuImeEngineJni.CustomDictAdd(null, true));
        eq("add array null", -1, KestuImeEngineJni.CustomDictAddArray(null, true));
        eq("add array null element", -1,
                KestuImeEngineJni.CustomDictAddArray(new CustomTerm[] {t, null}, true));
        eq("delete null", -1, KestuImeEngineJni.CustomDictDelete(null, true));
        eq("delete null element", -1,
                KestuImeEngineJni.CustomDictDelete(new CustomTerm[] {null}, true));
        eq("change null old", -1, KestuImeEngineJni.CustomDictChange(null, t, true));
        eq("change null new", -1, KestuImeEngineJni.CustomDictChange(t, null, true));
        expectCalls("refused edits reach no shell");
    }

    // ---- the engine library ----

    private void runEngine() {
        eq("initialize without directories", -1,
                KestuImeEngineJni.KanavoShellInitialize(null, null, null, 0, 0));
        eq("properties from Java", 0, KestuImeEngineJni.SetKanavoShellProperties(true, true,
                true, true, true, true, true, 2, 0, 0, 0));
        List<CandidateList> nulls = Arrays.asList(
                KestuImeEngineJni.GetImmediateCandidate(null, null, null, null, 0, 128),
                KestuImeEngineJni.GetImmediateCandidateKanaMode(null, null, null, null, 0, 128),
                KestuImeEngineJni.GetBunsetsuCandidate(null, null, 128),
                KestuImeEngineJni.GetBunsetsuCandidateKanaMode(null, null, 128),
                KestuImeEngineJni.GetPredictCandidate(null, null, 0, 128),
                KestuImeEngineJni.GetPredictCandidateKanaMode(null, null, 0, 128),
                KestuImeEngineJni.GetEngCandidateList(null, 0, 128),
                KestuImeEngineJni.Convert(0, null, 128),
                KestuImeEngineJni.ConvertKanaMode(0, null, 128),
                KestuImeEngineJni.GetChangeBunsetsuCandidate(0, null, 128),
                KestuImeEngineJni.GetChangeBunsetsuCandidateKanaMode(0, null, 128));
        for (int i = 0; i < nulls.size(); ++i) {
            CandidateList l = nulls.get(i);
            ok("query " + i + " with null input gives a list", l != null);
            if (l == null) continue;
            eq("query " + i + " mRet", -1, l.mRet);
            eq("query " + i + " candidates", 0, l.mCandidates.size());
            eq("query " + i + " segments", 0, l.mSegmentNumber);
            eq("query " + i + " segment lists", 0, l.mRomajiBunsetuSegments.size()
                    + l.mKanaBunsetuSegments.size() + l.mKanjiBunsetuSegments.size());
        }
        CustomTerm t = new CustomTerm("a", "b");
        eq("learn null", -1, KestuImeEngineJni.Learn(null, null, true));
        eq("import nothing", 0, KestuImeEngineJni.ImportFromSqlite(new LearnCandidate[0], "d"));
        eq("import null", -1, KestuImeEngineJni.ImportFromSqlite(null, "d"));
        eq("delete", 0, KestuImeEngineJni.DeleteCand("a", "b"));
        eq("clear null", -1, KestuImeEngineJni.ClearUserHistory(null));
        ok("terms array", KestuImeEngineJni.GetAllCustomTerm(true) != null);
        eq("add nothing", 0, KestuImeEngineJni.CustomDictAddArray(new CustomTerm[0], true));
        eq("add array null", -1, KestuImeEngineJni.CustomDictAddArray(null, true));
        eq("add null", -1, KestuImeEngineJni.CustomDictAdd(null, true));
        eq("delete null", -1, KestuImeEngineJni.CustomDictDelete(null, false));
        eq("change null", -1, KestuImeEngineJni.CustomDictChange(t, null, false));
        eq("prefetch", 0, KestuImeEngineJni.PrefetchData());
        eq("finalize", 0, KestuImeEngineJni.KanavoShellFinalize());
    }

    // ---- the engine library on the sample dictionaries ----

    private static final int MAX = 128;

    private static void emptyDirectory(java.io.File dir) {
        java.io.File[] files = dir.listFiles();
        if (files != null) {
            for (java.io.File f : files) {
                if (f.isDirectory()) emptyDirectory(f);
                if (!f.delete()) throw new IllegalStateException("cannot delete " + f);
            }
        }
    }

    private static List<String> words(CandidateList l) {
        List<String> out = new ArrayList<String>();
        if (l == null) return out;
        for (CandidateInfo c : l.mCandidates) out.add(c.mWord);
        return out;
    }

    private static String first(CandidateList l) {
        List<String> w = words(l);
        return w.isEmpty() ? null : w.get(0);
    }

    private boolean hasTerm(String reading, String word) {
        CustomTerm[] terms = KestuImeEngineJni.GetAllCustomTerm(true);
        if (terms == null) return false;
        for (CustomTerm t : terms) {
            if (reading.equals(t.reading) && word.equals(t.word)) return true;
        }
        return false;
    }

    private void start(String sysDict, String userDir) {
        eq("start on the sample dictionaries", 0,
                KestuImeEngineJni.KanavoShellInitialize(sysDict, userDir, null, 0, 0));
    }

    private void runStartedEngine(String sysDict, String userDir) {
        java.io.File user = new java.io.File(userDir);
        if (!user.isDirectory() && !user.mkdirs()) throw new IllegalStateException(userDir);
        emptyDirectory(user);
        start(sysDict, userDir);
        eq("second start returns at once", 0,
                KestuImeEngineJni.KanavoShellInitialize(null, null, null, 0, 0));

        CandidateList conv = KestuImeEngineJni.Convert(0, "watashihanihongowobenkyousuru", MAX);
        eq("conversion ret", 0, conv.mRet);
        eq("conversion", "私は日本語を勉強する", first(conv));
        eq("conversion segments", 4, conv.mSegmentNumber);
        eq("conversion typed end", Integer.valueOf(29), conv.mRomajiBunsetuSegments.get(3));
        eq("conversion kana form", "今日はいい天気",
                first(KestuImeEngineJni.ConvertKanaMode(0, "きょうはいいてんき", MAX)));
        CandidateList seg = KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX);
        eq("segment first", "私", first(seg));
        ok("segment holds 渡し", words(seg).contains("渡し"));
        ok("segment kana form", words(KestuImeEngineJni.GetBunsetsuCandidateKanaMode("きょう",
                null, MAX)).contains("今日"));
        eq("changed segment", "今日は",
                first(KestuImeEngineJni.GetChangeBunsetsuCandidate(4, "kyouha", MAX)));
        eq("changed segment kana form", "今日は",
                first(KestuImeEngineJni.GetChangeBunsetsuCandidateKanaMode(100, "きょうは", MAX)));
        eq("immediate", "私", first(KestuImeEngineJni.GetImmediateCandidate("wata", "wata",
                null, null, 0, MAX)));
        ok("immediate kana form", words(KestuImeEngineJni.GetImmediateCandidateKanaMode(
                "きょう", "きょう", "わたし", "私", 550, MAX)).contains("今日"));
        ok("prediction", words(KestuImeEngineJni.GetPredictCandidateKanaMode("は", "私", 550,
                MAX)).contains("は"));
        eq("prediction without preceding text", 0,
                KestuImeEngineJni.GetPredictCandidate("ha", "", 550, MAX).mCandidates.size());
        ok("english", words(KestuImeEngineJni.GetEngCandidateList("hel", 0, MAX))
                .contains("hello"));
        eq("maximum honoured", 2,
                KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, 2).mCandidates.size());

        // A learned choice comes first next time.
        eq("learn", 0, KestuImeEngineJni.Learn(new LearnCandidate(),
                new LearnCandidate("わたし", "渡し"), true));
        eq("learned choice first", "渡し",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));
        eq("learn english", 0, KestuImeEngineJni.Learn(new LearnCandidate(),
                new LearnCandidate("hello", "hello"), false));

        // Custom terms, several thousand at once.
        eq("add term", 0, KestuImeEngineJni.CustomDictAdd(new CustomTerm("てすと", "手素人"),
                true));
        ok("term found", hasTerm("てすと", "手素人"));
        CustomTerm[] many = new CustomTerm[3000];
        for (int i = 0; i < many.length; ++i) many[i] = new CustomTerm("よみ" + i, "語" + i);
        eq("add many", 0, KestuImeEngineJni.CustomDictAddArray(many, false));
        CustomTerm[] english = KestuImeEngineJni.GetAllCustomTerm(false);
        eq("many terms", 3000, english == null ? -1 : english.length);
        eq("delete some", 0, KestuImeEngineJni.CustomDictDelete(
                Arrays.copyOfRange(many, 0, 1000), false));
        eq("change one", 0, KestuImeEngineJni.CustomDictChange(many[1000],
                new CustomTerm("かえた", "変えた"), false));
        english = KestuImeEngineJni.GetAllCustomTerm(false);
        eq("terms after edits", 2000, english == null ? -1 : english.length);

        eq("finalize", 0, KestuImeEngineJni.KanavoShellFinalize());
        eq("query after finalize", -1, KestuImeEngineJni.Convert(0, "watashi", MAX).mRet);
        start(sysDict, userDir);
        ok("term after restart", hasTerm("てすと", "手素人"));
        eq("learned choice after restart", "渡し",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));
        eq("prefetch", 0, KestuImeEngineJni.PrefetchData());
        eq("final finalize", 0, KestuImeEngineJni.KanavoShellFinalize());
    }

    private void runEngineAgain(String sysDict, String userDir) {
        start(sysDict, userDir);
        eq("learned choice in a new JVM", "渡し",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));
        ok("term in a new JVM", hasTerm("てすと", "手素人"));

        eq("delete learned", 0, KestuImeEngineJni.DeleteCand("わたし", "渡し"));
        eq("deleted choice gone", "私",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));
        eq("learn again", 0, KestuImeEngineJni.Learn(new LearnCandidate(),
                new LearnCandidate("わたし", "渡し"), true));
        eq("clear history", 0, KestuImeEngineJni.ClearUserHistory(userDir));
        eq("cleared choice gone", "私",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));

        // Import: learned and custom entries from the application.
        LearnCandidate[] entries = new LearnCandidate[4001];
        for (int i = 0; i < 4000; ++i) {
            entries[i] = new LearnCandidate("よみ" + i, "値" + i);
            entries[i].type = LearnCandidate.TYPE_JAPANESE_LEARNED;
        }
        entries[4000] = new LearnCandidate("いぬ", "犬");
        entries[4000].type = LearnCandidate.TYPE_JAPANESE_CUSTOM;
        eq("import", 0, KestuImeEngineJni.ImportFromSqlite(entries, userDir));
        ok("imported term", hasTerm("いぬ", "犬"));
        // Learning stays off after an import.
        eq("learn after import", 0, KestuImeEngineJni.Learn(new LearnCandidate(),
                new LearnCandidate("わたし", "渡し"), true));
        eq("no learning after import", "私",
                first(KestuImeEngineJni.GetBunsetsuCandidate("watashi", null, MAX)));
        eq("finalize", 0, KestuImeEngineJni.KanavoShellFinalize());
    }
}
