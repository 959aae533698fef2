// The natives of jp/kestu/ime/engine/KestuImeEngineJni: each converts its
// Java arguments, calls one shell function and converts the result back.
// Strings cross as UTF-16 on the Java side and UTF-8 on the shell side. No
// state is kept between calls; every JNI failure ends the call with -1 or
// null and a cleared exception.
#include <jni.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ime/base/candidate_info.h"
#include "ime/base/export.h"
#include "ime/dict/dictionary_utility.h"
#include "ime/jni/jni_marshal.h"
#include "ime/kernel/candidate_list.h"
#include "ime/shell/kanavo_shell.h"
#include "platform/android_log.h"

namespace {

const char kTag[] = "KestuIME";
// Class names in the slash form FindClass takes, without the L and ; that wrap a type inside a
// signature. They and the field names below must match the Java classes exactly, since a mismatch
// shows up only at run time as a failed lookup.
const char kEngineClass[] = "jp/kestu/ime/engine/KestuImeEngineJni";
const char kCandidateListClass[] = "jp/kestu/ime/engine/CandidateList";
const char kCandidateInfoClass[] = "jp/kestu/ime/engine/CandidateInfo";
const char kCustomTermClass[] = "jp/kestu/ime/engine/CustomTerm";
const char kLearnCandidateClass[] = "jp/kestu/ime/engine/LearnCandidate";
// Field signatures as GetFieldID takes them: an object type is wrapped in L and ;. A List field
// has this erased form whatever its element type is in Java.
const char kStringSig[] = "Ljava/lang/String;";
const char kListSig[] = "Ljava/util/List;";

#define LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, kTag, __VA_ARGS__)
#define LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define LOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)

// True (and the exception cleared) when a Java exception is pending.
bool Failed(JNIEnv* env) {
  // Nearly every JNI function is off limits while an exception is pending, so this is called after
  // each JNI step that can throw and before the next one. Because it clears the exception, the
  // Java caller sees only the -1 or null that follows.
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Owns one local reference.
template <typename T>
class LocalRef {
 public:
  // Takes over ref, which may be null. Local references otherwise live until the native returns
  // and their table is limited, so loops over Java elements depend on this class to free one per
  // round.
  LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ~LocalRef() {
    // DeleteLocalRef is among the few JNI functions allowed while an exception is pending, so this
    // destructor can run on every error path.
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
  }
  // A copy would delete the same reference twice.
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return ref_; }
  // Hands the reference to the caller and leaves this object empty, so the destructor no longer
  // deletes it. Needed for objects that are returned to Java or passed out through a pointer.
  T release() {
    T ref = ref_;
    ref_ = nullptr;
    return ref;
  }

 private:
  JNIEnv* env_;
  T ref_;
};

struct ListDeleter {
  // The list came from the shell, so it goes back through the shell's own function rather than
  // delete. unique_ptr does not call this for a null list.
  void operator()(kanavoshell::CandidateList* list) const { FreeCandidateList(list); }
};
using ListPtr = std::unique_ptr<kanavoshell::CandidateList, ListDeleter>;

// A Java string argument as UTF-8; null stays null.
class JavaText {
 public:
  // False when the characters could not be read.
  bool Read(JNIEnv* env, jstring s) {
    // Null is a successful read: text_ is empty and null_ is set, so a caller that must tell null
    // from "" asks null() or c_str().
    if (s == nullptr) {
      null_ = true;
      text_.clear();
      return true;
    }
    // The length counts UTF-16 units, so a character outside the basic plane counts as 2.
    const jsize n = env->GetStringLength(s);
    if (Failed(env)) return false;
    // The extra unit keeps the buffer non-empty for an empty string, so data() is a real pointer
    // even when n is 0.
    std::vector<jchar> units(static_cast<size_t>(n) + 1);
    // Copies the units out, so there is nothing to release afterwards. GetStringUTFChars would not
    // do here: it yields modified UTF-8, which writes a character outside the basic plane as two
    // 3-byte surrogates instead of one 4-byte sequence.
    env->GetStringRegion(s, 0, n, units.data());
    if (Failed(env)) return false;
    // The cast below reads jchar storage as uint16_t, which only works if both have the same size.
    static_assert(sizeof(jchar) == sizeof(uint16_t), "jchar is a UTF-16 unit");
    text_ = kestujni::Utf16ToUtf8(reinterpret_cast<const uint16_t*>(units.data()),
                                  static_cast<size_t>(n));
    null_ = false;
    return true;
  }

  bool null() const { return null_; }
  // Empty for a null Java string, so callers that need the difference must check null() first.
  const std::string& str() const { return text_; }
  // Null for a null Java string.
  const char* c_str() const { return null_ ? nullptr : text_.c_str(); }
  // For log lines.
  const char* shown() const { return null_ ? "(null)" : text_.c_str(); }
  // Length in UTF-8 bytes, to go with c_str(): a string of two hiragana gives 6, not 2. A null
  // string gives 0 beside a null pointer.
  int length() const { return static_cast<int>(text_.size()); }

 private:
  bool null_ = true;
  std::string text_;
};

// A Java string from UTF-8, built from UTF-16 units; null on failure.
jstring NewJavaString(JNIEnv* env, const std::vector<uint16_t>& units) {
  // Gives NewString a valid pointer when the vector is empty and its data() may be null. With
  // length 0 the unit itself is not read.
  static const jchar kNone = 0;
  const jchar* data = units.empty() ? &kNone : reinterpret_cast<const jchar*>(units.data());
  jstring s = env->NewString(data, static_cast<jsize>(units.size()));
  if (Failed(env)) return nullptr;
  return s;
}

// The result is a new local reference that the caller owns; callers here wrap it in a LocalRef.
// The exception is cleared on failure, so several lookups can follow each other and be checked
// together afterwards.
jclass FindClass(JNIEnv* env, const char* name) {
  jclass cls = env->FindClass(name);
  if (Failed(env) || cls == nullptr) {
    LOGE("unable to find class '%s'", name);
    return nullptr;
  }
  return cls;
}

// Field ids of one class; ok() is false when any was missing.
class Fields {
 public:
  // cls may be null after a failed FindClass; each Get then fails without touching JNI. The class
  // is borrowed, so its owner must outlive this object.
  Fields(JNIEnv* env, jclass cls) : env_(env), cls_(cls) {}
  // A failure is remembered in ok_ and its exception cleared, so a caller can fetch a whole row of
  // ids and test ok() once. No id may be used before that test, because a failed one is null.
  jfieldID Get(const char* name, const char* sig) {
    if (cls_ == nullptr) {
      ok_ = false;
      return nullptr;
    }
    jfieldID id = env_->GetFieldID(cls_, name, sig);
    if (Failed(env_) || id == nullptr) {
      LOGE("missing field '%s' %s", name, sig);
      ok_ = false;
      return nullptr;
    }
    return id;
  }
  bool ok() const { return ok_; }

