package jp.kestu.ime.engine;

/** One entry of a user dictionary. */
public class CustomTerm {
    public String reading;
    public String word;

    public CustomTerm() {}

    public CustomTerm(String reading, String word) {
        this.reading = reading;
        this.word = word;
    }
}
