#pragma once

#include "FilterHost.h"

#include <string>
#include <vector>

namespace tessaly::filterhost
{

/** The run record as JSON: the plug-in, the final document's layout and every run in order. */
std::string runRecordToJson (const std::string& plugin, const HostDocument& document,
                             const std::vector<RunRecord>& runs);

} // namespace tessaly::filterhost
