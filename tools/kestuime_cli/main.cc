// kestuime_cli: a line-oriented client of the engine library. It starts the
// engine on a system-dictionary directory and a user directory, then reads
// commands from standard input and prints the lists the engine returns.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ime/base/kanavo_shell_properties.h"
#include "ime/shell/kanavo_shell.h"

namespace {

using kanavoshell::CandidateInfo;
using kanavoshell::CandidateList;

// Term property of an added term when none is given: the system lexicon's general noun.
constexpr unsigned long kNounProperty = 464;

// Goes to standard output when help is asked for and to standard error when start-up arguments are
// lacking. A new command needs an entry here and also in the list of names in Client::Run that are
// not taken as romaji.
const char kUsage[] =
    "usage: kestuime_cli [--help] SYSDICT_DIR USER_DIR [SUBDICT_FILE...]\n"
    "\n"
    "Starts the engine, then reads one command a line from standard input\n"
    "(with a prompt when it is a terminal). A line of plain romaji converts it.\n"
    "USER_DIR (learning and custom terms) is created when it does not exist; while\n"
    "another process uses it, learning and edits fail (-1) and queries work.\n"
    "Every query has a romaji form and a kana form (name with -kana).\n"
    "\n"
    "Queries:\n"
    "  convert ROMAJI                    whole-input conversion\n"
    "  segment ROMAJI [GIVEN]            candidates of the first segment\n"
    "  change ROMAJI TYPED_POS           conversion split after TYPED_POS keys\n"
    "  immediate ROMAJI [PREV_READING PREV_TEXT [PREV_ID]]\n"
    "                                    candidates while typing\n"
    "  predict ROMAJI PRECEDING [CONTEXT_ID]\n"
    "                                    next-word prediction after PRECEDING\n"
    "  english TEXT                      English keyboard completions\n"
    "  (convert-kana, segment-kana, change-kana, immediate-kana and\n"
    "   predict-kana take kana in place of romaji)\n"
    "\n"
    "Learning:\n"
    "  learn READING WORD [PREV_READING PREV_WORD]\n"
    "                                    commit WORD (kana READING); its ids and\n"
    "                                    property come from the last list\n"
    "  learn-en READING WORD             the same for the English dictionary\n"
    "  forget READING WORD               delete a learned candidate\n"
    "  clear                             clear all learned data\n"
    "\n"
    "Custom dictionary (-en forms use the English one):\n"
    "  add READING WORD [PROPERTY]       add a term (property default 464, a noun)\n"
    "  remove READING WORD               delete a term\n"
    "  rename OLD_READING OLD_WORD NEW_READING NEW_WORD\n"
    "                                    change a term\n"
    "  terms                             list every term\n"
    "  (add-en, remove-en, rename-en, terms-en)\n"
    "\n"
    "Other:\n"
    "  version                           the library version\n"
    "  subdict FILE                      a sub-dictionary file's header\n"
    "  help                              this text\n"
    "  quit                              leave (end of input too)\n";

// Candidate properties a learned entry takes over from the last list.
struct Shown {
  // Print fills this struct by position, so the order of the fields matters. The word is a copy,
  // because the list it comes from is freed right afterwards.
  std::string word;
  uint16_t rid;
  uint16_t lid;
  uint32_t property;
};

// Carries the state that links one command to the next. Queries end in Print, which remembers the
// candidates shown; learn and forget then build their entries through Entry, which looks the word
// up among them. A learn therefore gets its ids only if the word was in the latest list.
class Client {
 public:
  explicit Client(std::string userDir) : userDir_(std::move(userDir)) {}

  // Runs one command line; false when the client should stop.
  bool Run(const std::string& line);

 private:
  // Takes over the list and frees it, so callers must not use it afterwards. Null is accepted.
  void Print(CandidateList* list);
  void Learn(const std::vector<std::string>& args, bool japanese);
  void Custom(const std::string& verb, const std::vector<std::string>& args, bool japanese);
  void SubDict(const std::string& path);
  candidate_info Entry(const std::string& reading, const std::string& word) const;

