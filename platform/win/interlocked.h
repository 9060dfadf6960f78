// Interlocked operations on 32-bit values and pointers (sequentially consistent, as
// the platform's are full barriers).
#pragma once

#include "platform/win/types.h"

// The new value.
inline LONG InterlockedIncrement(LONG volatile* addend)
{
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* addend)
{
    // The result belongs to the same atomic step, so when several threads count down to 0, just
    // one of them gets 0.
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
// The previous value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value)
{
    // From 5, adding 3 returns 5 and leaves 8.
    return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    // On failure the builtin writes the value it found into comparand; on success comparand
    // already equals the old value. With 7 stored and a comparand of 5, nothing is exchanged and 7
    // is returned. The false asks for the strong form, which does not fail spuriously.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* target, void* value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* destination, void* exchange,
                                               void* comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    // The exchange took place exactly when this equals the comparand passed in.
    return comparand;
}
