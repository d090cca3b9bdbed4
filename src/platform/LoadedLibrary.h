#pragma once
// A shared library's functions looked up by name, for the libraries the
// program loads only when a task first needs them (dlopen).
#include <dlfcn.h>

namespace vt {

// Sets `fn` to the function `name` of the library open as `handle`; false
// when the library has no such function.
template <class F>
bool ResolveSymbol(void* handle, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(dlsym(handle, name));
    return fn != nullptr;
}

} // namespace vt