 private:
  JNIEnv* env_;
  jclass cls_;
  bool ok_ = true;
};

// Reads a String field as UTF-8; null counts as empty. False on failure.
bool ReadStringField(JNIEnv* env, jobject obj, jfieldID id, std::string* out) {
  // obj must not be null, since GetObjectField does not check it; callers test their element
  // first. The string reference is freed on return, which keeps loops over large arrays within the
  // local reference table.
  LocalRef<jstring> s(env, static_cast<jstring>(env->GetObjectField(obj, id)));
  if (Failed(env)) return false;
  JavaText text;
  if (!text.Read(env, s.get())) return false;
  *out = text.str();
  return true;
}

// Empty units store an empty Java string, not null. Since NewJavaString returns null only on
// failure, null is enough to detect one here.
bool SetStringField(JNIEnv* env, jobject obj, jfieldID id, const std::vector<uint16_t>& units) {
  LocalRef<jstring> s(env, NewJavaString(env, units));
  if (s.get() == nullptr) return false;
  env->SetObjectField(obj, id, s.get());
  return !Failed(env);
}

// Runs the Java constructor without arguments, so fields it initialises are already set when the
// natives read them back.
jobject NewObject(JNIEnv* env, jclass cls) {
  jmethodID ctor = env->GetMethodID(cls, "<init>", "()V");
  if (Failed(env) || ctor == nullptr) return nullptr;
  jobject obj = env->NewObject(cls, ctor);
  if (Failed(env)) return nullptr;
  return obj;
}

// What the list conversion needs of java.util.List and Integer.
struct ListMethods {
  jmethodID add = nullptr;
  // Borrowed from a LocalRef in ConvertCandidateList2Jobject; this struct is valid only as long as
  // that reference lives.
  jclass integerClass = nullptr;
  jmethodID integerInit = nullptr;
};

bool AddToList(JNIEnv* env, const ListMethods& m, jobject list, jobject element) {
  // The boolean that add returns is not looked at; only an exception, such as one from an
  // unmodifiable list, counts as failure.
  env->CallBooleanMethod(list, m.add, element);
  return !Failed(env);
}

// Appends count values, widened to int, as Integer objects.
bool AddInt2List(JNIEnv* env, const ListMethods& m, jobject list, const int16_t* values,
                 int count) {
  // The list object has to exist already, made by the Java constructor; a null field is a failure
  // and not an empty list.
  if (list == nullptr) return false;
  // A null values array appends nothing and still succeeds, so a list without that kind of segment
  // ends keeps an untouched Java list.
  for (int i = 0; i < count && values != nullptr; ++i) {
    // Each Integer is freed at the end of its round; the Java list holds its own reference to it.
    LocalRef<jobject> boxed(env, env->NewObject(m.integerClass, m.integerInit,
                                                static_cast<jint>(values[i])));
    if (Failed(env) || boxed.get() == nullptr) return false;
    if (!AddToList(env, m, list, boxed.get())) return false;
  }
  return true;
}

// Field ids of CandidateInfo.
struct InfoFields {
  // Looked up once per list and shared by all its candidates, so the cost of the lookups does not
  // grow with their number. The field ids have no initial value and are set in
  // ConvertCandidateList2Jobject before the first use.
  jclass cls = nullptr;
  jmethodID ctor = nullptr;
  jfieldID word, hiragana, description, property, rid, lid, cost;
};

// kSkipped lets the loop go on with the next record, while kFailed gives up the whole list.
enum class InfoResult { kBuilt, kSkipped, kFailed };

// Builds one CandidateInfo; a record whose word shows nothing is skipped.
InfoResult ConvertCandidateInfo2Jobject(JNIEnv* env, const InfoFields& f,
                                        const kanavoshell::CandidateInfo* info, jobject* out) {
  *out = nullptr;
  if (info == nullptr) return InfoResult::kSkipped;
  // Converted before any Java object is made, so a skipped record costs no allocation and needs no
  // cleanup.
  const std::vector<uint16_t> word = kestujni::Utf8ToUtf16(info->word);
  if (word.empty()) return InfoResult::kSkipped;
  LocalRef<jobject> obj(env, env->NewObject(f.cls, f.ctor));
  if (Failed(env) || obj.get() == nullptr) return InfoResult::kFailed;
  // The reading goes through RomaToHira before it is stored in mHiragana. The null test comes
  // first because a null reading is to become an empty string.
  const std::string hiragana =
      info->reading == nullptr ? std::string() : DictionaryUtility::RomaToHira(info->reading);
  // The chain stops at the first failure, so no further JNI call is made after one. The
  // half-filled object is freed by its LocalRef.
  if (!SetStringField(env, obj.get(), f.word, word) ||
      !SetStringField(env, obj.get(), f.hiragana, kestujni::Utf8ToUtf16(hiragana)) ||
      !SetStringField(env, obj.get(), f.description,
                      kestujni::Utf8ToUtf16(info->description))) {
    return InfoResult::kFailed;
  }
  env->SetIntField(obj.get(), f.property, static_cast<jint>(info->property));
  env->SetIntField(obj.get(), f.rid, static_cast<jint>(info->rid));
  env->SetIntField(obj.get(), f.lid, static_cast<jint>(info->lid));
  env->SetIntField(obj.get(), f.cost, static_cast<jint>(info->cost));
  if (Failed(env)) return InfoResult::kFailed;
  *out = obj.release();
  // The caller now owns the reference in *out and must free it.
  return InfoResult::kBuilt;
}

// The Java CandidateList of a shell list, or null.
jobject ConvertCandidateList2Jobject(JNIEnv* env, const kanavoshell::CandidateList* list,
                                     int maximum) {
  // A null shell list becomes a null Java result, which Java can tell apart from a list object
  // that holds no candidates.
  if (list == nullptr) return nullptr;
  // These four references must outlive m and f below, which keep the bare class handles.
  LocalRef<jclass> listClass(env, FindClass(env, kCandidateListClass));
  LocalRef<jclass> infoClass(env, FindClass(env, kCandidateInfoClass));
  LocalRef<jclass> javaList(env, FindClass(env, "java/util/List"));
  LocalRef<jclass> integerClass(env, FindClass(env, "java/lang/Integer"));
  // One test covers all four lookups, as FindClass has already cleared and logged each failure.
  if (listClass.get() == nullptr || infoClass.get() == nullptr || javaList.get() == nullptr ||
      integerClass.get() == nullptr) {
    return nullptr;
  }
  ListMethods m;
  m.add = env->GetMethodID(javaList.get(), "add", "(Ljava/lang/Object;)Z");
  if (Failed(env) || m.add == nullptr) return nullptr;
  m.integerClass = integerClass.get();
  m.integerInit = env->GetMethodID(integerClass.get(), "<init>", "(I)V");
  if (Failed(env) || m.integerInit == nullptr) return nullptr;

  Fields lf(env, listClass.get());
  const jfieldID ret = lf.Get("mRet", "I");
  const jfieldID segmentNumber = lf.Get("mSegmentNumber", "I");
  const jfieldID candidates = lf.Get("mCandidates", kListSig);
  const jfieldID romajiSegments = lf.Get("mRomajiBunsetuSegments", kListSig);
  const jfieldID kanaSegments = lf.Get("mKanaBunsetuSegments", kListSig);
  const jfieldID kanjiSegments = lf.Get("mKanjiBunsetuSegments", kListSig);
  InfoFields f;
  f.cls = infoClass.get();
  Fields inf(env, infoClass.get());
  f.word = inf.Get("mWord", kStringSig);
  f.hiragana = inf.Get("mHiragana", kStringSig);
  f.description = inf.Get("mDescription", kStringSig);
  f.property = inf.Get("mProperty", "I");
  f.rid = inf.Get("mRid", "I");
  f.lid = inf.Get("mLid", "I");
  f.cost = inf.Get("mCost", "I");
  // Tested before any of the ids above is used; either class missing a single field ends the
  // conversion.
  if (!lf.ok() || !inf.ok()) return nullptr;
  f.ctor = env->GetMethodID(f.cls, "<init>", "()V");
  if (Failed(env) || f.ctor == nullptr) return nullptr;

  // The constructor of CandidateList must create its four List members: they are read back and
  // filled below, and a null one makes the call return null.
  LocalRef<jobject> result(env, NewObject(env, listClass.get()));
  if (result.get() == nullptr) return nullptr;

  // A negative count copies no segment ends, but mSegmentNumber still receives the raw value: with
  // segmentCount -1 the three lists stay empty and Java reads -1.
  const int segments = list->segmentCount > 0 ? list->segmentCount : 0;
  // Pairs each Java list with its shell array. All three are read for the same number of entries,
  // so each array that is not null must hold at least segmentCount values.
  const struct {
    jfieldID field;
    const int16_t* values;
  } segmentLists[] = {{romajiSegments, list->typedEnds},
                      {kanaSegments, list->kanaEnds},
                      {kanjiSegments, list->convertedEnds}};
  for (const auto& s : segmentLists) {
    LocalRef<jobject> target(env, env->GetObjectField(result.get(), s.field));
    if (Failed(env) || !AddInt2List(env, m, target.get(), s.values, segments)) return nullptr;
  }
  env->SetIntField(result.get(), ret, list->ret);
  env->SetIntField(result.get(), segmentNumber, list->segmentCount);
  if (Failed(env)) return nullptr;

  LocalRef<jobject> target(env, env->GetObjectField(result.get(), candidates));
  if (Failed(env) || target.get() == nullptr) return nullptr;
  // This bounds the records looked at, not the ones delivered. A skipped record uses up its place:
  // with n = 5 and one word that converts to nothing, Java gets 4 candidates.
  const int n = kestujni::CandidateCopyCount(maximum, list->candidateCount);
  // A null array ends the loop at once, and the result keeps an empty candidate list.
  for (int i = 0; i < n && list->candidates != nullptr; ++i) {
    jobject built = nullptr;
    const InfoResult r = ConvertCandidateInfo2Jobject(env, f, &list->candidates[i], &built);
    // No partial list is returned: result is freed by its LocalRef and Java gets null.
    if (r == InfoResult::kFailed) return nullptr;
    if (r == InfoResult::kSkipped) continue;
    // Freed each round after the Java list has taken its own reference, so a long candidate list
    // does not fill the local reference table.
    LocalRef<jobject> info(env, built);
    if (!AddToList(env, m, target.get(), info.get())) return nullptr;
  }
  return result.release();
}

// Runs body; a C++ exception from the engine ends the call with fallback.
template <typename R, typename F>
R Guarded(JNIEnv* env, const char* name, R fallback, F body) {
  // A C++ exception must not unwind into the VM's frames, so nothing may leave this function by
  // throwing. By the time a handler runs, the locals of body are destroyed, which has already
  // freed its Java references and any shell list.
  try {
    return body();
  } catch (const std::exception& e) {
    LOGE("%s failed: %s", name, e.what());
  } catch (...) {
    LOGE("%s failed", name);
  }
  // A Java exception may have been pending when the C++ one was thrown; it is cleared so that the
  // caller sees only the fallback.
  Failed(env);
  return fallback;
}

// The Java form of a query's list; frees the list.
jobject ToJava(JNIEnv* env, kanavoshell::CandidateList* raw, int maximum) {
  // Ownership is taken before the conversion starts, so the list is freed on success, on a JNI
  // failure and when the conversion throws.
  ListPtr list(raw);
  return ConvertCandidateList2Jobject(env, list.get(), maximum);
}

// A learned entry from a LearnCandidate: reading, value, prop, ids and the
// description as extra text.
bool ReadLearnCandidate(JNIEnv* env, jobject obj, candidate_info* out) {
  // Null is refused here because the field reads below need a real object.
  if (obj == nullptr) return false;
  // A failed lookup needs no test of its own: Fields accepts a null class and reports it through
  // ok().
  LocalRef<jclass> cls(env, FindClass(env, kLearnCandidateClass));
  Fields f(env, cls.get());
  const jfieldID reading = f.Get("reading", kStringSig);
  const jfieldID value = f.Get("value", kStringSig);
  const jfieldID description = f.Get("description", kStringSig);
  const jfieldID rid = f.Get("rid", "I");
  const jfieldID lid = f.Get("lid", "I");
  const jfieldID prop = f.Get("prop", "I");
  if (!f.ok()) return false;
  std::string r, v, d;
  if (!ReadStringField(env, obj, reading, &r) || !ReadStringField(env, obj, value, &v) ||
      !ReadStringField(env, obj, description, &d)) {
    return false;
  }
  // Both ids are cut to 16 bits when the entry is built: 65537 becomes 1 and -1 becomes 65535.
  // prop keeps its 32 bits and is only reinterpreted as unsigned.
  const jint ridValue = env->GetIntField(obj, rid);
  const jint lidValue = env->GetIntField(obj, lid);
  const jint propValue = env->GetIntField(obj, prop);
  if (Failed(env)) return false;
  *out = candidate_info(r, v, 0, 0, static_cast<unsigned>(propValue),
                        static_cast<unsigned short>(ridValue),
                        static_cast<unsigned short>(lidValue), d, nullptr, nullptr, nullptr,
                        nullptr);
  return true;
}

// Field ids of CustomTerm.
struct TermFields {
  jfieldID reading = nullptr;
  jfieldID word = nullptr;
};

// On false one or both ids in *out may be null, so they may be used only after a true result.
bool GetTermFields(JNIEnv* env, jclass cls, TermFields* out) {
  Fields f(env, cls);
  out->reading = f.Get("reading", kStringSig);
  out->word = f.Get("word", kStringSig);
  return f.ok();
}

// A custom term with reading and word; property, cost and time stamp 0.
bool ReadCustomTerm(JNIEnv* env, const TermFields& f, jobject obj, CustomTerm* out) {
  if (obj == nullptr) return false;
  // Filled as a local and copied at the end, so *out is unchanged when a read fails halfway.
  CustomTerm term;
  if (!ReadStringField(env, obj, f.reading, &term.reading) ||
      !ReadStringField(env, obj, f.word, &term.word)) {
    return false;
  }
  *out = term;
  return true;
}

// For a single term: looks up the class and its fields on each call. ReadCustomTerms does that
// once for the whole array and then calls the other overload.
bool ReadCustomTerm(JNIEnv* env, jobject obj, CustomTerm* out) {
  if (obj == nullptr) return false;
  LocalRef<jclass> cls(env, FindClass(env, kCustomTermClass));
  TermFields f;
  // The order matters: the ids must be proved present before the second call uses them.
  return GetTermFields(env, cls.get(), &f) && ReadCustomTerm(env, f, obj, out);
}

// Every element of a CustomTerm array; false for a null array or element.
bool ReadCustomTerms(JNIEnv* env, jobjectArray array, std::vector<CustomTerm>* out) {
  // A null array is an error while an empty one is a success with no terms, so callers can answer
  // the two differently.
  if (array == nullptr) return false;
  const jsize n = env->GetArrayLength(array);
  if (Failed(env)) return false;
  if (n == 0) return true;
  LocalRef<jclass> cls(env, FindClass(env, kCustomTermClass));
  TermFields f;
  if (!GetTermFields(env, cls.get(), &f)) return false;
  out->reserve(static_cast<size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    // Freed each round, since a user's dictionary can have more terms than the local reference
    // table has slots. A null element passes this line and is refused by ReadCustomTerm.
    LocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
    if (Failed(env)) return false;
    CustomTerm term;
    // One bad element fails the whole array. *out may then hold the elements before it, and the
    // callers drop it.
    if (!ReadCustomTerm(env, f, element.get(), &term)) return false;
    out->push_back(term);
  }
  return true;
}

// ---- natives ----

jint JniKanavoShellInitialize(JNIEnv* env, jobject, jstring sysDict, jstring userDict,
                              jstring subDicts, jint subDictCount, jint subDictRowWidth) {
  // The return type is spelled out so that the lambda and the fallback agree on jint; a result
  // from the shell is passed to Java unchanged, with 0 meaning success.
  return Guarded<jint>(env, "KanavoShellInitialize", -1, [&]() -> jint {
    JavaText sys, user, subs;
    if (!sys.Read(env, sysDict) || !user.Read(env, userDict) || !subs.Read(env, subDicts)) {
      return -1;
    }
    // shown() replaces c_str() here because %s must not be given a null pointer.
    LOGD("initialize shell, sysdict=%s, usrdict=%s, subdicts=%s, subdictnum=%d, "
         "maxsubdictcol=%d",
         sys.shown(), user.shown(), subs.shown(), subDictCount, subDictRowWidth);
    int r;
    // With no sub-dictionary string the count and width from Java go through as they came, next to
    // a null block.
    if (subs.null()) {
      r = KanavoShellInitialize(sys.c_str(), user.c_str(), nullptr, subDictCount,
                                subDictRowWidth);
    } else {
      // The string is first fitted to the row layout, and count and width are then taken from the
      // block, not from the Java arguments, so that they describe the bytes passed. The block has
      // to live until the shell call returns.
      const kestujni::SubDictBlock block =
          kestujni::FitSubDictBlock(subs.str(), subDictCount, subDictRowWidth);
      r = KanavoShellInitialize(sys.c_str(), user.c_str(), block.bytes.c_str(), block.count,
                                block.width);
    }
    if (r != 0) LOGE("initialize shell failed");
    return r;
  });
}

jint JniKanavoShellFinalize(JNIEnv* env, jobject) {
  return Guarded<jint>(env, "KanavoShellFinalize", -1, [&]() -> jint {
    LOGD("finalize shell");
    return KanavoShellFinalize();
  });
}

jint JniPrefetchData(JNIEnv* env, jobject) {
  return Guarded<jint>(env, "PrefetchData", -1, [&]() -> jint {
    LOGD("prefetch data");
    return PrefetchData();
  });
}

// The settings are fixed at start-up; the Java call changes nothing.
jint JniSetKanavoShellProperties(JNIEnv*, jobject, jboolean, jboolean, jboolean, jboolean,
                                 jboolean, jboolean, jboolean, jint, jint, jint, jint) {
  // Runs without Guarded because there is nothing here that can throw. The eleven parameters must
  // still match the signature in kMethods.
  return 0;
}

using ImmediateQuery = kanavoshell::CandidateList* (*)(const char*, int, const char*, int,
                                                       const char*, int, const char*, int,
                                                       unsigned short);

// Shared body of the two immediate queries, which differ only in the shell function and the name
// used in log lines. The four strings are passed in the order of the parameters, each with its
// byte length, and a null one as a null pointer with length 0. Of id only the low 16 bits are
// passed.
jobject Immediate(JNIEnv* env, const char* name, ImmediateQuery query, jstring s1,
                  jstring typed, jstring previousReading, jstring previousText, jint id,
                  jint maximum) {
  // The type is named because a bare nullptr fallback would be deduced as std::nullptr_t and not
  // as jobject.
  return Guarded<jobject>(env, name, nullptr, [&]() -> jobject {
    JavaText a, b, c, d;
    if (!a.Read(env, s1) || !b.Read(env, typed) || !c.Read(env, previousReading) ||
        !d.Read(env, previousText)) {
      return nullptr;
    }
    // The query runs while the argument is evaluated and the four texts stay alive until ToJava
    // returns, so the converted strings outlast both the query and the conversion of its list.
    return ToJava(env,
                  query(a.c_str(), a.length(), b.c_str(), b.length(), c.c_str(), c.length(),
                        d.c_str(), d.length(), static_cast<unsigned short>(id)),
                  maximum);
  });
}

jobject JniGetImmediateCandidate(JNIEnv* env, jobject, jstring s1, jstring typed,
                                 jstring previousReading, jstring previousText, jint id,
                                 jint maximum) {
  return Immediate(env, "GetImmediateCandidate", GetImmediateCandidateList, s1, typed,
                   previousReading, previousText, id, maximum);
}

jobject JniGetImmediateCandidateKanaMode(JNIEnv* env, jobject, jstring s1, jstring typed,
                                         jstring previousReading, jstring previousText,
                                         jint id, jint maximum) {
  return Immediate(env, "GetImmediateCandidateKanaMode", GetImmediateCandidateListKanaMode,
                   s1, typed, previousReading, previousText, id, maximum);
}

using BunsetsuQuery = kanavoshell::CandidateList* (*)(const char*, int, const char*);

// Shared body of the two bunsetsu queries. Only the first string has its length passed along; the
// second is given as a zero-terminated string alone.
jobject Bunsetsu(JNIEnv* env, const char* name, BunsetsuQuery query, jstring s1,
                 jstring given, jint maximum) {
  return Guarded<jobject>(env, name, nullptr, [&]() -> jobject {
    JavaText a, b;
    if (!a.Read(env, s1) || !b.Read(env, given)) return nullptr;
    return ToJava(env, query(a.c_str(), a.length(), b.c_str()), maximum);
  });
}

jobject JniGetBunsetsuCandidate(JNIEnv* env, jobject, jstring s1, jstring given,
                                jint maximum) {
  return Bunsetsu(env, "GetBunsetsuCandidate", GetBunsetsuCandidateList, s1, given, maximum);
}

jobject JniGetBunsetsuCandidateKanaMode(JNIEnv* env, jobject, jstring s1, jstring given,
                                        jint maximum) {
  return Bunsetsu(env, "GetBunsetsuCandidateKanaMode", GetBunsetsuCandidateListKanaMode, s1,
                  given, maximum);
}

using PredictQuery = kanavoshell::CandidateList* (*)(const char*, int, const char*, int,
                                                     unsigned short);

// Shared body of the two prediction queries. Both strings carry their byte lengths, and contextId
// is reduced to its low 16 bits: 65536 arrives as 0.
jobject Predict(JNIEnv* env, const char* name, PredictQuery query, jstring s1,
                jstring precedingText, jint contextId, jint maximum) {
  return Guarded<jobject>(env, name, nullptr, [&]() -> jobject {
    JavaText a, b;
    if (!a.Read(env, s1) || !b.Read(env, precedingText)) return nullptr;
    return ToJava(env,
                  query(a.c_str(), a.length(), b.c_str(), b.length(),
                        static_cast<unsigned short>(contextId)),
                  maximum);
  });
}

jobject JniGetPredictCandidate(JNIEnv* env, jobject, jstring s1, jstring precedingText,
                               jint contextId, jint maximum) {
  return Predict(env, "GetPredictCandidate", GetPredictCandidateList, s1, precedingText,
                 contextId, maximum);
}

jobject JniGetPredictCandidateKanaMode(JNIEnv* env, jobject, jstring s1, jstring precedingText,
                                       jint contextId, jint maximum) {
  return Predict(env, "GetPredictCandidateKanaMode", GetPredictCandidateListKanaMode, s1,
                 precedingText, contextId, maximum);
}

jobject JniGetEngCandidateList(JNIEnv* env, jobject, jstring text, jint unused, jint maximum) {
  return Guarded<jobject>(env, "GetEngCandidateList", nullptr, [&]() -> jobject {
    JavaText a;
    if (!a.Read(env, text)) return nullptr;
    // The parameter called unused is in fact handed to the shell as its second argument, so its
    // value must not be changed lightly. No string length is passed.
    return ToJava(env, GetEngCandidateList(a.c_str(), unused), maximum);
  });
}

using PositionQuery = kanavoshell::CandidateList* (*)(const char*, int, unsigned int);

// Shared body of four natives. The number stands before the string in the Java signature but is
// the last argument of the query, and it is passed as unsigned, so -1 arrives as 4294967295.
jobject Positioned(JNIEnv* env, const char* name, PositionQuery query, jint value, jstring s,
                   jint maximum) {
  return Guarded<jobject>(env, name, nullptr, [&]() -> jobject {
    JavaText a;
    if (!a.Read(env, s)) return nullptr;
    return ToJava(env, query(a.c_str(), a.length(), static_cast<unsigned int>(value)),
                  maximum);
  });
}

// The number is forwarded to the shell like the position of the natives below, in spite of its
// name.
jobject JniConvert(JNIEnv* env, jobject, jint unused, jstring s, jint maximum) {
  return Positioned(env, "Convert", GetConvertedCandidateList, unused, s, maximum);
}

jobject JniConvertKanaMode(JNIEnv* env, jobject, jint unused, jstring s, jint maximum) {
  return Positioned(env, "ConvertKanaMode", GetConvertedCandidateListKanaMode, unused, s,
                    maximum);
}

jobject JniGetChangeBunsetsuCandidate(JNIEnv* env, jobject, jint typedPosition, jstring s,
                                      jint maximum) {
  return Positioned(env, "GetChangeBunsetsuCandidate", GetChangeBunsetsuCandidateList,
                    typedPosition, s, maximum);
}

jobject JniGetChangeBunsetsuCandidateKanaMode(JNIEnv* env, jobject, jint typedPosition,
                                              jstring s, jint maximum) {
  return Positioned(env, "GetChangeBunsetsuCandidateKanaMode",
                    GetChangeBunsetsuCandidateListKanaMode, typedPosition, s, maximum);
}

jint JniLearn(JNIEnv* env, jobject, jobject previous, jobject current, jboolean japanese) {
  return Guarded<jint>(env, "Learn", -1, [&]() -> jint {
    candidate_info first, second;
    // Both entries are read before Learn is called, so a null or unreadable one returns -1 with
    // nothing learned. The order, previous then current, is kept in the call.
    if (!ReadLearnCandidate(env, previous, &first) ||
        !ReadLearnCandidate(env, current, &second)) {
      return -1;
    }
    return Learn(first, second, kestujni::IsJavaTrue(japanese));
  });
}

// The import's view of one LearnCandidate element.
struct LearnFields {
  // The ids have no initial value; they are used only after f.ok() has confirmed each lookup.
  jfieldID reading, value, description, preReading, preValue, rid, lid, type;
};

jint JniImportFromSqlite(JNIEnv* env, jobject, jobjectArray array, jstring userDir) {
  return Guarded<jint>(env, "ImportFromSqlite", -1, [&]() -> jint {
    // The array is judged before the directory: null gives -1, and an empty one gives 0 even when
    // userDir is null.
    if (array == nullptr) return -1;
    const jsize n = env->GetArrayLength(array);
    if (Failed(env)) return -1;
    if (n == 0) return 0;
    JavaText dir;
    // A null directory is refused here, whereas ClearUserHistory hands a null on to the shell.
    if (!dir.Read(env, userDir) || dir.null()) return -1;
    LocalRef<jclass> cls(env, FindClass(env, kLearnCandidateClass));
    Fields f(env, cls.get());
    LearnFields lf;
    lf.reading = f.Get("reading", kStringSig);
    lf.value = f.Get("value", kStringSig);
    lf.description = f.Get("description", kStringSig);
    lf.preReading = f.Get("pre_reading", kStringSig);
    lf.preValue = f.Get("pre_value", kStringSig);
    lf.rid = f.Get("rid", "I");
    lf.lid = f.Get("lid", "I");
    lf.type = f.Get("type", "I");
    if (!f.ok()) return -1;

    // The elements are sorted by type into four lists and imported only after the last one was
    // read. A failure on any element therefore returns -1 before the shell has been called at all.
    std::vector<candidate_info> japanese, english;
    std::vector<CustomTerm> japaneseTerms, englishTerms;
    for (jsize i = 0; i < n; ++i) {
      LocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
      if (Failed(env) || element.get() == nullptr) return -1;
      const jint type = env->GetIntField(element.get(), lf.type);
      if (Failed(env)) return -1;
      // Other types are passed over without failing the import. They still count in the index, so
      // the positions after them do not shift.
      if (type < 1 || type > 4) continue;
      // The 1-based place in the array stands in for a time stamp, so later elements count as
      // newer and 0 is not used. With types 1, 9, 3 the first entry gets 1, the second is skipped
      // and the third gets 3.
      const unsigned long long position = static_cast<unsigned long long>(i) + 1;
      std::string reading, value;
      if (!ReadStringField(env, element.get(), lf.reading, &reading) ||
          !ReadStringField(env, element.get(), lf.value, &value)) {
        return -1;
      }
      // Types 3 and 4 are custom terms and need only reading, value and position, so their other
      // fields are not read.
      if (type == 3 || type == 4) {
        CustomTerm term;
        term.reading = reading;
        term.word = value;
        term.timeStamp = position;
        (type == 3 ? japaneseTerms : englishTerms).push_back(term);
        continue;
      }
      std::string description;
      if (!ReadStringField(env, element.get(), lf.description, &description)) return -1;
      const jint rid = env->GetIntField(element.get(), lf.rid);
      const jint lid = env->GetIntField(element.get(), lf.lid);
      if (Failed(env)) return -1;
      // Type 1 also carries one neighbouring entry, read from pre_reading and pre_value and passed
      // as two vectors of one element each. Type 2 passes null for both.
      if (type == 1) {
        std::vector<std::string> nextReadings(1), nextValues(1);
        if (!ReadStringField(env, element.get(), lf.preReading, &nextReadings[0]) ||
            !ReadStringField(env, element.get(), lf.preValue, &nextValues[0])) {
          return -1;
        }
        japanese.emplace_back(reading, value, 0, position, 0, static_cast<unsigned short>(rid),
                              static_cast<unsigned short>(lid), description, nullptr, nullptr,
                              &nextReadings, &nextValues);
      } else {
        english.emplace_back(reading, value, 0, position, 0, static_cast<unsigned short>(rid),
                             static_cast<unsigned short>(lid), description, nullptr, nullptr,
                             nullptr, nullptr);
      }
    }
    // All three calls are made even when their lists are empty. The flag of ImportCustom separates
    // the type 3 terms (true) from the type 4 terms (false).
    ImportLearnDictFromSqlite(japanese, english, dir.str());
    ImportCustom(japaneseTerms, dir.str(), true);
    ImportCustom(englishTerms, dir.str(), false);
    return 0;
  });
}

jint JniDeleteCand(JNIEnv* env, jobject, jstring reading, jstring value) {
  return Guarded<jint>(env, "DeleteCand", -1, [&]() -> jint {
    JavaText r, v;
    if (!r.Read(env, reading) || !v.Read(env, value)) return -1;
    candidate_info entry;
    // str() turns a null argument into an empty string, so the shell cannot tell the two apart
    // here.
    entry.reading = r.str();
    entry.value = v.str();
    return DeleteCand(&entry);
  });
}

jint JniClearUserHistory(JNIEnv* env, jobject, jstring userDir) {
  return Guarded<jint>(env, "ClearUserHistory", -1, [&]() -> jint {
    JavaText dir;
    if (!dir.Read(env, userDir)) return -1;
    // c_str() keeps null as null, so a missing directory reaches the shell as a null pointer and
    // not as an empty path.
    return ClearUserHistory(dir.c_str());
  });
}

jobjectArray JniGetAllCustomTerm(JNIEnv* env, jobject, jboolean japanese) {
  return Guarded<jobjectArray>(env, "GetAllCustomTerm", nullptr, [&]() -> jobjectArray {
    std::vector<CustomTerm> terms;
    GetAllCustomTerm(terms, kestujni::IsJavaTrue(japanese));
    LocalRef<jclass> cls(env, FindClass(env, kCustomTermClass));
    if (cls.get() == nullptr) return nullptr;
    TermFields f;
    if (!GetTermFields(env, cls.get(), &f)) return nullptr;
    jmethodID ctor = env->GetMethodID(cls.get(), "<init>", "()V");
    if (Failed(env) || ctor == nullptr) return nullptr;
    // Sized for all terms and filled with null at first. With no terms Java gets an array of
    // length 0, not null.
    LocalRef<jobjectArray> array(
        env, env->NewObjectArray(static_cast<jsize>(terms.size()), cls.get(), nullptr));
    if (Failed(env) || array.get() == nullptr) return nullptr;
    for (size_t i = 0; i < terms.size(); ++i) {
      const std::vector<uint16_t> reading = kestujni::Utf8ToUtf16(terms[i].reading);
      const std::vector<uint16_t> word = kestujni::Utf8ToUtf16(terms[i].word);
      // A term without a visible reading or word is left out, but its slot stays null because the
      // array cannot shrink: of three terms with an empty second one, Java gets the first, null
      // and the third. Java code must expect such gaps.
      if (reading.empty() || word.empty()) continue;
      LocalRef<jobject> obj(env, env->NewObject(cls.get(), ctor));
      if (Failed(env) || obj.get() == nullptr) return nullptr;
      if (!SetStringField(env, obj.get(), f.reading, reading) ||
          !SetStringField(env, obj.get(), f.word, word)) {
        return nullptr;
      }
      // Index i is the term's own index, which keeps the shell's order. The array holds its own
      // reference, so obj can be freed at the end of the round.
      env->SetObjectArrayElement(array.get(), static_cast<jsize>(i), obj.get());
      if (Failed(env)) return nullptr;
    }
    return array.release();
  });
}

jint JniCustomDictAddArray(JNIEnv* env, jobject, jobjectArray array, jboolean japanese) {
  return Guarded<jint>(env, "CustomDictAddArray", -1, [&]() -> jint {
    std::vector<CustomTerm> terms;
    if (!ReadCustomTerms(env, array, &terms)) return -1;
    // An empty array is answered with 0 without calling the shell, while CustomDictDelete passes
    // an empty list on.
    if (terms.empty()) return 0;
    return CustomDictAddArray(terms, kestujni::IsJavaTrue(japanese));
  });
}

jint JniCustomDictAdd(JNIEnv* env, jobject, jobject term, jboolean japanese) {
  return Guarded<jint>(env, "CustomDictAdd", -1, [&]() -> jint {
    CustomTerm t;
    if (!ReadCustomTerm(env, term, &t)) return -1;
    // The shell gets the address of a local, which is valid only until this call returns.
    return CustomDictAdd(&t, kestujni::IsJavaTrue(japanese));
  });
}

jint JniCustomDictDelete(JNIEnv* env, jobject, jobjectArray array, jboolean japanese) {
  return Guarded<jint>(env, "CustomDictDelete", -1, [&]() -> jint {
    std::vector<CustomTerm> terms;
    if (!ReadCustomTerms(env, array, &terms)) return -1;
    return CustomDictDelete(terms, kestujni::IsJavaTrue(japanese));
  });
}

jint JniCustomDictChange(JNIEnv* env, jobject, jobject oldTerm, jobject newTerm,
                         jboolean japanese) {
  return Guarded<jint>(env, "CustomDictChange", -1, [&]() -> jint {
    CustomTerm before, after;
    // Both terms must be readable before the shell is asked to change anything; a null on either
    // side gives -1.
    if (!ReadCustomTerm(env, oldTerm, &before) || !ReadCustomTerm(env, newTerm, &after)) {
      return -1;
    }
    return CustomDictChange(&before, &after, kestujni::IsJavaTrue(japanese));
  });
}

// Closes the parameter list and names the return type. Adjacent literals join, so
// "(Ljava/lang/String;II" LIST_RESULT becomes one complete method signature.
#define LIST_RESULT ")Ljp/kestu/ime/engine/CandidateList;"
#define NATIVE(name, sig, fn) {const_cast<char*>(name), const_cast<char*>(sig), \
                               reinterpret_cast<void*>(fn)}

