// Rewriters that fill the immediate (and segment) lists from the system
// dictionary through the converter's candidate entries.
#ifndef IME_REWRITER_SYSDICT_REWRITER_H_
#define IME_REWRITER_SYSDICT_REWRITER_H_

#include "ime/base/candidate_params.h"
#include "ime/base/converter_params.h"

// Prefix words of the typed reading, scored after the committed history.
class SysDictRewriter {
 public:
  SysDictRewriter() {}
  ~SysDictRewriter() {}
  bool CheckEnable() { return true; }

  static constexpr unsigned kLimit = 100;

  // oneGramScored is handed to the converter as it is.
  static int Rewriter(InputParams* input, CandidateParams* params, HistoryInfoString& history,
                      bool& oneGramScored);
};

// Words of exactly the lookup reading, from index 12 at most.
class DictExactRewriter {
 public:
  DictExactRewriter() {}
  ~DictExactRewriter() {}
  bool CheckEnable() { return true; }

  static constexpr unsigned kMaxPosition = 12;

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// Full-name words of the lookup reading.
class FullNameRewriter {
 public:
  FullNameRewriter() {}
  ~FullNameRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// English spellings of katakana words.
class KanaEngRewriter {
 public:
  KanaEngRewriter() {}
  ~KanaEngRewriter() {}
  bool CheckEnable() { return true; }

  static constexpr unsigned kMaxWords = 3;
  static constexpr unsigned kPosition = 4;

  // Appends up to three spellings and puts each right behind the katakana
  // word it spells.
  static int RewriterForTovari(InputParams* input, CandidateParams* params);
  // Inserts the first spelling from position 4, followed (outside mode 0)
  // by its full-width form; each keeps its sub-dictionary word. No request
  // calls it.
  static int Rewriter(InputParams* input, CandidateParams* params);
};

// The "った" and "って" forms of prefix words whose reading ends in a small
// "っ".
class SuffixExtensionRewriter {
 public:
  SuffixExtensionRewriter() {}
  ~SuffixExtensionRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

// The candidates of the first segment of a split input, marked and ranked
// behind the list's earlier candidates.
class FirstBunsetsuRewriter {
 public:
  FirstBunsetsuRewriter() {}
  ~FirstBunsetsuRewriter() {}
  bool CheckEnable() { return true; }

  static int Rewriter(InputParams* input, CandidateParams* params);
};

#endif  // IME_REWRITER_SYSDICT_REWRITER_H_
