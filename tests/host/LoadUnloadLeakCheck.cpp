// Loads and unloads a shared object a number of times, the way a host scans a
// plug-in, and checks that each unload really takes the library out of the
// process. Built with -fsanitize=leak by load_unload_leak_check.sh, so that
// anything the library's static objects leave behind is reported at exit.
//
// Usage: LoadUnloadLeakCheck <library.so | bundle.vst3> [cycles]

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
bool isDirectory(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A VST3 bundle holds its library under Contents/x86_64-linux/<name>.so.
std::string libraryPath(std::string path)
{
    if (!isDirectory(path))
        return path;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const auto slash = path.find_last_of('/');
    auto name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return path + "/Contents/x86_64-linux/" + name + ".so";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <library.so | bundle.vst3> [cycles]\n", argv[0]);
        return 2;
    }
    const auto path = libraryPath(argv[1]);
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 10;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            std::fprintf(stderr, "cycle %d: dlopen failed: %s\n", cycle, ::dlerror());
            return 1;
        }
        if (::dlclose(handle) != 0)
        {
            std::fprintf(stderr, "cycle %d: dlclose failed: %s\n", cycle, ::dlerror());
            return 1;
        }
        // Still mapped means unique symbols or a nodelete flag kept it alive,
        // and its static objects were never destroyed.
        if (void* still = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD))
        {
            ::dlclose(still);
            std::fprintf(stderr, "cycle %d: library stayed loaded after dlclose\n", cycle);
            return 1;
        }
    }
    std::printf("%d load and unload cycles of %s\n", cycles, path.c_str());
    return 0;
}
