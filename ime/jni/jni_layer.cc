// JNI entry of the engine library.
#include <jni.h>

#include "ime/base/export.h"

// Stand-in until the JNI layer registers its natives: accepts the VM.
extern "C" KESTU_EXPORT jint JNI_OnLoad(JavaVM* /*vm*/, void* /*reserved*/) {
  return JNI_VERSION_1_4;
}
