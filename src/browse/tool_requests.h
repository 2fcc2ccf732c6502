#pragma once

#include <optional>
#include <string>
#include <vector>

#include "browse/browse_state.h"
#include "signal/processing.h"
#include "tools/convert.h"
#include "tools/cut.h"
#include "tools/merge.h"
#include "trace/selection.h"

namespace kalvo {

// The requests of the file tools, built from the loaded traces and the options that a panel
// fills from its controls and a subcommand from its flags, so that both run the same request.

/// What the merge takes besides the traces.
struct MergeOptions {
    bool joinAll = false;  ///< "Join all pieces", `kalvo merge --all`
};

/// The merge of every loaded trace of `session` in its folder.
MergeRequest mergeRequest(const BrowseState& session, const MergeOptions& options);

/// What the cut takes besides the traces and the selection.
struct CutOptions {
    bool applyToAll = true;  ///< "Apply to All" (always for `kalvo cut`): else the current trace
    bool overwrite = false;  ///< "Overwrite", `kalvo cut --overwrite`
    /// The processing of "Write processed samples" (`kalvo cut` processing flags); none for the
    /// recorded samples.
    std::optional<ProcessingOptions> processing{};
    /// The traces chosen besides their checked rows (`--only`): chosen[k] is the trace at index
    /// k; empty chooses every trace.
    std::vector<bool> chosen{};
};

/// The cut of the range `selection` over the loaded traces of `session`, on its time axis. Samples
/// are handed over only where the cut needs them: for traces not read from SAC files and for
/// processed samples.
CutRequest cutRequest(const BrowseState& session, const Selection& selection,
                      const CutOptions& options);

/// What the convert takes besides the traces.
struct ConvertOptions {
    ConvertOption option = ConvertOption::OneColumnText;
    bool overwrite = false;          ///< "Overwrite", `kalvo convert --overwrite`
    bool headerInfo = true;          ///< "Header Info" (always for `kalvo convert`)
    bool applyToAll = false;         ///< "Apply to All": else the current trace
    std::string decimalPoint = ".";  ///< the regional decimal separator of the text files
    /// The processing of "Write processed samples"; none for the recorded samples.
    std::optional<ProcessingOptions> processing{};
    /// The traces chosen besides their checked rows (`--only`), as in CutOptions.
    std::vector<bool> chosen{};
};

/// The conversion of the loaded traces of `session` (their recorded samples: the tool processes
/// them itself when asked) into the session's folder.
ConvertRequest convertRequest(const BrowseState& session, const ConvertOptions& options);

}  // namespace kalvo
