#pragma once

// A window's skin loader. It registers itself with the skin manager for its
// lifetime, so a newly opened skin file reaches every live window.
class CSkin
{
public:
    CSkin();
    virtual ~CSkin();
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;

    // Reads the window's own skin.ini section; nothing by default.
    virtual void loadSkin() {}
};
