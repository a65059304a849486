// What entering the link's synchronous mode answers when it is refused.
#pragma once

// A stream (the oscilloscope's sampling) keeps its job queued until it is
// stopped: nothing was taken, and no leave follows.
constexpr int kSyncLinkBusy = -1;
// Reads stayed queued past their own time-outs (a cycle that does not run):
// nothing was taken, and no leave follows.
constexpr int kSyncLinkUnanswered = -2;

// True for either refusal.
constexpr bool IsSyncRefused(int entered) { return entered < 0; }
