// lexicon_check: converts the sentences of a check set through the engine's
// exported interface and reports how many come out as expected, and whether
// the segment ends of the right ones fall at the marked phrase boundaries.
//
//   lexicon_check SYSDICT_DIR CHECKSET [MIN_SENTENCE_PCT [MIN_SEGMENT_PCT]]
//
// Check-set lines: READING<TAB>TEXT[<TAB>TEXT...]; '#' starts a comment line.
// A text with '|' between its phrases also checks the segment ends. Exit
// status 1 when an accuracy is below its minimum, 2 on bad usage or input.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ime/shell/kanavo_shell.h"

namespace {

// ReadCases stores a case only with a non-empty reading and at least one text, so main can use
// texts[0] without a check.
struct Case {
  int line = 0;
  std::string reading;
  std::vector<std::string> texts;  // with '|' where phrases end
};

// std::getline yields no last piece after a trailing separator: "a|" gives one piece, "a||b" gives
// three with an empty middle one, and an empty string gives none.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(s);
  while (std::getline(in, piece, sep)) out.push_back(piece);
  return out;
}

std::string Strip(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '|') out += c;
  }
  return out;
}

// Number of UTF-8 characters.
int Chars(const std::string& s) {
  int n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted, so a three-byte character adds
  // 1.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The phrase ends of a text marked with '|', in characters.
std::vector<int> MarkedEnds(const std::string& text) {
  // The running total after each piece is that phrase's end, so "ab|c" gives 2 and 3. The last
  // entry is the length of the whole text, and a closing '|' adds no entry.
  std::vector<int> ends;
  int n = 0;
  for (const std::string& piece : Split(text, '|')) {
    n += Chars(piece);
    ends.push_back(n);
  }
  return ends;
}

bool ReadCases(const char* path, std::vector<Case>* cases) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "lexicon_check: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so the number in an error or a miss matches the line in the
    // file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = Split(line, '\t');
    // A line that ends right after its tab splits into one field and is refused here as well.
    if (f.size() < 2 || f[0].empty()) {
      std::cerr << path << ":" << number << ": expected READING<TAB>TEXT\n";
      return false;
    }
    Case c;
    c.line = number;
    c.reading = f[0];
    c.texts.assign(f.begin() + 1, f.end());
    cases->push_back(c);
  }
  return true;
}

// Starts the engine with the dictionary loaders' progress lines on stderr
// sent to /dev/null.
int StartQuietly(const char* sysdict, const char* user) {
  // Text already buffered goes to the real stderr before the switch. The second flush, before the
  // restore, sends what the engine left in the buffer to /dev/null.
  std::fflush(stderr);
  // Keeps a second descriptor for the real stderr, because dup2 below replaces the first.
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  const int r = KanavoShellInitialize(sysdict, user, nullptr, 0, 0);
  std::fflush(stderr);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  if (null >= 0) close(null);
  return r;
}

// A whole of 0 counts as 100 percent, so a check set without marked sentences still meets any
// segment minimum.
double Percent(int part, int whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; }

