#pragma once

// The contract of the UI notification bus: for every (module, sub code) the
// core posts, what the first and second text carry and the class of the
// payload. Posters follow it; receivers read payloads through uiPayload()
// and uiPayloadEntries(), which give a typed object only when the post
// matched the contract.
//
// Every post is checked against this table when it is queued
// (CUIObserverManager::notify): a post that is not in the table, or whose
// payload is of another class than the table says, is logged and counted
// (uiNotifyViolations()); the tests of the core require the count to stay 0.
//
// Delivery: the bus hands each record to every window before the next
// record, on the GUI thread, from its 100 ms timer. A window that opens a
// modal dialog inside notify() holds the delivery there: records posted in
// the meantime wait in the queue (the dialog's event loop does not start a
// second delivery) and are delivered, in posting order, after notify()
// returns. None is lost, none is delivered twice, and no window sees a
// later record before every window has seen the earlier one.

#include "model/DataKind.h"
#include "model/DataList.h"
#include "network/UiNotify.h"

#include <string>
#include <vector>

class CApp;
class CCircleMessage;
class CCloudData;
class CCloudFile;
class CCloudShareRole;
class CDataBase;
class CDepartment;
class CEntrance;
class CFileInfo;
class CGroup;
class CGroupMember;
class CHello;
class CMessage;
class CPhoto;
class CQuickReply;
class CSession;
class CState;
class CUser;

// Whether a post carries a payload.
enum class UiPayloadRule : int {
    None,     // never a payload
    Required, // always a payload of the named class
    Optional, // a payload of the named class, or none
};

// One row of the contract.
struct UiNotifyContract
{
    int module;       // UiNotifyModule
    int subCode;      // UiNotifyResult
    UiPayloadRule rule;
    DataKind payload; // the payload's class (KindUnset with UiPayloadRule::None)
    DataKind entries; // for a CDataList payload: the class of every entry
    const char* text;  // what the first text carries
    const char* text2; // what the second text carries
};

// Every row, ordered by module, then sub code.
const std::vector<UiNotifyContract>& uiNotifyContracts();
// The row of a post; null when the table has none.
const UiNotifyContract* findUiNotifyContract(int module, int subCode);
// Why a post breaks the contract; empty when it keeps it.
std::string uiNotifyViolation(int module, int subCode, const CDataBase* payload);
// How many posts broke the contract since the process started.
int uiNotifyViolations();
// Counts one broken post (the bus calls it).
void countUiNotifyViolation();

// The DataKind of an entity class.
template <class T>
struct UiPayloadKind;
#define VELTA_UI_PAYLOAD_KIND(Class, Kind)                                                                             \
    template <>                                                                                                        \
    struct UiPayloadKind<Class> {                                                                                      \
        static constexpr DataKind kind = Kind;                                                                         \
    };
VELTA_UI_PAYLOAD_KIND(CUser, KindUser)
VELTA_UI_PAYLOAD_KIND(CGroup, KindGroup)
VELTA_UI_PAYLOAD_KIND(CEntrance, KindEntrance)
VELTA_UI_PAYLOAD_KIND(CDepartment, KindDepartment)
VELTA_UI_PAYLOAD_KIND(CDataList, KindDataList)
VELTA_UI_PAYLOAD_KIND(CGroupMember, KindGroupMember)
VELTA_UI_PAYLOAD_KIND(CMessage, KindMessage)
VELTA_UI_PAYLOAD_KIND(CSession, KindSession)
VELTA_UI_PAYLOAD_KIND(CHello, KindHello)
VELTA_UI_PAYLOAD_KIND(CState, KindState)
VELTA_UI_PAYLOAD_KIND(CPhoto, KindPhoto)
VELTA_UI_PAYLOAD_KIND(CCloudFile, KindCloudFile)
VELTA_UI_PAYLOAD_KIND(CQuickReply, KindQuickReply)
VELTA_UI_PAYLOAD_KIND(CCloudData, KindCloudData)
VELTA_UI_PAYLOAD_KIND(CApp, KindApp)
VELTA_UI_PAYLOAD_KIND(CFileInfo, KindFileInfo)
VELTA_UI_PAYLOAD_KIND(CCircleMessage, KindCircleMessage)
VELTA_UI_PAYLOAD_KIND(CCloudShareRole, KindCloudShareRole)
#undef VELTA_UI_PAYLOAD_KIND

// The payload as T when the contract names T for this (module, sub code) and
// the payload is one; otherwise null. T must be a complete type here.
template <class T>
T* uiPayload(int module, int subCode, CDataBase* payload)
{
    const UiNotifyContract* row = findUiNotifyContract(module, subCode);
    if (!row || !payload || row->rule == UiPayloadRule::None || row->payload != UiPayloadKind<T>::kind
        || payload->kind != UiPayloadKind<T>::kind)
        return nullptr;
    return dynamic_cast<T*>(payload);
}

// The entries of a list payload as T when the contract names a CDataList of
// T for this (module, sub code); entries of another class are left out. The
// entries belong to the payload and live as long as it.
template <class T>
std::vector<T*> uiPayloadEntries(int module, int subCode, CDataBase* payload)
{
    std::vector<T*> out;
    const UiNotifyContract* row = findUiNotifyContract(module, subCode);
    CDataList* list = uiPayload<CDataList>(module, subCode, payload);
    if (!list || row->entries != UiPayloadKind<T>::kind)
        return out;
    for (CDataBase* entry : list->items) {
        if (entry && entry->kind == UiPayloadKind<T>::kind) {
            if (T* typed = dynamic_cast<T*>(entry))
                out.push_back(typed);
        }
    }
    return out;
}
