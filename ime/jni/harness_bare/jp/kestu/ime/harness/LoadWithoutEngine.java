package jp.kestu.ime.harness;

/** Loads the engine library where the engine's Java class is missing. */
public final class LoadWithoutEngine {
    private LoadWithoutEngine() {}

    public static void main(String[] args) {
        try {
            System.load(args[0]);
        } catch (UnsatisfiedLinkError e) {
            System.out.println("library refused");
            System.exit(0);
        }
        System.out.println("library accepted without its class");
        System.exit(1);
    }
}
