package jp.kestu.ime.engine;

/** One candidate of an answer. */
public class CandidateInfo {
    public String mWord;
    public String mHiragana;
    public String mDescription;
    public int mProperty;
    public int mRid;
    public int mLid;
    public int mCost;

    public CandidateInfo() {}
}
