// tessaly-filter-host: runs a filter plug-in over a PNG the way a host does (see FilterHostCommand).

#include "FilterHostCommand.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    std::string errorLine;
    const int status = tessaly::filterhost::runFilterHostCommand (arguments, errorLine);
    if (! errorLine.empty())
        std::fprintf (status == 0 ? stdout : stderr, "%s\n", errorLine.c_str());
    return status;
}
