// Stands in for the DAMDFE printing program in tests: records the arguments
// it was started with (one per line, "args.txt") and a copy of the document
// named by a= ("received.xml") in the folder of DAMDFE_RECORDER_DIR, then
// ends with the code written in that folder's "exitcode" (0 when absent).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    const char *dir = std::getenv("DAMDFE_RECORDER_DIR");
    if (!dir || !*dir) {
        std::fputs("DAMDFE_RECORDER_DIR is not set\n", stderr);
        return 2;
    }
    const std::string folder(dir);
    std::ofstream args(folder + "/args.txt", std::ios::trunc);
    for (int i = 1; i < argc; ++i) {
        args << argv[i] << '\n';
        if (std::strncmp(argv[i], "a=", 2) == 0) {
            std::ifstream in(argv[i] + 2, std::ios::binary);
            std::ofstream out(folder + "/received.xml", std::ios::binary | std::ios::trunc);
            out << in.rdbuf();
        }
    }
    std::ifstream code(folder + "/exitcode");
    int exitCode = 0;
    if (code)
        code >> exitCode;
    return exitCode;
}
