#pragma once

// Registers the chat windows' built-in resources: the emoticon table with its
// pictures and the message view's skin pictures. Safe to call more than once.
void initChatResources();
