#pragma once

// The continuity mark a stored message carries (CMessage::isContinuity,
// the isContinuity column).
enum MessageContinuity : int {
    // The server may hold messages below it that the store lacks.
    ContinuityGap = 0,
    // Follows the message stored below it without a gap.
    ContinuityFollows = 1,
    // A gap left by writes that failed: messages delivered to this client
    // were lost below it. Unlike a plain gap (where a first pull stops, and
    // older messages come when scrolling back) the next pull goes down past
    // it, so a hole outlives the program.
    ContinuityAfterHole = 2,
};

#include <cstdint>
#include <string>
#include <vector>

// The hole marks a conversation's store holds at one moment: the messages
// that carry one, and the time kept for a mark whose message was deleted
// with no newer one to take it (-1: none). A pull that fills the holes
// clears only the marks it knew when it began: one made meanwhile (a write
// that failed while it ran) stays for the next pull.
struct HoleMarkSet
{
    std::vector<std::wstring> messages;
    std::int64_t keptTime = -1;
};

// A gap the catch-up has recorded for a conversation (the CatchUpGaps
// table): the store may lack messages of the conversation newer than
// fromId (at fromTime) and older than what was stored after the gap was
// recorded. A pull from fromId up to the newest message fills it. fromId is
// empty (fromTime -1) when nothing of the conversation was stored then:
// the pull goes from the newest message down past openedTime, the time of
// the message that revealed the gap.
struct CatchUpGap
{
    std::wstring conversation;
    int kind = 0;
    std::wstring fromId;
    std::int64_t fromTime = -1;
    std::int64_t openedTime = 0;
};
