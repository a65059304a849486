// What entering the link's synchronous mode answers when it is refused.
#pragma once

// The job queue did not empty in time (a stream that is never stopped keeps its
// job queued): nothing was taken, and no leave follows.
constexpr int kSyncLinkBusy = -1;
