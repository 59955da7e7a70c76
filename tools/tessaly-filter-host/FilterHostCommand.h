#pragma once

#include <string>
#include <vector>

namespace tessaly::filterhost
{

/** tessaly-filter-host: runs a filter plug-in over a PNG as a host would, writes the result and a
    JSON run record. Exit status: 0 every call gave 0 and nothing was reported; 1 the filter gave an
    error or misused the host (see the record); 2 usage, or a plug-in that does not load; 3 bad input
    (image, mask or profile), nothing written; 4 the output could not be written. */
int runFilterHostCommand (const std::vector<std::string>& arguments, std::string& errorLine);

} // namespace tessaly::filterhost
