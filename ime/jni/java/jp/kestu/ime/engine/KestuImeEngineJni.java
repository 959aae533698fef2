package jp.kestu.ime.engine;

/** The engine library's natives. Calls must not overlap. */
public final class KestuImeEngineJni {
    private KestuImeEngineJni() {}

    /** Loads the engine library from its path; registers the natives. */
    public static void load(String libraryPath) {
        System.load(libraryPath);
    }

    public static native int KanavoShellInitialize(String sysDictDir, String userDir,
            String subDictPaths, int subDictCount, int subDictRowWidth);
    public static native int KanavoShellFinalize();
    public static native int PrefetchData();
    public static native int SetKanavoShellProperties(boolean s1, boolean s2, boolean s3,
            boolean s4, boolean s5, boolean s6, boolean s7, int learnLevel,
            int punctuationStyle, int symbolStyle, int spareSetting);

    public static native CandidateList GetImmediateCandidate(String input, String typed,
            String previousReading, String previousText, int previousId, int maximum);
    public static native CandidateList GetImmediateCandidateKanaMode(String input,
            String typed, String previousReading, String previousText, int previousId,
            int maximum);
    public static native CandidateList GetBunsetsuCandidate(String input, String given,
            int maximum);
    public static native CandidateList GetBunsetsuCandidateKanaMode(String input,
            String given, int maximum);
    public static native CandidateList GetPredictCandidate(String input,
            String precedingText, int contextId, int maximum);
    public static native CandidateList GetPredictCandidateKanaMode(String input,
            String precedingText, int contextId, int maximum);
    public static native CandidateList GetEngCandidateList(String text, int unused,
            int maximum);
    public static native CandidateList Convert(int unused, String input, int maximum);
    public static native CandidateList ConvertKanaMode(int unused, String input, int maximum);
    public static native CandidateList GetChangeBunsetsuCandidate(int typedPosition,
            String input, int maximum);
    public static native CandidateList GetChangeBunsetsuCandidateKanaMode(int typedPosition,
            String input, int maximum);

    public static native int Learn(LearnCandidate previous, LearnCandidate current,
            boolean japanese);
    public static native int ImportFromSqlite(LearnCandidate[] entries, String userDir);
    public static native int DeleteCand(String reading, String value);
    public static native int ClearUserHistory(String userDir);

    public static native CustomTerm[] GetAllCustomTerm(boolean japanese);
    public static native int CustomDictAddArray(CustomTerm[] terms, boolean japanese);
    public static native int CustomDictAdd(CustomTerm term, boolean japanese);
    public static native int CustomDictDelete(CustomTerm[] terms, boolean japanese);
    public static native int CustomDictChange(CustomTerm oldTerm, CustomTerm newTerm,
            boolean japanese);
}