// Binds each native by name and signature, so the functions need no exported Java_ names and can
// stay in the unnamed namespace. An entry without an exact match among the native methods of the
// Java class makes RegisterNatives fail, and with it the loading of the library.
const JNINativeMethod kMethods[] = {
    NATIVE("KanavoShellInitialize", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II)I",
           JniKanavoShellInitialize),
    NATIVE("KanavoShellFinalize", "()I", JniKanavoShellFinalize),
    NATIVE("PrefetchData", "()I", JniPrefetchData),
    NATIVE("SetKanavoShellProperties", "(ZZZZZZZIIII)I", JniSetKanavoShellProperties),
    NATIVE("GetImmediateCandidate",
           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II"
           LIST_RESULT, JniGetImmediateCandidate),
    NATIVE("GetImmediateCandidateKanaMode",
           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II"
           LIST_RESULT, JniGetImmediateCandidateKanaMode),
    NATIVE("GetBunsetsuCandidate", "(Ljava/lang/String;Ljava/lang/String;I" LIST_RESULT,
           JniGetBunsetsuCandidate),
    NATIVE("GetBunsetsuCandidateKanaMode", "(Ljava/lang/String;Ljava/lang/String;I" LIST_RESULT,
           JniGetBunsetsuCandidateKanaMode),
    NATIVE("GetPredictCandidate", "(Ljava/lang/String;Ljava/lang/String;II" LIST_RESULT,
           JniGetPredictCandidate),
    NATIVE("GetPredictCandidateKanaMode", "(Ljava/lang/String;Ljava/lang/String;II" LIST_RESULT,
           JniGetPredictCandidateKanaMode),
    NATIVE("GetEngCandidateList", "(Ljava/lang/String;II" LIST_RESULT, JniGetEngCandidateList),
    NATIVE("Convert", "(ILjava/lang/String;I" LIST_RESULT, JniConvert),
    NATIVE("ConvertKanaMode", "(ILjava/lang/String;I" LIST_RESULT, JniConvertKanaMode),
    NATIVE("GetChangeBunsetsuCandidate", "(ILjava/lang/String;I" LIST_RESULT,
           JniGetChangeBunsetsuCandidate),
    NATIVE("GetChangeBunsetsuCandidateKanaMode", "(ILjava/lang/String;I" LIST_RESULT,
           JniGetChangeBunsetsuCandidateKanaMode),
    NATIVE("Learn",
           "(Ljp/kestu/ime/engine/LearnCandidate;Ljp/kestu/ime/engine/LearnCandidate;Z)I",
           JniLearn),
    NATIVE("ImportFromSqlite", "([Ljp/kestu/ime/engine/LearnCandidate;Ljava/lang/String;)I",
           JniImportFromSqlite),
    NATIVE("DeleteCand", "(Ljava/lang/String;Ljava/lang/String;)I", JniDeleteCand),
    NATIVE("ClearUserHistory", "(Ljava/lang/String;)I", JniClearUserHistory),
    NATIVE("GetAllCustomTerm", "(Z)[Ljp/kestu/ime/engine/CustomTerm;", JniGetAllCustomTerm),
    NATIVE("CustomDictAddArray", "([Ljp/kestu/ime/engine/CustomTerm;Z)I",
           JniCustomDictAddArray),
    NATIVE("CustomDictAdd", "(Ljp/kestu/ime/engine/CustomTerm;Z)I", JniCustomDictAdd),
    NATIVE("CustomDictDelete", "([Ljp/kestu/ime/engine/CustomTerm;Z)I", JniCustomDictDelete),
    NATIVE("CustomDictChange",
           "(Ljp/kestu/ime/engine/CustomTerm;Ljp/kestu/ime/engine/CustomTerm;Z)I",
           JniCustomDictChange),
};

