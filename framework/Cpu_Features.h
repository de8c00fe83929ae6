// What the processor offers beyond the base instruction set, asked once: the searches
// that have a wider version take it at run time on processors that have one.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVINTA_X86_AVX2 1

namespace QuorvintaLib {

inline bool Cpu_Has_Avx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

} // namespace QuorvintaLib
#endif
