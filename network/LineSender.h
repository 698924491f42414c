#pragma once

#include <string>

// Writes one line of the messaging connection. The connection object
// implements it; tests replace it.
class ILineSender
{
public:
    virtual ~ILineSender();
    // Writes the text as one line (enciphered once the session key is set);
    // false when it could not be written.
    virtual bool send(const std::wstring& text) = 0;
};
