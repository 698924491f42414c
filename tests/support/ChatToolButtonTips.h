#pragma once

// The tool buttons of a one-to-one chat window and the tip each shows (the
// screenshot button's goes on with its hot key), for the tests that rest the
// pointer on them.

struct ChatToolButtonTip
{
    const char* button; // the button's object name
    const char* tip;    // what its tip begins with
};

inline constexpr ChatToolButtonTip kChatToolButtonTips[] = {
    {"btnShake", "向好友发送抖动"},
    {"btnSendFile", "发送文件"},
    {"btnBurn", "阅后即焚"},
    {"btnCatchScreen", "截图"},
    {"btnExpression", "表情"},
};
