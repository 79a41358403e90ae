// openclient/thread_scratch.h — a scratch object of each thread's own, for
// routines that reuse a buffer from call to call instead of allocating one.
//
// Not a thread_local object: the MinGW runtime frees a thread's thread_local
// storage before it runs the destructors of the objects in it, so a
// destructor that ran at the end of a thread read freed memory and freed
// whatever pointer it found there (a heap corruption, now and then a crash,
// whenever threads that called these routines ended). The object lives on
// the heap instead, and the thread key's destructor deletes it: the key's
// value is kept by the threads library itself, not in thread_local storage.
#pragma once
#include <pthread.h>

namespace oc {

// Declare one per use, as a function's static: each has its own object.
template <class T>
class ThreadScratch {
public:
    ThreadScratch() { pthread_key_create(&FKey, [](void* P) { delete static_cast<T*>(P); }); }
    ThreadScratch(const ThreadScratch&) = delete;
    ThreadScratch& operator=(const ThreadScratch&) = delete;
    // The key stays: threads may still end after the program's statics go.

    T& Get()
    {
        T* P = static_cast<T*>(pthread_getspecific(FKey));
        if (!P) {
            P = new T();
            pthread_setspecific(FKey, P);
        }
        return *P;
    }

private:
    pthread_key_t FKey;
};

} // namespace oc
