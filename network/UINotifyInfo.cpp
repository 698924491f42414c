/*
 * Keeps each record the sole owner of its payload through construction, copying, moving and
 * destruction. The payload-taking constructor and both copy paths go through setPayloadClone,
 * which makes a fresh clone; the moves take over the pointer and leave the source with null, so no
 * payload is freed twice.
 */
#include "network/UINotifyInfo.h"

#include "model/DataBase.h"

#include <utility>

UINotifyInfo::UINotifyInfo(int module_, int subCode_, std::wstring text_, std::wstring text2_,
                           const CDataBase* payload)
    : module(module_)
    , subCode(subCode_)
    , text(std::move(text_))
    , text2(std::move(text2_))
{
    setPayloadClone(payload);
}

UINotifyInfo::UINotifyInfo(const UINotifyInfo& other)
    : CBasicData(other)
    , module(other.module)
    , subCode(other.subCode)
    , text(other.text)
    , text2(other.text2)
{
    setPayloadClone(other.m_payload);
}

UINotifyInfo::UINotifyInfo(UINotifyInfo&& other) noexcept
    : CBasicData(other)
    , module(other.module)
    , subCode(other.subCode)
    , text(std::move(other.text))
    , text2(std::move(other.text2))
    , m_payload(std::exchange(other.m_payload, nullptr))
{
}

UINotifyInfo& UINotifyInfo::operator=(const UINotifyInfo& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

UINotifyInfo& UINotifyInfo::operator=(UINotifyInfo&& other) noexcept
{
    if (this != &other) {
        // The qualified call copies the base fields only; a virtual call would land in this
        // class's copy and clone the payload.
        CBasicData::copy(other);
        module = other.module;
        subCode = other.subCode;
        text = std::move(other.text);
        text2 = std::move(other.text2);
        if (m_payload)
            deleteData(m_payload);
        m_payload = std::exchange(other.m_payload, nullptr);
    }
    return *this;
}

UINotifyInfo::~UINotifyInfo()
{
    if (m_payload)
        deleteData(m_payload);
}

void UINotifyInfo::setPayloadClone(const CDataBase* source)
{
    // Cloned before the old payload is freed, because source may be that very payload.
    CDataBase* clone = source ? cloneData(source) : nullptr;
    if (m_payload)
        deleteData(m_payload);
    m_payload = clone;
}

void UINotifyInfo::copy(const CBasicData& other)
{
    CBasicData::copy(other);
    // When other is not a UINotifyInfo, just the base fields are taken and the rest stays as it
    // was.
    if (const auto* info = dynamic_cast<const UINotifyInfo*>(&other)) {
        if (info == this)
            return;
        module = info->module;
        subCode = info->subCode;
        text = info->text;
        text2 = info->text2;
        setPayloadClone(info->m_payload);
    }
}
