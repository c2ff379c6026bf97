// Stand-in for an external program: writes each argument it was given, NUL-terminated, to the
// file named by LK_ARGV_OUT (through a temporary name, so a reader never sees half of it).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* out = std::getenv("LK_ARGV_OUT");
    if (!out)
        return 2;
    const std::string temp = std::string(out) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, f);
    std::fclose(f);
    return std::rename(temp.c_str(), out) == 0 ? 0 : 4;
}
