/*
 * Asks the C++ ABI for the readable name and falls back to the raw one.
 */
#include "QXVTypeName.h"

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#endif

std::string typeNameOf(const std::type_info& typeInfo)
{
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeInfo.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled != nullptr)
        return demangled.get();
#endif
    return typeInfo.name();
}
