package jp.kestu.ime.engine;

/** A committed candidate to learn, or an entry to import. */
public class LearnCandidate {
    /** Kinds of import entries. */
    public static final int TYPE_JAPANESE_LEARNED = 1;
    public static final int TYPE_ENGLISH_LEARNED = 2;
    public static final int TYPE_JAPANESE_CUSTOM = 3;
    public static final int TYPE_ENGLISH_CUSTOM = 4;

    public String reading;
    public String value;
    public String description;
    public String pre_reading;
    public String pre_value;
    public int rid;
    public int lid;
    public int prop;
    public int type;

    public LearnCandidate() {}

    public LearnCandidate(String reading, String value) {
        this.reading = reading;
        this.value = value;
    }
}
