#pragma once

#include "model/BasicData.h"

#include <string>

class CDataBase;

// One UI notification: which business event (UiNotifyModule), whether it
// succeeded (UiNotifyResult), two texts and an optional entity. The record
// owns its payload, a clone of what the poster passed, and frees it by kind.
class UINotifyInfo : public CBasicData
{
public:
    UINotifyInfo() = default;
    // Clones the payload (null stays null; a kind without a class gives null).
    UINotifyInfo(int module, int subCode, std::wstring text, std::wstring text2, const CDataBase* payload);
    UINotifyInfo(const UINotifyInfo& other);
    UINotifyInfo(UINotifyInfo&& other) noexcept;
    UINotifyInfo& operator=(const UINotifyInfo& other);
    UINotifyInfo& operator=(UINotifyInfo&& other) noexcept;
    ~UINotifyInfo() override;

    // Copies every field; the copy gets its own clone of the payload.
    void copy(const CBasicData& other) override;

    int module = 0;
    int subCode = 0;
    std::wstring text;
    std::wstring text2;

    const CDataBase* payload() const { return m_payload; }
    CDataBase* payload() { return m_payload; }

private:
    void setPayloadClone(const CDataBase* source);

    CDataBase* m_payload = nullptr;
};
