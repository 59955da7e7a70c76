// Reports on standard error the host type detection gives this process, with one library-host entry
// matching argv[1] in the table: "host type N".
#include "app/HostTable.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    HostTable::Entry entry;
    entry.kind = HostTable::Entry::Kind::libraryHost;
    entry.hostText = "lightroom";
    entry.processMatch = juce::String::fromUTF8 (argv[1]);
    HostTable::get().entries.push_back (entry);

    const auto found = HostTable::get().detect (LaunchArguments {}, ProcProcessInspector());
    std::cerr << "host type " << found.hostType << std::endl;
    return 0;
}
