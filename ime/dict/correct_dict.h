// Reading-correction pairs read from the scrambled text file correct.dat:
// for a piece of a reading, its replacements with a weight, in two groups
// (types 1 and 2).
#ifndef IME_DICT_CORRECT_DICT_H_
#define IME_DICT_CORRECT_DICT_H_

#include <map>
#include <string>
#include <vector>

struct CorrectorPair {
  int type = 0;      // 1 or 2
  std::string from;  // the piece of reading to replace
  std::string to;    // its replacement
  int value = 0;     // the weight (cost)
};

// Orders pairs by ascending value.
bool CPcompare(const CorrectorPair& a, const CorrectorPair& b);

class CorrectorDictionary {
 public:
  // The first call creates the dictionary and loads dir + "/correct.dat";
  // later calls return it unchanged.
  static CorrectorDictionary* GetInstance(const char* dir);
  // The dictionary, or null before the first GetInstance(dir).
  static CorrectorDictionary* GetInstance();
  static void FreeInstance();

  CorrectorDictionary() = default;
  virtual ~CorrectorDictionary() = default;
  CorrectorDictionary(const CorrectorDictionary&) = delete;
  CorrectorDictionary& operator=(const CorrectorDictionary&) = delete;

  // Adds the pairs of a scrambled file; a file that cannot be opened is
  // reported on stderr and adds nothing. Lines without four fields, or with
  // a number outside the int range, are skipped.
  void Load(const char* path);

  // For type 1 or 2, appends the pairs filed under that type and exactly
  // piece, in file order; true when there was one.
  bool GetCorrector(int type, const std::string& piece, std::vector<CorrectorPair>& out) const;

  // Replaces the contents with the given pairs.
  void InitForTest(const CorrectorPair* pairs, unsigned count);

 private:
  void File(const CorrectorPair& pair);

  // "1" + from for type 1, "2" + from for every other type.
  std::multimap<std::string, CorrectorPair> pairs_;
};

#endif  // IME_DICT_CORRECT_DICT_H_