  std::string userDir_;
  // Replaced by each list that is printed, even one without candidates; a null list leaves it as
  // it was.
  std::vector<Shown> last_;
};

// Splits at any white space, including the '\r' of a CRLF line. There is no quoting, so a reading
// or word cannot contain a space.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// Parses a whole unsigned decimal number no larger than max.
bool ParseNumber(const std::string& s, unsigned long max, unsigned long* out) {
  // strtoul accepts a sign and turns "-1" into a huge value, so signs are refused first.
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 also reads hexadecimal and octal: "0x1d0" gives 464 and "010" gives 8. A property can
  // thus be typed in the form in which Print shows it.
  const unsigned long v = std::strtoul(s.c_str(), &end, 0);
  // errno reports a value too big for unsigned long, and the end pointer reports trailing
  // characters. On failure *out keeps its value.
  if (errno != 0 || *end != '\0' || v > max) return false;
  *out = v;
  return true;
}

// Encodes the text in the current locale's multibyte form, so it depends on the setlocale call in
// main.
std::string Wide(const wchar_t* s) {
  std::string out;
  std::mbstate_t state{};
  char buf[MB_LEN_MAX];
  for (; *s != L'\0'; ++s) {
    const size_t n = std::wcrtomb(buf, *s, &state);
    if (n == static_cast<size_t>(-1)) {
      out += '?';
      // After a failed conversion the state is unspecified, so it is reset before the next
      // character. One character that cannot be encoded costs one '?' and not the rest of the
      // text.
      state = std::mbstate_t{};
    } else {
      out.append(buf, n);
    }
  }
  return out;
}

// The array carries no length of its own; count must be the segment count of the same list. A
// missing array prints as "-".
void PrintEnds(const char* name, const int16_t* ends, int count) {
  std::cout << "  " << name << " ends:";
  if (ends == nullptr) {
    std::cout << " -\n";
    return;
  }
  for (int i = 0; i < count; ++i) std::cout << ' ' << ends[i];
  std::cout << '\n';
}

void Client::Print(CandidateList* list) {
  if (list == nullptr) {
    std::cout << "no list\n";
    return;
  }
  std::cout << "ret " << list->ret << ", " << list->candidateCount << " candidates (main "
            << list->mainCount << ", single kanji " << list->singleKanjiCount
            << ", person/place " << list->personPlaceCount << "), " << list->segmentCount
            << " segments\n";
  if (list->segmentCount > 0) {
    PrintEnds("typed", list->typedEnds, list->segmentCount);
    PrintEnds("kana", list->kanaEnds, list->segmentCount);
    PrintEnds("converted", list->convertedEnds, list->segmentCount);
  }
  // Cleared before the loop so that ids from an older list cannot reach a later learn or forget.
  last_.clear();
  for (int i = 0; i < list->candidateCount && list->candidates != nullptr; ++i) {
    const CandidateInfo& c = list->candidates[i];
    // A null pointer can neither be streamed nor turned into the std::string stored below, so it
    // becomes empty text.
    const char* word = c.word != nullptr ? c.word : "";
    // std::hex stays in force until it is undone, so std::dec follows at once; otherwise the cost
    // and all later numbers would come out in hexadecimal. setw affects only the index.
    std::cout << std::setw(3) << i << ' ' << word << "\treading "
              << (c.reading != nullptr ? c.reading : "") << " rid " << c.rid << " lid " << c.lid
              << " property 0x" << std::hex << c.property << std::dec << " cost " << c.cost;
    if (c.description != nullptr && c.description[0] != '\0') {
      std::cout << " | " << c.description;
    }
    std::cout << '\n';
    last_.push_back({word, c.rid, c.lid, c.property});
  }
  // c and word point into the list, so everything needed later has been copied to last_ by now.
  FreeCandidateList(list);
}

// Only the word is compared, not the reading, and the first match wins: if candidates 0 and 3
// share a word, the ids of 0 are used. Without a match the entry keeps the defaults of
// candidate_info.
candidate_info Client::Entry(const std::string& reading, const std::string& word) const {
  candidate_info e;
  e.reading = reading;
  e.value = word;
  for (const Shown& s : last_) {
    if (s.word == word) {
      e.rid = s.rid;
      e.lid = s.lid;
      e.property = s.property;
      break;
    }
  }
  return e;
}

void Client::Learn(const std::vector<std::string>& args, bool japanese) {
  // args[0] is the command itself, so the sizes 3 and 5 stand for one or two pairs of reading and
  // word.
  if (args.size() != 3 && args.size() != 5) {
    std::cerr << "usage: " << args[0] << " READING WORD [PREV_READING PREV_WORD]\n";
    return;
  }
  // With a single pair this default entry is passed on as the previous word.
  candidate_info previous;
  if (args.size() == 5) previous = Entry(args[3], args[4]);
  candidate_info current = Entry(args[1], args[2]);
  // The :: is required, because inside the class the plain name finds Client::Learn.
  const int r = ::Learn(previous, current, japanese);
  std::cout << "learn " << r << '\n';
}

// verb has lost its "-en" suffix, while args[0] is still the command as typed and is what the
// usage messages show.
void Client::Custom(const std::string& verb, const std::vector<std::string>& args,
                    bool japanese) {
  auto term = [](const std::string& reading, const std::string& word, uint32_t property) {
    CustomTerm t;
    t.reading = reading;
    t.word = word;
    t.termProperty = property;
    return t;
  };
  if (verb == "add") {
    // ParseNumber writes here only on success, and its UINT32_MAX limit makes the cast below
    // lossless.
    unsigned long property = kNounProperty;
    if ((args.size() != 3 && args.size() != 4) ||
        (args.size() == 4 && !ParseNumber(args[3], UINT32_MAX, &property))) {
      std::cerr << "usage: " << args[0] << " READING WORD [PROPERTY]\n";
      return;
    }
    const CustomTerm t = term(args[1], args[2], static_cast<uint32_t>(property));
    std::cout << "add " << CustomDictAdd(&t, japanese) << '\n';
  } else if (verb == "remove") {
    if (args.size() != 3) {
      std::cerr << "usage: " << args[0] << " READING WORD\n";
      return;
    }
    const std::vector<CustomTerm> terms{term(args[1], args[2], 0)};
    std::cout << "remove " << CustomDictDelete(terms, japanese) << '\n';
  } else if (verb == "rename") {
    if (args.size() != 5) {
      std::cerr << "usage: " << args[0] << " OLD_READING OLD_WORD NEW_READING NEW_WORD\n";
      return;
    }
    // The new term keeps the old one's property.
    std::vector<CustomTerm> all;
    GetAllCustomTerm(all, japanese);
    // Starts as a noun in case no stored term matches; the change is then still requested and its
    // result printed. When both reading and word match, the whole stored term is taken over, so
    // cost and time are carried along with the property.
    CustomTerm old = term(args[1], args[2], kNounProperty);
    for (const CustomTerm& t : all) {
      if (t.reading == old.reading && t.word == old.word) old = t;
    }
    CustomTerm renamed = old;
    renamed.reading = args[3];
    renamed.word = args[4];
    std::cout << "rename " << CustomDictChange(&old, &renamed, japanese) << '\n';
  } else {
    std::vector<CustomTerm> all;
    const int r = GetAllCustomTerm(all, japanese);
    std::cout << "terms " << r << ", " << all.size() << " terms\n";
    for (const CustomTerm& t : all) {
      std::cout << "  " << t.reading << '\t' << t.word << "\tproperty " << t.termProperty
                << " cost " << t.cost << " time " << t.timeStamp << '\n';
    }
  }
}

void Client::SubDict(const std::string& path) {
  // The outputs start out zeroed, so the line below has defined values to print even where the
  // call fills nothing in. The sizes passed must match the two arrays.
  unsigned char id = 0;
  wchar_t name[256] = {};
  wchar_t date[64] = {};
  unsigned int count = 0;
  const int r = SubDictGetDescription(path.c_str(), &id, name, 256, &count, date, 64);
  // The cast makes the id print as a number; an unsigned char would print as a character.
  std::cout << "subdict " << r << ": id " << static_cast<unsigned>(id) << ", name "
            << Wide(name) << ", " << count << " words, " << Wide(date) << '\n';
}

// The command word is reduced step by step before the dispatch: suffixes become the kana and
// japanese switches, a bare word becomes a convert command, and combinations that do not exist are
// refused. Mistakes in a command return true, so only quit or exit ends the session from here.
bool Client::Run(const std::string& line) {
  std::vector<std::string> args = Split(line);
  if (args.empty()) return true;
  std::string cmd = args[0];
  if (cmd == "quit" || cmd == "exit") return false;
  if (cmd == "help") {
    std::cout << kUsage;
    return true;
  }
  bool kana = false;
  const std::string kKana = "-kana";
  // Requires something in front of the suffix, so "-kana" alone is not cut down to an empty
  // command. "segment-kana" becomes "segment" with kana set.
  if (cmd.size() > kKana.size() && cmd.compare(cmd.size() - kKana.size(), kKana.size(), kKana) == 0) {
    kana = true;
    cmd.erase(cmd.size() - kKana.size());
  }
  bool japanese = true;
  const std::string kEn = "-en";
  // At most one suffix is removed, because this test is skipped once "-kana" was found.
  if (!kana && cmd.size() > kEn.size() && cmd.compare(cmd.size() - kEn.size(), kEn.size(), kEn) == 0) {
    japanese = false;
    cmd.erase(cmd.size() - kEn.size());
  }
  // A plain word is romaji to convert.
  if (args.size() == 1 && !kana && japanese &&
      line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-' \t\r") == std::string::npos &&
      cmd != "convert" && cmd != "segment" && cmd != "change" && cmd != "immediate" &&
      cmd != "predict" && cmd != "english" && cmd != "learn" && cmd != "forget" &&
      cmd != "clear" && cmd != "add" && cmd != "remove" && cmd != "rename" &&
      cmd != "terms" && cmd != "version" && cmd != "subdict") {
    // Turns "kyouto" into "convert kyouto", so the text sits in args[1] as for a typed convert. A
    // word containing capitals or digits does not get here and ends up as an unknown command.
    args.insert(args.begin(), "convert");
    cmd = "convert";
  }
  // These are the commands that have a kana form. "english" is left out, so "english-kana" is
  // refused below.
  const bool query = cmd == "convert" || cmd == "segment" || cmd == "change" ||
                     cmd == "immediate" || cmd == "predict";
  if (!japanese && cmd != "learn" && cmd != "add" && cmd != "remove" && cmd != "rename" &&
      cmd != "terms") {
    std::cerr << "unknown command: " << args[0] << " (try help)\n";
    return true;
  }
  if (kana && !query) {
    std::cerr << "unknown command: " << args[0] << " (try help)\n";
    return true;
  }
  if (query && args.size() < 2) {
    std::cerr << "usage: " << args[0] << " TEXT ...\n";
    return true;
  }
  // Points into args, so args must not change from here on; the insertion above has to come first.
  // len counts bytes, not characters, which matters for kana.
  const char* text = args.size() > 1 ? args[1].c_str() : "";
  const int len = static_cast<int>(args.size() > 1 ? args[1].size() : 0);

  // Each branch also tests the number of arguments. A known command with the wrong number falls
  // through to the messages at the end of the chain.
  if (cmd == "convert" && args.size() == 2) {
    Print(kana ? GetConvertedCandidateListKanaMode(text, len, 0)
               : GetConvertedCandidateList(text, len, 0));
  } else if (cmd == "segment" && args.size() <= 3) {
    // A null pointer stands for an omitted GIVEN.
    const char* given = args.size() == 3 ? args[2].c_str() : nullptr;
    Print(kana ? GetBunsetsuCandidateListKanaMode(text, len, given)
               : GetBunsetsuCandidateList(text, len, given));
  } else if (cmd == "change" && args.size() == 3) {
    unsigned long pos = 0;
    if (!ParseNumber(args[2], UINT_MAX, &pos)) {
      std::cerr << "bad typed position: " << args[2] << '\n';
      return true;
    }
    const unsigned p = static_cast<unsigned>(pos);
    Print(kana ? GetChangeBunsetsuCandidateListKanaMode(text, len, p)
               : GetChangeBunsetsuCandidateList(text, len, p));
  } else if (cmd == "immediate" && args.size() != 3 && args.size() <= 5) {
    // Three arguments are excluded above because the previous reading and text come as a pair.
    // Without them both are empty and the id is 0. The same text is passed twice to the engine
    // call.
    const std::string reading = args.size() >= 4 ? args[2] : "";
    const std::string previous = args.size() >= 4 ? args[3] : "";
    unsigned long id = 0;
    if (args.size() == 5 && !ParseNumber(args[4], 0xffff, &id)) {
      std::cerr << "bad previous id: " << args[4] << '\n';
      return true;
    }
    const int rl = static_cast<int>(reading.size());
    const int pl = static_cast<int>(previous.size());
    const unsigned short pid = static_cast<unsigned short>(id);
    Print(kana ? GetImmediateCandidateListKanaMode(text, len, text, len, reading.c_str(), rl,
                                                   previous.c_str(), pl, pid)
               : GetImmediateCandidateList(text, len, text, len, reading.c_str(), rl,
                                           previous.c_str(), pl, pid));
  } else if (cmd == "predict" && (args.size() == 3 || args.size() == 4)) {
    unsigned long id = 0;
    if (args.size() == 4 && !ParseNumber(args[3], 0xffff, &id)) {
      std::cerr << "bad context id: " << args[3] << '\n';
      return true;
    }
    const int pl = static_cast<int>(args[2].size());
    const unsigned short cid = static_cast<unsigned short>(id);
    Print(kana ? GetPredictCandidateListKanaMode(text, len, args[2].c_str(), pl, cid)
               : GetPredictCandidateList(text, len, args[2].c_str(), pl, cid));
  } else if (cmd == "english" && args.size() == 2) {
    Print(GetEngCandidateList(text, 0));
  } else if (cmd == "learn") {
    Learn(args, japanese);
  } else if (cmd == "forget" && args.size() == 3) {
    // The ids and property come from the latest list, as in Learn.
    candidate_info e = Entry(args[1], args[2]);
    std::cout << "forget " << DeleteCand(&e) << '\n';
  } else if (cmd == "clear" && args.size() == 1) {
    std::cout << "clear " << ClearUserHistory(userDir_.c_str()) << '\n';
  } else if (cmd == "add" || cmd == "remove" || cmd == "rename" || cmd == "terms") {
    Custom(cmd, args, japanese);
  } else if (cmd == "version" && args.size() == 1) {
    wchar_t version[64] = {};
    GetLibraryVersion(version, 64);
    std::cout << "version " << Wide(version) << '\n';
  } else if (cmd == "subdict" && args.size() == 2) {
    // Separates a known command with the wrong arguments from an unknown one. learn and the custom
    // dictionary verbs are absent because they print their own usage.
    SubDict(args[1]);
  } else if (query || cmd == "english" || cmd == "forget" || cmd == "clear" ||
             cmd == "version" || cmd == "subdict") {
    std::cerr << "wrong arguments for " << args[0] << " (try help)\n";
  } else {
    std::cerr << "unknown command: " << args[0] << " (try help)\n";
  }
  // Piped output is buffered, so without this a program driving the client could wait for an
  // answer before sending its next command.
  std::cout.flush();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any text is converted by Wide; in the default "C" locale Japanese characters
  // could not be encoded.
  std::setlocale(LC_ALL, "");
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 3) {
    std::cerr << kUsage;
    return 2;
  }
  // The sub-dictionary paths as a block of NUL-padded rows.
  size_t width = 1;
  // Every row is as wide as the longest path plus its NUL. Paths of 5 and 8 bytes give a width of
  // 9, a block of 18 bytes and a second row at offset 9.
  for (int i = 3; i < argc; ++i) width = std::max(width, std::strlen(argv[i]) + 1);
  const int subCount = argc - 3;
  std::vector<char> block(width * static_cast<size_t>(subCount), '\0');
  for (int i = 0; i < subCount; ++i) {
    // The terminator is not copied, since the block is already filled with NULs.
    std::memcpy(&block[width * static_cast<size_t>(i)], argv[i + 3], std::strlen(argv[i + 3]));
  }
  // The engine creates a missing user directory; say which happened.
  struct stat st;
  // Has to be looked up before the engine starts, because start-up may create the directory.
  const bool existed = stat(argv[2], &st) == 0;
  const int r = KanavoShellInitialize(argv[1], argv[2], subCount > 0 ? block.data() : nullptr,
                                      subCount, static_cast<int>(width));
  if (r != 0) {
    std::cerr << "kestuime_cli: engine start-up failed with " << r;
    // The extra text is added only if the directory was missing before and still is; other
    // failures show just the code.
    if (!existed && stat(argv[2], &st) != 0) {
      std::cerr << ": the user directory " << argv[2] << " does not exist and could not be created";
    }
    std::cerr << '\n';
    return 1;
  }
  if (!existed) std::cerr << "kestuime_cli: created the user directory " << argv[2] << '\n';
  // Prompts and the greeting depend on standard input, so scripted input yields only the results.
  const bool terminal = isatty(STDIN_FILENO) != 0;
  if (terminal) {
    std::cout << "Type romaji and press Enter to convert it; \"help\" lists the commands, "
                 "\"quit\" leaves.\n";
  }
  Client client(argv[2]);
  std::string line;
  while (true) {
    if (terminal) std::cout << "> " << std::flush;
    // End of input and quit both leave through the loop, so the engine is shut down either way.
    if (!std::getline(std::cin, line)) break;
    if (!client.Run(line)) break;
  }
  // Ends the line on which the last prompt was left standing when input ends without Enter.
  if (terminal) std::cout << '\n';
  KanavoShellFinalize();
  return 0;
}
