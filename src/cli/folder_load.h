#pragma once

#include <span>
#include <string>
#include <vector>

#include "browse/browse_state.h"
#include "cli/command_line.h"

namespace kalvo::cli {

/// Scans and loads a folder as the window does when it is opened (the folder change), with the
/// load's progress on standard error. Gives false, after one failure line, when the tools
/// would stay disabled: no SAC file, or a scan that ended early.
bool loadFolder(BrowseState& session, const std::string& folder, CommandIo& io,
                FailureReport& failures);

/// The traces chosen by --only: every trace when `only` is empty, else those whose station
/// (and component, when given as STATION.COMPONENT) equals an entry, in ASCII letters of either
/// case. chosen[i - 1] is trace i. An entry that names no trace is a failure line.
std::vector<bool> chooseTraces(const BrowseState& session, const std::vector<std::string>& only,
                               FailureReport& failures);

/// The same choice over headers (chosen[i] is headers[i]); `folder` names the folder in the
/// failure lines.
std::vector<bool> chooseTraces(std::span<const SacHeader> headers,
                               const std::vector<std::string>& only, const std::string& folder,
                               FailureReport& failures);

/// Whether --only chooses a trace with this header (every trace when `only` is empty).
bool chosenByOnly(const SacHeader& header, const std::vector<std::string>& only);

/// The --only entries, their form checked before anything runs. Throws UsageError.
std::vector<std::string> onlyArgument(const Arguments& arguments);

}  // namespace kalvo::cli
