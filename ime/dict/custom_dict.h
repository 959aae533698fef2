// The user's own dictionary of (reading, word) terms, one Japanese and one
// English instance, each kept in its file in the user directory. Every
// edit rewrites the whole file; an edit whose file cannot be written is
// undone, so memory and file always agree. A file that exists but cannot
// be read is never rewritten: edits fail until a load succeeds.
#ifndef IME_DICT_CUSTOM_DICT_H_
#define IME_DICT_CUSTOM_DICT_H_

#include <map>
#include <string>
#include <vector>

#include "ime/base/candidate_info.h"

class Word;

class CustomDictionary {
 public:
  typedef std::map<std::string, std::vector<CustomTerm>> TermMap;

  // Longest reading and word that an edit accepts, in characters.
  static constexpr unsigned kMaxTermChars = 80;

  explicit CustomDictionary(bool japanese);
  virtual ~CustomDictionary();
  CustomDictionary(const CustomDictionary&) = delete;
  CustomDictionary& operator=(const CustomDictionary&) = delete;

  // The process-wide instances; the first call with a directory loads it.
  static CustomDictionary* GetInstance(const char* dir);
  static CustomDictionary* GetInstance();
  static CustomDictionary* GetEnglishCustomDictInstance(const char* dir);
  static CustomDictionary* GetEnglishCustomDictInstance();
  static void FreeInstance();

  // (Re)reads the file of dir; a missing or foreign file gives no terms.
  // A foreign or damaged file is copied to "<file>.damaged" before the
  // first edit replaces it.
  void Load(const char* dir);
  // The file of the directory exists but could not be read.
  bool LoadFailed() const { return loadFailed_; }

  // 1 when the last accepted term was added, 0 when it was present or
  // nothing was accepted, -1 when the file could not be written or read
  // (the dictionary is then unchanged). An edit after a failed load first
  // tries the load again.
  int Add(const std::vector<CustomTerm>& terms);
  // 0, or -1 when the file could not be written (nothing deleted).
  int Delete(const std::vector<CustomTerm>& terms);
  // 1 when newTerm was added, 0 when not (a term that Add would refuse
  // changes nothing), -1 when the file could not be written.
  int Change(const CustomTerm& oldTerm, const CustomTerm& newTerm);

  // Appends every term in reading order; sorted sorts the whole of out.
  void GetAllCustomTerm(std::vector<CustomTerm>& out, bool sorted) const;
  void LookupExact(const std::string& reading, std::vector<CustomTerm>& out) const;
  void LookupPredictive(const std::string& prefix, std::vector<CustomTerm>& out) const;
  // Pooled words for the abbreviations (detail class 0x17000) of reading;
  // a limit of 0 is no limit.
  void LookupAbbreviationWord(const std::string& reading, std::vector<Word*>& out,
                              unsigned limit) const;

  bool IsExist(const CustomTerm& term) const;
  // 1 added, 0 already present.
  int AddToMap(const CustomTerm& term);
  void DeleteFromMap(const CustomTerm& term);
  // 0, or -1 when the file could not be written or was not read (old file
  // kept).
  int SyncToFile();
  void clear();

  // Whether an edit may take the term: each text at most kMaxTermChars
  // characters, valid UTF-8, and no line feed or NUL.
  static bool IsAcceptable(const CustomTerm& term);

  const std::string& Directory() const { return dir_; }

 private:
  void GetExactWord(const std::string& reading, std::vector<CustomTerm>& out) const;
  void GetPredictWord(const std::string& prefix, std::vector<CustomTerm>& out) const;
  void GetAbbreviationWord(const std::string& reading, std::vector<Word*>& out,
                           unsigned limit) const;
  // Whether edits may go on: loads again after a failed load.
  bool Editable();

  TermMap terms_;
  std::string dir_;
  bool japanese_;
  bool loadFailed_ = false;
  // The file on disk is foreign or damaged; kept aside before a rewrite.
  bool setAside_ = false;
};

#endif  // IME_DICT_CUSTOM_DICT_H_
