package jp.kestu.ime.engine;

import java.util.ArrayList;
import java.util.List;

/** One answer of the engine: candidates and segment ends. */
public class CandidateList {
    public int mRet;
    public int mSegmentNumber;
    public List<CandidateInfo> mCandidates;
    /** Per segment, cumulative end in typed characters. */
    public List<Integer> mRomajiBunsetuSegments;
    /** Per segment, cumulative end in kana characters. */
    public List<Integer> mKanaBunsetuSegments;
    /** Per segment, cumulative end in converted characters. */
    public List<Integer> mKanjiBunsetuSegments;

    /** The natives only add to the four lists. */
    public CandidateList() {
        mCandidates = new ArrayList<CandidateInfo>();
        mRomajiBunsetuSegments = new ArrayList<Integer>();
        mKanaBunsetuSegments = new ArrayList<Integer>();
        mKanjiBunsetuSegments = new ArrayList<Integer>();
    }
}
