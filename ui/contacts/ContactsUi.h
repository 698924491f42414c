#pragma once

// Registers the contacts windows' built-in pictures (the address book's
// entry pictures). Safe to call more than once; the windows call it
// themselves.
void initContactsResources();
