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
