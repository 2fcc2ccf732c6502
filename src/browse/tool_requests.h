#pragma once

#include "browse/session.h"
#include "tools/merge.h"

namespace kalvo {

// The requests of the file tools, built from the loaded traces and the options that a panel
// fills from its controls and a subcommand from its flags, so that both run the same request.

/// What the merge takes besides the traces.
struct MergeOptions {
    bool joinAll = false;  ///< "Join all pieces", `kalvo merge --all`
};

/// The merge of every loaded trace of `session` in CurrentFolder.
MergeRequest mergeRequest(const Session& session, const MergeOptions& options);

}  // namespace kalvo