bool ParsePercent(const char* s, double* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtod(s, &end);
  // Refuses an empty argument (end == s) and trailing text such as the sign in "95%". NaN fails
  // the range comparisons.
  return errno == 0 && end != s && *end == '\0' && *out >= 0 && *out <= 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: lexicon_check SYSDICT_DIR CHECKSET [MIN_SENTENCE_PCT "
                 "[MIN_SEGMENT_PCT]]\n"
                 "Converts each reading of CHECKSET (READING<TAB>TEXT[<TAB>TEXT...]) as a "
                 "whole input and\nprints the share of sentences converted to one of their "
                 "texts, the misses, and the share\nof right sentences marked with '|' whose "
                 "segment ends fall at the marks.\n";
    return 0;
  }
  // With a minimum of 0 no percentage can fall short, so leaving the arguments out gives a plain
  // report.
  double minSentences = 0, minSegments = 0;
  if (argc < 3 || argc > 5 || (argc >= 4 && !ParsePercent(argv[3], &minSentences)) ||
      (argc == 5 && !ParsePercent(argv[4], &minSegments))) {
    std::cerr << "usage: lexicon_check SYSDICT_DIR CHECKSET [MIN_SENTENCE_PCT "
                 "[MIN_SEGMENT_PCT]]\n";
    return 2;
  }
  std::vector<Case> cases;
  if (!ReadCases(argv[2], &cases)) return 2;
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the X's in place, so the path is built in a writable string, which then holds
  // the real directory name.
  std::string user = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                     "/lexicon_check.XXXXXX";
  if (mkdtemp(&user[0]) == nullptr) {
    std::cerr << "lexicon_check: cannot make a user directory: " << std::strerror(errno) << "\n";
    return 2;
  }
  const int r = StartQuietly(argv[1], user.c_str());
  if (r != 0) {
    std::cerr << "lexicon_check: engine start-up failed with " << r << "\n";
    return 2;
  }

  int right = 0, marked = 0, segmentsRight = 0;
  std::vector<std::string> misses, segmentMisses;
  for (const Case& c : cases) {
    // The length passed is in bytes, not characters.
    kanavoshell::CandidateList* list = GetConvertedCandidateListKanaMode(
        c.reading.c_str(), static_cast<int>(c.reading.size()), 0);
    std::string got;
    std::vector<int> ends;
    // A null list, an empty one or a null word leaves both got and ends empty, and the case then
    // goes through the same comparison as the others.
    if (list != nullptr && list->candidateCount > 0 && list->candidates[0].word != nullptr) {
      // The word and the ends are copied out here because the list is freed before they are
      // compared.
      got = list->candidates[0].word;
      for (int i = 0; i < list->segmentCount && list->convertedEnds != nullptr; ++i) {
        ends.push_back(list->convertedEnds[i]);
      }
    }
    FreeCandidateList(list);
    const std::string* match = nullptr;
    // The first text that matches wins, and its marks alone decide the segment check. If a
    // sentence is listed twice with different marks, the later one has no effect.
    for (const std::string& t : c.texts) {
      if (Strip(t) == got) {
        match = &t;
        break;
      }
    }
    std::ostringstream shown;
    shown << "  line " << c.line << ": " << c.reading << " -> " << got;
    if (match == nullptr) {
      shown << "   (expected " << Strip(c.texts[0]) << ")";
      misses.push_back(shown.str());
      continue;
    }
    ++right;
    // Right sentences without marks stay out of both segment counts, so they neither raise nor
    // lower that percentage.
    if (match->find('|') == std::string::npos) continue;
    ++marked;
    // Both the number of ends and each position must agree: for "ab|c" the engine has to report
    // exactly 2 and 3.
    if (ends == MarkedEnds(*match)) {
      ++segmentsRight;
    } else {
      std::ostringstream e;
      e << shown.str() << "   segment ends";
      for (int x : ends) e << ' ' << x;
      e << ", expected " << *match;
      segmentMisses.push_back(e.str());
    }
  }
  // The engine is shut down before its user directory is deleted.
  KanavoShellFinalize();
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, so a failed clean-up
  // leaves the exit status to the accuracies.
  std::filesystem::remove_all(user, ignored);  // the engine may have written user files

  const double sentencePct = Percent(right, static_cast<int>(cases.size()));
  const double segmentPct = Percent(segmentsRight, marked);
  std::printf("sentences: %d of %zu right (%.1f%%, minimum %.1f%%)\n", right, cases.size(),
              sentencePct, minSentences);
  for (const std::string& m : misses) std::printf("%s\n", m.c_str());
  std::printf("segments: %d of %d marked sentences right (%.1f%%, minimum %.1f%%)\n",
              segmentsRight, marked, segmentPct, minSegments);
  for (const std::string& m : segmentMisses) std::printf("%s\n", m.c_str());
  // The small margin keeps floating-point rounding from failing a percentage that equals its
  // minimum.
  return sentencePct + 1e-9 < minSentences || segmentPct + 1e-9 < minSegments ? 1 : 0;
}