#undef NATIVE
#undef LIST_RESULT

// Stops the build when an entry is added or lost without this number being changed too.
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == 24, "24 natives");

}  // namespace

// The VM finds this function by its name when the library is loaded, so it needs C linkage and
// must be exported. Returning -1, which is no valid JNI version, makes the load fail in Java.
extern "C" KESTU_EXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  LOGI("JNI_OnLoad!");
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK || env == nullptr) {
    return -1;
  }
  // During JNI_OnLoad, FindClass uses the class loader that is loading the library, so the
  // application's own class can be found here.
  jclass cls = env->FindClass(kEngineClass);
  if (Failed(env) || cls == nullptr) {
    LOGE("Native registration unable to find class '%s'", kEngineClass);
    return -1;
  }
  const jint r = env->RegisterNatives(cls, kMethods,
                                      static_cast<jint>(sizeof(kMethods) / sizeof(kMethods[0])));
  // Failed comes first so that it runs in any case and clears a pending exception before the calls
  // below. A negative result counts as failure even without an exception.
  const bool failed = Failed(env) || r < 0;
  env->DeleteLocalRef(cls);
  if (failed) {
    LOGE("RegisterNatives failed for '%s'", kEngineClass);
    return -1;
  }
  // The VM requires the JNI version the library needs; it is the same one asked of GetEnv above.
  return JNI_VERSION_1_4;
}
